"""Absolute-value, radical and power equations by the school method, and equations with
parameters discussed by cases.

Every answer is judged independently (tests/engine/eqcheck.py: substitution at high
precision, sampling for missed roots), never by the engine's own check; the discussions by
cases are read row by row and compared with the algebra system at values of the parameters.
"""
import itertools
import re
import unittest

import sympy as sp

from engine.core import EV, P, split_rel
from tests.engine.eqcheck import judge, tex_to_text
from tests.engine.eqschool import CHK_MANY, CHK_NONE, CHK_ONE, NONE, SchoolCases, solve, texts

CHK_REGION = "Επαλήθευση: δοκιμαστικές τιμές από το σύνολο των λύσεων επαληθεύουν την εξίσωση ✓"


class SchoolMethods(SchoolCases, unittest.TestCase):
    # text, final, check, step texts that must appear (by start)
    CASES = [
        # absolute values
        ("|3x-1| = 5", r"x \in \left\{- \frac{4}{3}, 2\right\}", CHK_MANY,
         [r"Ισχύει $|α| = θ \Leftrightarrow α = θ$ ή $α = -θ$"]),
        ("|2x-1| = 3", r"x \in \left\{-1, 2\right\}", CHK_MANY, []),
        ("|x-4| = 2x+1", "x = 1", CHK_ONE,
         [r"Πρέπει $2 x + 1 \geq 0$", r"Απορρίπτονται (δεν ικανοποιούν $2 x + 1 \geq 0$): $x = -5$."]),
        ("|x-1| + |x+2| = 5", r"x \in \left\{-3, 2\right\}", CHK_MANY,
         ["Υπάρχουν περισσότερα από ένα απόλυτα", "<b>1η περίπτωση:</b> $x < -2$",
          r"<b>2η περίπτωση:</b> $-2 \leq x < 1$", r"<b>3η περίπτωση:</b> $x \geq 1$"]),
        ("|x-1| + |x+1| = 2", r"x \in \left[-1,\, 1\right]", CHK_REGION,
         ["Ενώνω τις λύσεις όλων των περιπτώσεων."]),
        ("|x| = -2", NONE, CHK_NONE, ["Μια απόλυτη τιμή δεν είναι ποτέ αρνητική"]),
        ("|x-1| = -2", NONE, CHK_NONE, []),
        ("|x-1| = |2x+1|", r"x \in \left\{-2, 0\right\}", CHK_MANY,
         [r"Ισχύει $|α| = |β| \Leftrightarrow α = β$ ή $α = -β$:"]),
        ("2|x-3| + 1 = 7", r"x \in \left\{0, 6\right\}", CHK_MANY, ["Απομονώνω την απόλυτη τιμή:"]),
        ("||x-1|-2| = 1", r"x \in \left\{-2, 0, 2, 4\right\}", CHK_MANY,
         ["Υπάρχει απόλυτο μέσα σε απόλυτο"]),
        ("|x+2| = 0", "x = -2", CHK_ONE, [r"Ισχύει $|α| = 0 \Leftrightarrow α = 0$:"]),
        # |f| = g that holds on a whole interval goes on to the cases
        ("|x| + x = 0", r"x \in \left(-\infty,\, 0\right]", CHK_REGION, ["Ο άγνωστος υπάρχει και έξω"]),
        ("|x^2-1| = x^2-1", r"x \in \left(-\infty,\, -1\right] \cup \left[1,\, +\infty\right)",
         CHK_REGION, []),
        # a case that turns into an identity still leaves out the zeros of the denominators
        ("|x|/x = 1", r"x \in \left(0,\, +\infty\right)", CHK_REGION,
         [r"<b>Περιορισμοί:</b> πρέπει οι παρονομαστές να είναι $\neq 0$, άρα $x \neq 0$."]),
        ("|x|/x + |x-1|/(x-1) = 0", r"x \in \left(0,\, 1\right)", CHK_REGION, []),
        # square roots
        ("√(2x+3) = x", "x = 3", CHK_ONE, ["<b>Περιορισμοί:</b> $2 x + 3 \\geq 0$ (υπόρριζο)"]),
        ("√(x+3) = x - 3", "x = 6", CHK_ONE,
         ["Ελέγχω τους περιορισμούς: απορρίπτεται $x = 1$."]),
        ("√(x-1) = -2", NONE, CHK_NONE, ["Το δεύτερο μέλος είναι αρνητικό"]),
        # squaring gives an identity: √((x - 3)²) = |x - 3|, equal to 3 - x only where 3 - x ≥ 0
        ("√(x^2 - 6x + 9) = 3 - x", r"x \in \left(-\infty,\, 3\right]", CHK_REGION,
         ["Τα δύο μέλη είναι ίδια, άρα αυτή ισχύει για κάθε $x$"]),
        ("√(4x^2 - 4x + 1) = 1 - 2x", r"x \in \left(-\infty,\, \frac{1}{2}\right]", CHK_REGION, []),
        ("√(x+7) - √x = 1", "x = 9", CHK_ONE,
         ["Αφήνω <b>μόνη της τη μία ρίζα</b>", "Έμεινε <b>μία</b> ρίζα.",
          "Όταν υψώνω στο τετράγωνο μπορεί να εμφανιστούν <b>ξένες ρίζες</b>"]),
        ("sqrt(3x+1) - sqrt(x+4) = 1", "x = 5", CHK_ONE, []),
        # no root is left after the first squaring
        ("√x = √(2x-1)", "x = 1", CHK_ONE, ["Όταν υψώνω στο τετράγωνο"]),
        ("√(x-1) + √(x-2) = 0", NONE, CHK_NONE, []),
        ("x - 3√x + 2 = 0", r"x \in \left\{1, 4\right\}", CHK_MANY, []),
        # powers
        ("x^3 = -8", "x = -2", CHK_ONE, ["Ο εκθέτης $3$ είναι <b>περιττός</b> και το δεύτερο μέλος"]),
        ("(x-1)^3 = -8", "x = -1", CHK_ONE, []),
        ("(2x+1)^4 = -1", NONE, CHK_NONE, ["Μια δύναμη με <b>άρτιο</b> εκθέτη"]),
        ("(x-3)^2 = 0", "x = 3", CHK_ONE, ["Μια δύναμη είναι $0$ μόνο όταν"]),
        ("2(x+1)^2 - 18 = 0", r"x \in \left\{-4, 2\right\}", CHK_MANY,
         ["Απομονώνω τη δύναμη", "Ο εκθέτης $2$ είναι <b>άρτιος</b>"]),
        # the school convention: a rational exponent needs a non-negative base, -8 is no root
        ("x^(2/3) = 4", "x = 8", CHK_ONE, [r"<b>Περιορισμός:</b> $x \geq 0$"]),
        ("x^(3/2) = -1", NONE, CHK_NONE, ["Το δεύτερο μέλος είναι αρνητικό"]),
        # the power cancels, the base's restriction stays
        ("(x^(1/2))^2 = x", r"x \in \left[0,\, +\infty\right)", CHK_REGION,
         [r"Η εξίσωση ορίζεται μόνο για $x \in \left[0,\, +\infty\right)$"]),
        # x² and |x| together: ω = |x|
        ("x^2 - 5|x| + 6 = 0", r"x \in \left\{-3, -2, 2, 3\right\}", CHK_MANY,
         [r"Ισχύει $x^2 = |x|^2$, άρα η εξίσωση έχει άγνωστο μόνο το $|x|$. Θέτω $ω = |x| \geq 0$",
          r"Για $ω = 2$: $|x| = 2 \Leftrightarrow x = 2$ ή $x = -2$."]),
        ("x^2 - 2|x| = 3", r"x \in \left\{-3, 3\right\}", CHK_MANY,
         [r"Η τιμή $ω = -1 < 0$ <b>απορρίπτεται</b>, γιατί $ω = |x| \geq 0$."]),
        ("x^2 = |x|", r"x \in \left\{-1, 0, 1\right\}", CHK_MANY,
         [r"Για $ω = 0$: $|x| = 0 \Leftrightarrow x = 0$."]),
        ("x^2 + |x| + 1 = 0", NONE, CHK_NONE, [r"Ισχύει $x^2 = |x|^2$"]),
        # √x together with x: ω = √x
        ("x - 5√x + 6 = 0", r"x \in \left\{4, 9\right\}", CHK_MANY,
         [r"<b>Περιορισμός:</b> $x \geq 0$. Το $x$ είναι το τετράγωνο της ρίζας του",
          r"Για $ω = 2$: $\sqrt{x} = 2 \Leftrightarrow x = 2^2 = 4$."]),
        ("x + √x = 2", "x = 1", CHK_ONE,
         [r"Η τιμή $ω = -2 < 0$ <b>απορρίπτεται</b>, γιατί $ω = \sqrt{x} \geq 0$."]),
        ("2x - 3√x + 1 = 0", r"x \in \left\{\frac{1}{4}, 1\right\}", CHK_MANY,
         [r"Για $ω = \frac{1}{2}$: $\sqrt{x} = \frac{1}{2} \Leftrightarrow x = "
          r"\left(\frac{1}{2}\right)^2 = \frac{1}{4}$."]),
        # a root beside a polynomial: √A = q with q ≥ 0 tested on every value
        ("x√(x+3) = 2", "x = 1", CHK_ONE,
         [r"<b>Περιορισμοί</b>: $x + 3 \geq 0$ (για να ορίζεται η ρίζα) και $\frac{2}{x} \geq 0$",
          "Υψώνω στο τετράγωνο και μεταφέρω όλους τους όρους στο πρώτο μέλος:",
          r"Ελέγχω τους περιορισμούς: $x = -2$ <b>απορρίπτεται</b>. $x = 1$ είναι δεκτή."]),
        ("√(x+2)/x = 1", "x = 2", CHK_ONE, ["Ελέγχω τους περιορισμούς: $x = -1$ <b>απορρίπτεται</b>."]),
    ]

    def test_answers_judged_independently(self):
        for text, _final, _check, _starts in self.CASES:
            if text.startswith("x^("):
                continue  # the judge reads x^(2/3) over the reals: the convention differs
            with self.subTest(text):
                self.assertEqual(judge(text, "l1").faults, [])

    def test_a_region_holds_inside_and_nowhere_else(self):
        r = solve("|x-1| + |x+1| = 2")
        self.assertEqual(r["final"], r"x \in \left[-1,\, 1\right]")
        for k in range(-40, 41):
            v = sp.Rational(k, 10)
            holds = abs(v - 1) + abs(v + 1) == 2
            self.assertEqual(holds, -1 <= v <= 1, v)

    def test_decimal_values_of_the_new_unknown_are_approximations(self):
        # ω³ - 3ω + 1 = 0 has no rational root: its values are decimals, written with ≈
        r = solve("x^2 - 3x + √x = 0")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x = 0, \quad x \approx 0{,}12061, \quad x \approx 2{,}3473")
        got = texts(r)
        self.assertIn(r"Για $ω \approx 0{,}3473$: $\sqrt{x} \approx 0{,}3473 \Leftrightarrow x \approx "
                      r"\left(0{,}3473\right)^2 \approx 0{,}12061$.", got)
        self.assertIn(r"Η τιμή $ω \approx -1{,}8794 < 0$ <b>απορρίπτεται</b>, γιατί $ω = \sqrt{x} "
                      r"\geq 0$.", got)

    def test_rejected_values_are_roots_of_the_squared_equation_only(self):
        # x = 1 solves x + 3 = (x - 3)^2 but not the equation: it must not be in the answer
        r = solve("√(x+3) = x - 3")
        self.assertNotIn("1", r["final"].replace("x = 6", ""))


class Fallbacks(unittest.TestCase):
    def test_e_to_x_equals_x_is_impossible_with_the_sampling_check(self):
        r = solve("e^x = x", "l3")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], NONE)
        self.assertFalse(r["cas"])
        self.assertEqual(judge("e^x = x", "l3").faults, [])

    def test_x_to_the_x(self):
        r = solve("x^x = 27", "l3")
        self.assertEqual(r["final"], "x = 3")
        self.assertFalse(r["cas"])

    # an obvious root, unique because the function is strictly monotone
    MONO = [
        ("2^x + x = 3", "x = 1", "αύξουσα"),
        ("2^x = 3 - x", "x = 1", "αύξουσα"),
        ("e^x + x = 1", "x = 0", "αύξουσα"),
        ("ln(x) + x = 1", "x = 1", "αύξουσα"),
        ("2^x + 3^x = 5", "x = 1", "αύξουσα"),
        ("3^x + x^3 = 4", "x = 1", "αύξουσα"),
        ("(1/2)^x - x = 3", "x = -1", "φθίνουσα"),
        ("log(x) + x = 11", "x = 10", "αύξουσα"),
        ("log_2(x) + x = 3", "x = 2", "αύξουσα"),
        # the logarithm's own methods cannot solve these: they step aside
        ("log_2(x) = 3 - x", "x = 2", "αύξουσα"),
        ("ln x = 1 - x", "x = 1", "αύξουσα"),
        ("log x = 11 - x", "x = 10", "αύξουσα"),
        ("log_3(x) = 4 - x", "x = 3", "αύξουσα"),
        ("log_2(x+1) = 2 - x", "x = 1", "αύξουσα"),
        ("ln(x+1) = -x", "x = 0", "αύξουσα"),
        # the derivative is ≥ 0 and 0 only at isolated points, or never 0
        ("ημx + x = 0", "x = 0", "αύξουσα"),
        ("x = ημx", "x = 0", "αύξουσα"),
        ("συνx = 1 - x", "x = 0", "αύξουσα"),
        ("2x + συνx = 1", "x = 0", "αύξουσα"),
        ("ημ(2x) - 3x = 0", "x = 0", "φθίνουσα"),
        # terms that pull apart until both sides are divided by one exponential
        ("3^x + 4^x = 5^x", "x = 2", "φθίνουσα"),
        ("4^x = 3^x + 1", "x = 1", "αύξουσα"),
    ]

    def test_divided_by_an_exponential_first(self):
        r = solve("3^x + 4^x = 5^x", "l3")
        got = [(s["t"], s.get("m")) for s in r["steps"]]
        self.assertIn((r"Διαιρώ και τα δύο μέλη με $5^{x} > 0$:",
                       r"\left(\frac{3}{5}\right)^{x} + \left(\frac{4}{5}\right)^{x} = 1"), got)

    def test_the_derivative_is_shown_when_the_terms_are_not_monotone(self):
        r = solve("ημx + x = 0", "l3")
        got = texts(r)
        self.assertTrue(any("f'(x) = \\text{συν}\\,x + 1" in t and "f'(x) \\geq 0" in t and
                            "μεμονωμένα σημεία" in t for t in got), got)
        r = solve("2x + συνx = 1", "l3")
        self.assertTrue(any("f'(x) > 0" in t and "μεμονωμένα" not in t for t in texts(r)))

    def test_no_monotonicity_claimed_when_the_derivative_changes_sign(self):
        # 1 + 2συνx changes sign: x + 2ημx = 0 has three roots
        for text in ("x + 2ημx = 0", "x^3 + ημx = 0"):
            with self.subTest(text):
                r = solve(text, "l3")
                self.assertTrue(r["ok"], r)
                self.assertFalse(any("<b>μοναδική</b>" in t for t in texts(r)))
                self.assertNotIn("✓", r["check"] or "")

    def test_an_obvious_root_and_monotonicity(self):
        for text, final, word in self.MONO:
            with self.subTest(text):
                r = solve(text, "l3")
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertFalse(r["cas"])
                self.assertEqual(r["check"], CHK_ONE)
                got = texts(r)
                self.assertTrue(any(t.startswith("Η εξίσωση δεν λύνεται με πράξεις") and
                                    "<b>προφανή ρίζα</b>" in t for t in got), got)
                self.assertTrue(any(t.startswith("Δείχνω ότι είναι η <b>μοναδική</b>") and
                                    "γνησίως " + word in t for t in got), got)
                self.assertEqual(judge(text, "l3").faults, [])

    def test_no_numerical_root_where_the_terms_only_underflow(self):
        # 3^x + 4^x - 6^x is below 10⁻¹⁵ for x < -40 but never 0 there
        for text in ("3^x + 4^x = 6^x", "2^x + 5^x = 6^x"):
            with self.subTest(text):
                r = solve(text, "l3")
                self.assertTrue(r["ok"], r)
                self.assertNotIn(",", r["final"].replace("{,}", ""))
                self.assertEqual(judge(text, "l3").faults, [])

    def test_no_uniqueness_claimed_when_the_terms_pull_apart(self):
        # 2^x grows, -x falls: two roots, 0 and 1, and no claim of a single one
        r = solve("2^x - x = 1", "l3")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x \in \left\{0, 1\right\}")
        self.assertFalse(any("<b>μοναδική</b>" in t for t in texts(r)))


class LogarithmsOfSeveralBases(unittest.TestCase):
    # bases with no common root: every logarithm to ln, ln u taken out as a factor
    CASES = [
        ("log_2(x) + log_3(x) = 1",
         r"x = e^{\frac{\ln 2 \ln 3}{\ln 2 + \ln 3}} \quad\left(\approx 1{,}5296\right)",
         r"\dfrac{\ln x}{\ln 2} + \dfrac{\ln x}{\ln 3} = 1",
         r"\ln x = \dfrac{\ln 2 \cdot \ln 3}{\ln 2 + \ln 3}"),
        ("log_2(x) - log_3(x) = 1", None, r"\dfrac{\ln x}{\ln 2} - \dfrac{\ln x}{\ln 3} = 1",
         r"\ln x = \dfrac{\ln 2 \cdot \ln 3}{\ln 3 - \ln 2}"),
        ("2log_2(x) - 3log_5(x) = 4", None, None,
         r"\ln x = \dfrac{4 \ln 2 \cdot \ln 5}{2 \ln 5 - 3 \ln 2}"),
        ("log_2(x) + log(x) = 2", None, r"\dfrac{\ln x}{\ln 2} + \dfrac{\ln x}{\ln 10} = 2", None),
        ("log_2(x+1) + log_3(x+1) = 1", None, None, None),
        ("log_2(2x-1) + log_3(2x-1) = 0", "x = 1", None, None),
        ("log_2(x^2) + log_5(x^2) = 0", r"x \in \left\{-1, 1\right\}", None, None),
    ]

    def test_changed_to_natural_logarithms(self):
        for text, final, first, solved in self.CASES:
            with self.subTest(text):
                r = solve(text, "l3")
                self.assertTrue(r["ok"], r)
                self.assertFalse(r["cas"])
                self.assertTrue(r["check"].endswith("✓"), r["check"])
                if final:
                    self.assertEqual(r["final"], final)
                got = texts(r)
                self.assertTrue(got[0].startswith("<b>Πεδίο ορισμού:</b>"), got)
                self.assertTrue(any(t.startswith("Οι βάσεις δεν είναι δυνάμεις του ίδιου αριθμού")
                                    for t in got), got)
                maths = [st.get("m") for st in r["steps"]]
                if first:
                    self.assertIn(first, maths)
                if solved:
                    self.assertIn(solved, maths)
                self.assertEqual(judge(text, "l3").faults, [])

    def test_logarithms_that_cancel_are_not_changed(self):
        # log₃x + log₉x: powers of one base keep their own method
        r = solve("log_3(x) + log_9(x) = 3", "l3")
        self.assertEqual(r["final"], "x = 9")
        self.assertFalse(any(t.startswith("Οι βάσεις δεν είναι") for t in texts(r)))


CHK_PARAM_ONE = "Επαλήθευση: η λύση ικανοποιεί την εξίσωση για κάθε τιμή της παραμέτρου ✓"
CHK_PARAM_CASES = "Επαλήθευση: η λύση ικανοποιεί την εξίσωση και οι ειδικές περιπτώσεις ελέγχθηκαν ✓"
CHK_SAMPLED = "Έλεγχος με τον υπολογιστή για δοκιμαστικές τιμές της παραμέτρου ✓"
SAMPLES = (-3, -1, 0, sp.Rational(1, 2), 1, 2, sp.Rational(7, 3), 5)


REL = re.compile(r"\s*(\\leq|\\geq|\\neq|<|>|=)\s*")
OR = r" \;\text{ ή }\; "
IMPOSSIBLE = (r"\text{αδύνατη}", NONE)
ALLBUT = r"\text{Αληθεύει για κάθε }"


def _rows(final):
    """(answer, conditions) rows of a cases final, or of an array of "condition: answer";
    one bare answer holds everywhere. A row's conditions all hold; each condition is
    alternatives joined by "ή"."""
    if final.startswith(r"\begin{cases}"):
        body = final[len(r"\begin{cases} "):-len(r" \end{cases}")]
        rows = []
        for row in body.split(r" \\ "):
            ans, cond = row.split(", & ")
            rows.append((ans, cond.split(", ")))
        return rows
    if final.startswith(r"\begin{array}{l}"):
        body = final[len(r"\begin{array}{l}"):-len(r"\end{array}")]
        return [(row.split(r": \; ")[1], [row.split(r": \; ")[0]]) for row in body.split(r" \\[4pt] ")]
    return [(final, [])]


def _value(tex, vals):
    e = sp.sympify(P(tex_to_text(tex)))
    return e.subs({s_: vals[s_.name] for s_ in e.free_symbols if s_.name in vals})


def _holds(cond, vals):
    r"""cond at the parameters' values vals (by name): a chain "u < a \leq v", or
    alternatives joined by "ή"."""
    for alt in cond.split(OR):
        parts = REL.split(alt)
        ok = True
        for i in range(0, len(parts) - 2, 2):
            lhs, op, rhs = _value(parts[i], vals), parts[i + 1], _value(parts[i + 2], vals)
            ok = ok and {"=": lhs == rhs, r"\neq": lhs != rhs, "<": lhs < rhs, ">": lhs > rhs,
                         r"\leq": lhs <= rhs, r"\geq": lhs >= rhs}[op]
        if ok:
            return True
    return False


def _expected(text, x, sub):
    """The real solution set of the typed equation at the parameters' values, by the
    algebra system."""
    sides, _ = split_rel(text)
    le, re_ = [EV(P(t, evaluate=False)).subs(sub) for t in sides]
    if le.has(sp.zoo, sp.nan) or re_.has(sp.zoo, sp.nan):
        return sp.S.EmptySet   # undefined at this value: no solution
    return sp.solveset(sp.together(le - re_), x, sp.S.Reals)


def _symbols(text):
    sides, _ = split_rel(text)
    syms = set()
    for t in sides:
        syms |= EV(P(t, evaluate=False)).free_symbols
    x = [s_ for s_ in syms if s_.name == "x"][0]
    return x, sorted(syms - {x}, key=lambda s_: s_.name)


class CasesJudge:
    """Reads a discussion by cases and compares every row with the algebra system."""

    def assert_rows_right(self, text, final):
        x, params = _symbols(text)
        rows = _rows(final)
        special = []
        for _a, cs in rows:
            for c in cs:
                for alt in c.split(OR):
                    for part in REL.split(alt)[::2]:
                        try:
                            v = _value(part, {})
                        except Exception:
                            continue
                        if v.is_number:
                            special += [v, v - sp.Rational(1, 7), v + sp.Rational(1, 7)]
        values = list(dict.fromkeys(list(SAMPLES) + special))
        for point in itertools.product(values, repeat=len(params)):
            vals = {p.name: v for p, v in zip(params, point)}
            got = [a for a, cs in rows if all(_holds(c, vals) for c in cs)]
            self.assertEqual(len(got), 1, (vals, rows))
            want = _expected(text, x, dict(zip(params, point)))
            ans = got[0]
            if ans in IMPOSSIBLE or ans.startswith(r"\text{αδύνατη"):
                self.assertEqual(want, sp.S.EmptySet, vals)
            elif ans == r"\text{ταυτότητα}":
                self.assertEqual(want, sp.S.Reals, vals)
            elif ans.startswith(ALLBUT):
                # every x but the forbidden ones: put in at once, so that nothing cancels
                sub = dict(zip(params, point))
                bad = [_value(b, vals) for b in ans.split(r"\neq ", 1)[1].split(", ")]
                sides = [EV(P(t, evaluate=False)) for t in split_rel(text)[0]]
                for t in (sp.Rational(-9, 4), sp.Rational(1, 3), sp.Rational(17, 5)) + tuple(bad):
                    got = [e.subs({**sub, x: t}, simultaneous=True) for e in sides]
                    if t in bad:
                        self.assertTrue(any(g.has(sp.zoo, sp.nan) for g in got), (vals, t))
                    else:
                        self.assertEqual(sp.simplify(got[0] - got[1]), 0, (vals, t))
            else:
                val = _value(ans.split(" = ", 1)[1], vals)
                self.assertEqual(want, sp.FiniteSet(sp.nsimplify(val)), vals)


class Parameters(CasesJudge, unittest.TestCase):
    # text, parameter, final, check
    CASES = [
        ("(m-1)x = m^2-1", "m",
         r"\begin{cases} x = m + 1, & m \neq 1 \\ \text{ταυτότητα}, & m = 1 \end{cases}",
         CHK_PARAM_CASES),
        ("λx = 2", "λ",
         r"\begin{cases} x = \frac{2}{λ}, & λ \neq 0 \\ \text{αδύνατη}, & λ = 0 \end{cases}",
         CHK_PARAM_CASES),
        # a parameter in a denominator is a restriction: no solution for a = 0
        ("x/a = 3", "a",
         r"\begin{cases} x = 3 a, & a \neq 0 \\ \text{αδύνατη}, & a = 0 \end{cases}",
         CHK_PARAM_CASES),
        ("m(m-1)x = m", "m",
         r"\begin{cases} x = \frac{1}{m - 1}, & m \neq 0, m \neq 1 \\ \text{ταυτότητα}, & m = 0 "
         r"\\ \text{αδύνατη}, & m = 1 \end{cases}", CHK_PARAM_CASES),
        ("(m^2+1)x = m", "m", r"x = \frac{m}{m^{2} + 1}", CHK_PARAM_ONE),
        # the unknown in a denominator: x = 2a is the forbidden value x = a when a = 0
        ("x/(x-a) = 2", "a",
         r"\begin{cases} x = 2 a, & a \neq 0 \\ \text{αδύνατη}, & a = 0 \end{cases}",
         CHK_PARAM_CASES),
        ("(x+m)/(x-1) = 2", "m",
         r"\begin{cases} x = m + 2, & m \neq -1 \\ \text{αδύνατη}, & m = -1 \end{cases}",
         CHK_PARAM_CASES),
        ("1/(x-a) = 1", "a", "x = a + 1",
         "Επαλήθευση: η λύση ικανοποιεί την εξίσωση για κάθε επιτρεπτή τιμή της παραμέτρου ✓"),
        ("2x + a = 5", "a", r"x = - \frac{a}{2} + \frac{5}{2}", CHK_PARAM_ONE),
        # no unknown left once the denominators are cleared: every allowed x at a = 0
        ("x/(x + a) = 1", "a",
         r"\begin{cases} \text{αδύνατη}, & a \neq 0 \\ \text{Αληθεύει για κάθε }x \neq 0, & a = 0 "
         r"\end{cases}", CHK_PARAM_CASES),
        # the coefficient and the right side vanish together: 0 = 0 where defined
        ("(a x - 1)/(x - 1) = 1", "a",
         r"\begin{cases} x = 0, & a \neq 1 \\ \text{Αληθεύει για κάθε }x \neq 1, & a = 1 "
         r"\end{cases}", CHK_PARAM_CASES),
        ("(x + a)/(x - 2) = (x - a)/(x + 2)", "a",
         r"\begin{cases} x = 0, & a \neq -2 \\ \text{Αληθεύει για κάθε }x \neq -2, 2, & a = -2 "
         r"\end{cases}", CHK_PARAM_CASES),
    ]

    def test_cases_of_the_parameter(self):
        for text, _name, final, check in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], check)
                self.assertIsNone(r["note"])
                self.assert_rows_right(text, r["final"])

    QUAD = [
        ("x^2 - 2x + m = 0",
         r"\begin{array}{l}m < 1: \; x = - \sqrt{- m + 1} + 1 \;\text{ ή }\; x = \sqrt{- m + 1} + 1 "
         r"\\[4pt] m = 1: \; x = 1 \text{ (διπλή)} \\[4pt] m > 1: \; \text{αδύνατη στο } "
         r"\mathbb{R}\end{array}"),
        # the leading coefficient vanishes at m = 0: a first-degree row of its own
        ("m x^2 + 2x + 1 = 0", None),
        ("(m-1)x^2 - 2m x + m + 2 = 0", None),
        ("x^2 + m x + 1 = 0", None),
        ("x^2 - 2m x + m^2 = 0", r"x = m \text{ (διπλή)}"),
        ("x^2 - a x = 0", None),
        # a discriminant that is a number, beside a leading coefficient that can vanish
        ("a x^2 + x = 0", r"\begin{array}{l}a = 0: \; x = 0 \\[4pt] a \neq 0: \; x = - \frac{1}{a} "
                          r"\;\text{ ή }\; x = 0\end{array}"),
        ("(m + 1)x^2 - 2(m - 1)x + m - 3 = 0", None),
        # an absolute value equal to an expression of the parameter: by its sign
        ("|x-1| = a", r"\begin{array}{l}a < 0: \; \text{αδύνατη} \\[4pt] a = 0: \; x = 1 "
                      r"\\[4pt] a > 0: \; x = - a + 1 \;\text{ ή }\; x = a + 1\end{array}"),
        ("|2x+1| = m - 3", None),
        ("|x| = a^2", None),
        # the absolute value isolated first; a parameter inside it moves the root
        ("|x| + 1 = a", r"\begin{array}{l}a < 1: \; \text{αδύνατη} \\[4pt] a = 1: \; x = 0 "
                        r"\\[4pt] a > 1: \; x = - a + 1 \;\text{ ή }\; x = a - 1\end{array}"),
        ("2|x| = m + 1", None),
        ("|x - a| = a", r"\begin{array}{l}a < 0: \; \text{αδύνατη} \\[4pt] a = 0: \; x = 0 "
                        r"\\[4pt] a > 0: \; x = 2 a \;\text{ ή }\; x = 0\end{array}"),
        ("|x + m| - 2 = m", None),
        ("|x - 1| = -a^2 - 1", NONE),
    ]

    def assert_discussed(self, text, final, check=CHK_SAMPLED, rows=True):
        """Solved by cases without the algebra system, the check as given (any ✓ when
        None), every row right by the reader here and by the judge."""
        r = solve(text)
        self.assertTrue(r["ok"], r)
        if final:
            self.assertEqual(r["final"], final)
        if check:
            self.assertEqual(r["check"], check)
        else:
            self.assertTrue(r["check"].endswith("✓"), r["check"])
        self.assertFalse(r["cas"])
        if rows:
            self.assert_rows_right(text, r["final"])
        v = judge(text, "l1")
        self.assertEqual(v.faults, [], repr(v))
        return r

    def test_second_degree_and_absolute_value_by_signs(self):
        for text, final in self.QUAD:
            with self.subTest(text):
                # rows of two values each: the judge reads them
                self.assert_discussed(text, final, rows=False)

    def test_cases_judged_independently(self):
        for text, _name, _final, _check in self.CASES:
            with self.subTest(text):
                v = judge(text, "l1")
                self.assertEqual(v.faults, [], repr(v))

    def test_the_judge_refutes_a_wrong_row(self):
        from tests.engine.eqcheck import Typed, Verdict, _judge_params, read_answer
        from tests.engine.eqcheck import unknown_of
        wrong = (r"\begin{array}{l}m < 1: \; \text{αδύνατη στο } \mathbb{R} \\[4pt] m = 1: \; "
                 r"x = 1 \text{ (διπλή)} \\[4pt] m > 1: \; \text{αδύνατη στο } \mathbb{R}\end{array}")
        x = unknown_of("x^2 - 2x + m = 0", "x = 1")
        t = Typed("x^2 - 2x + m = 0", x)
        ans = read_answer(wrong, x)
        self.assertEqual(ans.kind, "cases")
        v = Verdict("x^2 - 2x + m = 0", {"check": "✓"}, ans, x)
        _judge_params(v, t, ans)
        self.assertTrue(v.faults)

    def test_more_parameters_than_one_keep_the_note_and_no_check(self):
        # a coefficient whose zeros are no value of one parameter (a = b = 0): not discussed
        r = solve("(a^2 + b^2) x = 1")
        self.assertTrue(r["ok"], r)
        self.assertIsNone(r["check"])
        self.assertIn("δεν εξετάζονται", r["note"])

    def test_no_answer_of_none_where_roots_exist_for_some_values(self):
        # at a = 2, |x| + √x = a has the root 1: a sign of the other letters decided by
        # guess, or "impossible" from the algebra system, is refused
        for text in ("|x| + √x = a", "|x| = a + √x", "x = a - √x", "|x| + x = a"):
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"] and r["final"] == NONE, r)
                if r["ok"]:
                    self.assertIsNone(r["check"])

    TWO = [
        ("(a-1)x = b",
         r"\begin{cases} x = \frac{b}{a - 1}, & a \neq 1 \\ \text{αδύνατη}, & a = 1, b \neq 0 \\ "
         r"\text{ταυτότητα}, & a = 1, b = 0 \end{cases}",
         [r"$0 \cdot x = b$: είναι αδύνατη όταν $b \neq 0$ και ταυτότητα όταν $b = 0$."]),
        ("a x = b",
         r"\begin{cases} x = \frac{b}{a}, & a \neq 0 \\ \text{αδύνατη}, & a = 0, b \neq 0 \\ "
         r"\text{ταυτότητα}, & a = 0, b = 0 \end{cases}", []),
        ("(m-1)x = m + k", None, []),
        ("a x + b = c", None, []),
        ("(a-1)(a-2)x = b - 1", None, []),
        ("(a - 1)x = b^2 + 1", r"\begin{cases} x = \frac{b^{2} + 1}{a - 1}, & a \neq 1 \\ "
         r"\text{αδύνατη}, & a = 1 \end{cases}", []),
        # the coefficient a - b is 0 on the line a = b
        ("(a-b)x = a^2-b^2", r"\begin{cases} x = a + b, & a \neq b \\ \text{ταυτότητα}, & a = b "
         r"\end{cases}", []),
        ("(a-b)x = 1", None, []),
        ("(a^2+1)x = b", r"x = \frac{b}{a^{2} + 1}", []),
        # a coefficient of several factors: a row for each factor's zero, none overlapping
        ("a b x = 1", r"\begin{cases} x = \frac{1}{a b}, & a \neq 0, b \neq 0 \\ "
         r"\text{αδύνατη}, & a = 0 \\ \text{αδύνατη}, & b = 0, a \neq 0 \end{cases}", []),
        ("a b x = a", r"\begin{cases} x = \frac{1}{b}, & a \neq 0, b \neq 0 \\ "
         r"\text{ταυτότητα}, & a = 0 \\ \text{αδύνατη}, & b = 0, a \neq 0 \end{cases}", []),
        ("a b x = a - b", None, []),
        ("a^2 b x = b", None, []),
        ("a(a-b) x = 2", r"\begin{cases} x = \frac{2}{a \left(a - b\right)}, & a \neq 0, a \neq b "
         r"\\ \text{αδύνατη}, & a = 0 \\ \text{αδύνατη}, & a = b, a \neq 0 \end{cases}", []),
        ("a(a-1) b x = b", None, []),
    ]

    def test_two_parameters_by_cases(self):
        for text, final, starts in self.TWO:
            with self.subTest(text):
                r = self.assert_discussed(text, final, check=None)
                self.assertIsNone(r["note"])
                for st in starts:
                    self.assertIn(st, texts(r))

    def test_the_rows_reader_refutes_a_wrong_row(self):
        wrong = (r"\begin{cases} x = \frac{b}{a - 1}, & a \neq 1 \\ \text{αδύνατη}, & a = 1 "
                 r"\end{cases}")
        with self.assertRaises(AssertionError):
            self.assert_rows_right("(a-1)x = b", wrong)
        wrong = r"\begin{array}{l}a < 0: \; \text{αδύνατη} \\[4pt] a \geq 0: \; x = a\end{array}"
        with self.assertRaises(AssertionError):
            self.assert_rows_right("√x = a", wrong)

    # a parameter inside a root or on the side of one: by the sign of that side
    ROOT = [
        ("√x = a", r"\begin{array}{l}a < 0: \; \text{αδύνατη} \\[4pt] a \geq 0: \; x = a^{2}"
                   r"\end{array}"),
        ("√(x-1) = a - 2", r"\begin{array}{l}a < 2: \; \text{αδύνατη} \\[4pt] a \geq 2: \; "
                           r"x = a^{2} - 4 a + 5\end{array}"),
        ("2√x + 1 = m", r"\begin{array}{l}m < 1: \; \text{αδύνατη} \\[4pt] m \geq 1: \; "
                        r"x = \frac{\left(m - 1\right)^{2}}{4}\end{array}"),
        ("√(2x+1) = a^2 - 1", None),
        ("√(x-a) = 2", "x = a + 4"),
        ("√(x-a) = -1", NONE),
        # c ≥ 0 on a closed interval between the zeros of c
        ("√(x+3) = 1 - a^2", r"\begin{array}{l}a < -1: \; \text{αδύνατη} \\[4pt] -1 \leq a \leq 1: "
                             r"\; x = a^{4} - 2 a^{2} - 2 \\[4pt] a > 1: \; \text{αδύνατη}\end{array}"),
        # one value of the parameter: a number, not the formula at it
        ("√x = -a^2", r"\begin{array}{l}a < 0: \; \text{αδύνατη} \\[4pt] a = 0: \; x = 0 \\[4pt] "
                      r"a > 0: \; \text{αδύνατη}\end{array}"),
        ("√x = b - a", r"\begin{array}{l}a > b: \; \text{αδύνατη} \\[4pt] a \leq b: \; "
                       r"x = \left(a - b\right)^{2}\end{array}"),
    ]

    def test_a_parameter_and_a_root(self):
        for text, final in self.ROOT:
            with self.subTest(text):
                self.assert_discussed(text, final)

    def test_the_root_has_its_own_solver(self):
        from engine.core import Out, P
        from engine.equations import entry
        from engine.equations.parameters import param_abs, param_sqrt
        self.assertIn(param_sqrt, [fn for fn, _level in entry.PARAM_TRIES])
        a, x = sp.Symbol("a", real=True), sp.Symbol("x", real=True)
        left, right = P("√x", evaluate=False), P("a", evaluate=False)
        x = next(iter(left.free_symbols))
        a = next(iter(right.free_symbols))
        self.assertFalse(param_abs(Out(), left, right, x, [a]))
        o = Out()
        self.assertTrue(param_sqrt(o, left, right, x, [a]))
        self.assertEqual(o.final, self.ROOT[0][1])
        self.assertFalse(param_sqrt(Out(), P("|x|", evaluate=False), right, x, [a]))


if __name__ == "__main__":
    unittest.main()
