"""The equation methods in order, trials on scratch recorders and the one-line sub-solution."""
import unittest
from contextvars import ContextVar
from unittest import mock

import sympy as sp

from engine.core import EV, Fail, Out, P, sym
from engine.equations import ROWS, _final_eq, _mixed, _sub_solve, Sol
from engine.equations.common import trial
from engine.equations.context import opened
from engine.equations.dispatch import method_of, new_ctx

x = sym("x")


def typed(text):
    l, r = text.split("=")
    return P(l, evaluate=False), P(r, evaluate=False)


class Rows(unittest.TestCase):
    # a school exercise -> the method that answers it, by the school method, and its final
    CASES = [
        ("x e^x = 0", "mixed product", "x = 0"),
        ("(2x-1)^3 = 27", "power of a first-degree base", "x = 2"),
        ("x^2 - 5x + 6 = 0", "polynomial", r"x \in \left\{2, 3\right\}"),
        ("3(x-2) = x/2 + 4", "polynomial", "x = 4"),
        ("x^(2/3) = 4", "rational exponent", "x = 8"),
        ("x^(ln x) = e^4", "power with a logarithm exponent",
         r"x \in \left\{e^{-2}, e^{2}\right\} \quad\left(\approx 0{,}13534, \approx 7{,}3891\right)"),
        ("x^x = 27", "variable base and exponent", "x = 3"),
        ("log_2(x) + log_2(x-2) = 3", "change of base", "x = 4"),
        ("log_2(x) = 3", "definition of the logarithm", "x = 8"),
        ("ημx = 1/2", "trigonometric", r"x = 2 κ\pi + \frac{\pi}{6} \;\text{ ή }\; "
         r"x = 2 κ\pi + \frac{5 \pi}{6}, \quad κ \in \mathbb{Z}"),
        ("ln(x) + ln(x-3) = 1", "logarithmic",
         r"x = \frac{3}{2} + \frac{\sqrt{9 + 4 e}}{2} \quad\left(\approx 3{,}729\right)"),
        ("2^x = 8", "exponential", "x = 3"),
        ("4^x - 3·2^x + 2 = 0", "exponential", r"x \in \left\{0, 1\right\}"),
        ("|x-1| = 2", "absolute value", r"x \in \left\{-1, 3\right\}"),
        ("√(x+3) = x - 3", "square root", "x = 6"),
        ("(x-1)(x+2) = 0", "zero product", r"x \in \left\{-2, 1\right\}"),
        ("1/x = 2", "rational", r"x = \frac{1}{2}"),
        ("x^2/x = x", "rational", r"\text{Αληθεύει για κάθε }x \neq 0"),
    ]

    def test_the_method_that_answers_a_school_exercise(self):
        for text, name, final in self.CASES:
            with self.subTest(text):
                raw = typed(text)
                got, sol, o = method_of(raw[0], raw[1], x, raw=raw)
                self.assertEqual(got, name)
                self.assertFalse(o.cas)
                self.assertEqual(_final_eq(sol, x, EV(raw[0]), EV(raw[1]), raw=raw)[0], final)

    def test_beyond_the_school_methods_the_algebra_system_answers(self):
        for text, final in (("e^x + x = 0", r"x \approx -0{,}56714"),
                            ("x^3 - 3x + 1 = 0", r"x \approx -1{,}8794, \quad x \approx "
                             r"0{,}3473, \quad x \approx 1{,}5321")):
            with self.subTest(text):
                raw = typed(text)
                _name, sol, o = method_of(raw[0], raw[1], x, raw=raw)
                self.assertTrue(o.cas)
                self.assertEqual(_final_eq(sol, x, EV(raw[0]), EV(raw[1]), raw=raw)[0], final)

    def test_every_method_is_named_once_and_the_polynomial_is_last(self):
        names = [m.name for m in ROWS]
        self.assertEqual(len(names), len(set(names)))
        self.assertEqual(names[-1], "polynomial")
        for m in ROWS:
            self.assertTrue(callable(m.applies) and callable(m.solve), m.name)

    def test_mixed(self):
        cases = [(x * sp.exp(x), True), (x ** 2 * sp.log(x) - x, True),
                 (sp.exp(x) - 3 + x, False), (x ** 2 - 1, False), (sp.sin(x) * sp.exp(x), False)]
        for f, want in cases:
            with self.subTest(str(f)):
                self.assertEqual(_mixed(f, x), want)


class Trials(unittest.TestCase):
    def test_a_refusal_counts_as_nothing_a_bug_goes_on(self):
        def refuse(o, *a):
            raise Fail("όχι")

        def bug(o, *a):
            raise KeyError("bug")
        self.assertIsNone(trial(refuse, 1))
        with self.assertRaises(KeyError):
            trial(bug, 1)

    def test_school_refuses_cas(self):
        def cas(o):
            o.s("βήμα")
            o.cas = True
            return Sol([1])
        self.assertIsNone(trial(cas, school=True))
        sol, o = trial(cas)
        self.assertEqual(sol.vals, [1])
        self.assertEqual([s["t"] for s in o.steps], ["βήμα"])


class FromOutside(unittest.TestCase):
    def test_the_fallback_called_by_a_system_solves_its_side_equations(self):
        # systems call the fallback directly: the product's factors still go through the rows
        from engine.equations import generic_eq
        out = Out()
        sol = generic_eq(out, (x ** 2 - 4) * sp.log(x), sp.S.Zero, x)
        self.assertEqual(sorted(sol.vals), [1, 2])
        self.assertFalse(out.cas)


class SubSolve(unittest.TestCase):
    # a side equation is solved by the rows of the request's context
    def setUp(self):
        ctx = opened(new_ctx("gym"))
        ctx.__enter__()
        self.addCleanup(ctx.__exit__, None, None, None)

    def test_outside_an_equation_a_side_equation_is_a_bug(self):
        from engine.equations.context import solve_side
        with mock.patch("engine.equations.context._CURRENT", ContextVar("none", default=None)):
            with self.assertRaises(LookupError):
                solve_side(Out(), x, 1, x, "gym")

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
