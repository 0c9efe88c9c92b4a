"""Non-linear systems: square substitution, substitution from a first-degree unknown,
helper unknowns (u = 2^x, u = ημx) with their conditions, and the mends' regressions."""
import unittest

import sympy as sp

from engine.systems import texts as T
from tests.engine.syscheck import ask, equations, holds, solutions


def texts(r):
    return [s["t"] for s in r["steps"]]


def pairs(final):
    return sorted(tuple(str(v) for v in s.values()) for s in solutions(final))


class NonLinear(unittest.TestCase):
    # text, the solutions (x, y) as text, the first step
    CASES = [
        ("x^2 + y^2 = 5\nx^2 - y = 3", [("-1", "-2"), ("-2", "1"), ("1", "-2"), ("2", "1")],
         T.SQ_SOLVE.format(v="x", v2="x^{2}", n=1)),
        ("x^2 + y^2 = 25\nx - y = 1", [("-3", "-4"), ("4", "3")],
         T.PICK.format(n=2, v="x")),
        ("x^2 + y = 5\nx^2 - y = 3", [("-2", "1"), ("2", "1")], T.PICK.format(n=1, v="y")),
        ("xy = 6\nx + y = 5", [("2", "3"), ("3", "2")], T.PICK.format(n=2, v="x")),
        ("x^2 + y^2 = 2\ny = x", [("-1", "-1"), ("1", "1")], T.PICK.format(n=2, v="x")),
        # the first equation of the first degree, at its first unknown
        ("y = x^2\ny = 2x + 3", [("-1", "1"), ("3", "9")], T.PICK.format(n=2, v="x")),
    ]

    def test_every_pair_holds_and_none_is_missing(self):
        for text, want, first in self.CASES:
            with self.subTest(text):
                r = ask(text, "l2")
                self.assertTrue(r["ok"], r)
                self.assertEqual(pairs(r["final"]), sorted(want))
                F = equations(text)
                for s in solutions(r["final"]):
                    self.assertTrue(holds(F, s), s)
                self.assertEqual(texts(r)[0], first)
                self.assertEqual(r["check"], T.CHK_EACH)

    def test_square_substitution_rejects_a_negative_square(self):
        # x² = 5 - y², then y² + y - 6 = 0: y = 2 gives x² = 1, y = -3 gives x² = -4
        text = "x^2 + y^2 = 5\nx^2 - y = -1"
        r = ask(text, "l2")
        self.assertTrue(r["ok"], r)
        self.assertTrue(any("<b>απορρίπτεται</b>" in s["t"] for s in r["steps"]))
        self.assertEqual(pairs(r["final"]), [("-1", "2"), ("1", "2")])
        for s in solutions(r["final"]):
            self.assertTrue(holds(equations(text), s))

    def test_impossible_squares(self):
        # x² = 3 + y and y² + y + 2 = 0 has no real root
        r = ask("x^2 + y^2 = 1\nx^2 - y = 3", "l2")
        self.assertEqual(r["final"], T.FIN_NONE)

    def test_no_real_solution(self):
        r = ask("x^2 + y^2 = 1\nx + y = 5", "l2")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], T.FIN_NONE)
        self.assertIsNone(r["check"])

    def test_a_linear_method_asked_for_a_non_linear_system(self):
        r = ask("x^2 + y^2 = 25\nx - y = 1", "l2", "det")
        self.assertTrue(texts(r)[0].startswith(T.NOT_LINEAR_DET))
        self.assertIn(T.NOT_LINEAR_ONE.format(n=1), texts(r)[0])
        r = ask("x^2 + y^2 = 5\nx^2 - y = 3", "l2", "elim")
        self.assertTrue(texts(r)[0].startswith(T.NOT_LINEAR_ELIM))
        self.assertIn(T.NOT_LINEAR_MANY.format(ns="1, 2"), texts(r)[0])

    def test_a_logarithm_outside_its_domain_is_rejected(self):
        text = "y = ln(x)\nx + y = 1"
        r = ask(text, "l3")
        self.assertTrue(r["ok"], r)
        for s in solutions(r["final"]) or []:
            self.assertTrue(holds(equations(text), s))


class ByComputer(unittest.TestCase):
    def test_a_complex_family_with_one_real_member(self):
        text = "x^2 + y^2 + z^2 = 3\nx + y + z = 3\nxy + yz + zx = 3"
        r = ask(text, "l2")
        self.assertEqual(r["final"], r"(x, y, z) = \left(1, 1, 1\right)")
        self.assertTrue(r["cas"])
        self.assertTrue(holds(equations(text), solutions(r["final"])[0]))

    def test_a_real_family_of_unknown_extent_is_not_answered(self):
        r = ask("x^2 + y^2 = 1\nx^2 + y^2 = 1", "l2")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], T.NOT_SOLVED)

    def test_no_real_solution(self):
        r = ask("x^2 + y^2 = 1\n(x-3)^2 + y^2 = 1", "l2")
        self.assertEqual(r["final"], T.FIN_NO_REAL)

    def test_approximate_roots_say_so(self):
        text = "x^5 + y = 1\ny^5 + x = 1"
        r = ask(text, "l2")
        self.assertEqual(r["check"], T.CHK_EACH_APPROX)
        self.assertIn(T.APPROX_NOTE, r["note"])
        sols = solutions(r["final"])
        self.assertGreaterEqual(len(sols), 3)
        for s in sols:     # decimals: within their rounding
            for f in equations(text):
                g = f.subs({sp.Symbol(n, real=True): v for n, v in s.items()})
                self.assertLess(abs(float(g)), 1e-6)

    def test_trigonometric_systems_never_go_to_the_algebra_system(self):
        r = ask("sin(x)^2 + cos(y) = 1\nsin(x) - cos(y) = 0", "l2")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], T.NOT_SOLVED)


class HelperUnknowns(unittest.TestCase):
    def test_roots_and_decimal_logarithms(self):
        for text, want in (("√x + √y = 3\n√x - √y = 1", [("4", "1")]),
                           ("log x + log y = 3\nlog x - log y = 1", [("100", "10")]),
                           ("ln x + ln y = 1\nln x - ln y = 1", [("E", "1")])):
            with self.subTest(text):
                r = ask(text, "l2")
                self.assertTrue(texts(r)[0].startswith("Οι άγνωστοι εμφανίζονται μόνο μέσα"))
                self.assertEqual(pairs(r["final"]), want)
                self.assertTrue(holds(equations(text), solutions(r["final"])[0]))
        r = ask("√x + √y = 1\n√x - √y = 3", "l2")
        self.assertIn(T.HELPER_NONNEG.format(u="v", atom=r"\sqrt{y}", val="-1"), texts(r))
        self.assertEqual(r["final"], T.FIN_NONE)

    def test_exponentials(self):
        text = "2^x + 3^y = 5\n2^x - 3^y = 1"
        r = ask(text, "l2")
        self.assertTrue(texts(r)[0].startswith(
            "Οι άγνωστοι εμφανίζονται μόνο μέσα στους όρους $2^{x}$ και $3^{y}$."))
        self.assertIn("(με $u > 0$, $v > 0$)", texts(r)[0])
        self.assertIn(r"u + v = 5 \\ u - v = 1", r["steps"][0]["m"])
        self.assertIn(T.HELPER_BACK.format(x="x", atom="2^{x}", val="3"), texts(r))
        sols = solutions(r["final"])
        self.assertEqual(len(sols), 1)
        self.assertTrue(holds(equations(text), sols[0]))
        self.assertEqual(r["check"], T.CHK_SOL)

    def test_a_shifted_exponent(self):
        text = "3^(x+1) + 2^y = 11\n3^(x+1) - 2^y = 7"
        r = ask(text, "l2")
        self.assertTrue(texts(r)[0].startswith(
            "Οι άγνωστοι εμφανίζονται μόνο μέσα στους όρους $3^{x}$ και $2^{y}$."))
        self.assertEqual(pairs(r["final"]), [("1", "1")])
        self.assertTrue(holds(equations(text), solutions(r["final"])[0]))

    def test_sine_outside_its_range(self):
        r = ask("ημx + συνy = 3\nημx - συνy = 1", "l2")
        self.assertIn(T.HELPER_UNIT.format(atom=r"\text{ημ}\,x", u="u", val="2"), texts(r))
        self.assertEqual(r["final"], T.FIN_NONE)
        self.assertIsNone(r["check"])

    def test_reciprocals(self):
        text = "1/x + 1/y = 5\n1/x - 1/y = 1"
        r = ask(text, "l1")
        self.assertTrue(r["ok"], r)
        self.assertEqual(pairs(r["final"]), [("1/3", "1/2")])
        self.assertTrue(holds(equations(text), solutions(r["final"])[0]))

    def test_sines_with_families(self):
        text = "ημx + συνy = 1\nημx - συνy = 0"
        r = ask(text, "l2")
        self.assertTrue(r["ok"], r)
        self.assertIn("κ", r["final"])
        self.assertEqual(r["check"], T.CHK_HELPERS.format(names="$u$, $v$"))


class Mends(unittest.TestCase):
    def test_an_indeterminate_helper_system_meets_the_conditions(self):
        # u + v = -1 has solutions, none with u, v > 0
        r = ask("2^x + 2^y = -1\n2*2^x + 2*2^y = -2", "l2")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], T.FIN_NONE)
        self.assertNotIn("u", r["final"])
        self.assertTrue(any(t.startswith("Το γραμμικό σύστημα έχει άπειρες λύσεις")
                            for t in texts(r)))

    def test_an_indeterminate_helper_system_with_solutions_is_not_answered_in_u_v(self):
        # u + v = 3 with u, v > 0 has solutions: the route gives way, and no later one
        # writes the family, so the student is told so rather than given u and v
        r = ask("2^x + 2^y = 3\n2*2^x + 2*2^y = 6", "l2")
        self.assertFalse(r["ok"], r)
        self.assertEqual(r["err"], T.NOT_SOLVED)

    def test_an_impossible_helper_system(self):
        r = ask("2^x + 3^y = 1\n2^x + 3^y = 2", "l2")
        self.assertTrue(r["final"].startswith(r"\text{Αδύνατο"), r["final"])

    def test_several_values_of_one_unknown_stay_in_the_final(self):
        # u = 2^(x²) = 3 gives two values of x, v = 3^y = 2 one of y
        text = "2^(x^2) + 3^y = 5\n2^(x^2) - 3^y = 1"
        r = ask(text, "l2")
        self.assertTrue(r["ok"], r)
        self.assertTrue(texts(r)[0].startswith("Οι άγνωστοι εμφανίζονται μόνο μέσα"))
        sols = solutions(r["final"])
        self.assertEqual(len(sols), 2, r["final"])
        for s in sols:
            self.assertTrue(holds(equations(text), s))
        self.assertEqual(r["check"], T.CHK_EACH)

    def test_independent_families_get_their_own_parameters(self):
        r = ask("ημx + συνy = 1\nημx - συνy = 0", "l2")
        self.assertTrue(r["final"].endswith(r"\quad κ, λ \in \mathbb{Z}"), r["final"])
        self.assertIn("λ", r["final"].split("y = ", 1)[1])

    def test_validity_needs_the_equations_to_hold(self):
        from engine.systems.common import sys_valid
        import sympy as sp
        x, y = sp.symbols("x y", real=True)
        F = [x + y - 2, x - y]
        self.assertTrue(sys_valid(F, {x: 1, y: 1}))
        self.assertFalse(sys_valid(F, {x: 2, y: 0}))     # finite but wrong
        self.assertFalse(sys_valid([sp.log(x) - y], {x: -1, y: 0}))


if __name__ == "__main__":
    unittest.main()


class RandomConics(unittest.TestCase):
    """Two random equations of degree at most 2: every real solution, no other, compared
    with the real roots of the resultants (found apart from the engine)."""

    def test_against_the_resultants(self):
        import random
        from tests.engine.syscheck import real_pairs
        rnd = random.Random(7)

        def eq(deg2):
            c = [rnd.choice([0, 0, 1, -1, 2, -2, 3]) for _ in range(5)]
            if not deg2:
                c[0] = c[1] = c[2] = 0
            if all(v == 0 for v in c):
                c[3] = 1
            return "%d*x^2 + %d*y^2 + %d*x*y + %d*x + %d*y = %d" % (*c, rnd.randint(-5, 5))

        for _ in range(40):
            text = eq(True) + "\n" + eq(rnd.random() < 0.6)
            want = real_pairs(text)
            if want is None:
                continue
            with self.subTest(text):
                r = ask(text, "l2")
                self.assertTrue(r["ok"], r)
                got = [(float(s["x"]), float(s["y"])) for s in solutions(r["final"]) or []]
                self.assertEqual(len(got), len(want), (r["final"], want))
                for g in got:
                    self.assertTrue(any(abs(g[0] - a) < 1e-5 and abs(g[1] - b) < 1e-5
                                        for a, b in want), (g, want))
                if got:
                    self.assertIn("✓", r["check"])
