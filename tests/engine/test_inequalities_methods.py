"""Inequalities by school method: answers against hand-written sets, themselves sampled."""
import unittest

import sympy as sp

from engine.core import sym
from engine.inequalities import solve_ineq
from engine.inequalities import texts as T
from tests.engine.ineqjudge import disagreements, solve

x = sym("x")
oo = sp.oo
I, Io, Lo, Ro = sp.Interval, sp.Interval.open, sp.Interval.Lopen, sp.Interval.Ropen
R, E = sp.S.Reals, sp.S.EmptySet


class Answers(unittest.TestCase):
    # text, the inequality as a Python predicate, expected set, expected answer text
    CASES = [
        ("2x - 3 < 5", lambda t: 2 * t - 3 < 5, Io(-oo, 4), "x < 4"),
        ("-2x < 4", lambda t: -2 * t < 4, Io(-2, oo), "x > -2"),
        ("x/2 + x/3 >= 5", lambda t: t / 2 + t / 3 >= 5, I(6, oo), r"x \geq 6"),
        ("3x + 1 > 3x - 2", lambda t: 3 * t + 1 > 3 * t - 2, R, T.FIN_ALL + r"x \in \mathbb{R}"),
        ("2x > 2x", lambda t: 2 * t > 2 * t, E, T.FIN_NONE),
        ("x^2 + x - 2 < 0", lambda t: t * t + t - 2 < 0, Io(-2, 1), "-2 < x < 1"),
        ("x^2 - 4x + 4 > 0", lambda t: t * t - 4 * t + 4 > 0, sp.Union(Io(-oo, 2), Io(2, oo)),
         r"x \neq 2"),
        ("x^2 - 4x + 4 <= 0", lambda t: t * t - 4 * t + 4 <= 0, sp.FiniteSet(2),
         r"x \in \left\{2\right\}"),
        ("x^2 + 1 < 0", lambda t: t * t + 1 < 0, E, T.FIN_NONE),
        ("x^2 + 1 > 0", lambda t: t * t + 1 > 0, R, T.FIN_ALL + r"x \in \mathbb{R}"),
        ("x^2 - 2 > 0", lambda t: t * t - 2 > 0,
         sp.Union(Io(-oo, -sp.sqrt(2)), Io(sp.sqrt(2), oo)),
         r"x \in \left(-\infty,\, - \sqrt{2}\right) \cup \left(\sqrt{2},\, +\infty\right)"),
        ("x^3 - x > 0", lambda t: t ** 3 - t > 0, sp.Union(Io(-1, 0), Io(1, oo)),
         r"x \in \left(-1,\, 0\right) \cup \left(1,\, +\infty\right)"),
        ("x^4 - 5x^2 + 4 <= 0", lambda t: t ** 4 - 5 * t * t + 4 <= 0,
         sp.Union(I(-2, -1), I(1, 2)),
         r"x \in \left[-2,\, -1\right] \cup \left[1,\, 2\right]"),
        ("(x-1)(x^2+x+1) >= 0", lambda t: (t - 1) * (t * t + t + 1) >= 0, I(1, oo),
         r"x \geq 1"),
        ("x^2 <= 0", lambda t: t * t <= 0, sp.FiniteSet(0), r"x \in \left\{0\right\}"),
        ("x/(x-1) >= 0", lambda t: t / (t - 1) >= 0, sp.Union(I(-oo, 0), Io(1, oo)),
         r"x \in \left(-\infty,\, 0\right] \cup \left(1,\, +\infty\right)"),
        ("(x+1)/(x-2) <= 1", lambda t: (t + 1) / (t - 2) <= 1, Io(-oo, 2), "x < 2"),
        ("1/x < 1", lambda t: 1 / t < 1, sp.Union(Io(-oo, 0), Io(1, oo)),
         r"x \in \left(-\infty,\, 0\right) \cup \left(1,\, +\infty\right)"),
        ("|x - 1| > 2", lambda t: abs(t - 1) > 2, sp.Union(Io(-oo, -1), Io(3, oo)),
         r"x \in \left(-\infty,\, -1\right) \cup \left(3,\, +\infty\right)"),
        ("|x - 1| <= 2", lambda t: abs(t - 1) <= 2, I(-1, 3), r"-1 \leq x \leq 3"),
        ("|x| <= 0", lambda t: abs(t) <= 0, sp.FiniteSet(0), r"x \in \left\{0\right\}"),
        ("|x| < 0", lambda t: abs(t) < 0, E, T.FIN_NONE),
        ("|x| >= 0", lambda t: abs(t) >= 0, R, T.FIN_ALL + r"x \in \mathbb{R}"),
        ("|x| > -2", lambda t: abs(t) > -2, R, T.FIN_ALL + r"x \in \mathbb{R}"),
        ("|2x - 1| < -3", lambda t: abs(2 * t - 1) < -3, E, T.FIN_NONE),
        ("2|x - 3| + 1 <= 5", lambda t: 2 * abs(t - 3) + 1 <= 5, I(1, 5), r"1 \leq x \leq 5"),
        ("|x - 1| + |x + 2| < 5", lambda t: abs(t - 1) + abs(t + 2) < 5, Io(-3, 2),
         "-3 < x < 2"),
        ("|x| < x + 1", lambda t: abs(t) < t + 1, Io(sp.Rational(-1, 2), oo),
         r"x > - \frac{1}{2}"),
        # a root of order ten: floating point cannot tell its neighbourhood from 0
        ("(x-1)^10 (x+1)^3 <= 0", lambda t: (t - 1) ** 10 * (t + 1) ** 3 <= 0,
         sp.Union(I(-oo, -1), sp.FiniteSet(1)),
         r"x \in \left(-\infty,\, -1\right] \cup \left\{1\right\}"),
        # the algebra system answers every x here; sampling refutes it and the ✓ stays
        ("||x| - 1| < 2", lambda t: abs(abs(t) - 1) < 2, Io(-3, 3), "-3 < x < 3"),
        # a case cancels the denominator (|x|/x is 1 for x >= 0): its zero stays out
        ("|x|/x > 0", lambda t: abs(t) / t > 0, Io(0, oo), "x > 0"),
        ("|x|/x >= -1", lambda t: abs(t) / t >= -1, sp.Union(Io(-oo, 0), Io(0, oo)),
         r"x \neq 0"),
        ("|x| + x^2 < 2", lambda t: abs(t) + t * t < 2, Io(-1, 1), "-1 < x < 1"),
        ("|x|/(x - 1) > 1", lambda t: abs(t) / (t - 1) > 1, Io(1, oo), "x > 1"),
        ("3|x| - 2 > |x| + 4", lambda t: 3 * abs(t) - 2 > abs(t) + 4,
         sp.Union(Io(-oo, -3), Io(3, oo)),
         r"x \in \left(-\infty,\, -3\right) \cup \left(3,\, +\infty\right)"),
        ("2 <= |x|", lambda t: 2 <= abs(t), sp.Union(I(-oo, -2), I(2, oo)),
         r"x \in \left(-\infty,\, -2\right] \cup \left[2,\, +\infty\right)"),
    ]

    def test_answers(self):
        for text, pred, S, final in self.CASES:
            with self.subTest(text):
                self.assertEqual(disagreements(pred, S), [], "the expected set is wrong")
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.CHECK)
                self.assertFalse(r["cas"])
                self.assertEqual(solve_ineq(text, "l1").sset, S)


class Steps(unittest.TestCase):
    def texts(self, text):
        r = solve(text)
        self.assertTrue(r["ok"], r)
        return [s["t"] for s in r["steps"]], [s.get("m") for s in r["steps"]], r

    def test_linear_division_by_a_negative_number_turns_the_sign(self):
        ts, ms, _ = self.texts("-2x < 4")
        self.assertEqual(ts[-1], T.DIV_NEG.format(a="-2"))
        self.assertEqual(ms[-1], r"x > \dfrac{4}{-2} \;\Leftrightarrow\; x > -2")
        ts, ms, _ = self.texts("-x < 4")
        self.assertEqual(ms[-1], "x > -4")

    def test_constant_inequality(self):
        ts, _, _ = self.texts("3x + 1 > 3x - 2")
        self.assertEqual(ts[-1], T.LIN_CONST.format(r=">", b="-3")
                         + T.LIN_TRUE.format(x="x"))

    def test_clearing_keeps_the_sense(self):
        ts, _, _ = self.texts("x/2 + x/3 >= 5")
        self.assertTrue(ts[0].endswith(" (με θετικό αριθμό, άρα η φορά μένει ίδια):"), ts[0])

    def test_trinomial_branches(self):
        ts, _, _ = self.texts("x^2 - 4x + 4 > 0")
        self.assertTrue(ts[1].startswith("Επειδή $Δ = 0$"), ts)
        ts, _, _ = self.texts("x^2 + 1 < 0")
        self.assertTrue(ts[1].startswith("Επειδή $Δ < 0$"), ts)
        _, ms, r = self.texts("x^2 + x - 1 > 0")
        roots = [s["m"] for s in r["steps"] if s.get("sub")]
        self.assertEqual(len(roots), 2)
        self.assertNotIn(r"\dfrac{-1 - \sqrt{5}}{2} = \dfrac", roots[0])
        _, _, r = self.texts("2x^2 - 4 > 0")
        roots = [s["m"] for s in r["steps"] if s.get("sub")]
        self.assertEqual(roots[1].count(r"\dfrac"), 2, roots)

    def test_absolute_value_steps(self):
        ts, ms, r = self.texts("|x - 1| <= 2")
        self.assertEqual(ms[0], r"-2 \leq x - 1 \leq 2")
        self.assertTrue(ts[1].startswith(T.DBL_SOLVE + "προσθέτω $1$"), ts)
        ts, ms, r = self.texts("|x - 1| > 2")
        self.assertEqual([s["t"] for s in r["steps"] if s.get("sub")],
                         [r"$x - 1 < -2 \;\Leftrightarrow\; x < -1$",
                          r"$x - 1 > 2 \;\Leftrightarrow\; x > 3$"])
        self.assertEqual(ts[-1], T.ABS_UNION)
        ts, _, _ = self.texts("|2x - 1| < -3")
        self.assertEqual(ts, [T.ABS_NEVER_NEG])

    def test_three_cases(self):
        ts, _, _ = self.texts("|x - 1| + |x + 2| < 5")
        cases = [t for t in ts if "η περίπτωση:</b>" in t]
        self.assertEqual([c.split("$")[1] for c in cases],
                         ["x < -2", r"-2 \leq x < 1", r"x \geq 1"])
        self.assertEqual(ts[0], T.CASES_MANY)

    def test_fraction_already_one_against_zero_has_no_moving_step(self):
        ts, ms, _ = self.texts("x/(x-1) >= 0")
        self.assertEqual(ts[0], T.FRAC_HEAD.strip())
        self.assertIsNone(ms[0])
        ts, ms, _ = self.texts("(x+1)/(x-2) <= 1")
        self.assertEqual(ms[0], r"\dfrac{3}{x - 2} \leq 0")


class Fallback(unittest.TestCase):
    def test_algebra_system_answers_are_marked_and_sampled(self):
        # forms no school method here takes
        for text, final in [("sqrt(x) + sqrt(x+1) < 3", r"0 \leq x < \frac{16}{9}"),
                            ("x^(1/3) > 2", "x > 8"), ("ln(x)*e^x > 0", "x > 1")]:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertTrue(r["cas"])
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.CHECK)

    def test_periodic_inequality_is_refused_not_answered_from_one_period(self):
        # x only inside functions of linear arguments is answered by families
        # (test_inequalities_trig, test_inequalities_trig_mixed)
        for text in ["ημ(x^2) < 1/2", "1 < εφx + x < 2", "x + sin(x) > 1"]:
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"], r)
                self.assertEqual(r["err"], T.PERIODIC)


if __name__ == "__main__":
    unittest.main()
