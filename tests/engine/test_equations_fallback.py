"""The fallback: answers by the algebra system marked `cas`, obvious roots, numerical roots."""
import json
import unittest

import sympy as sp

from engine.core import Out
from engine.core import run
from engine.equations import generic_eq, solve_eq_core
from engine.equations import texts as T

x = sp.Symbol("x", real=True)


def solve(text, level="l2"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


class CasAnswers(unittest.TestCase):
    # text, final answer, check; all marked cas until their school method lands
    CASES = [
        ("x^2 = 4", r"x \in \left\{-2, 2\right\}", T.CHK_MANY),
        ("x^3 - 6x^2 + 11x - 6 = 0", r"x \in \left\{1, 2, 3\right\}", T.CHK_MANY),
        ("2^x = -8", T.FIN_NONE, T.CHK_NONE),
        ("2^(x+1) = 8", "x = 2", T.CHK_ONE),
        ("1/(x^2+1) + 1 = (x^2+2)/(x^2+1)", T.FIN_ALL.format(x="x"), T.CHK_ALL.format(name="x")),
        ("(x^2-1)/(x-1) = x + 1", r"\text{Αληθεύει για κάθε }x \neq 1", T.CHK_ALLBUT),
        ("x/(x-2) = 2/(x-2)", T.FIN_NONE, T.CHK_NONE),
        ("1/(x-1) + 1/(x+1) = 2/(x^2-1)", T.FIN_NONE, T.CHK_NONE),
        ("|2x-1| = 3", r"x \in \left\{-1, 2\right\}", T.CHK_MANY),
        ("√(x+3) = x - 3", "x = 6", T.CHK_ONE),
        ("x^4 + x + 1 = 0", T.FIN_NONE, T.CHK_NONE),
        ("x^2 = 2", r"x \in \left\{- \sqrt{2}, \sqrt{2}\right\} \quad\left(\approx -1{,}4142, "
                    r"\approx 1{,}4142\right)", T.CHK_MANY),
    ]

    def test_answers_marked_cas(self):
        for text, final, check in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], check)
                self.assertTrue(r["cas"])
                self.assertIn(T.CAS_SOLVE, [s["t"] for s in r["steps"]])

    def test_family_answer(self):
        r = solve("ημx = 1/2")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["cas"])
        self.assertIn(r"κ \in \mathbb{Z}", r["final"])
        self.assertIn(r"\frac{\pi}{6}", r["final"])
        self.assertIn(r"\frac{5 \pi}{6}", r["final"])
        self.assertEqual(r["check"], T.CHK_FAMILY_K)

    def test_interval_answer_is_sampled(self):
        r = solve("|x| = x")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["final"].startswith(r"x \in "))
        self.assertEqual(r["check"], T.CHK_FAMILY)

    def test_domain_of_the_typed_sides_counts(self):
        cases = [("1/(x-1) = 1/(x-1)", r"\text{Αληθεύει για κάθε }x \neq 1", T.CHK_ALLBUT),
                 ("(x-1)/(x-1) = 1", r"\text{Αληθεύει για κάθε }x \neq 1", T.CHK_ALLBUT),
                 ("x^2/x = x", r"\text{Αληθεύει για κάθε }x \neq 0", T.CHK_ALLBUT),
                 ("x^2/x = 0", T.FIN_NONE, T.CHK_NONE),
                 ("x^x = 1", "x = 1", T.CHK_ONE)]  # 0^0 is not defined
        for text, final, check in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual((r["final"], r["check"]), (final, check))

    def test_roots_without_a_formula_are_approximations(self):
        cases = [("x^5 - x - 1 = 0", r"x \approx 1{,}1673"),
                 ("x^3 - 7x^2 + 2x + 1 = 0",
                  r"x \approx -0{,}25815, \quad x \approx 0{,}58006, \quad x \approx 6{,}6781")]
        for text, final in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.CHK_APPROX)
                self.assertNotIn("CRootOf", json.dumps(r))
                self.assertNotIn(" i", r["final"])

    def test_logarithms_keep_to_their_domain(self):
        # SymPy alone also offers 3/2 - sqrt(9 + 4e)/2 for ln x + ln(x - 3) = 1: not real here
        for text, final in [("log(x) + log(x-3) = 1", "x = 5"),
                            ("ln(x) + ln(x-3) = 1", r"x = \frac{3}{2} + \frac{\sqrt{9 + 4 e}}{2}")]:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertTrue(r["final"].startswith(final), r["final"])
                self.assertTrue(r["cas"])
                self.assertIsNotNone(r["check"])

    def test_impossible_exponential_has_no_complex_value(self):
        r = solve("2^x = -8")
        self.assertNotIn("i", r["final"].replace(r"\text", "").replace("καμία", ""))


class ObviousRoot(unittest.TestCase):
    def test_x_to_the_x(self):
        r = solve("x^x = 27")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "x = 3")
        self.assertFalse(r["cas"])
        t = [s["t"] for s in r["steps"]]
        self.assertEqual(t, [T.XX_RESTRICT.format(x="x"), T.XX_TRIAL,
                             T.XX_UNIQUE.format(x="x", n=27)])
        self.assertEqual(r["steps"][1]["m"], r"x = 3: \quad 3^{3} = 27 \;\checkmark")
        self.assertEqual(r["check"], T.CHK_ONE)

    def test_no_obvious_root_goes_on(self):
        r = solve("x^x = 5")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["cas"])
        self.assertTrue(r["final"].startswith(r"x \approx 2{,}129"), r["final"])
        self.assertEqual(r["check"], T.CHK_APPROX)


class NumericRoots(unittest.TestCase):
    def test_decimal_roots_are_approximations(self):
        r = solve("e^x = 3 - x")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["cas"])
        self.assertEqual(r["final"], r"x \approx 0{,}79206")
        self.assertEqual(r["check"], T.CHK_APPROX)
        self.assertIn(T.NUM_APPROX, [s["t"] for s in r["steps"]])
        self.assertEqual(r["note"], T.NUM_NOTE)
        # the root really is one
        root = sp.nsolve(sp.exp(x) - 3 + x, x, 1)
        self.assertAlmostEqual(float(root), 0.79205996, places=7)

    def test_unsolved_set_inside_another_goes_numeric(self):
        # solveset wraps its ConditionSet in a Complement here
        r = solve("ln(x) = 1/x")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x \approx 1{,}7632")
        self.assertEqual(r["check"], T.CHK_APPROX)

    def test_steep_root_is_not_missed(self):
        # x^(lg x) = 100: lg^2 x = 2, so x = 10^(-sqrt 2) and x = 10^(sqrt 2)
        r = solve("x^(log x) = 100")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x \approx 0{,}038529, \quad x \approx 25{,}955")
        self.assertAlmostEqual(10 ** (-2 ** 0.5), 0.038529, places=6)
        self.assertEqual(r["check"], T.CHK_APPROX)

    def test_flat_root_is_one_root(self):
        # x - sin x has a triple root at 0: Newton's stopping points around it are one root
        r = solve("x = ημx")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "x = 0")
        self.assertEqual(r["check"], T.CHK_ONE)

    def test_simple_fractions_are_exact(self):
        out = Out()
        sol = generic_eq(out, 2 ** x, x + 1, x)
        self.assertEqual(sol.kind, "set")
        self.assertEqual(sorted(sol.vals), [0, 1])
        self.assertFalse(sol.approx)
        self.assertIn(T.NUM_EXACT, [s["t"] for s in out.steps])

    def test_no_root_fails(self):
        from engine.core import Fail
        out = Out()
        with self.assertRaises(Fail) as cm:
            generic_eq(out, x ** x, sp.Integer(-2), x)
        self.assertEqual(cm.exception.text, T.NOT_SOLVED)


class Dispatch(unittest.TestCase):
    def test_rows_reach_a_solution(self):
        cases = [(2 * x + 1, sp.Integer(5), [2]), (x ** 2, sp.Integer(9), [-3, 3]),
                 (sp.Abs(x - 1), sp.Integer(2), [-1, 3])]
        for lhs, rhs, want in cases:
            with self.subTest(str(lhs)):
                sol = solve_eq_core(Out(), lhs, rhs, x, "l2")
                self.assertEqual(sorted(sol.vals), want)


if __name__ == "__main__":
    unittest.main()
