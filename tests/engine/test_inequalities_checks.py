"""The checks behind a ✓: exact comparison of sets and sampling, endpoints included."""
import unittest

import sympy as sp

from engine.core import sym
from engine.inequalities import _ineq_check, _ineq_sample, _sets_close, verdict
from engine.inequalities.sets import _ineq_final, _rewrite_set, set_tex
from engine.inequalities.verify import clauses_of

x = sym("x")
oo = sp.oo
I, Io = sp.Interval, sp.Interval.open
R = sp.S.Reals


class SetsClose(unittest.TestCase):
    def test_decided_differences_are_not_close(self):
        cases = [
            (R, sp.Complement(R, sp.FiniteSet(2)), False),
            (I(1, 3), Io(1, 3), False),
            (I(1, 3), sp.Interval.Lopen(1, 3), False),
            (sp.Union(Io(-oo, 0), Io(0, oo)), sp.Complement(R, sp.FiniteSet(0)), True),
            (I(0, sp.sqrt(2)), I(0, sp.sqrt(8) / 2), True),
            (sp.FiniteSet(0), sp.FiniteSet(0), True),
        ]
        for A, B, close in cases:
            with self.subTest(A=A, B=B):
                self.assertEqual(_sets_close(A, B), close)


class Sampling(unittest.TestCase):
    def test_endpoints_are_tested(self):
        clauses = clauses_of([x - 1, 0], [">="])
        self.assertTrue(_ineq_sample(I(1, oo), clauses, x))
        # the same set with its end left out differs only at the end
        self.assertFalse(_ineq_sample(Io(1, oo), clauses, x))
        clauses = clauses_of([x / (x - 1), 0], [">="])
        self.assertFalse(_ineq_sample(sp.Union(I(-oo, 0), I(1, oo)), clauses, x))
        self.assertTrue(_ineq_sample(sp.Union(I(-oo, 0), Io(1, oo)), clauses, x))

    def test_undefined_points_outside_the_set_are_fine(self):
        clauses = clauses_of([sp.sqrt(x), 2], ["<"])
        self.assertTrue(_ineq_sample(sp.Interval.Ropen(0, 4), clauses, x))

    def test_irrational_and_numeric_ends(self):
        clauses = clauses_of([x ** 2 - 2, 0], [">"])
        S = sp.Union(Io(-oo, -sp.sqrt(2)), Io(sp.sqrt(2), oo))
        self.assertTrue(_ineq_sample(S, clauses, x))
        self.assertFalse(_ineq_sample(sp.Union(I(-oo, -sp.sqrt(2)), Io(sp.sqrt(2), oo)),
                                      clauses, x))
        r = sp.Poly(x ** 3 - 3 * x + 1).real_roots()
        clauses = clauses_of([x ** 3 - 3 * x + 1, 0], [">"])
        self.assertTrue(_ineq_sample(sp.Union(Io(r[0], r[1]), Io(r[2], oo)), clauses, x))
        self.assertFalse(_ineq_sample(Io(r[0], r[1]), clauses, x))


class Verdicts(unittest.TestCase):
    def test_wrong_answers_are_refuted(self):
        self.assertFalse(verdict(Io(-oo, 4), clauses_of([2 * x - 3, 5], [">"]), x))
        self.assertTrue(verdict(Io(4, oo), clauses_of([2 * x - 3, 5], [">"]), x))
        self.assertTrue(_ineq_check(Io(0, 1), [0, x, 1, 2], ["<", "<", "<"], x))
        self.assertFalse(_ineq_check(Io(0, oo), [0, x, 1, 2], ["<", "<", "<"], x))

    def test_a_refuted_answer_is_never_shown(self):
        # the engine's own answer is refuted by its check: the entry refuses instead
        from engine.inequalities import texts as T
        from engine.inequalities.entry import judge
        from engine.core import Fail, Out
        with self.assertRaises(Fail) as got:
            judge(Out(), Io(-oo, 4), [2 * x - 3, 5], [">"], x)
        self.assertEqual(got.exception.text, T.NOT_SOLVED)


class Printer(unittest.TestCase):
    def test_answer_texts(self):
        cases = [
            (sp.Complement(R, sp.FiniteSet(2, 5), evaluate=False), r"x \neq 2, 5"),
            (sp.Union(Io(-oo, 1), Io(1, 3), Io(3, oo)), r"x \neq 1 \;\text{ και }\; x \neq 3"),
            (sp.Union(I(0, 1), I(2, 3)), r"x \in \left[0,\, 1\right] \cup \left[2,\, 3\right]"),
            (sp.Interval.Lopen(0, 2), r"0 < x \leq 2"),
            (I(-oo, 3), r"x \leq 3"),
        ]
        for S, text in cases:
            with self.subTest(S):
                self.assertEqual(_ineq_final(S, x), text)

    def test_complement_is_written_as_split_intervals(self):
        S = sp.Complement(sp.Union(I(0, 5), I(7, 9)), sp.FiniteSet(2), evaluate=False)
        self.assertEqual(set_tex(S), r"\left[0,\, 2\right) \cup \left(2,\, 5\right] \cup "
                                     r"\left[7,\, 9\right]")
        self.assertEqual(_rewrite_set(R), I(-oo, oo))


if __name__ == "__main__":
    unittest.main()
