"""Two linear equations in two unknowns: substitution, opposite coefficients,
determinants, the degenerate systems and the reading errors."""
import unittest

import sympy as sp

from engine.systems import texts as T
from tests.engine.syscheck import ask, equations, holds, linear_kind, parametric, solutions


def texts(r):
    return [s["t"] for s in r["steps"]]


def maths(r):
    return [s.get("m", "") for s in r["steps"]]


class UniqueSolutions(unittest.TestCase):
    # text, level, method, the solution, step texts that must appear (by start)
    CASES = [
        ("x + y = 5\nx - y = 1", "gym", "auto", {"x": 3, "y": 2},
         [T.SUB_SOLVE_FOR.format(n=1, v="y"), T.SUB_REPLACE.format(n=2)]),
        ("x + y = 5\nx - y = 1", "l1", "auto", {"x": 3, "y": 2}, [T.DET_D, T.DET_UNIQUE]),
        ("2x + 3y = 7\n3x - 2y = 4", "l1", "elim", {"x": 2, "y": 1},
         [T.ELIM.format(m1=2, m2=3, y="y"), T.ELIM_ADD.format(y="y"),
          T.PUT_IN_FIRST.format(x="x", v=2)]),
        ("2x + 3y = 7\n3x - 2y = 4", "gym", "sub", {"x": 2, "y": 1}, [T.SUB_REPLACE.format(n=2)]),
        ("2x + 3y = 7\n3x - 2y = 4", "l2", "det", {"x": 2, "y": 1}, [T.DET_UNIQUE]),
        ("3x = 6\nx + y = 4", "gym", "sub", {"x": 2, "y": 2},
         [T.SUB_ONE.format(n=1, v="x"), T.PUT_IN.format(v="x", val="2", n=2)]),
        ("x/2 + y/3 = 2\nx - y = -1", "l1", "auto", {"x": 2, "y": 3}, [T.STD2, T.BECOMES]),
        ("2(x - 1) + y = 3\ny = x", "gym", "auto", {"x": sp.Rational(5, 3), "y": sp.Rational(5, 3)},
         [T.STD2]),
        ("x + y = 10; x - y = 2", "gym", "elim", {"x": 6, "y": 4}, []),
        ("3x - 2y = 4\nx + y = 3", "gym", "sub", {"x": 2, "y": 1},
         [T.SUB_SOLVE_FOR.format(n=2, v="y")]),
        ("0,5x + y = 2\nx - y = 1", "l1", "det", {"x": 2, "y": 1}, [T.DET_D]),
        ("√2 x + y = 1\nx - y = 0", "l1", "det", None, [T.DET_UNIQUE]),
        ("a + 2b = 5\n2a - b = 0", "gym", "auto", {"a": 1, "b": 2}, []),
        ("5x + 3y = 1\n3x + 2y = 1", "gym", "elim", {"x": -1, "y": 2}, []),
    ]

    def test_answers_hold_in_the_typed_equations(self):
        for text, level, method, want, starts in self.CASES:
            with self.subTest(text=text, level=level, method=method):
                r = ask(text, level, method)
                self.assertTrue(r["ok"], r)
                sols = solutions(r["final"])
                self.assertEqual(len(sols), 1, r["final"])
                self.assertTrue(holds(equations(text), sols[0]), r["final"])
                if want is not None:
                    self.assertEqual({k: v for k, v in sols[0].items()}, want)
                self.assertEqual(r["check"], T.CHK_SOL)
                self.assertFalse(r["cas"])
                for st in starts:
                    self.assertTrue(any(t.startswith(st) for t in texts(r)),
                                    (st, texts(r)))

    def test_the_determinants_of_the_textbook_example(self):
        r = ask("x + y = 5\nx - y = 1", "l1")
        m = maths(r)
        self.assertTrue(m[0].startswith("D = ") and m[0].endswith("= -2"), m[0])
        self.assertTrue(m[1].startswith("D_{x} = ") and m[1].endswith("= -6"), m[1])
        self.assertTrue(m[2].startswith("D_{y} = ") and m[2].endswith("= -4"), m[2])
        self.assertIn(r"\dfrac{-6}{-2} = 3", m[3])

    def test_substitution_solves_the_first_equation_for_y(self):
        r = ask("x + y = 5\nx - y = 1", "gym")
        self.assertEqual(r["steps"][0]["m"], r"x + y = 5 \;\Leftrightarrow\; y = 5 - x")
        self.assertEqual(r["steps"][1]["m"], r"x - \left(5 - x\right) = 1")
        self.assertEqual(r["steps"][-1]["m"], "y = 5 - 3 = 2")

    def test_elimination_adds_opposite_terms(self):
        r = ask("2x + 3y = 7\n3x - 2y = 4", "l1", "elim")
        self.assertIn(r"4 x + 6 y = 14 \\ 9 x - 6 y = 12", r["steps"][0]["m"])
        self.assertIn(r"\left(6 y - 6 y\right) = 14 + 12", r["steps"][1]["m"])
        self.assertTrue(r["steps"][1]["m"].endswith("13 x = 26"))

    def test_auto_is_determinants_above_gymnasium(self):
        for level, first in (("gym", T.SUB_SOLVE_FOR.format(n=1, v="y")), ("l1", T.DET_D),
                             ("l2", T.DET_D), ("l3", T.DET_D)):
            with self.subTest(level):
                self.assertEqual(ask("x + y = 5\nx - y = 1", level)["steps"][0]["t"], first)


class DegenerateSystems(unittest.TestCase):
    CASES = [
        ("x + y = 2\nx + y = 3", "none"),
        ("x + y = 2\n2x + 2y = 4", "infinite"),
        ("2x - y = 1\n-4x + 2y = -2", "infinite"),
        ("2x - y = 1\n-4x + 2y = 5", "none"),
        ("x = 1\nx = 2", "none"),
    ]

    def test_every_method_tells_impossible_from_indeterminate(self):
        for text, kind in self.CASES:
            self.assertEqual(linear_kind(text), kind)
            for level, method in (("gym", "sub"), ("l1", "elim"), ("l1", "det")):
                with self.subTest(text=text, method=method):
                    r = ask(text, level, method)
                    self.assertTrue(r["ok"], r)
                    if kind == "none":
                        self.assertTrue(r["final"].startswith(r"\text{Αδύνατο"), r["final"])
                    else:
                        self.assertTrue(r["final"].startswith(r"\text{Αόριστο"), r["final"])
                        bound = parametric(r["final"])
                        self.assertTrue(bound, r["final"])
                        self.assertTrue(holds(equations(text), bound, kappas=(0,)),
                                        r["final"])
                    self.assertIn("✓", r["check"] or "")

    def test_determinants_of_an_impossible_system(self):
        r = ask("x + y = 2\nx + y = 3", "l1", "det")
        self.assertIn(T.DEG_IMPOSSIBLE.format(x="x", y="y"), texts(r))
        self.assertEqual(r["final"], T.FIN_IMPOSSIBLE)
        self.assertEqual(r["check"], T.CHK_NONE)

    def test_indeterminate_leaves_x_free_and_y_in_terms_of_it(self):
        r = ask("x + y = 2\n2x + 2y = 4", "l1", "det")
        self.assertIn(T.DEG_ZERO.format(x="x", y="y"), texts(r))
        self.assertEqual(r["final"], T.FIN_INDEF_WITH + r"y = 2 - x, x \in \mathbb{R}")
        self.assertEqual(r["check"], T.CHK_INFINITE)


class ReadingErrors(unittest.TestCase):
    CASES = [
        ("x + y = 2", T.ONE_LINE),
        ("", T.ONE_LINE),
        ("x + y < 2\nx - y = 0", T.NOT_EQ),
        ("x + y = 2 = 3\nx - y = 0", T.NOT_EQ),
        ("x + y\nx - y = 0", T.NOT_EQ),
        ("x + y ≠ 2\nx - y = 0", T.NOT_EQ),
        ("1 = 1\n2 = 2", T.NO_UNKNOWN),
        ("x + y = 1/0\nx - y = 0", T.UNDEFINED),
        ("x=1\ny=2\nz=3\nw=4\nt=5\ns=6\nr=7", T.TOO_MANY.format(n=6, m=6)),
    ]

    def test_refused_with_a_greek_sentence(self):
        for text, err in self.CASES:
            with self.subTest(text):
                r = ask(text, "gym")
                self.assertFalse(r["ok"])
                self.assertEqual(r["err"], err)

    def test_unknown_method_is_refused(self):
        r = ask("x + y = 2\nx - y = 0", "gym", "magic")
        self.assertFalse(r["ok"])
        self.assertNotIn("debug", r)


if __name__ == "__main__":
    unittest.main()


class StandardFormChains(unittest.TestCase):
    """Each form in a rearrangement chain is the typed equation times a number."""
    SYSTEMS = ["2(x - 1) + y = 3\ny = x", "x/2 - (y+1)/3 = 1\n3 = x - y",
               "0,5x = 1 - 0,25y\n2y - x = 0", "x = 2y\ny = 3 - x",
               "3x + 2 = y + x\ny + 1 = 2 - y", "(x + y)/4 = 1 - x/2\n2(x - 3y) = -(y - 1)",
               "x + y + z = 6\n2(x - z) = y\nz = x + 1"]

    def test_every_form_is_the_same_equation(self):
        from engine.core import P
        from tests.engine.syscheck import tex_to_text
        for text in self.SYSTEMS:
            F = equations(text)
            r = ask(text, "l2")
            self.assertTrue(r["ok"], r)
            subs = [s for s in r["steps"] if s.get("sub") and s["t"][0].isdigit()]
            self.assertTrue(subs, text)
            for st in subs:
                i = int(st["t"][0]) - 1
                for form in st["m"].split(r"\;\Leftrightarrow\;"):
                    with self.subTest(text=text, form=form):
                        a, b = form.split("=")
                        g = sp.expand(P(tex_to_text(a)) - P(tex_to_text(b)))
                        k = sp.simplify(g / F[i])
                        self.assertTrue(k.is_number and k != 0, (form, F[i]))


class FailureKinds(unittest.TestCase):
    """A bug in a method is not taken for "not my form": it reaches the entry's
    internal-failure path with its debug field."""

    def test_a_planted_bug_in_a_test_and_in_a_method(self):
        from unittest import mock
        import engine.systems as S

        def boom(*args):
            raise KeyError("planted")

        two = next(m for m in S.BODY if m.name == "linear 2×2")
        for cls, name in ((type(two), "applies"), (type(S.TWO_BY_TWO["det"]), "solve")):
            with self.subTest(name), mock.patch.object(cls, name, boom):
                r = ask("x + y = 5\nx - y = 1", "l1")
                self.assertFalse(r["ok"])
                self.assertIn("planted", r["debug"])
