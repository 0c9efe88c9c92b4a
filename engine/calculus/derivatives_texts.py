"""Greek texts of the derivative solver, kept together for proofreading.

Placeholders in braces are filled with str.format; the braces of LaTeX are doubled there.
"""

# failures
BAD_ORDER = "Η τάξη της παραγώγου πρέπει να είναι ακέραιος αριθμός από 1 έως 10."
POINT = "Το σημείο πρέπει να είναι αριθμός (π.χ. 1, −2, 1/2, π)."
UNDEFINED = "Η συνάρτηση έχει παράσταση που δεν ορίζεται (π.χ. διαίρεση με το 0)."
PARAMETERS = ("Για την τιμή σε σημείο η συνάρτηση πρέπει να έχει μόνο μία μεταβλητή· δώσε "
              "αριθμητικές τιμές στα άλλα γράμματα.")
NOWHERE = "Η συνάρτηση δεν ορίζεται για κανέναν πραγματικό αριθμό."
NOT_AT = "Η συνάρτηση δεν ορίζεται στο {x} = {a}, άρα δεν έχει παράγωγο εκεί."

# the rules
CONST_SUB = "${lp} = 0$ &nbsp;(η παράγωγος σταθεράς είναι 0)"
VAR_SUB = r"$\left({x}\right)' = 1$"
NOTE_TERMS = r" &nbsp;(κάθε όρος με τον τύπο $(x^ν)' = ν x^{ν-1}$)"
NOTE_POWER = r" &nbsp;(τύπος $(x^ν)' = ν x^{ν-1}$)"
SUM = "Παράγωγος αθροίσματος: η παράγωγος κάθε όρου χωριστά, $(f + g)' = f' + g'$:"
SUM_SUB = "Παράγωγος του αθροίσματος: η παράγωγος κάθε όρου χωριστά, $(f + g)' = f' + g'$:"
CONST_FACTOR = r"Ο σταθερός παράγοντας βγαίνει έξω, $(c\,f)' = c\,f'$: ${lp} = {c}\cdot {lpr}$"
SO = "Άρα:"
QUOTIENT = (r"Κανόνας <b>πηλίκου</b> $\left(\dfrac{{f}}{{g}}\right)' = \dfrac{{f'g - fg'}}{{g^2}}$"
            " με $f = {n}$, $g = {d}$:")
APPLY_WORK = "Εφαρμόζω τον τύπο και κάνω πράξεις στον αριθμητή:"
APPLY = "Εφαρμόζω τον τύπο:"
CONST_OVER = (r"Ο αριθμητής είναι σταθερός, άρα $\left(\dfrac{{c}}{{g}}\right)' = "
              r"-\dfrac{{c\,g'}}{{g^2}}$ με $c = {n}$, $g = {d}$:")
APPLY_SIMPLIFY = "Εφαρμόζω τον τύπο και απλοποιώ:"
PRODUCT = "Κανόνας <b>γινομένου</b> $(f\\,g)' = f'\\,g + f\\,g'$ με $f = {f}$, $g = {g}$:"
FORMULA_ROOT = r"(\sqrt{x})' = \dfrac{1}{2\sqrt{x}}"
FORMULA_POWER = r"(x^ν)' = ν x^{ν - 1}"
WITH_FORMULA = "${lp} = {r}$ &nbsp;(τύπος ${formula}$)"
CHAIN_POWER = r"Κανόνας <b>αλυσίδας</b> $\left(u^ν\right)' = ν u^{ν-1}\,u'$"
CHAIN_ROOT = r"Κανόνας <b>αλυσίδας</b> $\left(\sqrt{u}\right)' = \dfrac{u'}{2\sqrt{u}}$"
CHAIN_WITH = " με $u = {u}$, $u' = {du}$:"
EXP_BASE = r"Τύπος $(α^u)' = α^u \ln α \cdot u'$"
EXP_WITH = " με $u = {u}$"
BASE_AND_EXP = "Γράφω ${e} = e^{{{n}\\ln {b}}}$ και παραγωγίζω με κανόνα αλυσίδας:"
LN_ABS_X = r"${lp} = {r}$ &nbsp;(τύπος $(\ln|x|)' = \dfrac{{1}}{{x}}$, για $x \neq 0$)"
LN_ABS = r"Τύπος $(\ln|u|)' = \dfrac{{u'}}{{u}}$ με $u = {u}$, $u' = {du}$:"
CHAIN_TABLE = r"Κανόνας <b>αλυσίδας</b> $(f(u))' = f'(u)\cdot u'$ με $u = {u}$"
CHAIN_TABLE_DU = ", $u' = {du}$"
CHAIN_TABLE_END = " (τύπος ${formula}$):"
ABS = (r"Για $u = {u} \neq 0$: $(|u|)' = \dfrac{{u}}{{|u|}}\,u'$, άρα ${lp} = {r}$")
LIBRARY = "${lp} = {r}$"

# the table of basic derivatives (the inverse functions by the names the printer uses)
F_SIN = r"(\text{ημ}\,x)' = \text{συν}\,x"
F_COS = r"(\text{συν}\,x)' = -\text{ημ}\,x"
F_TAN = r"(\text{εφ}\,x)' = \dfrac{1}{\text{συν}^2 x}"
F_COT = r"(\text{σφ}\,x)' = -\dfrac{1}{\text{ημ}^2 x}"
F_EXP = r"(e^x)' = e^x"
F_LN = r"(\ln x)' = \dfrac{1}{x}"
F_LG = r"(\log x)' = \dfrac{1}{x\ln 10}"
F_ASIN = r"(\text{τοξημ}\,x)' = \dfrac{1}{\sqrt{1 - x^2}}"
F_ACOS = r"(\text{τοξσυν}\,x)' = -\dfrac{1}{\sqrt{1 - x^2}}"
F_ATAN = r"(\text{τοξεφ}\,x)' = \dfrac{1}{1 + x^2}"

# entry
CONSTANT = "Η συνάρτηση είναι σταθερή, άρα η παράγωγός της είναι 0 (τύπος $(c)' = 0$)."
CHK_CONSTANT = "Η παράγωγος σταθεράς είναι πάντα 0 ✓"
HEAD_FIRST = "<b>1η παράγωγος</b>:"
HEAD_NEXT = "<b>{k}η παράγωγος</b> (παραγωγίζω την $f{mark}$):"
ZERO_ON = ("Η $f{mark}$ είναι η μηδενική συνάρτηση, άρα και όλες οι επόμενες παράγωγοι "
           "είναι 0, ως και η {k}η.")
SIMPLIFY = "Κάνω πράξεις και απλοποιώ:"
WORK = "Κάνω πράξεις:"
CORRECTION = "Διόρθωση με τον υπολογιστή:"
AT = "Για ${x} = {a}$:"
AT_LIMIT = ("Ο τύπος της $f{mark}$ δεν ορίζεται στο ${x} = {a}$, αλλά η $f$ είναι συνεχής εκεί "
            "και η $f{mark}$ έχει το ίδιο όριο από αριστερά και από δεξιά, άρα:")
NO_DER_AT = ("Η $f{mark}$ δεν ορίζεται στο ${x} = {a}$, άρα δεν υπάρχει $f{mark}({a})$ "
             "(ούτε εφαπτομένη εκεί).")
TANGENT = ("Εφαπτομένη της $C_f$ στο $A({a}, {fa})$: $y - f({a}) = f'({a})({x} - {a})$, "
           "δηλαδή $y = {line}$.")
CHK_SAME = "Έλεγχος με τον υπολογιστή: ίδια παράγωγος ✓"
