"""Inequalities with a parameter: the cases of the answer, each case's set checked against the
inequality as a Python predicate at sample values of the parameter, boundaries included."""
import math
import unittest

import sympy as sp

from engine.inequalities import texts as T
from tests.engine.ineqjudge import disagreements, solve

oo = sp.oo
I, Io = sp.Interval, sp.Interval.open
R, E = sp.S.Reals, sp.S.EmptySet
Q = sp.Rational


def _quad_roots(lam):
    s = math.sqrt(1 - lam)
    return sorted(((-1 - s) / lam, (-1 + s) / lam))


class Cases(unittest.TestCase):
    # text, predicate p(t, λ), the expected set at λ (by hand), sample λ values, final text
    CASES = [
        ("(λ-1)x > 2", lambda t, l: (l - 1) * t > 2,
         lambda l: Io(Q(2) / (l - 1), oo) if l > 1 else Io(-oo, Q(2) / (l - 1)) if l < 1 else E,
         [Q(-3), Q(0), Q(1), Q(3, 2), Q(5)],
         r"\text{αν } λ > 1: \; x > \frac{2}{λ - 1}; \quad \text{αν } λ < 1: \; "
         r"x < \frac{2}{λ - 1}; \quad \text{αν } λ = 1: \; \text{αδύνατη}"),
        ("λx <= λ", lambda t, l: l * t <= l,
         lambda l: I(-oo, 1) if l > 0 else I(1, oo) if l < 0 else R,
         [Q(-2), Q(0), Q(1, 3), Q(4)],
         r"\text{αν } λ > 0: \; x \leq 1; \quad \text{αν } λ < 0: \; x \geq 1; \quad "
         r"\text{αν } λ = 0: \; \text{κάθε } x \in \mathbb{R}"),
        ("x^2 + λ < 0", lambda t, l: t * t + l < 0,
         lambda l: Io(-sp.sqrt(-l), sp.sqrt(-l)) if l < 0 else E,
         [Q(-4), Q(-1, 4), Q(0), Q(2)],
         r"\begin{array}{l}\text{Αν } λ > 0: \; \text{αδύνατη} \\[4pt] \text{Αν } λ = 0: \; "
         r"\text{αδύνατη} \\[4pt] \text{Αν } λ < 0: \; - \sqrt{- λ} < x < \sqrt{- λ}"
         r"\end{array}"),
        ("λx^2 + 2x + 1 >= 0", lambda t, l: l * t * t + 2 * t + 1 >= 0,
         lambda l: (I(Q(-1, 2), oo) if l == 0 else R if l >= 1 else
                    sp.Union(I(-oo, _quad_roots(float(l))[0]), I(_quad_roots(float(l))[1], oo))
                    if l > 0 else I(*_quad_roots(float(l)))),
         [Q(-3), Q(-1, 2), Q(0), Q(1, 2), Q(1), Q(2)], None),
        ("x + λ^2 > 0", lambda t, l: t + l * l > 0, lambda l: Io(-l * l, oo),
         [Q(-2), Q(0), Q(3)], r"x > - λ^{2}"),
    ]

    def test_cases_against_the_inequality(self):
        for text, pred, by_hand, lams, final in self.CASES:
            with self.subTest(text):
                for lv in lams:
                    S = by_hand(lv)
                    p = (lambda t, lv=lv: pred(t, float(lv)))
                    self.assertEqual(disagreements(p, S), [], ("by hand at", lv))
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r)
                self.assertFalse(r["cas"])
                self.assertEqual(r["check"], T.PAR_CHECK)
                if final is not None:
                    self.assertEqual(r["final"], final)

    def test_the_four_signs_of_the_quadratic_coefficient(self):
        r = solve("λx^2 + 2x + 1 >= 0", "l2")
        f = r["final"]
        self.assertTrue(f.startswith(r"\begin{array}{l}"), f)
        heads = [p.split(":")[0] for p in f[len(r"\begin{array}{l}"):-len(r"\end{array}")]
                 .split(r" \\[4pt] ")]
        self.assertEqual(heads, [r"\text{Αν } λ = 0", r"\text{Αν } λ > 1", r"\text{Αν } λ = 1",
                                 r"\text{Αν } 0 < λ < 1", r"\text{Αν } λ < 0"])
        ts = [s["t"] for s in r["steps"]]
        self.assertTrue(any(T.PQ_LINEAR.format(x="x") in t for t in ts), ts)

    def test_linear_steps_discuss_the_coefficient(self):
        r = solve("(λ-1)x > 2", "l2")
        ts = [s["t"] for s in r["steps"]]
        self.assertEqual(ts[0], T.PAR_IS.format(p="λ", x="x"))
        self.assertIn(T.PAR_DISCUSS.format(a="λ - 1"), ts)
        self.assertTrue(any(t.startswith("<b>Αν $λ = 1$</b>") and T.PAR_NONE in t for t in ts))


class Refused(unittest.TestCase):
    def test_a_parameter_no_solver_takes_is_refused_not_solved_as_a_number(self):
        for text in ["x^3 + λ > 0", "1 < λx < 2", "λ^x > 2", "x + λ + μ > 0",
                     "sqrt(x) > λ",
                     # conditions on λ only by Cardano's formula
                     "(λ^2-1)x^2 + 3x + (λ+2) <= 0"]:
            with self.subTest(text):
                r = solve(text, "l2")
                self.assertFalse(r["ok"], r)
                self.assertTrue(r["err"].startswith("Η ανίσωση έχει παράμετρο"), r["err"])


if __name__ == "__main__":
    unittest.main()
