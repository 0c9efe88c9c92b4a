"""Three unknowns, over- and under-determined linear systems, and a sweep of random
linear systems through every method, judged apart from the engine."""
import random
import unittest

import sympy as sp

from engine.systems import texts as T
from tests.engine.syscheck import ask, equations, holds, linear_kind, parametric, solutions


def texts(r):
    return [s["t"] for s in r["steps"]]


SYS3 = "x + y + z = 6\nx - y + z = 2\n2x + y - z = 1"


class ThreeUnknowns(unittest.TestCase):
    def test_determinants_at_l2(self):
        r = ask(SYS3, "l2")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"(x, y, z) = \left(1, 2, 3\right)")
        self.assertEqual(r["check"], T.CHK_SOL)
        self.assertEqual(texts(r)[0], T.DET3_D)
        self.assertTrue(r["steps"][0]["m"].endswith("= 6"), r["steps"][0]["m"])
        self.assertIn(T.DET3_UNIQUE, texts(r))
        self.assertFalse(r["cas"])

    def test_substitution_into_a_two_by_two_at_gym(self):
        for level, method in (("gym", "auto"), ("l1", "auto"), ("l2", "sub"), ("l2", "elim")):
            with self.subTest(level=level, method=method):
                r = ask(SYS3, level, method)
                self.assertEqual(r["final"], r"(x, y, z) = \left(1, 2, 3\right)")
                self.assertEqual(texts(r)[0], T.S3_SOLVE_FOR.format(n=1, v="x"))
                self.assertIn(T.S3_TWO, texts(r))
                self.assertTrue(any(s.get("sub") for s in r["steps"]))
                self.assertEqual(r["check"], T.CHK_SOL)

    def test_degenerate_three_by_three(self):
        for text, kind in (("x + y + z = 1\n2x + 2y + 2z = 2\nx - y = 0", "infinite"),
                           ("x + y + z = 1\nx + y + z = 2\nx - y = 0", "none")):
            self.assertEqual(linear_kind(text), kind)
            for level in ("gym", "l2"):
                with self.subTest(text=text, level=level):
                    r = ask(text, level)
                    self.assertTrue(r["ok"], r)
                    if kind == "none":
                        self.assertTrue(r["final"].startswith(r"\text{Αδύνατο"), r["final"])
                    else:
                        self.assertTrue(r["final"].startswith(r"\text{Αόριστο"), r["final"])
                        self.assertTrue(holds(equations(text), parametric(r["final"]), (0,)))


class OverDetermined(unittest.TestCase):
    def test_the_third_line_holds(self):
        r = ask("x + y = 2\nx - y = 0\n2x + y = 3", "l1")
        self.assertEqual(texts(r)[0], T.OVER.format(n=3, m=2, which="1η, 2η"))
        self.assertTrue(any(t.endswith(T.HOLDS) and "3η" in t for t in texts(r)))
        self.assertEqual(r["final"], r"(x, y) = \left(1, 1\right)")
        self.assertEqual(r["check"], T.CHK_SOL)

    def test_the_third_line_does_not_hold(self):
        text = "x + y = 2\nx - y = 0\n2x + y = 4"
        self.assertEqual(linear_kind(text), "none")
        r = ask(text, "l1")
        self.assertTrue(any(t.endswith(T.HOLDS_NOT) for t in texts(r)))
        self.assertIn(T.OVER_IMPOSSIBLE, texts(r))
        self.assertEqual(r["final"], T.FIN_IMPOSSIBLE)
        self.assertEqual(r["check"], T.CHK_NONE)

    def test_base_skips_a_singular_window(self):
        r = ask("x + y = 2\n2x + 2y = 4\nx - y = 0", "gym")
        self.assertEqual(texts(r)[0], T.OVER.format(n=3, m=2, which="2η, 3η"))
        self.assertEqual(r["final"], r"(x, y) = \left(1, 1\right)")

    def test_four_equations_in_three_unknowns(self):
        r = ask(SYS3 + "\nx + y = 3", "l2")
        self.assertEqual(r["final"], r"(x, y, z) = \left(1, 2, 3\right)")
        self.assertEqual(r["check"], T.CHK_SOL)


class UnderDetermined(unittest.TestCase):
    def test_z_is_free(self):
        text = "x + y + z = 1\nx - y + z = 3"
        r = ask(text, "l2")
        self.assertEqual(texts(r)[0], T.UNDER.format(free="z", a="x", b="y"))
        self.assertEqual(r["final"], T.FIN_INFINITE_WITH +
                         r"x = 2 - z, \; y = -1, \; z \in \mathbb{R}")
        self.assertEqual(r["check"], T.CHK_UNDER)
        self.assertTrue(holds(equations(text), parametric(r["final"]), (0,)))
        self.assertEqual(linear_kind(text), "infinite")

    def test_other_free_unknowns(self):
        for text, free in (("x + y + z = 1\n2x + 2y - z = 3", "y"),
                           ("x + 2y + z = 4\n2x + 4y = 2", "y"),
                           ("2x + y - 3z = 1\nx - y + z = 0", "z")):
            with self.subTest(text):
                r = ask(text, "l2")
                self.assertTrue(r["final"].endswith(free + r" \in \mathbb{R}"), r["final"])
                self.assertTrue(holds(equations(text), parametric(r["final"]), (0,)))
                self.assertEqual(r["check"], T.CHK_UNDER)


class RandomSweep(unittest.TestCase):
    """Random integer systems through every method and level: an answer with a ✓ must be
    right, and impossible or indeterminate must agree with the rank."""

    def _check(self, text, level, method):
        r = ask(text, level, method)
        self.assertTrue(r["ok"], (text, r))
        kind = linear_kind(text)
        sols = solutions(r["final"])
        if kind == "unique":
            self.assertEqual(len(sols), 1, (text, r["final"]))
            self.assertTrue(holds(equations(text), sols[0]), (text, r["final"]))
            self.assertEqual(r["check"], T.CHK_SOL)
        elif kind == "none":
            self.assertTrue(r["final"].startswith(r"\text{Αδύνατο"), (text, r["final"]))
        else:
            self.assertTrue(r["final"].startswith((r"\text{Αόριστο", r"\text{Άπειρες")),
                            (text, r["final"]))
            self.assertTrue(holds(equations(text), parametric(r["final"]), (0,)),
                            (text, r["final"]))

    def test_two_by_two(self):
        rnd = random.Random(20)
        for _ in range(40):
            a, b, c, d = (rnd.randint(-5, 5) for _ in range(4))
            if rnd.random() < 0.3:   # a singular one now and then
                k = rnd.choice((2, -1, 3))
                c, d = k * a, k * b
            e, f = rnd.randint(-9, 9), rnd.randint(-9, 9)
            if (a, b) == (0, 0) or (c, d) == (0, 0):
                continue
            text = "%d*x + %d*y = %d\n%d*x + %d*y = %d" % (a, b, e, c, d, f)
            for level, method in (("gym", "auto"), ("l1", "auto"), ("l1", "elim")):
                with self.subTest(text=text, method=method):
                    self._check(text, level, method)

    def test_three_by_three(self):
        rnd = random.Random(3)
        for _ in range(12):
            rows = [[rnd.randint(-4, 4) for _ in range(3)] for _ in range(3)]
            if rnd.random() < 0.3:
                rows[2] = [p + q for p, q in zip(rows[0], rows[1])]
            if any(r == [0, 0, 0] for r in rows):
                continue
            consts = [rnd.randint(-6, 6) for _ in range(3)]
            text = "\n".join("%d*x + %d*y + %d*z = %d" % (*r, c) for r, c in zip(rows, consts))
            for level in ("gym", "l2"):
                with self.subTest(text=text, level=level):
                    self._check(text, level, "auto")


if __name__ == "__main__":
    unittest.main()


class Parameters(unittest.TestCase):
    def test_the_determinant_discussion(self):
        from engine.core import sym
        lam = sym("λ")
        r = ask("λx + y = 1\nx + λy = 1", "l2", "det")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"λ \neq -1 \text{ και } λ \neq 1: \; (x, y) = "
                         r"\left(\frac{1}{λ + 1}, \frac{1}{λ + 1}\right); \quad λ = -1: \; "
                         r"\text{αδύνατο}; \quad λ = 1: \; \text{αόριστο: } y = 1 - x, "
                         r"x \in \mathbb{R}")
        self.assertEqual(r["check"], T.CHK_PARAM)
        self.assertEqual(r["note"], T.PARAM_NOTE.format(p="λ", unk="$x$, $y$"))
        # the formula at sample values, and the special values, by the rank
        F = equations("λx + y = 1\nx + λy = 1")
        for t in (2, sp.Rational(1, 3), -5):
            at = {sp.Symbol("x", real=True): sp.Rational(1, 1) / (t + 1),
                  sp.Symbol("y", real=True): sp.Rational(1, 1) / (t + 1)}
            self.assertTrue(all(sp.simplify(f.subs(lam, t).subs(at)) == 0 for f in F))
        self.assertEqual(linear_kind("-x + y = 1\nx - y = 1"), "none")
        self.assertEqual(linear_kind("x + y = 1\nx + y = 1"), "infinite")

    def test_a_determinant_zero_for_every_value(self):
        r = ask("x + y = a\nx + y = 1", "l2")
        self.assertEqual(r["final"], r"a \neq 1: \; \text{αδύνατο}; \quad a = 1: \; "
                         r"\text{αόριστο: } y = 1 - x, x \in \mathbb{R}")
        self.assertEqual(r["check"], T.CHK_PARAM)

    def test_three_unknowns_with_a_parameter(self):
        r = ask("λx + y + z = 1\nx + λy + z = 1\nx + y + λz = 1", "l2")
        self.assertTrue(r["final"].startswith(r"λ \neq -2 \text{ και } λ \neq 1"), r["final"])
        self.assertIn(r"λ = -2: \; \text{αδύνατο}", r["final"])
        self.assertEqual(r["check"], T.CHK_PARAM)

    def test_two_parameters_are_refused(self):
        r = ask("ax + y = b\nx - y = 1", "l2")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], T.PARAMS.format(names="a, b"))
