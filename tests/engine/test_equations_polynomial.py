"""Quadratic, biquadratic and higher-degree equations by the school method.

Every answer is judged independently (tests/engine/eqcheck.py: substitution at 50
digits and a sampled search for missed roots), never by the engine's own check.
"""
import unittest

from tests.engine.eqcheck import judge
from tests.engine.eqschool import CHK_MANY, CHK_NONE, CHK_ONE, NONE, SchoolCases, solve, texts

CHK_APPROX = ("Επαλήθευση: οι τιμές ικανοποιούν την εξίσωση (οι προσεγγιστικές με μεγάλη "
              "ακρίβεια) ✓")


def maths(r):
    return [s.get("m") or "" for s in r["steps"]]


class SchoolMethod(SchoolCases, unittest.TestCase):
    # text, final, check, step texts that must appear (by start)
    CASES = [
        ("x^2 - 5x + 6 = 0", r"x \in \left\{2, 3\right\}", CHK_MANY,
         ["Είναι δευτεροβάθμια με $α = 1$, $β = -5$, $γ = 6$", "Επειδή $Δ > 0$"]),
        ("2x^2 - 7x + 3 = 0", r"x \in \left\{\frac{1}{2}, 3\right\}", CHK_MANY,
         ["Είναι δευτεροβάθμια με $α = 2$, $β = -7$, $γ = 3$", "Άρα οι δύο ρίζες είναι:"]),
        ("x^2 = 9", r"x \in \left\{-3, 3\right\}", CHK_MANY,
         ["Λείπει ο όρος με $x$", r"Άρα $x = \pm\sqrt{9} = \pm 3$."]),
        ("x^2 + 4 = 0", NONE, CHK_NONE, ["Λείπει ο όρος με $x$", "Ένα τετράγωνο δεν"]),
        ("x(x - 3) = 0", r"x \in \left\{0, 3\right\}", CHK_MANY,
         ["Ένα γινόμενο είναι 0 όταν"]),
        ("3x^2 = 12x", r"x \in \left\{0, 4\right\}", CHK_MANY,
         ["Μεταφέρω όλους τους όρους", "Λείπει ο σταθερός όρος", "Από τη δεύτερη:"]),
        ("x^2 - 6x + 9 = 0", "x = 3", CHK_ONE, ["Επειδή $Δ = 0$, έχει μία <b>διπλή ρίζα</b>:"]),
        ("x^2 + x + 1 = 0", NONE, CHK_NONE, ["Επειδή $Δ < 0$"]),
        ("-x^2 + 5x - 6 = 0", r"x \in \left\{2, 3\right\}", CHK_MANY,
         ["Πολλαπλασιάζω με $-1$"]),
        ("x^4 - 5x^2 + 4 = 0", r"x \in \left\{-2, -1, 1, 2\right\}", CHK_MANY,
         ["Είναι <b>διτετράγωνη</b>", "Για $ω = 1$", "Για $ω = 4$"]),
        ("x^4 + 3x^2 - 4 = 0", r"x \in \left\{-1, 1\right\}", CHK_MANY,
         ["Είναι <b>διτετράγωνη</b>", "Η τιμή $ω = -4 < 0$ <b>απορρίπτεται</b>"]),
        ("x^3 - 6x^2 + 11x - 6 = 0", r"x \in \left\{1, 2, 3\right\}", CHK_MANY,
         ["Είναι εξίσωση 3ου βαθμού", "Κάνω τη διαίρεση με το <b>σχήμα Horner</b>",
          "Ένα γινόμενο είναι 0 όταν"]),
        ("x^3 - 3x + 2 = 0", r"x \in \left\{-2, 1\right\}", CHK_MANY,
         ["Είναι εξίσωση 3ου βαθμού"]),
        ("x^2 - 2x - 1 = 0", r"x \in \left\{1 - \sqrt{2}, 1 + \sqrt{2}\right\} \quad\left("
         r"\approx -0{,}41421, \approx 2{,}4142\right)", CHK_MANY, ["Επειδή $Δ > 0$, έχει δύο "
                                                                  "άνισες ρίζες (με $\\sqrt{8} = 2 \\sqrt{2}$):"]),
        ("(x-1)(x+2) = x", r"x \in \left\{- \sqrt{2}, \sqrt{2}\right\} \quad\left("
         r"\approx -1{,}4142, \approx 1{,}4142\right)", CHK_MANY, ["<b>Βγάζω τις παρενθέσεις</b>"]),
        ("x^3 = 8", "x = 2", CHK_ONE, []),
    ]

    def test_answers_hold_by_an_independent_judge(self):
        for text, *_rest in self.CASES + [("x^3 - 3x + 1 = 0",), ("x^4 + x + 1 = 0",),
                                          ("x^2 + √2x - 1 = 0",), ("2x(x-1)(x^2-4) = 0",)]:
            with self.subTest(text):
                v = judge(text)
                self.assertEqual(v.faults, [], v)
                self.assertTrue(v.checked, v)

    def test_discriminant_written_out(self):
        r = solve("2x^2 - 7x + 3 = 0")
        self.assertIn(r"Δ = β^2 - 4αγ = \left(-7\right)^2 - 4\cdot 2\cdot 3 = 49 - 24 = 25", maths(r))
        self.assertIn(r"x_{1,2} = \dfrac{-β \pm \sqrt{Δ}}{2α} = \dfrac{7 \pm 5}{4}", maths(r))
        self.assertIn(r"x_2 = \dfrac{7 - 5}{4} = \dfrac{2}{4} = \frac{1}{2}", maths(r))

    def test_double_root_of_a_factor_is_named(self):
        r = solve("x^3 - 3x + 2 = 0")
        self.assertTrue(any("<b>διπλή</b> ρίζα" in t for t in texts(r)), texts(r))

    def test_no_rational_root_is_numeric_and_cas(self):
        r = solve("x^3 - 3x + 1 = 0")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["cas"])
        self.assertEqual(r["final"], r"x \approx -1{,}8794, \quad x \approx 0{,}3473, \quad "
                                     r"x \approx 1{,}5321")
        self.assertEqual(r["check"], CHK_APPROX)
        self.assertTrue(any("<b>προσεγγιστικά</b>" in t for t in texts(r)))

    def test_irrational_coefficients_beyond_degree_two_go_to_the_fallback(self):
        # the fallback's product trial factors out x and solves each factor
        r = solve("√2x^3 - x = 0")
        self.assertTrue(r["ok"], r)
        self.assertFalse(r["cas"])
        self.assertTrue(any(s["t"].startswith("Ένα γινόμενο είναι $0$") for s in r["steps"]))
        self.assertEqual(judge("√2x^3 - x = 0").faults, [])


if __name__ == "__main__":
    unittest.main()
