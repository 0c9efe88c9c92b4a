"""Rational equations by the school method: restrictions, ΕΚΠ, rejected values.

Every answer is judged independently (tests/engine/eqcheck.py), never by the engine's
own check.
"""
import unittest

from tests.engine.eqcheck import judge
from tests.engine.eqschool import CHK_MANY, CHK_NONE, CHK_ONE, NONE, SchoolCases


class Rational(SchoolCases, unittest.TestCase):
    # text, final, check, step texts that must appear (by start)
    CASES = [
        ("1/(x-1) + 1/(x+1) = 2/(x^2-1)", NONE, CHK_NONE,
         ["Παραγοντοποιώ τους παρονομαστές",
          r"<b>Περιορισμοί:</b> πρέπει οι παρονομαστές να είναι $\neq 0$, άρα $x \neq -1$, "
          r"$x \neq 1$.", "Το ΕΚΠ των παρονομαστών είναι",
          "Λόγω των περιορισμών <b>απορρίπτεται</b> η $x = 1$."]),
        ("(x^2-1)/(x-1) = x + 1", r"\text{Αληθεύει για κάθε }x \neq 1", "Έλεγχος με τον υπολογιστή ✓",
         ["Η εξίσωση αληθεύει για κάθε $x$ εκτός από τις τιμές των περιορισμών."]),
        ("x/(x-2) = 2/(x-2)", NONE, CHK_NONE, ["Λόγω των περιορισμών <b>απορρίπτεται</b>"]),
        ("3/x = x - 2", r"x \in \left\{-1, 3\right\}", CHK_MANY,
         ["Οι τιμές που βρήκα δεν παραβιάζουν τους περιορισμούς"]),
        ("(x+1)/(x-3) = 2", "x = 7", CHK_ONE, [r"<b>Περιορισμοί:</b>"]),
        ("1/x + 1/(x^2+1) = 0", NONE, CHK_NONE, [r"<b>Περιορισμοί:</b> πρέπει οι παρονομαστές "
                                                 r"να είναι $\neq 0$, άρα $x \neq 0$."]),
        # an inner denominator restricts too: 1/(1 + 1/x) is undefined at x = 0
        ("1/(1+1/x) = 0", NONE, CHK_NONE, [r"<b>Περιορισμοί:</b> πρέπει οι παρονομαστές "
                                           r"να είναι $\neq 0$, άρα $x \neq -1$, $x \neq 0$.",
                                           "Λόγω των περιορισμών <b>απορρίπτεται</b> η $x = 0$."]),
        ("x/(x+1) + 1/x = 1", NONE, CHK_NONE, []),
    ]

    def test_answers_hold_by_an_independent_judge(self):
        for text, *_rest in self.CASES + [("1/(x-1) = x/(x^2-1) + 1",), ("2/(x+1) = x",)]:
            with self.subTest(text):
                v = judge(text)
                self.assertEqual(v.faults, [], v)
                self.assertTrue(v.checked, v)

    def test_a_restriction_with_a_parameter_is_no_crash(self):
        from tests.engine.eqschool import solve
        r = solve("x/(x-a) = x/(x-a)")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x \in \mathbb{R} \setminus \left\{a\right\}")


if __name__ == "__main__":
    unittest.main()
