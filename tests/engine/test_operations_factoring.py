"""Factoring: every school method, the factored form's value and completeness, the tables."""
import json
import unittest

import sympy as sp

from engine.core import Out, P, X, run, sym
from tests.engine.opsjudge import judge
from engine.operations import (_cands, _merge, _show, delta_str, explain_factor, factor_full,
                               factor_steps)


def texts(out):
    return " | ".join(st.get("t", "") for st in out.steps)


def value(c, facs):
    return c * sp.Mul(*[f**k for f, k in facs])


def irreducible(f):
    """f cannot be written as a product of two non-constant polynomials over the rationals."""
    syms = sorted(f.free_symbols, key=lambda s: s.name)
    coeffs = sp.Poly(f, *syms).coeffs()
    if not all(c.is_Rational for c in coeffs):
        return sp.Poly(f, *syms).total_degree() == 1
    c, fl = sp.factor_list(f)
    return len(fl) == 1 and fl[0][1] == 1


# input -> (expected factored form, a step text that must appear, algebra system used)
CASES = [
    ("6x^3 - 9x^2", "3x^2(2x - 3)", "κοινό παράγοντα", False),
    ("-x^2 + 4", "-(x - 2)(x + 2)", "διαφορά τετραγώνων", False),
    ("√2x + √2", "√2(x + 1)", "κοινό παράγοντα", False),
    ("x^2 - 4", "(x - 2)(x + 2)", "διαφορά τετραγώνων", False),
    ("x^4 - 16", "(x - 2)(x + 2)(x^2 + 4)", "Δ < 0", False),
    ("x^3 - 8", "(x - 2)(x^2 + 2x + 4)", "διαφορά κύβων", False),
    ("8x^3 + 27", "(2x + 3)(4x^2 - 6x + 9)", "άθροισμα κύβων", False),
    ("x^2 + 9", "x^2 + 9", "Δ < 0", False),
    ("x^2 - 6x + 9", "(x - 3)^2", "τέλειο τετράγωνο", False),
    ("4x^2 + 4x + 1", "(2x + 1)^2", "τέλειο τετράγωνο", False),
    ("x^4 - 2x^2 + 1", "(x - 1)^2 (x + 1)^2", "τέλειο τετράγωνο", False),
    ("x^9 - 1", "(x - 1)(x^2 + x + 1)(x^6 + x^3 + 1)", "διαφορά κύβων", False),
    ("x^6 - 64", "(x - 2)(x + 2)(x^2 + 2x + 4)(x^2 - 2x + 4)", "διαφορά τετραγώνων", False),
    ("2x^2 - 3x + 1", "(2x - 1)(x - 1)", "μέσα στην παρένθεση", False),
    ("x^2 - 5x + 6", "(x - 2)(x - 3)", "Δ > 0", False),
    ("x^2 - 2x - 1", "(x - 1 - √2)(x - 1 + √2)", "Δ > 0", False),
    ("3x^2 - 12x + 12", "3(x - 2)^2", "τέλειο τετράγωνο", False),
    ("x^3 - 6x^2 + 11x - 6", "(x - 1)(x - 2)(x - 3)", "σχήμα Horner", False),
    ("2x^3 - 3x^2 - 3x + 2", "(2x - 1)(x + 1)(x - 2)", "ρητή ρίζα", False),
    ("2x^3 + 2x^2 - x - 1", "2(x + 1)(x - √2/2)(x + √2/2)", "ομαδοποίηση", False),
    ("x^3 + x^2 - 4x - 4", "(x + 1)(x - 2)(x + 2)", "ομαδοποίηση", False),
    ("ax + ay + bx + by", "(a + b)(x + y)", "ομαδοποίηση", False),
    ("x^3 + x + 1", "x^3 + x + 1", "δεν παραγοντοποιείται με ρητούς", False),
    ("x^4 + 4", "(x^2 - 2x + 2)(x^2 + 2x + 2)", "με τον υπολογιστή", True),
    ("x^2 - 5xy + 6y^2", "(x - 2y)(x - 3y)", "με τον υπολογιστή", True),
    ("x^5 - x", "x(x - 1)(x + 1)(x^2 + 1)", "κοινό παράγοντα", False),
    ("x^2y - y", "y(x - 1)(x + 1)", "διαφορά τετραγώνων", False),
    ("x^2 - x + 1/4", "(2x - 1)^2/4", "τέλειο τετράγωνο", False),
]


class FactorFullTable(unittest.TestCase):
    def test_cases(self):
        for text, expected, step, cas in CASES:
            with self.subTest(text):
                e = P(text)
                out = Out()
                c, facs = factor_full(out, e, X)
                self.assertEqual(sp.expand(value(c, facs) - e), 0)
                self.assertEqual(sp.expand(value(c, facs) - P(expected)), 0)
                for f, k in facs:
                    self.assertTrue(irreducible(f), "factor %s can be factored further" % f)
                    self.assertTrue(k >= 1 and f.free_symbols)
                self.assertIn(step, texts(out))
                self.assertEqual(out.cas, cas)

    def test_complete_over_the_rationals(self):
        """As many factors as SymPy's complete factorisation, or more (irrational roots)."""
        for text, *_ in CASES:
            with self.subTest(text):
                e = P(text)
                c, facs = factor_full(Out(), e, X)
                _, ref = sp.factor_list(e)
                self.assertGreaterEqual(sum(k for _, k in facs), sum(k for _, k in ref))


def solve(text, op="factor"):
    return json.loads(run(json.dumps({"kind": "expr", "text": text, "op": op})))


class ConstantFactors(unittest.TestCase):
    """π and e are taken out like numbers: the bracket left has rational coefficients."""

    TABLE = [("πr^2+2πr", "\\pi r\\left(r + 2\\right)", "$\\pi r$"),
             ("2πr^2+6πr", "2 \\pi r\\left(r + 3\\right)", "$2 \\pi r$"),
             ("πx+π", "\\pi\\left(x + 1\\right)", "$\\pi$"),
             ("ex+e", "e\\left(x + 1\\right)", "$e$"),
             ("πx^2-π", "\\pi\\left(x - 1\\right)\\left(x + 1\\right)", "$\\pi$")]

    def test_final_and_common_factor(self):
        for text, tail, named in self.TABLE:
            with self.subTest(text):
                res = solve(text)
                self.assertTrue(res["final"].endswith(" = " + tail), res["final"])
                self.assertIn("Όλοι οι όροι έχουν τον παράγοντα " + named, texts_of(res))
                self.assertFalse(res["cas"])
                self.assertEqual(judge(text, "factor").faults, [])

    def test_constant_of_the_form(self):
        c, facs = factor_full(Out(), P("2πr^2+6πr"), sym("r"))
        self.assertEqual(c, 2 * sp.pi)
        self.assertEqual([f for f, _ in facs], [sym("r"), sym("r") + 3])


class FactoredFormPrinting(unittest.TestCase):
    def test_pieces_are_separated(self):
        t = sym("t")
        table = [((sp.pi, [(t, 1)]), "\\pi t"), ((2 * sp.pi, [(t, 2)]), "2 \\pi t^{2}"),
                 ((sp.E, [(X, 1), (X + 1, 1)]), "e x\\left(x + 1\\right)"),
                 ((sp.Integer(3), [(X, 1), (X - 2, 1)]), "3x\\left(x - 2\\right)"),
                 ((sp.Integer(-1), [(X + 1, 2)]), "-\\left(x + 1\\right)^{2}")]
        for (c, facs), tex in table:
            with self.subTest(tex):
                self.assertEqual(_show(c, facs), tex)

    def test_fraction_over_pi_t(self):
        res = solve("1/(πt)", "auto")
        self.assertEqual(res["final"], "\\dfrac{1}{\\pi t}")


def texts_of(res):
    return " | ".join(st.get("t", "") for st in res["steps"])


class HornerNames(unittest.TestCase):
    def test_quotient_has_its_own_name(self):
        res = solve("x^4-5x^3+5x^2+5x-6")
        tried = [st["t"] for st in res["steps"] if "Δοκιμάζω" in st["t"]]
        self.assertEqual(len(tried), 2)
        self.assertIn("$P(1) = ", tried[0])
        self.assertTrue(tried[1].startswith(
            "Συνεχίζω με το πηλίκο $Q(x) = x^{3} - 4 x^{2} + x + 6$"), tried[1])
        self.assertIn("$Q(-1) = ", tried[1])
        self.assertNotIn("P(", tried[1])


class CommonFactor(unittest.TestCase):
    def test_middle_form_names_the_factor(self):
        out = Out()
        factor_steps(out, P("6x^3 - 9x^2"), X, [6 * X**3, -9 * X**2])
        st = out.steps[0]
        self.assertIn("$3 x^{2}$", st["t"])
        self.assertIn("3 x^{2}\\cdot 2 x - 3 x^{2}\\cdot 3", st["m"])
        self.assertTrue(st["m"].endswith("3 x^{2}\\left(2 x - 3\\right)"))

    def test_middle_form_up_to_six_terms(self):
        for n, shown in ((6, True), (7, False)):
            with self.subTest(terms=n):
                e = sp.expand(2 * sum(X**k for k in range(1, n + 1)))
                out = Out()
                factor_steps(out, e, X)
                self.assertEqual(out.steps[0]["m"].count(" = "), 2 if shown else 1)

    def test_negative_leading_coefficient_takes_out_minus(self):
        out = Out()
        c, facs = factor_full(out, P("-x^2 + 4"), X)
        self.assertEqual(c, -1)
        self.assertIn("$-1$", out.steps[0]["t"])
        self.assertIn("διαφορά τετραγώνων", out.steps[1]["t"])

    def test_bracket_keeps_written_order(self):
        out = Out()
        c, facs = factor_steps(out, P("4 + 2x"), X, [sp.Integer(4), 2 * X])
        self.assertEqual(_show(c, facs, out.disp), "2\\left(2 + x\\right)")


class Trinomial(unittest.TestCase):
    def test_two_roots_in_increasing_order(self):
        out = Out()
        factor_steps(out, P("2x^2 - 3x + 1"), X)
        subs = [st["m"] for st in out.steps if st.get("sub")]
        self.assertTrue(subs[0].startswith("ρ_1") and subs[0].endswith("\\frac{1}{2}"))
        self.assertTrue(subs[1].startswith("ρ_2") and subs[1].endswith("= 1"))

    def test_double_root(self):
        from engine.operations import _factor_trinomial
        out = Out()
        c, facs = _factor_trinomial(out, P("4x^2 - 12x + 9"), X)
        self.assertEqual((c, facs), (4, [(X - sp.Rational(3, 2), 2)]))
        self.assertIn("Επειδή $Δ = 0$, έχει διπλή ρίζα", out.steps[1]["t"])
        self.assertTrue(out.steps[1]["m"].endswith("4\\left(x - \\frac{3}{2}\\right)^{2}"))

    def test_no_roots(self):
        from engine.operations import _factor_trinomial
        out = Out()
        self.assertEqual(_factor_trinomial(out, P("x^2 + x + 1"), X), (1, [(P("x^2+x+1"), 1)]))
        self.assertEqual(out.steps[-1]["t"], "Επειδή $Δ < 0$, το τριώνυμο <b>δεν "
                         "παραγοντοποιείται</b> (δεν έχει ρίζες).")

    def test_delta_str(self):
        self.assertEqual(delta_str(2, -3, 1),
                         "Δ = β^2 - 4αγ = \\left(-3\\right)^2 - 4\\cdot 2\\cdot 1 = 9 - 8 = 1")
        self.assertEqual(delta_str(1, 0, -4).split(" = ")[-2:], ["0 + 16", "16"])
        self.assertIn("\\left(\\frac{1}{2}\\right)", delta_str(sp.Rational(1, 2), 1, 1))

    def test_other_letter_in_the_formula_text(self):
        t = sym("t")
        out = Out()
        factor_steps(out, t**2 - 5 * t + 6, t)
        last = out.steps[-1]["t"]
        self.assertIn("αt^2 + βt + γ", last)
        self.assertNotIn("αx^2", last)


class Horner(unittest.TestCase):
    def test_table_record(self):
        out = Out()
        factor_full(out, P("x^3 - 6x^2 + 11x - 6"), X)
        tab = [st for st in out.steps if "tab" in st][0]
        self.assertEqual(set(tab), {"t", "tab"})
        self.assertEqual(tab["tab"]["cls"], "horner")
        self.assertEqual(tab["tab"]["head"], ["1", "-6", "11", "-6", "1"])
        self.assertEqual(tab["tab"]["rows"], [["", "1", "-5", "6", ""], ["1", "-5", "6", "0", ""]])
        self.assertIn("$\\pm 1, 2, 3, 6$)", texts(out))

    def test_candidates(self):
        cands, integer = _cands(sp.Poly(2 * X**3 - 3 * X**2 - 3 * X + 2, X))
        self.assertFalse(integer)
        self.assertEqual(cands[:6], [sp.Rational(1, 2), -sp.Rational(1, 2), 1, -1, 2, -2])
        self.assertEqual(_cands(sp.Poly(X**3 - X, X)), ([0], True))

    def test_many_divisors_shows_eight_and_more(self):
        out = Out()
        factor_full(out, P("x^3 - 2x^2 - 119x + 120"), X)
        t = texts(out)
        self.assertIn("$\\pm 1, 2, 3, 4, 5, 6, 8, 10$, …)", t)

    def test_through_the_entry(self):
        res = json.loads(run(json.dumps({"kind": "expr", "text": "x^3-6x^2+11x-6",
                                         "op": "factor"})))
        self.assertTrue(res["ok"])
        tabs = [st for st in res["steps"] if "tab" in st]
        self.assertEqual(tabs[0]["tab"]["cls"], "horner")
        self.assertTrue(res["final"].endswith(
            "\\left(x - 1\\right)\\left(x - 2\\right)\\left(x - 3\\right)"))
        self.assertIn("✓", res["check"])


class Helpers(unittest.TestCase):
    def test_merge_joins_equal_factors(self):
        self.assertEqual(_merge([(X + 1, 1), (2, 1), (X + 1, 2), (X, 1)]), [(X + 1, 3), (X, 1)])

    def test_show(self):
        self.assertEqual(_show(-1, [(X, 2), (X - 1, 1)]), "-x^{2}\\left(x - 1\\right)")
        self.assertEqual(_show(3, []), "3")
        self.assertEqual(_show(1, [(X**2 + 1, 1)]), "x^{2} + 1")

    def test_explain_factor_as_sub_steps(self):
        out = Out()
        shown = explain_factor(out, [P("x^2-4"), P("(x^2+2x+1)(x+3)"), P("x+5")], X, "Intro:")
        self.assertTrue(shown)
        self.assertEqual(out.steps[0], {"t": "Intro:"})
        self.assertTrue(all(st.get("sub") for st in out.steps[1:]))
        self.assertTrue(out.steps[1]["t"].startswith("$x^{2} - 4$: "))
        self.assertFalse(explain_factor(Out(), [P("x+1")], X, "Intro:"))

    def test_symbols_are_the_readers(self):
        a = sym("a")
        c, facs = factor_full(Out(), P("a^2 - 1"), X)
        self.assertEqual(sp.expand(value(c, facs) - (a**2 - 1)), 0)


class FactorRequests(unittest.TestCase):
    def test_final_and_check(self):
        res = json.loads(run(json.dumps({"kind": "expr", "text": "x^2-4", "op": "factor"})))
        self.assertEqual(res["final"], "x^{2} - 4 = \\left(x - 2\\right)\\left(x + 2\\right)")
        self.assertTrue(res["check"].endswith("✓"))

    def test_nothing_to_factor(self):
        res = json.loads(run(json.dumps({"kind": "expr", "text": "x+1", "op": "factor"})))
        self.assertEqual(res["steps"][0]["t"],
                         "Η παράσταση δεν έχει κοινό παράγοντα και δεν είναι γνωστή ταυτότητα.")

    def test_written_brackets(self):
        """A written square of a bracket, or a written common bracket, is used as it stands."""
        L_ = "\\left("
        R_ = "\\right)"
        for text, method, shown in (
                ("(x-1)^2 - 4", "διαφορά τετραγώνων", L_ + "x - 3" + R_ + L_ + "x + 1" + R_),
                ("x^2 - (y+1)^2", "διαφορά τετραγώνων",
                 L_ + "x - y - 1" + R_ + L_ + "x + y + 1" + R_),
                ("4 - (x+1)^2", "διαφορά τετραγώνων", "-" + L_ + "x - 1" + R_ + L_ + "x + 3" + R_),
                ("x(x+1) + 2(x+1)", "κοινό παράγοντα", L_ + "x + 1" + R_ + L_ + "x + 2" + R_),
                ("3x(x-2) - (x-2)", "κοινό παράγοντα", L_ + "x - 2" + R_ + L_ + "3 x - 1" + R_)):
            with self.subTest(text):
                res = json.loads(run(json.dumps({"kind": "expr", "text": text, "op": "factor"})))
                self.assertIn(method, res["steps"][0]["t"])
                self.assertFalse(res["cas"])
                self.assertEqual(res["final"].split(" = ")[-1], shown)
                self.assertTrue(res["check"].endswith("✓"))

    def test_functions_of_the_unknown_through_a_letter(self):
        for text, shown in (
                ("ημ^2x - ημx", "\\text{ημ}\\,x\\left(\\text{ημ}\\,x - 1\\right)"),
                ("ln(x)^2 - 4", "\\left(\\ln x - 2\\right)\\left(\\ln x + 2\\right)"),
                ("ημx·συνx + ημx", "\\text{ημ}\\,x\\left(\\text{συν}\\,x + 1\\right)")):
            with self.subTest(text):
                res = json.loads(run(json.dumps({"kind": "expr", "text": text, "op": "factor"})))
                self.assertTrue(res["steps"][0]["t"].startswith("Θέτω $u = "))
                self.assertEqual(res["final"].split(" = ")[-1], shown)
                self.assertFalse(res["cas"])
                self.assertTrue(res["check"].endswith("✓"))

    def test_roots_simplified_first(self):
        res = json.loads(run(json.dumps({"kind": "expr", "text": "√12x+√27", "op": "factor"})))
        self.assertIn("Πρώτα απλοποιώ τις ρίζες", res["steps"][0]["t"])
        self.assertTrue(res["final"].endswith("\\sqrt{3}\\left(2 x + 3\\right)"))


if __name__ == "__main__":
    unittest.main()
