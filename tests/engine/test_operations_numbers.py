"""Numbers: order of operations, fractions, decimals, roots, known angles, base logarithms, and
values that are not defined."""
import json
import unittest

import sympy as sp

from engine.core import P, run
from engine.operations import _num_atom, _num_passes
from engine.operations.decimals import dec_tex
from tests.engine.opsjudge import judge

EXACT = "Υπολογίστηκε ακριβώς."


def solve(text, op="auto"):
    return json.loads(run(json.dumps({"kind": "expr", "text": text, "op": op})))


def all_text(res):
    return " | ".join(st.get("t", "") for st in res["steps"])


def all_math(res):
    return " | ".join(st.get("m", "") for st in res["steps"])


def worked(test, text, step, math, final):
    """The exercise worked out exactly, with a step of that text and that piece of mathematics,
    and that final where one is given: the result and the value its final shows."""
    res = solve(text)
    test.assertTrue(res["ok"], res)
    test.assertIn(step, all_text(res))
    test.assertIn(math, all_math(res))
    if final is not None:
        test.assertEqual(res["final"], final)
    test.assertEqual(res["check"], EXACT)
    return res, res["final"].split(" = ")[-1].split(" \\approx ")[0]


# input -> (exact value, text of a step that must be there, a piece of its mathematics, final)
CASES = [
    ("1/2 + 1/3", sp.Rational(5, 6), "ΕΚΠ$(2, 3) = 6$",
     "\\dfrac{1\\cdot 3}{2\\cdot 3} + \\dfrac{1\\cdot 2}{3\\cdot 2}", "\\frac{5}{6}"),
    ("1/4 + 1/4", sp.Rational(1, 2), "απλοποιώ με το $2$", "\\dfrac{1 + 1}{4}", "\\frac{1}{2}"),
    ("12/18", sp.Rational(2, 3), "ΜΚΔ$(12, 18) = 6$", "\\dfrac{12 : 6}{18 : 6}", "\\frac{2}{3}"),
    ("2/3 - 5/6 + 1", sp.Rational(5, 6), "ΕΚΠ$(3, 6) = 6$", "\\dfrac{4}{6}", "\\frac{5}{6}"),
    ("2 + 3·4 - (5 - 2)^2", 5, "<b>με τη σειρά</b>", "= 2 + 12 - 3^{2} = 2 + 12 - 9 = 5", "5"),
    ("5 - (-3)", 8, "με τη σειρά", "5 - \\left(-3\\right) = 5 + 3 = 8", "8"),
    ("-2^2 + (-2)^2", 0, "με τη σειρά", "= -4 + 4 = 0", "0"),
    ("3 - 5 + 7", 5, "Κάνω τις προσθέσεις και τις αφαιρέσεις", "3 - 5 + 7 = 5", "5"),
    ("2^3 - 4:2", 6, "με τη σειρά", "= 8 - 2 = 6", "6"),
    ("3·(-2)", -6, "Υπολογίζω:", "= -6", "-6"),
    ("0,5 + 1,25", sp.Rational(7, 4), "με δεκαδικούς", "0{,}5 + 1{,}25 = 1{,}75", "1{,}75"),
    ("2,5·4 - 3", 7, "με δεκαδικούς", "2{,}5 \\cdot 4 - 3 = 10 - 3 = 7", "7"),
    ("1,5 : 0,5", 3, "με δεκαδικούς", "1{,}5 : 0{,}5", "3"),
    ("√12 + √27", 5 * sp.sqrt(3), "τέλεια τετράγωνα",
     "\\sqrt{12} = \\sqrt{4\\cdot 3} = 2 \\sqrt{3}", "5 \\sqrt{3} \\approx 8{,}66025"),
    ("√12 + √27", 5 * sp.sqrt(3), "όμοιες ρίζες", "\\left(2 + 3\\right)\\sqrt{3}", None),
    ("log_2 8 + log_3 9", 5, "ορισμό του λογαρίθμου",
     "8 = 2^{3} \\;\\Rightarrow\\; \\log_{2} 8 = 3, \\qquad 9 = 3^{2}", None),
    ("log_2 (1/8)", -3, "ορισμό του λογαρίθμου", "2^{-3}", None),
    ("ημ30° + συν60°", 1, "Μετατρέπω τις μοίρες", "30° = \\frac{\\pi}{6}", None),
    ("ημ30° + συν60°", 1, "<b>γνωστές</b>", "= \\frac{1}{2} + \\frac{1}{2} = 1", None),
    ("2ημ^2(π/4) - 1", 0, "<b>γνωστές</b>",
     "2\\cdot \\left(\\frac{\\sqrt{2}}{2}\\right)^{2} - 1", None),
    ("ημ15°·συν15°", sp.Rational(1, 4), "θ = 15°", "\\text{ημ}\\,30° = \\frac{1}{4}", None),
    ("ημ(π/12)·συν(π/12)", sp.Rational(1, 4), "θ = \\frac{\\pi}{12}", "\\frac{1}{4}", None),
    ("ημ75°", (sp.sqrt(2) + sp.sqrt(6)) / 4, "$75° = 45° + 30°$",
     "\\frac{\\sqrt{2}}{2}\\cdot \\frac{\\sqrt{3}}{2} + "
     "\\frac{\\sqrt{2}}{2}\\cdot \\frac{1}{2}", None),
    ("συν15°", (sp.sqrt(2) + sp.sqrt(6)) / 4, "$15° = 45° - 30°$",
     "\\text{συν}\\left(45° - 30°\\right) = \\text{συν}\\,45°\\cdot \\text{συν}\\,30° + ", None),
    ("συν(π/12)", (sp.sqrt(2) + sp.sqrt(6)) / 4,
     "$\\frac{\\pi}{12} = \\frac{\\pi}{4} - \\frac{\\pi}{6}$",
     "\\text{συν}\\left(\\frac{\\pi}{4}\\right)\\text{συν}\\left(\\frac{\\pi}{6}\\right)"
     " + ", None),
    ("εφ105°", -2 - sp.sqrt(3), "$105° = 60° + 45°$",
     "\\dfrac{\\sqrt{3} + 1}{1 - \\sqrt{3}\\cdot 1}",
     None),
]


LOG_PRODUCT = "Λογάριθμοι με την ίδια βάση"
LOG_POWER = "ως <b>εκθέτες</b>"
LOG_DEF = "ορισμό του λογαρίθμου"
CHANGE_BASE = "<b>αλλαγή βάσης</b>"

# logarithms of numbers: input -> (value, a step text, a piece of its mathematics, final)
LOG_CASES = [
    ("log2+log5", 1, LOG_PRODUCT, "\\log 2 + \\log 5 = \\log\\left(2 \\cdot 5\\right) = "
     "\\log 10", "\\log 2 + \\log 5 = 1"),
    ("log2+log5", 1, LOG_DEF, "10 = 10^{1} \\;\\Rightarrow\\; \\log 10 = 1", None),
    ("log_2(12)-log_2(3)", 2, LOG_PRODUCT, "\\log_{2}\\left(\\frac{12}{3}\\right) = "
     "\\log_{2} 4", "\\log_{2} 12 - \\log_{2} 3 = 2"),
    ("3log2+log125", 3, LOG_POWER, "3 \\log 2 + \\log 125 = \\log\\left(2^{3}\\right) + "
     "\\log 125 = \\log 8 + \\log 125", "3 \\log 2 + \\log 125 = 3"),
    ("3log2+log125", 3, LOG_PRODUCT, "= \\log 1000", None),
    ("log_2(3)·log_3(8)", 3, CHANGE_BASE, "\\frac{\\ln 3}{\\ln 2} \\cdot \\frac{\\ln 8}{\\ln 3}"
     " = \\frac{\\ln 8}{\\ln 2} = \\frac{3 \\ln 2}{\\ln 2} = 3",
     "\\log_{2} 3 \\cdot \\log_{3} 8 = 3"),
    ("10^(2log3)", 9, LOG_POWER, "10^{2 \\log 3} = 10^{\\log\\left(3^{2}\\right)} = "
     "10^{\\log 9}", "10^{2 \\log 3} = 9"),
    ("10^(2log3)", 9, "$α^{\\log_α θ} = θ$", "10^{\\log 9} = 9", None),
    ("log8/log2", 3, CHANGE_BASE, "\\frac{3 \\ln 2}{\\ln 2} = 3", "\\frac{\\log 8}{\\log 2} = 3"),
    ("log(20)+log(5)-1", 1, LOG_PRODUCT, "\\log 100 - 1", "\\log 20 + \\log 5 - 1 = 1"),
    ("ln(e^3)+log100", 5, LOG_DEF, "\\log 100 = 2", "\\ln\\left(e^{3}\\right) + \\log 100 = 5"),
    ("log2+log3", sp.log(6, 10), LOG_PRODUCT, "= \\log 6",
     "\\log 2 + \\log 3 = \\log 6 \\approx 0{,}778151"),
    ("2^(log_2 5)", 5, "$α^{\\log_α θ} = θ$", "2^{\\log_{2} 5} = 5", "2^{\\log_{2} 5} = 5"),
    ("log_2(1/8)+log1000", 0, LOG_DEF, "= -3 + 3 = 0", None),
    ("-2log_2(4)+log_2(3)", -4 + sp.log(3, 2), LOG_DEF, "= - 2 \\cdot 2 + \\log_{2} 3 = -4", None),
    ("log_2(5)·log_5(4)·log_4(8)", 3, CHANGE_BASE, "\\frac{\\ln 5}{\\ln 2}", None),
]


class LogarithmPrinting(unittest.TestCase):
    def test_products_and_arguments(self):
        from engine.core import L, LR, lg, logb
        two_five = sp.Mul(2, 5, evaluate=False)
        table = [(L(lg(2) * lg(5)), "\\log 2 \\cdot \\log 5"),
                 (LR(lg(two_five, evaluate=False)), "\\log\\left(2 \\cdot 5\\right)"),
                 (L(lg(8) / lg(2)), "\\frac{\\log 8}{\\log 2}"),
                 (LR(sp.Mul(logb(2, 3), logb(3, 8), evaluate=False)),
                  "\\log_{2} 3 \\cdot \\log_{3} 8"),
                 (L(2 * sp.Symbol("x", real=True)), "2 x")]
        for got, want in table:
            with self.subTest(want):
                self.assertEqual(got, want)


class Logarithms(unittest.TestCase):
    def test_worked_out_by_the_properties(self):
        for text, val, step, math, final in LOG_CASES:
            with self.subTest(text, step=step):
                res, shown = worked(self, text, step, math, final)
                self.assertFalse(res["cas"])
                self.assertEqual(judge(text).faults, [])
                if "log" not in shown:
                    self.assertEqual(P(_plain(shown)), val)

    def test_an_approximation_keeps_its_digits(self):
        for text in ("log2+log3", "ln2+ln5", "log7", "√2", "log_2(3)"):
            with self.subTest(text):
                fin = solve(text)["final"]
                self.assertRegex(fin, r"\\approx -?\d+(\{,\}\d+)?$", fin)


class Degrees(unittest.TestCase):
    """An exercise typed in degrees is answered in degrees, at every level."""

    TABLE = [("ημ30°+συν60°", "\\text{ημ}\\,30° + \\text{συν}\\,60° = 1"),
             ("συν0°", "\\text{συν}\\,0° = 1"),
             ("εφ45°-2ημ30°", "\\text{εφ}\\,45° - 2 \\,\\text{ημ}\\,30° = 0"),
             ("συν(45,5°)", "\\text{συν}\\,45{,}5° \\approx 0{,}700909")]

    def test_kept_as_typed(self):
        for level in ("gym", "l1", "l2", "l3"):
            for text, final in self.TABLE:
                with self.subTest(text, level=level):
                    res = json.loads(run(json.dumps({"kind": "expr", "text": text,
                                                     "level": level})))
                    self.assertEqual(res["final"], final)
                    self.assertNotIn("\\pi", res["input"] + all_math(res).split(" | ", 1)[-1])

    def test_radians_stay_radians(self):
        self.assertIn("\\frac{\\pi}{6}", solve("ημ(π/6)+συν(π/3)")["final"])
        # the degrees of one exercise do not reach the next
        solve("ημ30°")
        self.assertIn("\\pi", solve("ημ(π/6)")["final"])


class SchoolForm(unittest.TestCase):
    def test_exact_decimal_is_no_approximation(self):
        for text, final in (("√(0,25)+√(0,09)", "0{,}8"), ("√(0,25)·2 + 1,5", "2{,}5"),
                            ("1:3 + 0,5", "\\dfrac{5}{6} \\approx 0{,}833333")):
            with self.subTest(text):
                res = solve(text)
                self.assertEqual(res["final"], final)
                self.assertEqual(judge(text).faults, [])
        self.assertIn("\\sqrt{0{,}25} + \\sqrt{0{,}09} = 0{,}5 + 0{,}3 = 0{,}8",
                      all_math(solve("√(0,25)+√(0,09)")))

    def test_rationalised_fraction_is_kept(self):
        for text, final in (("1/(√3-1)", "\\dfrac{\\sqrt{3} + 1}{2}"),
                            ("4/(√5+1)", "\\sqrt{5} - 1"),
                            ("1/(√5 + √3)", "\\dfrac{\\sqrt{5} - \\sqrt{3}}{2}"),
                            ("2/(√3 - 1)", "\\sqrt{3} + 1")):
            with self.subTest(text):
                res = solve(text)
                self.assertEqual(res["final"].split(" \\approx ")[0], final)
                self.assertTrue(res["steps"][-1]["m"].endswith(" = " + final))
                self.assertEqual(judge(text).faults, [])


class NumberTable(unittest.TestCase):
    def test_cases(self):
        for text, val, step, math, final in CASES:
            with self.subTest(text, step=step):
                _, shown = worked(self, text, step, math, final)
                if "{,}" not in shown and "dfrac" not in shown:
                    self.assertEqual(sp.simplify(P(_plain(shown)) - val), 0)

    def test_known_angles_exact_radicals(self):
        res = solve("ημ45° + ημ60°")
        self.assertTrue(res["final"].split(" \\approx ")[0].endswith(
            "\\frac{\\sqrt{2} + \\sqrt{3}}{2}"))

    def test_decimal_answer_stays_decimal(self):
        self.assertEqual(solve("0,5 + 1,25")["input"], "0{,}5 + 1{,}25")
        self.assertEqual(solve("1:3 + 0,5")["final"], "\\dfrac{5}{6} \\approx 0{,}833333")


def _plain(tex):
    """A printed number back to the reader's notation (enough for the finals above)."""
    t = tex.replace("\\sqrt{", "√(").replace("\\frac{", "(").replace("}{", ")/(")
    return t.replace("}", ")").replace(" ", "").replace("\\", "")


# text -> the student is told it is not defined
UNDEFINED = ["1/0", "0/0", "εφ90°", "ln0", "√(-4)", "ln(-1)", "x/0", "3 + 1/(2-2)",
             "√(-4)·√(-4)", "log_2 0", "σφ0"]


class Undefined(unittest.TestCase):
    def test_never_a_result(self):
        for text in UNDEFINED:
            with self.subTest(text):
                res = solve(text)
                self.assertFalse(res["ok"])
                self.assertEqual(res["err"], "Η παράσταση δεν ορίζεται στους πραγματικούς "
                                 "αριθμούς (π.χ. διαίρεση με το 0, λογάριθμος μη θετικού "
                                 "αριθμού ή τετραγωνική ρίζα αρνητικού).")
                self.assertEqual(set(res), {"ok", "err"})


class FractionDivision(unittest.TestCase):
    def test_a_written_fraction_is_one_number_beside_a_division_sign(self):
        for text, val in (("2/3 : 4/9", "\\frac{3}{2}"), ("6 : 2/3", "9"),
                          ("-1/2 : 3/4", "- \\frac{2}{3}"), ("2^3 - 4:2", "6"),
                          ("1:3 + 0,5", "\\dfrac{5}{6} \\approx 0{,}833333")):
            with self.subTest(text):
                self.assertEqual(solve(text)["final"], val)

    def test_product_of_fractions(self):
        res = solve("1/2 · 4/5")
        self.assertEqual(res["steps"][0]["m"], "\\dfrac{1}{2}\\cdot \\dfrac{4}{5} = "
                         "\\dfrac{1\\cdot 4}{2\\cdot 5} = \\dfrac{4}{10} = \\frac{2}{5}")
        self.assertEqual(solve("2/3*(-3/4)*2")["final"], "-1")

    def test_reciprocal_step(self):
        res = solve("2/3 : 4/9")
        self.assertEqual(res["input"], "\\dfrac{2}{3} : \\dfrac{4}{9}")
        self.assertIn("αντίστροφό", res["steps"][0]["t"])
        self.assertIn("\\dfrac{2}{3}\\cdot \\dfrac{9}{4}", res["steps"][0]["m"])


class PrimeFactors(unittest.TestCase):
    def test_whole_number_factored(self):
        res = solve("360", op="factor")
        self.assertEqual(res["final"], "360 = 2^{3} \\cdot 3^{2} \\cdot 5")
        self.assertTrue(res["steps"][0]["m"].startswith("360 : 2 = 180"))
        self.assertTrue(res["check"].endswith("✓"))

    def test_prime(self):
        res = solve("97", op="factor")
        self.assertIn("<b>πρώτος</b>", res["steps"][0]["t"])
        self.assertEqual(solve("360")["final"], "360")


class Refused(unittest.TestCase):
    def test_reader_failures_pass_through(self):
        res = solve("")
        self.assertEqual(res, {"ok": False, "err": "Δεν έγραψες τίποτα."})


class Passes(unittest.TestCase):
    def test_finished_numbers(self):
        for e, done in ((sp.Integer(3), True), (sp.Pow(4, -1, evaluate=False), True),
                        (sp.Mul(3, sp.Pow(4, -1, evaluate=False), evaluate=False), True),
                        (sp.Mul(6, sp.Pow(4, -1, evaluate=False), evaluate=False), False),
                        (sp.Mul(-1, 5, evaluate=False), True),
                        (sp.Pow(2, 3, evaluate=False), False)):
            with self.subTest(str(e)):
                self.assertEqual(_num_atom(e), done)

    def test_passes_end_in_numbers(self):
        seq = _num_passes(P("(1+2)·(3+4)^2", evaluate=False))
        self.assertEqual(len(seq), 4)
        self.assertEqual(seq[-1], 147)
        self.assertIsNone(_num_passes(P("√2 + 1", evaluate=False)))

    def test_decimal_writing(self):
        for r, tex in ((sp.Rational(7, 4), "1{,}75"), (sp.Rational(-1, 8), "-0{,}125"),
                       (sp.Integer(3), "3"), (sp.Rational(1, 3), "\\dfrac{1}{3}")):
            with self.subTest(str(r)):
                self.assertEqual(dec_tex(r), tex)


if __name__ == "__main__":
    unittest.main()
