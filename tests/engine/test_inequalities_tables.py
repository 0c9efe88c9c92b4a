"""Sign tables: heads, rows, the double bar under excluded points, the reading."""
import unittest

import sympy as sp

from engine.core import Out, sym
from engine.inequalities import sign_table
from engine.inequalities import texts as T
from tests.engine.ineqjudge import solve

x = sym("x")
M = "\u2212"


def table(r):
    tabs = [s["tab"] for s in r["steps"] if "tab" in s]
    return tabs[-1] if tabs else None


def reading(r):
    i = max(i for i, s in enumerate(r["steps"]) if "tab" in s)
    return r["steps"][i + 1]["t"]


class FromExercises(unittest.TestCase):
    def test_trinomial_with_two_roots(self):
        r = solve("x^2 + x - 2 < 0")
        tab = table(r)
        self.assertEqual(tab["cls"], "sign")
        self.assertEqual(tab["head"], [r"-\infty", "-2", "1", r"+\infty"])
        self.assertEqual(tab["rows"][0], [r"\left(x + 2\right)", M, "0", "+", "", "+"])
        self.assertEqual(tab["rows"][1], [r"\left(x - 1\right)", M, "", M, "0", "+"])
        self.assertEqual(tab["rows"][-1], [T.TOTAL, "+", "0", M, "0", "+"])
        self.assertIn(". Οι ρίζες $-2$, $1$ δεν μπαίνουν", reading(r))

    def test_quotient_has_a_double_bar_under_the_pole(self):
        r = solve("x/(x - 1) >= 0")
        tab = table(r)
        self.assertEqual(tab["head"], [r"-\infty", "0", "1", r"+\infty"])
        self.assertEqual(tab["rows"][1], [r"\left(x - 1\right)", M, "", M, "0", "+"])
        self.assertEqual(tab["rows"][-1], [T.QUOTIENT, "+", "0", M, T.BAR, "+"])
        text = reading(r)
        self.assertIn(" (την κρατάω", text)
        self.assertIn("<b>εξαιρείται</b>", text)

    def test_constant_numerator_row(self):
        r = solve("(x + 1)/(x - 2) <= 1")
        tab = table(r)
        self.assertEqual(tab["rows"][0], ["3", "+", "", "+"])
        self.assertEqual(tab["rows"][-1], [T.QUOTIENT, M, T.BAR, "+"])
        self.assertEqual(len(tab["rows"]), 3)

    def test_cancelled_factor_keeps_its_exclusion(self):
        r = solve("(x^2 - 1)/(x - 1) > 1")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"],
                         r"x \in \left(0,\, 1\right) \cup \left(1,\, +\infty\right)")
        ts = [s["t"] for s in r["steps"]]
        self.assertTrue(any(t.startswith("Απλοποιώ τον κοινό παράγοντα $x - 1$") for t in ts))
        tab = table(r)
        self.assertEqual(tab["head"], [r"-\infty", "0", "1", r"+\infty"])
        self.assertEqual(tab["rows"][-1], [T.QUOTIENT, M, "0", "+", T.BAR, "+"])
        for text in ("x^2/x > 0", "x^2/x >= 0"):
            # a typed denominator that evaluation cancels still excludes its zero
            r = solve(text)
            self.assertEqual(r["final"], "x > 0")
            self.assertEqual(r["check"], T.CHECK)
            self.assertEqual(table(r)["rows"][-1][2], T.BAR)

    def test_irreducible_cubic_has_its_three_roots(self):
        r = solve("x^3 - 3x + 1 > 0")
        self.assertTrue(r["ok"], r)
        tab = table(r)
        self.assertEqual(tab["head"], [r"-\infty", "-1{,}879", "0{,}347", "1{,}532", r"+\infty"])
        self.assertEqual(tab["rows"][-1], [T.TOTAL, M, "0", "+", "0", M, "0", "+"])
        self.assertEqual(r["check"], T.CHECK)
        self.assertIn("αριθμητικά", r["note"])
        roots = sorted(float(v) for v in sp.Poly(x ** 3 - 3 * x + 1).nroots())
        for v in roots:
            # just past each root the sign changes as the table says
            self.assertNotEqual((v - 1e-3) ** 3 - 3 * (v - 1e-3) + 1 > 0,
                                (v + 1e-3) ** 3 - 3 * (v + 1e-3) + 1 > 0)

    def test_irrational_coefficients_beyond_the_quadratic_are_rooted_numerically(self):
        import math
        r = solve("x^3 - π x + 1 > 0")
        self.assertTrue(r["ok"], r)
        self.assertEqual(table(r)["head"][1:4], ["-1{,}914", "0{,}33", "1{,}584"])
        self.assertEqual(r["check"], T.CHECK)
        f = lambda t: t ** 3 - math.pi * t + 1  # noqa: E731
        for a, b in [(-1.915, -1.913), (0.329, 0.331), (1.583, 1.585)]:
            self.assertLess(f(a) * f(b), 0)

    def test_product_with_a_square_factor_and_none_of_the_wished_sign(self):
        r = solve("x^2 <= 0")
        self.assertIn("δεν είναι πουθενά αρνητικό, μηδενίζεται όμως για $x = 0$ (την κρατάω",
                      reading(r))


class Direct(unittest.TestCase):
    def test_rows_and_cells(self):
        cases = [
            # num, den, k, rel, head, last row
            ([(x ** 2 + 1, 1)], [], 1, "<", [r"-\infty", r"+\infty"], [T.TOTAL, "+"]),
            ([(x - 1, 2)], [], 1, ">", [r"-\infty", "1", r"+\infty"], [T.TOTAL, "+", "0", "+"]),
            ([(x - 1, 1)], [], -2, ">", [r"-\infty", "1", r"+\infty"],
             [T.TOTAL, "+", "0", M]),
        ]
        for num, den, k, rel, head, last in cases:
            with self.subTest(num=num, k=k):
                out = Out()
                sign_table(out, num, den, x, rel, k)
                tab = out.steps[0]["tab"]
                self.assertEqual(tab["head"], head)
                self.assertEqual(tab["rows"][-1], last)
        out = Out()
        sign_table(out, [(x - 1, 2)], [], x, ">")
        self.assertEqual(out.steps[0]["tab"]["rows"][0][0], r"\left(x - 1\right)^{2}")
        out = Out()
        sign_table(out, [(x - 1, 1)], [], x, ">", -2)
        self.assertEqual(out.steps[0]["tab"]["rows"][0], ["-2", M, "", M])

    def test_other_relation_gives_no_reading(self):
        out = Out()
        self.assertIsNone(sign_table(out, [(x, 1)], [], x, "!="))
        self.assertEqual(len(out.steps), 1)


if __name__ == "__main__":
    unittest.main()
