"""The fallback: answers by the algebra system marked `cas`, obvious roots, numerical roots."""
import json
import unittest

import sympy as sp

from engine.core import Out
from engine.core import run
from engine.equations import generic_eq, solve_eq_core

x = sp.Symbol("x", real=True)


def solve(text, level="l2"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


class CasAnswers(unittest.TestCase):
    # text, final answer, check; all marked cas until their school method lands
    CASES = [
    ]

    SCHOOL = [
        ("2^x = -8", "\\text{Αδύνατη (καμία λύση)}", "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"),
        ("2^(x+1) = 8", "x = 2", "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
        ("|2x-1| = 3", r"x \in \left\{-1, 2\right\}", "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
        ("√(x+3) = x - 3", "x = 6", "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
        ("x^2 = 4", r"x \in \left\{-2, 2\right\}", "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
        ("x^3 - 6x^2 + 11x - 6 = 0", r"x \in \left\{1, 2, 3\right\}", "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
        ("1/(x^2+1) + 1 = (x^2+2)/(x^2+1)", "\\text{{Ταυτότητα: αληθεύει για κάθε }}{x} \\in \\mathbb{{R}}".format(x="x"), "Έλεγχος με τον υπολογιστή: αληθεύει για κάθε {name} ✓".format(name="x")),
        ("(x^2-1)/(x-1) = x + 1", r"\text{Αληθεύει για κάθε }x \neq 1", "Έλεγχος με τον υπολογιστή ✓"),
        ("x/(x-2) = 2/(x-2)", "\\text{Αδύνατη (καμία λύση)}", "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"),
        ("1/(x-1) + 1/(x+1) = 2/(x^2-1)", "\\text{Αδύνατη (καμία λύση)}", "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"),
        ("x^2 = 2", r"x \in \left\{- \sqrt{2}, \sqrt{2}\right\} \quad\left(\approx -1{,}4142, "
                    r"\approx 1{,}4142\right)", "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"),
    ]

    def test_answers_marked_cas(self):
        for text, final, check in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], check)
                self.assertTrue(r["cas"])
                self.assertIn("Τη λύνω με τον υπολογιστή (δεν είναι από τις μορφές που λύνει βήμα βήμα):", [s["t"] for s in r["steps"]])

    def test_school_methods_now(self):
        # polynomial, rational, absolute-value, radical and exponential equations left the
        # algebra system: same answers, cas false
        for text, final, check in self.SCHOOL:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], check)
                self.assertFalse(r["cas"])

    def test_quartic_without_real_roots_is_numeric(self):
        r = solve("x^4 + x + 1 = 0")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "\\text{Αδύνατη (καμία λύση)}")
        self.assertEqual(r["check"], "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓")
        self.assertTrue(r["cas"])
        self.assertTrue(any("προσεγγιστικά" in s["t"] for s in r["steps"]))

    def test_family_answer(self):
        # a school method now, with the same families
        r = solve("ημx = 1/2")
        self.assertTrue(r["ok"], r)
        self.assertFalse(r["cas"])
        self.assertIn(r"κ \in \mathbb{Z}", r["final"])
        self.assertIn(r"\frac{\pi}{6}", r["final"])
        self.assertIn(r"\frac{5 \pi}{6}", r["final"])
        self.assertEqual(r["check"], "Επαλήθευση: δοκιμάζοντας τιμές του κ, κάθε οικογένεια λύσεων επαληθεύει την εξίσωση ✓")

    def test_interval_answer_is_sampled(self):
        r = solve("|x| = x")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["final"].startswith(r"x \in "))
        self.assertEqual(r["check"], "Επαλήθευση: δοκιμαστικές τιμές από το σύνολο των λύσεων επαληθεύουν την εξίσωση ✓")

    def test_domain_of_the_typed_sides_counts(self):
        cases = [("1/(x-1) = 1/(x-1)", r"\text{Αληθεύει για κάθε }x \neq 1", "Έλεγχος με τον υπολογιστή ✓"),
                 ("(x-1)/(x-1) = 1", r"\text{Αληθεύει για κάθε }x \neq 1", "Έλεγχος με τον υπολογιστή ✓"),
                 ("x^2/x = x", r"\text{Αληθεύει για κάθε }x \neq 0", "Έλεγχος με τον υπολογιστή ✓"),
                 ("x^2/x = 0", "\\text{Αδύνατη (καμία λύση)}", "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"),
                 # 0^0 is not defined; found by a search, which may miss roots: no ✓
                 ("x^x = 1", "x = 1", "Επαλήθευση: οι τιμές που βρέθηκαν ικανοποιούν την εξίσωση· δεν αποδείχθηκε όμως ότι δεν έχει κι άλλες ρίζες.")]
        for text, final, check in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual((r["final"], r["check"]), (final, check))

    def test_roots_without_a_formula_are_approximations(self):
        cases = [("x^5 - x - 1 = 0", r"x \approx 1{,}1673"),
                 ("x^3 - 7x^2 + 2x + 1 = 0",
                  r"x \approx -0{,}25815, \quad x \approx 0{,}58006, \quad x \approx 6{,}6781")]
        for text, final in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], "Επαλήθευση: οι τιμές ικανοποιούν την εξίσωση (οι προσεγγιστικές με μεγάλη ακρίβεια) ✓")
                self.assertNotIn("CRootOf", json.dumps(r))
                self.assertNotIn(" i", r["final"])

    def test_logarithms_keep_to_their_domain(self):
        # SymPy alone also offers 3/2 - sqrt(9 + 4e)/2 for ln x + ln(x - 3) = 1: not real here
        # (a school method now: the domain first, then the definition)
        for text, final in [("log(x) + log(x-3) = 1", "x = 5"),
                            ("ln(x) + ln(x-3) = 1", r"x = \frac{3}{2} + \frac{\sqrt{9 + 4 e}}{2}")]:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertTrue(r["final"].startswith(final), r["final"])
                self.assertFalse(r["cas"])
                self.assertIsNotNone(r["check"])

    def test_families_in_complex_form_are_no_answer(self):
        # SymPy's set for ημ(x + 1) = ημx is ℝ ∩ {−i(i(2nπ + τοξεφ(…))) + ln(…)}; the school
        # rule for equal sines gives the real family instead
        r = solve("ημ(x + 1) = ημ(x)")
        self.assertTrue(r["ok"], r)
        self.assertFalse(r["cas"])
        self.assertEqual(r["final"], r"x = κ\pi - \frac{1}{2} + \frac{\pi}{2}, \quad κ \in \mathbb{Z}")
        self.assertNotIn(" i", r["final"])

    def test_impossible_exponential_has_no_complex_value(self):
        r = solve("2^x = -8")
        self.assertNotIn("i", r["final"].replace(r"\text", "").replace("καμία", ""))


class ObviousRoot(unittest.TestCase):
    def test_x_to_the_x(self):
        r = solve("x^x = 27")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "x = 3")
        self.assertFalse(r["cas"])
        t = [s["t"] for s in r["steps"]]
        self.assertEqual(t, ["<b>Περιορισμός:</b> ${x} > 0$ (η δύναμη ${x}^{{{x}}}$ με μεταβλητή βάση και εκθέτη ορίζεται για θετική βάση).".format(x="x"), "Η εξίσωση δεν λύνεται με πράξεις, γιατί ο άγνωστος είναι και βάση και εκθέτης. Ψάχνω μια <b>προφανή ρίζα</b> με δοκιμές:",
                             "Δείχνω ότι είναι η <b>μοναδική</b>. Για $0 < {x} \\leq 1$ είναι ${x}^{{{x}}} \\leq 1 < {n}$, άρα εκεί δεν υπάρχει λύση. Για ${x} > 1$, όταν το ${x}$ μεγαλώνει, μεγαλώνουν και η βάση και ο εκθέτης, άρα η ${x}^{{{x}}}$ είναι <b>γνησίως αύξουσα</b> και παίρνει την τιμή ${n}$ το πολύ μία φορά.".format(x="x", n=27)])
        self.assertEqual(r["steps"][1]["m"], r"x = 3: \quad 3^{3} = 27 \;\checkmark")
        self.assertEqual(r["check"], "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓")

    def test_no_obvious_root_goes_on(self):
        r = solve("x^x = 5")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["cas"])
        self.assertTrue(r["final"].startswith(r"x \approx 2{,}129"), r["final"])
        self.assertEqual(r["check"], "Επαλήθευση: οι τιμές που βρέθηκαν ικανοποιούν την εξίσωση· δεν αποδείχθηκε όμως ότι δεν έχει κι άλλες ρίζες.")


class NumericRoots(unittest.TestCase):
    def test_decimal_roots_are_approximations(self):
        r = solve("e^x = 3 - x")
        self.assertTrue(r["ok"], r)
        self.assertTrue(r["cas"])
        self.assertEqual(r["final"], r"x \approx 0{,}79206")
        # "there may be other roots" in the note: the check has no ✓
        self.assertEqual(r["check"], "Επαλήθευση: οι τιμές που βρέθηκαν ικανοποιούν την εξίσωση· δεν αποδείχθηκε όμως ότι δεν έχει κι άλλες ρίζες.")
        self.assertNotIn("✓", r["check"])
        # x is inside e^x and outside it: no algebraic method
        self.assertIn("Δεν λύνεται με αλγεβρικές μεθόδους. Βρίσκω τις ρίζες <b>αριθμητικά</b> (κατά προσέγγιση):", [s["t"] for s in r["steps"]])
        self.assertEqual(r["note"], "Οι ρίζες βρέθηκαν με αριθμητική αναζήτηση από διάφορα σημεία εκκίνησης· δεν αποκλείεται να υπάρχουν κι άλλες.")
        # the root really is one
        root = sp.nsolve(sp.exp(x) - 3 + x, x, 1)
        self.assertAlmostEqual(float(root), 0.79205996, places=7)

    def test_unsolved_set_inside_another_goes_numeric(self):
        # solveset wraps its ConditionSet in a Complement here
        r = solve("ln(x) = 1/x")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], r"x \approx 1{,}7632")
        self.assertEqual(r["check"], "Επαλήθευση: οι τιμές που βρέθηκαν ικανοποιούν την εξίσωση· δεν αποδείχθηκε όμως ότι δεν έχει κι άλλες ρίζες.")

    def test_steep_root_is_not_missed(self):
        # x^(lg x) = 100: lg^2 x = 2, so x = 10^(-sqrt 2) and x = 10^(sqrt 2)
        # (the equation itself now has its school method; the search is run directly)
        from engine.core import Out, lg
        from engine.equations import generic_eq
        sol = generic_eq(Out(), x ** lg(x), sp.Integer(100), x)
        got = sorted(float(v) for v in sol.vals)
        self.assertEqual(len(got), 2, sol)
        self.assertAlmostEqual(got[0], 10 ** (-2 ** 0.5), places=6)
        self.assertAlmostEqual(got[1], 10 ** (2 ** 0.5), places=4)

    def test_flat_root_is_one_root(self):
        # x - sin x has a triple root at 0: Newton's stopping points around it are one root
        from engine.equations.fallback import _nroots
        self.assertEqual(_nroots(x - sp.sin(x), x, (x, sp.sin(x))), [0.0])
        # and the equation itself: unique by monotonicity (1 - συνx ≥ 0), with its check
        r = solve("x = ημx")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], "x = 0")
        self.assertEqual(r["check"], "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓")

    def test_simple_fractions_are_exact(self):
        out = Out()
        sol = generic_eq(out, 2 ** x, x + 1, x)
        self.assertEqual(sol.kind, "set")
        self.assertEqual(sorted(sol.vals), [0, 1])
        self.assertFalse(sol.approx)
        self.assertIn("Δεν λύνεται με αλγεβρικές μεθόδους (ο άγνωστος εμφανίζεται με διαφορετικούς τρόπους). Με <b>δοκιμές</b> (αριθμητική αναζήτηση με τον υπολογιστή και επαλήθευση με ακριβείς πράξεις) βρίσκω:", [s["t"] for s in out.steps])

    def test_no_root_fails(self):
        from engine.core import Fail
        out = Out()
        with self.assertRaises(Fail) as cm:
            generic_eq(out, x ** x, sp.Integer(-2), x)
        self.assertEqual(cm.exception.text, "Δεν κατάφερα να λύσω αυτή την εξίσωση.")


class Sampling(unittest.TestCase):
    def test_a_root_beside_a_grid_root_is_seen(self):
        from engine.equations.verify import sampled_roots
        roots = sampled_roots(2 * x ** 4 + 2 * x ** 3 - 4 * x ** 2 - 5 * x + 5, x)
        self.assertEqual([round(float(r), 6) for r in roots], [0.924569, 1.0])

    def test_a_slow_sample_counts_as_undefined(self):
        # x^(x^x) at 10^4 takes minutes; the search still ends, with the root 2
        from engine.equations.verify import sampled_roots
        roots = sampled_roots(x ** (x ** x) - 16, x, (x ** (x ** x), sp.Integer(16)))
        self.assertIn(2.0, [round(float(r), 9) for r in roots])


class FallbackTexts(unittest.TestCase):
    def test_a_method_is_never_denied_where_there_is_one(self):
        # the unknown only inside logarithms: the school method exists, the fallback only
        # searches; inside e^x and outside it, there is none
        for text, final in [("log(x)+log(x-3)=1", "x = 5"), ("log(2x+1)=log(x+3)", "x = 2")]:
            with self.subTest(text):
                r = solve(text)
                self.assertEqual(r["final"], final)
                self.assertFalse(r["cas"])
                self.assertFalse(any("Δεν λύνεται" in s["t"] for s in r["steps"]))
        cases = [("2^x = x + 1", r"x \in \left\{0, 1\right\}", "Δεν λύνεται με αλγεβρικές μεθόδους (ο άγνωστος εμφανίζεται με διαφορετικούς τρόπους). Με <b>δοκιμές</b> (αριθμητική αναζήτηση με τον υπολογιστή και επαλήθευση με ακριβείς πράξεις) βρίσκω:")]
        for text, final, step in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                texts = [s["t"] for s in r["steps"]]
                self.assertIn(step, texts)
                if step != "Δεν λύνεται με αλγεβρικές μεθόδους (ο άγνωστος εμφανίζεται με διαφορετικούς τρόπους). Με <b>δοκιμές</b> (αριθμητική αναζήτηση με τον υπολογιστή και επαλήθευση με ακριβείς πράξεις) βρίσκω:":
                    self.assertFalse(any("Δεν λύνεται" in t for t in texts), texts)
                # "δεν αποκλείεται να υπάρχουν κι άλλες" and a ✓ never stand together
                self.assertIn("κι άλλες", r["note"])
                self.assertNotIn("✓", r["check"] or "")


class Dispatch(unittest.TestCase):
    def test_rows_reach_a_solution(self):
        cases = [(2 * x + 1, sp.Integer(5), [2]), (x ** 2, sp.Integer(9), [-3, 3]),
                 (sp.Abs(x - 1), sp.Integer(2), [-1, 3])]
        for lhs, rhs, want in cases:
            with self.subTest(str(lhs)):
                sol = solve_eq_core(Out(), lhs, rhs, x, "l2")
                self.assertEqual(sorted(sol.vals), want)


class SimplestForm(unittest.TestCase):
    """A final in the form a teacher accepts: never ln2/ln4 + 2 for 5/2."""

    def test_values_simplified_and_never_changed(self):
        import sympy as sp
        from engine.equations.simplest import simplest
        cases = [(sp.log(2) / sp.log(4) + 2, sp.Rational(5, 2)),
                 (-sp.log(3) / (-sp.log(3) + sp.log(2)), None),
                 ((1 + sp.sqrt(5)) / 2, None),
                 (sp.log(2 - sp.sqrt(3)), None)]
        for v, want in cases:
            with self.subTest(str(v)):
                got = simplest(v)
                self.assertLess(abs(complex(sp.N(got - v, 50))), 1e-40)
                self.assertLessEqual(sp.count_ops(got), sp.count_ops(v))
                if want is not None:
                    self.assertEqual(got, want)

    def test_fallback_values(self):
        # the fallback itself, whichever family answers these equations typed
        import sympy as sp
        from engine.core import L, Out
        from engine.equations import generic_eq
        x = sp.Symbol("x", real=True)
        for lhs, rhs, want in [(4 ** (x - 1), 8, r"\frac{5}{2}"),
                               (2 ** x, 3 ** (x - 1), r"\frac{\ln 3}{- \ln 2 + \ln 3}")]:
            with self.subTest(str(lhs)):
                sol = generic_eq(Out(), sp.sympify(lhs), sp.sympify(rhs), x)
                self.assertEqual([L(v) for v in sol.vals], [want])


if __name__ == "__main__":
    unittest.main()
