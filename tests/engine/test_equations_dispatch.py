"""The dispatcher's rows, trials on scratch recorders and the one-line sub-solution."""
import unittest

import sympy as sp

from engine.core import EV, Fail, Out, P, sym
from engine.equations import ROWS, _mixed, _sub_solve, Sol
from engine.equations.common import trial
from engine.equations.dispatch import rows_of

x = sym("x")


class Rows(unittest.TestCase):
    # typed equation -> the first row that recognises it
    CASES = [
        ("x e^x = 0", "mixed product"),
        ("x^2 - 5x + 6 = 0", "power of a first-degree base"),
        ("3(x-2) = x/2 + 4", "power of a first-degree base"),
        ("x^(2/3) = 4", "rational exponent"),
        ("x^x = 27", "variable base and exponent"),
        ("log_2(x) + log_2(x-2) = 3", "change of base"),
        ("ημx = 1/2", "trigonometric"),
        ("ln(x) = 2", "mixed product"),
        ("ln(x) + ln(x-3) = 1", "logarithmic"),
        ("2^x = 8", "exponential"),
        ("|x-1| = 2", "absolute value"),
        ("√(x+3) = x - 3", "square root"),
        ("a x = 3", "not rational"),
        ("1/x = 2", "rational"),
        ("(x-1)(x+2) = 0", "power of a first-degree base"),
    ]

    def test_first_matching_row(self):
        for text, name in self.CASES:
            with self.subTest(text):
                l, r = text.split("=")
                raw = (P(l, evaluate=False), P(r, evaluate=False))
                self.assertEqual(rows_of(raw[0], raw[1], x, raw=raw)[0], name)

    def test_later_rows(self):
        cases = [("x^2/x = x", "rational"), ("(x-1)(x+2) = 0", "zero product"),
                 ("(x-1)(x+2) = 0", "polynomial")]
        for text, name in cases:
            with self.subTest(text):
                l, r = text.split("=")
                raw = (P(l, evaluate=False), P(r, evaluate=False))
                self.assertIn(name, rows_of(raw[0], raw[1], x, raw=raw))

    def test_definition_of_the_logarithm_row(self):
        # log_2(x) = 3 is left to the definition, not to the change of base
        lhs = EV(P("log_2(x)"))
        self.assertEqual(rows_of(lhs, sp.Integer(3), x)[0], "definition of the logarithm")

    def test_every_row_is_named_once(self):
        names = [n for n, _, _ in ROWS]
        self.assertEqual(len(names), len(set(names)))
        self.assertEqual(names[-1], "polynomial")

    def test_mixed(self):
        cases = [(x * sp.exp(x), True), (x ** 2 * sp.log(x) - x, True),
                 (sp.exp(x) - 3 + x, False), (x ** 2 - 1, False), (sp.sin(x) * sp.exp(x), False)]
        for f, want in cases:
            with self.subTest(str(f)):
                self.assertEqual(_mixed(f, x), want)


class Trials(unittest.TestCase):
    def test_exception_counts_as_nothing(self):
        def boom(o, *a):
            raise Fail("όχι")
        self.assertIsNone(trial(boom, 1))

    def test_school_refuses_cas(self):
        def cas(o):
            o.s("βήμα")
            o.cas = True
            return Sol([1])
        self.assertIsNone(trial(cas, school=True))
        sol, o = trial(cas)
        self.assertEqual(sol.vals, [1])
        self.assertEqual([s["t"] for s in o.steps], ["βήμα"])


class SubSolve(unittest.TestCase):
    def test_linear_as_a_chain(self):
        out = Out()
        sol = _sub_solve(out, 2 * x + 1, sp.Integer(5), x, "gym")
        self.assertEqual(sol.vals, [2])
        self.assertEqual(len(out.steps), 1)
        self.assertTrue(out.steps[0]["sub"])
        self.assertTrue(out.steps[0]["t"].startswith("$2 x + 1 = 5"))
        self.assertTrue(out.steps[0]["t"].endswith("x = 2$"))

    def test_other_as_values(self):
        out = Out()
        sol = _sub_solve(out, x ** 2, sp.Integer(4), x, "gym")
        self.assertEqual(sorted(sol.vals), [-2, 2])
        self.assertEqual(out.steps[0]["t"], "$x^{2} = 4$: $x = -2$, $x = 2$.")
        self.assertFalse(out.cas)  # the quadratic's school method

    def test_impossible(self):
        out = Out()
        _sub_solve(out, x ** 2, sp.Integer(-4), x, "gym")
        self.assertEqual(out.steps[0]["t"], "$x^{2} = -4$: αδύνατη.")


if __name__ == "__main__":
    unittest.main()
