"""Equation entry: relation messages, no unknown, parameters, answers and checks."""
import json
import unittest

import sympy as sp

from engine.core import run
from engine.equations import Sol, _final_eq, iff_join, show_eq, terms_of, IFF

x = sp.Symbol("x", real=True)
a = sp.Symbol("a", real=True)


def solve(text, level=None):
    req = {"kind": "eq", "text": text}
    if level:
        req["level"] = level
    return json.loads(run(json.dumps(req)))


class RelationMessages(unittest.TestCase):
    def test_wrong_relations(self):
        cases = [("x < 3", "Αυτό είναι ανίσωση: διάλεξε την καρτέλα «Ανίσωση»."), ("2x >= 1", "Αυτό είναι ανίσωση: διάλεξε την καρτέλα «Ανίσωση»."), ("x ≤ 4", "Αυτό είναι ανίσωση: διάλεξε την καρτέλα «Ανίσωση»."),
                 ("x = 2 = 3", "Γράψε μία εξίσωση με ένα «=», π.χ. 3(x − 2) = x/2 + 4."), ("x + 1", "Γράψε μία εξίσωση με ένα «=», π.χ. 3(x − 2) = x/2 + 4."), ("x ≠ 3", "Γράψε μία εξίσωση με ένα «=», π.χ. 3(x − 2) = x/2 + 4.")]
        for text, msg in cases:
            with self.subTest(text):
                self.assertEqual(solve(text), {"ok": False, "err": msg})

    def test_reader_failure_passes_through(self):
        r = solve("x = ")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], "Λείπει ένα από τα δύο μέλη.")


class NoUnknown(unittest.TestCase):
    def test_true_and_false(self):
        cases = [("2 + 3 = 5", "Δεν υπάρχει άγνωστος. Η ισότητα <b>ισχύει</b>.", "\\text{Ισχύει}"),
                 ("2 + 3 = 6", "Δεν υπάρχει άγνωστος. Η ισότητα <b>δεν ισχύει</b>.", "\\text{Δεν ισχύει}"),
                 ("√8 = 2√2", "Δεν υπάρχει άγνωστος. Η ισότητα <b>ισχύει</b>.", "\\text{Ισχύει}"),
                 ("1/2 + 1/3 = 5/6", "Δεν υπάρχει άγνωστος. Η ισότητα <b>ισχύει</b>.", "\\text{Ισχύει}")]
        for text, step, final in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual([s["t"] for s in r["steps"]], [step])
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], "Υπολογίστηκε ακριβώς.")
                self.assertFalse(r["cas"])

    def test_undefined_side_is_refused(self):
        for text in ("1/0 = 2", "x = 1/0", "√(-4) = x"):
            with self.subTest(text):
                self.assertEqual(solve(text), {"ok": False, "err": "Η ισότητα έχει μέλος που δεν ορίζεται στους πραγματικούς αριθμούς (π.χ. διαίρεση με το 0)."})

    def test_default_level_and_input(self):
        r = solve("2x = 4")
        self.assertTrue(r["ok"])
        self.assertEqual(r["input"], "2 x = 4")


class Parameters(unittest.TestCase):
    def test_note_names_the_parameters(self):
        r = solve("x^3 = a")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["note"].startswith("Το {names} θεωρείται σταθερά (παράμετρος) και λύνω ως προς ${x}$.".format(names="a", x="x")), r)

    def test_first_degree_with_a_parameter_is_discussed(self):
        # x = 3/a says nothing for a = 0: the case is discussed, then checked; no note left
        r = solve("a x = 3")
        self.assertTrue(r["ok"], r)
        self.assertFalse(r["cas"])
        self.assertIsNone(r["note"])
        self.assertEqual(r["final"], r"\begin{cases} x = \frac{3}{a}, & a \neq 0 \\ \text{αδύνατη}, & a = 0 \end{cases}")
        self.assertEqual(r["check"], "Επαλήθευση: η λύση ικανοποιεί την εξίσωση και οι ειδικές περιπτώσεις ελέγχθηκαν ✓")

    def test_two_parameters_sorted(self):
        r = solve("b x + a = 0")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["steps"][0]["t"].startswith("Τα γράμματα $a, b$"), r["steps"][0])
        # not discussed by cases (a coefficient zero only at a = b = 0): the note names them
        r = solve("(b^2 + a^2) x = 1")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["note"].startswith("Τα a, b θεωρούνται"))

    def test_special_parameter_value_is_a_case_of_its_own(self):
        # a x = a gives x = 1, but every x when a = 0: that case is a row of its own
        r = solve("a x = a")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"\begin{cases} x = 1, & a \neq 0 \\ \text{ταυτότητα}, & a = 0 \end{cases}")

    def test_unsolvable_with_parameter_says_so(self):
        self.assertEqual(solve("ημx = a x"), {"ok": False, "err": "Δεν κατάφερα να λύσω αυτή την εξίσωση."})

    def test_principal_values_get_no_check(self):
        r = solve("ημx = a")
        self.assertTrue(r["ok"], r)
        self.assertIsNone(r["check"])

    def test_answers_with_a_parameter_carry_no_check(self):
        # ∛a is the school root of a ≥ 0 only; e^x = a has no root for a ≤ 0: where the
        # cases are not discussed, no ✓, and the note says so
        cases = [("x^3 = a", r"x = \sqrt[3]{a}", "a"), ("e^x = a", None, "a")]
        for text, final, name in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                if final:
                    self.assertEqual(r["final"], final)
                self.assertIsNone(r["check"])
                self.assertEqual(r["note"], (
                    "Το %s θεωρείται σταθερά (παράμετρος) και λύνω ως προς $x$. Οι περιπτώσεις "
                    "για τις τιμές της παραμέτρου δεν εξετάζονται: για κάποιες τιμές της η "
                    "εξίσωση μπορεί να έχει άλλες λύσεις ή καμία." % name))

    def test_two_parameters_are_plural(self):
        r = solve("x^2 = a + b")
        self.assertTrue(r["ok"], r)
        self.assertIsNone(r["check"])
        self.assertTrue(r["note"].startswith("Τα a, b θεωρούνται σταθερές (παράμετροι)"), r)
        self.assertIn("των παραμέτρων δεν εξετάζονται", r["note"])

    def test_complex_values_are_dropped_and_principal_root_unchecked(self):
        # the principal cube root is not real for a < 0: no check, and no value with i
        r = solve("x^3 = a")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x = \sqrt[3]{a}")
        self.assertIsNone(r["check"])


class FinalAnswer(unittest.TestCase):
    def test_set_answers(self):
        cases = [
            (Sol([2]), 2 * x, 4, "x = 2", "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
            (Sol([-2, 2]), x ** 2, 4, r"x \in \left\{-2, 2\right\}", "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
            (Sol([3]), 2 * x, 4, "x = 3", None),
            (Sol([-sp.sqrt(2), sp.sqrt(2)]), x ** 2, 2,
             r"x \in \left\{- \sqrt{2}, \sqrt{2}\right\} \quad\left(\approx -1{,}4142, "
             r"\approx 1{,}4142\right)", "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
        ]
        for sol, lhs, rhs, final, check in cases:
            with self.subTest(final):
                self.assertEqual(_final_eq(sol, x, sp.sympify(lhs), sp.sympify(rhs)),
                                 (final, check))

    def test_five_irrational_values_get_no_approximations(self):
        vals = [-sp.sqrt(5), -sp.sqrt(3), -sp.sqrt(2), sp.sqrt(2), sp.sqrt(3), sp.sqrt(5)]
        lhs = sp.expand((x ** 2 - 2) * (x ** 2 - 3) * (x ** 2 - 5))
        final, check = _final_eq(Sol(vals), x, lhs, sp.S.Zero)
        self.assertNotIn(r"\approx", final)
        self.assertEqual(check, "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓")

    def test_incomplete_set_is_not_checked(self):
        # 1 is a root, but so is -1: the check must not pass
        self.assertEqual(_final_eq(Sol([1]), x, x ** 2, sp.S.One), ("x = 1", None))

    def test_non_real_value_is_never_confirmed(self):
        final, check = _final_eq(Sol([sp.I]), x, x ** 2, -sp.S.One)
        self.assertEqual(final, "\\text{Αδύνατη (καμία λύση)}")
        self.assertEqual(check, "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓")
        final, check = _final_eq(Sol([1, sp.I, -sp.I]), x, x ** 3 - x ** 2 + x, sp.S.One)
        self.assertEqual((final, check), ("x = 1", "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"))

    def test_allbut_is_checked_against_the_whole_set(self):
        f = (x ** 2 - 1) / (x - 1)
        self.assertEqual(_final_eq(Sol([1], "allbut"), x, f, x + 1),
                         (r"\text{Αληθεύει για κάθε }x \neq 1", "Έλεγχος με τον υπολογιστή ✓"))
        # x = x + 1 has no solution: "contains none of the excluded values" is not enough
        self.assertEqual(_final_eq(Sol([1], "allbut"), x, x, x + 1)[1], None)

    def test_allbut_without_values_is_an_identity(self):
        final, check = _final_eq(Sol([], "allbut"), x, 2 * x, 2 * x)
        self.assertEqual(final, "\\text{{Ταυτότητα: αληθεύει για κάθε }}{x} \\in \\mathbb{{R}}".format(x="x"))
        self.assertNotIn(r"\neq", final)
        self.assertEqual(check, "Έλεγχος με τον υπολογιστή: αληθεύει για κάθε {name} ✓".format(name="x"))

    def test_identity_and_impossible_checks(self):
        self.assertEqual(_final_eq(Sol(kind="all"), x, 2 * x + 2, 2 * (x + 1))[1],
                         "Έλεγχος με τον υπολογιστή: αληθεύει για κάθε {name} ✓".format(name="x"))
        self.assertIsNone(_final_eq(Sol(kind="all"), x, 2 * x, x)[1])
        self.assertEqual(_final_eq(Sol(kind="none"), x, x, x + 1)[1], "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓")
        self.assertIsNone(_final_eq(Sol(kind="none"), x, 2 * x, x)[1])

    def test_families_are_sampled(self):
        k = sp.Symbol("κ", integer=True)
        good = Sol([2 * k * sp.pi + sp.pi / 6, 2 * k * sp.pi + 5 * sp.pi / 6], "general", "t")
        self.assertEqual(_final_eq(good, x, sp.sin(x), sp.S.Half), ("t", "Επαλήθευση: δοκιμάζοντας τιμές του κ, κάθε οικογένεια λύσεων επαληθεύει την εξίσωση ✓"))
        bad = Sol([k * sp.pi + sp.pi / 6], "general", "t")
        self.assertEqual(_final_eq(bad, x, sp.sin(x), sp.S.Half), ("t", None))
        self.assertEqual(_final_eq(Sol([], "general", "t"), x, sp.sin(x), sp.S.Half),
                         ("t", None))

    def test_approximate_values(self):
        r = sp.Float("0.79205996", 8)
        final, check = _final_eq(Sol([r], approx=True), x, sp.exp(x), 3 - x)
        self.assertEqual(final, r"x \approx 0{,}79206")
        self.assertEqual(check, "Επαλήθευση: οι τιμές ικανοποιούν την εξίσωση (οι προσεγγιστικές με μεγάλη ακρίβεια) ✓")


class SharedHelpers(unittest.TestCase):
    def test_iff_join_drops_repeats(self):
        self.assertEqual(iff_join("2x = 4", "", "2x=4" + IFF + r"x = \dfrac{4}{2}",
                                  r"x = \frac{4}{2}", "x = 2"),
                         "2x = 4" + IFF + r"x = \dfrac{4}{2}" + IFF + "x = 2")

    def test_terms_and_show(self):
        typed = sp.Add(sp.Integer(6), sp.Mul(-5, x, evaluate=False), x ** 2, evaluate=False)
        self.assertEqual(terms_of(typed)[0], 6)
        self.assertEqual(terms_of(x), [x])
        self.assertEqual(show_eq([x, sp.Integer(2)], [sp.Integer(5)], "<="), r"x + 2 \leq 5")


if __name__ == "__main__":
    unittest.main()
