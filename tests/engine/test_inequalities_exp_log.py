"""Exponential, logarithmic and radical inequalities by school methods: answers against
hand-written sets, themselves sampled against the inequality as a Python predicate."""
import math
import unittest

import sympy as sp

from engine.core import sym
from engine.inequalities import _ineq_final
from engine.inequalities import texts as T
from tests.engine.ineqjudge import disagreements, solve

oo = sp.oo
I, Io, Lo, Ro = sp.Interval, sp.Interval.open, sp.Interval.Lopen, sp.Interval.Ropen
R, E = sp.S.Reals, sp.S.EmptySet
ln = math.log
U = sp.Union


def log2(t):
    return math.log2(t)


class Answers(unittest.TestCase):
    # text, predicate, expected set, answer text, a step text the school method writes
    CASES = [
        ("2^(x+1) > 8", lambda t: 2 ** (t + 1) > 8, Io(2, oo), "x > 2",
         T.EXP_SAME.format(b="2")),
        ("(1/2)^x >= 4", lambda t: 0.5 ** t >= 4, I(-oo, -2), r"x \leq -2",
         T.EXP_SAME.format(b=r"\left(\frac{1}{2}\right)")),
        ("e^x > 2", lambda t: math.exp(t) > 2, Io(sp.log(2), oo), r"x > \ln 2", T.EXP_LN),
        ("3^x < 5", lambda t: 3 ** t < 5, Io(-oo, sp.log(5) / sp.log(3)),
         r"x < \frac{\ln 5}{\ln 3}", T.EXP_LN),
        ("2*3^x - 6 > 0", lambda t: 2 * 3 ** t - 6 > 0, Io(1, oo), "x > 1", T.EXP_ISOLATE),
        ("3^x + 1 > 0", lambda t: 3 ** t + 1 > 0, R, T.FIN_ALL + r"x \in \mathbb{R}",
         T.EXP_ISOLATE),
        ("3^x + 4 < 0", lambda t: 3 ** t + 4 < 0, E, T.FIN_NONE, T.EXP_ISOLATE),
        ("e^x <= -1", lambda t: math.exp(t) <= -1, E, T.FIN_NONE,
         "Η εκθετική είναι πάντα <b>θετική</b>"),
        ("2^x > 0", lambda t: 2 ** t > 0, R, T.FIN_ALL + r"x \in \mathbb{R}",
         "Η εκθετική είναι πάντα <b>θετική</b>"),
        ("8 < 2^x", lambda t: 8 < 2 ** t, Io(3, oo), "x > 3", T.EXP_SAME.format(b="2")),
        ("4^x < 2^(x+1)", lambda t: 4 ** t < 2 ** (t + 1), Io(-oo, 1), "x < 1",
         T.EXP_SAME.format(b="2")),
        ("4^x - 3*2^x + 2 < 0", lambda t: 4 ** t - 3 * 2 ** t + 2 < 0, Io(0, 1), "0 < x < 1",
         "Θέτω $t = 2^{x}$"),
        ("2^x + 2^(-x) > 2", lambda t: 2 ** t + 2 ** (-t) > 2,
         U(Io(-oo, 0), Io(0, oo)), r"x \neq 0", T.SUB_MULT.format(m="t")),
        ("(x - 1)e^x > 0", lambda t: (t - 1) * math.exp(t) > 0, Io(1, oo), "x > 1",
         "Ο παράγοντας $e^{x}$"),
        ("x*ln(x) > 0", lambda t: t * ln(t) > 0, Io(1, oo), "x > 1",
         T.POS_DOMAIN.format(d="x > 0")),
        ("log_2(x-1) > 3", lambda t: log2(t - 1) > 3, Io(9, oo), "x > 9",
         T.LOGB_CHANGE.format(b="2") + T.LOGB_POS),
        ("log_(1/2)(x-1) > 3", lambda t: ln(t - 1) / ln(0.5) > 3,
         Io(1, sp.Rational(9, 8)), r"1 < x < \frac{9}{8}", T.LOGB_NEG),
        ("log(x) + log(x-3) <= 1", lambda t: math.log10(t) + math.log10(t - 3) <= 1,
         Lo(3, 5), r"3 < x \leq 5", T.LOG_COMBINE.format(nm=r"\log")),
        ("ln(x) < 0", lambda t: ln(t) < 0, Io(0, 1), "0 < x < 1", T.LOG_DOMAIN),
        ("ln(x-1) < ln(3-x)", lambda t: ln(t - 1) < ln(3 - t), Io(1, 2), "1 < x < 2",
         T.LOG_UP.format(nm=r"\ln", b="e")),
        ("(x-2)ln(x) >= 0", lambda t: (t - 2) * ln(t) >= 0, U(Lo(0, 1), I(2, oo)),
         r"x \in \left(0,\, 1\right] \cup \left[2,\, +\infty\right)", T.LP_TABLE),
        ("sqrt(x+3) < x+1", lambda t: math.sqrt(t + 3) < t + 1, Io(1, oo), "x > 1",
         T.SQ_LESS_X.format(w=T.SQ_POS)),
        ("sqrt(x+3) > x+1", lambda t: math.sqrt(t + 3) > t + 1, Ro(-3, 1),
         r"-3 \leq x < 1", T.SQ_TWO),
        ("sqrt(x) < -1", lambda t: math.sqrt(t) < -1, E, T.FIN_NONE, T.SQ_NEVER),
        ("sqrt(x-2) >= -5", lambda t: math.sqrt(t - 2) >= -5, I(2, oo), r"x \geq 2",
         T.SQ_WHERE),
        ("sqrt(x) < 2", lambda t: math.sqrt(t) < 2, Ro(0, 4), r"0 \leq x < 4",
         T.SQ_LESS_NUM),
        ("sqrt(x+1) >= 2", lambda t: math.sqrt(t + 1) >= 2, I(3, oo), r"x \geq 3",
         T.SQ_MORE_NUM),
        ("3 - 2sqrt(x) > 1", lambda t: 3 - 2 * math.sqrt(t) > 1, Ro(0, 1), r"0 \leq x < 1",
         T.SQ_ALONE + T.DIV_NEG_TURN),
        # the change of base only for first degree in the logarithms; else t = log_2 x
        ("(log_2(x))^2 > 1", lambda t: log2(t) ** 2 > 1,
         U(Io(0, sp.Rational(1, 2)), Io(2, oo)),
         r"x \in \left(0,\, \frac{1}{2}\right) \cup \left(2,\, +\infty\right)",
         "Ο λογάριθμος δεν εμφανίζεται πρωτοβάθμια"),
        ("1/log_2(x) > 1", lambda t: 1 / log2(t) > 1, Io(1, 2), "1 < x < 2",
         "Ο λογάριθμος δεν εμφανίζεται πρωτοβάθμια"),
        ("(log_3(x))^2 - log_3(x) - 2 <= 0",
         lambda t: math.log(t, 3) ** 2 - math.log(t, 3) - 2 <= 0,
         I(sp.Rational(1, 3), 9), r"\frac{1}{3} \leq x \leq 9", "Θέτω"),
    ]

    def test_answers(self):
        for text, pred, S, final, step in self.CASES:
            with self.subTest(text):
                self.assertEqual(disagreements(pred, S), [], "the expected set is wrong")
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertFalse(r["cas"], "a school method answers")
                self.assertEqual(r["check"], T.CHECK)
                ts = [s["t"] for s in r["steps"]]
                if step == "Θέτω":
                    step = "Ο λογάριθμος δεν εμφανίζεται πρωτοβάθμια"
                self.assertTrue(any(step in t for t in ts), (step, ts))


class Steps(unittest.TestCase):
    def steps(self, text):
        r = solve(text, "l2")
        self.assertTrue(r["ok"], r)
        return r["steps"]

    def test_base_below_one_reverses_the_sign_of_the_exponents(self):
        st = self.steps("(1/2)^x >= 4")
        down = [s for s in st if s["t"].startswith("Αφού η βάση είναι $0 <")]
        self.assertEqual(len(down), 1)
        self.assertEqual(down[0]["m"], r"x \leq -2")

    def test_substitution_notes_the_power_minus_one(self):
        st = self.steps("2^x + 2^(-x) > 2")
        self.assertIn(r"\dfrac{1}{2^{x}}", st[0]["t"])
        kept = [s for s in st if s["t"] == T.SUB_KEEP.format(t="t")]
        self.assertEqual(len(kept), 1)

    def test_log_domain_is_cut_from_the_quadratic(self):
        st = self.steps("log(x) + log(x-3) <= 1")
        self.assertTrue(st[0]["t"].startswith(T.LOG_DOMAIN))
        self.assertIn(r"x > 3", st[0]["t"])
        self.assertEqual(st[-1]["t"], T.LOG_CUT.format(s=r"-2 \leq x \leq 5", d="x > 3"))

    def test_log_product_table_covers_the_domain_only(self):
        st = self.steps("(x-2)ln(x) >= 0")
        tab = next(s["tab"] for s in st if "tab" in s)
        self.assertEqual(tab["head"], ["0", "1", "2", r"+\infty"])
        self.assertEqual(tab["rows"][-1][0], T.PRODUCT_ROW)

    def test_radical_with_x_on_the_right_lists_three_conditions(self):
        st = self.steps("sqrt(x+3) < x+1")
        titles = [s["t"] for s in st if s["t"].startswith("<b>") and not s.get("sub")]
        self.assertEqual(len(titles), 3, titles)


class MoreForms(unittest.TestCase):
    CASES = [
        ("ln(-x^2 - 1) > 0", lambda t: ln(-t * t - 1) > 0, E, T.FIN_NONE),
        ("ln(x) > ln(x)", lambda t: ln(t) > ln(t), E, T.FIN_NONE),
        ("e^(2x) - 5e^x + 6 > 0", lambda t: math.exp(2 * t) - 5 * math.exp(t) + 6 > 0,
         U(Io(-oo, sp.log(2)), Io(sp.log(3), oo)),
         r"x \in \left(-\infty,\, \ln 2\right) \cup \left(\ln 3,\, +\infty\right)"),
        ("9^x - 4*3^x + 3 <= 0", lambda t: 9 ** t - 4 * 3 ** t + 3 <= 0, I(0, 1),
         r"0 \leq x \leq 1"),
        ("log_2(x) + log_2(x-2) < 3", lambda t: log2(t) + log2(t - 2) < 3, Io(2, 4),
         "2 < x < 4"),
        # one natural or decimal logarithm not of first degree: t = ln g too
        ("(ln(x))^2 > 1", lambda t: ln(t) ** 2 > 1, U(Io(0, sp.exp(-1)), Io(sp.E, oo)),
         r"x \in \left(0,\, e^{-1}\right) \cup \left(e,\, +\infty\right)"),
        ("(log(x))^2 - 3log(x) + 2 <= 0",
         lambda t: math.log10(t) ** 2 - 3 * math.log10(t) + 2 <= 0, I(10, 100),
         r"10 \leq x \leq 100"),
        # a coefficient on the one logarithm is divided first: the roots stay exact
        ("3*log(x^2-4) <= 1", lambda t: 3 * math.log10(t * t - 4) <= 1,
         U(Ro(-sp.sqrt(4 + sp.cbrt(10)), -2), Lo(2, sp.sqrt(4 + sp.cbrt(10)))),
         r"x \in \left[- \sqrt{\sqrt[3]{10} + 4},\, -2\right) \cup \left(2,\, "
         r"\sqrt{\sqrt[3]{10} + 4}\right]"),
        ("-2ln(x-1) > 4", lambda t: -2 * ln(t - 1) > 4, Io(1, 1 + sp.exp(-2)),
         r"1 < x < e^{-2} + 1"),
        # an exact root that nsimplify would only approximate
        ("log_10(x^2-4) <= 8", lambda t: math.log10(t * t - 4) <= 8,
         U(Ro(-26 * sp.sqrt(147929), -2), Lo(2, 26 * sp.sqrt(147929))),
         r"x \in \left[- 26 \sqrt{147929},\, -2\right) \cup \left(2,\, 26 \sqrt{147929}"
         r"\right]"),
    ]

    def test_answers(self):
        for text, pred, S, final in self.CASES:
            with self.subTest(text):
                self.assertEqual(disagreements(pred, S), [], "the expected set is wrong")
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertFalse(r["cas"])
                self.assertEqual(r["check"], T.CHECK)


class SymbolicEnds(unittest.TestCase):
    def test_ends_the_algebra_system_cannot_order_do_not_crash_the_check(self):
        r = solve("10^x^2-4<0", "l2")
        self.assertTrue(r["ok"], r)
        self.assertFalse(r["cas"])
        self.assertIn(r["check"], (None, T.CHECK))
        c = math.sqrt(math.log10(4))
        S = Io(-sp.sqrt(sp.log(4, 10)), sp.sqrt(sp.log(4, 10)))
        self.assertEqual(disagreements(lambda t: 10 ** (t * t) - 4 < 0, S), [])
        self.assertIn(r"\sqrt{\ln 2}", r["final"])
        self.assertAlmostEqual(float(S.end), c)


class HugeNumbers(unittest.TestCase):
    def test_roots_beyond_floats_are_placed_exactly_in_the_sign_table(self):
        big = sp.Integer(10) ** 200
        for text, S in [("x^2 < 10^400", Io(-big, big)), ("x^3 > 10^600", Io(big, oo)),
                        ("2^x > 10^400", Io(400 * sp.log(10) / sp.log(2), oo))]:
            with self.subTest(text):
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r)
                self.assertNotIn(r"\neq", r["final"])
                self.assertIn(r["check"], (None, T.CHECK))
                # the hand-written set, printed by the set printer
                self.assertEqual(r["final"], _ineq_final(S, sym("x")))

    def test_an_exact_reference_that_differs_plainly_refutes_the_answer(self):
        from engine.inequalities.verify import clauses_of, verdict
        x = sym("x")
        big = sp.Integer(10) ** 200
        cl = clauses_of([x ** 2, sp.Integer(10) ** 400], ["<"])
        # sampling alone cannot tell: every sample point lies between the two ends
        self.assertIs(verdict(sp.Complement(R, sp.FiniteSet(-big, big)), cl, x), False)
        self.assertIs(verdict(Io(-big, big), cl, x), True)



class UnknownBase(unittest.TestCase):
    def test_logarithms_that_cancel_keep_their_domain(self):
        # log_x x is 1 only for x > 0, x ≠ 1: never "every real x"
        for text in ("log_x(x) > 0", "log_3(x)·log_x(3) > 0", "log_(x+1)(x+1) > 0"):
            with self.subTest(text):
                r = solve(text, "l2")
                self.assertNotEqual(r.get("final"), T.FIN_ALL + r"x \in \mathbb{R}", r)
                if r["ok"]:
                    self.assertTrue(r["final"].startswith(r"x \in \left(0"), r)
        # e^(ln x) is x only for x > 0: never "x < 3" alone
        for text in ("e^(ln x) < 3", "10^(log(x)) < 3", "2^(log_2(x)) < 3"):
            with self.subTest(text):
                r = solve(text, "l2")
                self.assertNotEqual(r.get("final"), "x < 3", r)
                if r["ok"]:
                    self.assertEqual(r["final"], "0 < x < 3", r)
        r = solve("log_x(x) < 0", "l2")
        self.assertEqual(r["final"], T.FIN_NONE)
        self.assertTrue(any(s["t"].startswith("<b>Πεδίο ορισμού:</b> οι βάσεις") for s in r["steps"]))


if __name__ == "__main__":
    unittest.main()
