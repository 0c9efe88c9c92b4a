"""The door of the kind ineq: refusals, input, chains and systems."""
import unittest

from engine.inequalities import texts as T
from tests.engine.ineqjudge import solve


class Refusals(unittest.TestCase):
    CASES = [
        ("x^2 = 4", T.NOT_INEQ),
        ("x ≠ 2", T.NOT_INEQ),
        ("x^2 - 4", T.NOT_INEQ),
        ("3 < 5", T.NO_UNKNOWN),
        ("x > 1; y < 0", T.SYS_VARS.format(names="x, y")),
        ("1 < x < 3; x > 0", T.SYS_ONLY),
        ("x > 1; x^2 != ", T.COND_FORM),
        ("x > 1; 2 != 3", T.COND_NO_UNKNOWN),
        ("x > 1; x != 2 != 3", T.COND_FORM),
        ("1/0 < x", T.UNDEFINED),
        ("x ≠ y; x > 0", T.SYS_ONLY),
        ("x^1000 > 1", T.TOO_HIGH.format(n=48)),
        ("sin(x) ≠ 0; x > 0", T.COND_HARD),
    ]

    def test_messages(self):
        for text, err in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"], r)
                self.assertEqual(r["err"], err)
                self.assertNotIn("debug", r)


class Chains(unittest.TestCase):
    def test_double_inequality(self):
        r = solve("1 < 2x + 1 <= 5")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["input"], r"1 < 2 x + 1 \leq 5")
        self.assertEqual(r["steps"][0]["t"], T.DOUBLE)
        subs = [s["t"] for s in r["steps"] if s.get("sub")]
        self.assertEqual(subs, [
            r"$1 < 2 x + 1 \;\Leftrightarrow\; 2 x + 1 > 1 \;\Leftrightarrow\; 2 x > 0"
            r" \;\Leftrightarrow\; x > 0$",
            r"$2 x + 1 \leq 5 \;\Leftrightarrow\; 2 x \leq 4 \;\Leftrightarrow\; x \leq 2$"])
        self.assertEqual(r["steps"][-1]["t"], T.INTERSECT)
        self.assertEqual(r["final"], r"0 < x \leq 2")
        self.assertEqual(r["check"], T.CHECK_SHORT)

    def test_opposite_directions_are_a_conjunction(self):
        r = solve("x < 2x - 1 > 3")
        self.assertEqual(r["final"], "x > 2")

    def test_three_signs_are_solved_whole(self):
        # all three relations count: 0 < x < 1 < 2 is 0 < x < 1, never cut to 0 < x
        r = solve("0 < x < 1 < 2")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "0 < x < 1")
        self.assertEqual(r["check"], T.CHECK_SHORT)
        self.assertEqual(r["steps"][0]["t"], T.MULTI)
        self.assertIn(T.HALF_TRUE.format(rel="1 < 2"), [s["t"] for s in r["steps"]])
        r = solve("0 < x < 3 < 2")
        self.assertEqual(r["final"], T.FIN_NONE)
        r = solve("-1 <= x < 2x < 8")
        self.assertEqual(r["final"], "0 < x < 4")


class Systems(unittest.TestCase):
    def test_two_lines(self):
        r = solve("2x - 1 > 3; x <= 5")
        self.assertTrue(r["ok"], r)
        ts = [s["t"] for s in r["steps"]]
        self.assertEqual(ts[0], T.SYSTEM)
        self.assertIn("<b>1η ανίσωση</b>: $2 x - 1 > 3$", ts)
        self.assertIn("<b>2η ανίσωση</b>: $x \\leq 5$", ts)
        self.assertIn("Λύση της 1ης: $x > 2$", ts)
        self.assertEqual(r["final"], r"2 < x \leq 5")
        self.assertEqual(r["check"], T.CHECK)
        self.assertEqual(r["input"], r"\begin{cases}2 x - 1 > 3 \\ x \leq 5\end{cases}")

    def test_condition_line(self):
        r = solve("2x - 1 > 3\nx <= 5\nx ≠ 3")
        self.assertTrue(r["ok"], r)
        ts = [s["t"] for s in r["steps"]]
        self.assertIn("<b>3η συνθήκη</b>: $x \\neq 3$", ts)
        self.assertNotIn(T.COND_EQ, ts)
        self.assertIn("Λύση της 3ης: $x \\neq 3$", ts)
        self.assertEqual(r["final"], r"x \in \left(2,\, 3\right) \cup \left(3,\, 5\right]")
        self.assertEqual(r["check"], T.CHECK)

    def test_condition_with_an_equation(self):
        r = solve("x^2 ≠ 4; x > 0")
        m = [s.get("m") for s in r["steps"] if s["t"] == T.COND_EQ]
        self.assertEqual(m, [r"x^{2} = 4 \;\Leftrightarrow\; x = -2 \;\text{ ή }\; x = 2"])
        self.assertEqual(r["final"], r"x \in \left(0,\, 2\right) \cup \left(2,\, +\infty\right)")

    def test_disjoint_lines(self):
        r = solve("x > 1; x < 1")
        self.assertEqual(r["final"], T.FIN_NONE)
        self.assertTrue(r["steps"][-1]["m"].endswith(r"= \varnothing"))

    def test_absolute_value_line(self):
        r = solve("|x - 1| <= 2; x > 0")
        self.assertEqual(r["final"], r"0 < x \leq 3")
        self.assertTrue(any(s["t"].startswith(T.DBL_SOLVE + "προσθέτω") and s.get("sub")
                            for s in r["steps"]))


if __name__ == "__main__":
    unittest.main()


class TypedDomain(unittest.TestCase):
    # evaluation takes (√x)² to x and e^(ln x) to x; the answer keeps where they exist
    CASES = [
        ("(√x)^2 < 4", r"0 \leq x < 4", True),
        ("(√(x-1))^2 <= 3", r"1 \leq x \leq 4", True),
        ("(√x)^2 > -1", r"x \geq 0", True),
        ("e^(ln x) < 3", r"0 < x < 3", None),
        ("(√x)^2 >= 1", r"x \geq 1", False),  # inside the domain already: no cut
    ]

    def test_the_answer_stays_where_the_typed_members_exist(self):
        for text, final, cut in self.CASES:
            with self.subTest(text):
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertTrue(r["check"].endswith("✓"), r["check"])
                if cut is not None:
                    said = any(s.get("t", "").startswith("Οι παραστάσεις, όπως γράφτηκαν")
                               for s in r["steps"])
                    self.assertEqual(said, cut)
