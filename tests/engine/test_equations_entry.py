"""Equation entry: relation messages, no unknown, parameters, answers and checks."""
import json
import unittest

import sympy as sp

from engine.core import run
from engine.equations import Sol, _final_eq, iff_join, show_eq, terms_of, IFF
from engine.equations import texts as T

x = sp.Symbol("x", real=True)
a = sp.Symbol("a", real=True)


def solve(text, level=None):
    req = {"kind": "eq", "text": text}
    if level:
        req["level"] = level
    return json.loads(run(json.dumps(req)))


class RelationMessages(unittest.TestCase):
    def test_wrong_relations(self):
        cases = [("x < 3", T.NOT_EQ_INEQ), ("2x >= 1", T.NOT_EQ_INEQ), ("x ≤ 4", T.NOT_EQ_INEQ),
                 ("x = 2 = 3", T.NOT_EQ_ONE), ("x + 1", T.NOT_EQ_ONE), ("x ≠ 3", T.NOT_EQ_ONE)]
        for text, msg in cases:
            with self.subTest(text):
                self.assertEqual(solve(text), {"ok": False, "err": msg})

    def test_reader_failure_passes_through(self):
        r = solve("x = ")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], "Λείπει ένα από τα δύο μέλη.")


class NoUnknown(unittest.TestCase):
    def test_true_and_false(self):
        cases = [("2 + 3 = 5", T.NO_UNKNOWN_TRUE, T.FINAL_TRUE),
                 ("2 + 3 = 6", T.NO_UNKNOWN_FALSE, T.FINAL_FALSE),
                 ("√8 = 2√2", T.NO_UNKNOWN_TRUE, T.FINAL_TRUE),
                 ("1/2 + 1/3 = 5/6", T.NO_UNKNOWN_TRUE, T.FINAL_TRUE)]
        for text, step, final in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual([s["t"] for s in r["steps"]], [step])
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.EXACT)
                self.assertFalse(r["cas"])

    def test_undefined_side_is_refused(self):
        for text in ("1/0 = 2", "x = 1/0", "√(-4) = x"):
            with self.subTest(text):
                self.assertEqual(solve(text), {"ok": False, "err": T.UNDEFINED})

    def test_default_level_and_input(self):
        r = solve("2x = 4")
        self.assertTrue(r["ok"])
        self.assertEqual(r["input"], "2 x = 4")


class Parameters(unittest.TestCase):
    def test_note_names_the_parameters(self):
        r = solve("a x = 3")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["note"], T.PARAMS_NOTE.format(names="a", x="x"))
        self.assertTrue(r["cas"])
        # x = 3/a says nothing for a = 0: the answer is not fully checked
        self.assertIsNone(r["check"])
        self.assertEqual(r["final"], r"x = \frac{3}{a}")

    def test_two_parameters_sorted(self):
        r = solve("b x + a = 0")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["note"].startswith("Τα a, b θεωρούνται"))

    def test_special_parameter_value_is_not_covered(self):
        # a x = a gives x = 1, but every x when a = 0
        r = solve("a x = a")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "x = 1")
        self.assertIsNone(r["check"])

    def test_unsolvable_with_parameter_says_so(self):
        self.assertEqual(solve("ημx = a x"), {"ok": False, "err": T.NOT_SOLVED})

    def test_principal_values_get_no_check(self):
        r = solve("ημx = a")
        self.assertTrue(r["ok"], r)
        self.assertIsNone(r["check"])

    def test_complete_answer_with_parameter_is_checked(self):
        r = solve("x^2 = a")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x \in \left\{- \sqrt{a}, \sqrt{a}\right\}")
        self.assertEqual(r["check"], T.CHK_MANY)

    def test_complex_values_are_dropped_and_principal_root_unchecked(self):
        # the principal cube root is not real for a < 0: no check, and no value with i
        r = solve("x^3 = a")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x = \sqrt[3]{a}")
        self.assertIsNone(r["check"])


class FinalAnswer(unittest.TestCase):
    def test_set_answers(self):
        cases = [
            (Sol([2]), 2 * x, 4, "x = 2", T.CHK_ONE),
            (Sol([-2, 2]), x ** 2, 4, r"x \in \left\{-2, 2\right\}", T.CHK_MANY),
            (Sol([3]), 2 * x, 4, "x = 3", None),
            (Sol([-sp.sqrt(2), sp.sqrt(2)]), x ** 2, 2,
             r"x \in \left\{- \sqrt{2}, \sqrt{2}\right\} \quad\left(\approx -1{,}4142, "
             r"\approx 1{,}4142\right)", T.CHK_MANY),
        ]
        for sol, lhs, rhs, final, check in cases:
            with self.subTest(final):
                self.assertEqual(_final_eq(sol, x, sp.sympify(lhs), sp.sympify(rhs)),
                                 (final, check))

    def test_five_irrational_values_get_no_approximations(self):
        vals = [-sp.sqrt(5), -sp.sqrt(3), -sp.sqrt(2), sp.sqrt(2), sp.sqrt(3), sp.sqrt(5)]
        lhs = sp.expand((x ** 2 - 2) * (x ** 2 - 3) * (x ** 2 - 5))
        final, check = _final_eq(Sol(vals), x, lhs, sp.S.Zero)
        self.assertNotIn(r"\approx", final)
        self.assertEqual(check, T.CHK_MANY)

    def test_incomplete_set_is_not_checked(self):
        # 1 is a root, but so is -1: the check must not pass
        self.assertEqual(_final_eq(Sol([1]), x, x ** 2, sp.S.One), ("x = 1", None))

    def test_non_real_value_is_never_confirmed(self):
        final, check = _final_eq(Sol([sp.I]), x, x ** 2, -sp.S.One)
        self.assertEqual(final, T.FIN_NONE)
        self.assertEqual(check, T.CHK_NONE)
        final, check = _final_eq(Sol([1, sp.I, -sp.I]), x, x ** 3 - x ** 2 + x, sp.S.One)
        self.assertEqual((final, check), ("x = 1", T.CHK_ONE))

    def test_allbut_is_checked_against_the_whole_set(self):
        f = (x ** 2 - 1) / (x - 1)
        self.assertEqual(_final_eq(Sol([1], "allbut"), x, f, x + 1),
                         (r"\text{Αληθεύει για κάθε }x \neq 1", T.CHK_ALLBUT))
        # x = x + 1 has no solution: "contains none of the excluded values" is not enough
        self.assertEqual(_final_eq(Sol([1], "allbut"), x, x, x + 1)[1], None)

    def test_allbut_without_values_is_an_identity(self):
        final, check = _final_eq(Sol([], "allbut"), x, 2 * x, 2 * x)
        self.assertEqual(final, T.FIN_ALL.format(x="x"))
        self.assertNotIn(r"\neq", final)
        self.assertEqual(check, T.CHK_ALL.format(name="x"))

    def test_identity_and_impossible_checks(self):
        self.assertEqual(_final_eq(Sol(kind="all"), x, 2 * x + 2, 2 * (x + 1))[1],
                         T.CHK_ALL.format(name="x"))
        self.assertIsNone(_final_eq(Sol(kind="all"), x, 2 * x, x)[1])
        self.assertEqual(_final_eq(Sol(kind="none"), x, x, x + 1)[1], T.CHK_NONE)
        self.assertIsNone(_final_eq(Sol(kind="none"), x, 2 * x, x)[1])

    def test_families_are_sampled(self):
        k = sp.Symbol("κ", integer=True)
        good = Sol([2 * k * sp.pi + sp.pi / 6, 2 * k * sp.pi + 5 * sp.pi / 6], "general", "t")
        self.assertEqual(_final_eq(good, x, sp.sin(x), sp.S.Half), ("t", T.CHK_FAMILY_K))
        bad = Sol([k * sp.pi + sp.pi / 6], "general", "t")
        self.assertEqual(_final_eq(bad, x, sp.sin(x), sp.S.Half), ("t", None))
        self.assertEqual(_final_eq(Sol([], "general", "t"), x, sp.sin(x), sp.S.Half),
                         ("t", None))

    def test_approximate_values(self):
        r = sp.Float("0.79205996", 8)
        final, check = _final_eq(Sol([r], approx=True), x, sp.exp(x), 3 - x)
        self.assertEqual(final, r"x \approx 0{,}79206")
        self.assertEqual(check, T.CHK_APPROX)


class SharedHelpers(unittest.TestCase):
    def test_iff_join_drops_repeats(self):
        self.assertEqual(iff_join("2x = 4", "", "2x=4" + IFF + r"x = \dfrac{4}{2}",
                                  r"x = \frac{4}{2}", "x = 2"),
                         "2x = 4" + IFF + r"x = \dfrac{4}{2}" + IFF + "x = 2")

    def test_terms_and_show(self):
        typed = sp.Add(sp.Integer(6), sp.Mul(-5, x, evaluate=False), x ** 2, evaluate=False)
        self.assertEqual(terms_of(typed)[0], 6)
        self.assertEqual(terms_of(x), [x])
        self.assertEqual(show_eq([x, sp.Integer(2)], [sp.Integer(5)], "<="), r"x + 2 \leq 5")


if __name__ == "__main__":
    unittest.main()
