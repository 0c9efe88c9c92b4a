"""Expressions a student types, drawn with a fixed seed and judged independently: finals,
every displayed equality, factorings, Horner tables, restrictions, cas and ✓ (see opsjudge).
Then the faults that hunt found, each with its own regression test."""
import json
import unittest

import sympy as sp

from engine import run
from tests.engine.opsgen import cases
from tests.engine.opsjudge import (Unreadable, Verdict, _check_factored, _check_steps, judge,
                                   read_tex)

UNDEFINED = "δεν ορίζεται"


def solve(text, op="auto"):
    return json.loads(run(json.dumps({"kind": "expr", "text": text, "op": op, "level": "l2"})))


def texts(res):
    return " | ".join(st.get("t", "") for st in res["steps"])


class Hunt(unittest.TestCase):
    def test_seeded_expressions(self):
        for name, text, op in cases(seed=2026, per=25):
            with self.subTest(name=name, text=text, op=op):
                v = judge(text, op)
                if not v.result.get("ok"):
                    self.assertIn(UNDEFINED, v.result["err"], text)
                    continue
                self.assertEqual(v.faults, [], repr(v))


class JudgeCatches(unittest.TestCase):
    """The judge itself flags what it must: a checker that passes everything proves nothing."""

    def test_false_chain(self):
        v = Verdict("x", "auto", {"steps": [{"t": "", "m": "\\left(x + 1\\right)^{2} = x^{2} + 1"}]})
        _check_steps(v, ["x"], None)
        self.assertEqual(len(v.faults), 1)

    def test_true_chain(self):
        v = Verdict("x", "auto", {"steps": [{"t": "", "m": "\\dfrac{1}{2} + \\dfrac{1}{3} = "
                                                        "\\dfrac{3 + 2}{6} = \\frac{5}{6}"}]})
        _check_steps(v, [], None)
        self.assertEqual(v.faults, [])

    def test_wrong_horner(self):
        tab = {"cls": "horner", "head": ["1", "-6", "11", "-6", "1"],
               "rows": [["", "1", "-5", "7", ""], ["1", "-5", "6", "1", ""]]}
        v = Verdict("x", "factor", {"steps": [{"t": "(το τελευταίο υπόλοιπο είναι 0)",
                                               "tab": tab}]})
        _check_steps(v, ["x"], None)
        self.assertTrue(v.faults)

    def test_constant_left_inside_a_factor(self):
        for tail, faults in (("r\\left(\\pi r + 2 \\pi\\right)", 1),
                             ("\\pi r\\left(r + 2\\right)", 0)):
            with self.subTest(tail):
                v = Verdict("πr^2+2πr", "factor",
                            {"final": "\\pi r^{2} + 2 \\pi r = " + tail})
                _check_factored(v, ["r"])
                self.assertEqual(len(v.faults), faults, v.faults)

    def test_reads_the_printer(self):
        table = [("\\text{ημ}\\left(\\frac{\\pi}{6}\\right)", sp.Rational(1, 2)),
                 ("\\log_{2} 8", 3), ("0{,}25", sp.Rational(1, 4)), ("2 \\sqrt{3}", 2 * sp.sqrt(3)),
                 ("\\text{συν}^{2}\\,0", 1), ("30°", sp.pi / 6),
                 ("\\text{ημ}\\,30° + \\text{συν}^{2}\\,45{,}5°",
                  sp.Rational(1, 2) + sp.cos(91 * sp.pi / 360) ** 2)]
        for tex, want in table:
            with self.subTest(tex):
                self.assertEqual(sp.simplify(read_tex(tex, []) - want), 0)
        with self.assertRaises(Unreadable):
            read_tex("ρ_{1,2}", [])


class Regressions(unittest.TestCase):
    def test_zero_to_the_zero_is_undefined(self):
        for text in ("0^0", "(2-2)^(1-1) + 3"):
            with self.subTest(text):
                res = solve(text)
                self.assertFalse(res["ok"])
                self.assertIn(UNDEFINED, res["err"])

    def test_written_fraction_cancels_what_sympy_already_cancelled(self):
        for text, factor in (("(x^2+x)/x", "κοινό παράγοντα"), ("3x/(6x^2)", "Απλοποιώ")):
            with self.subTest(text):
                res = solve(text)
                self.assertNotIn("δεν έχουν κοινό παράγοντα", texts(res))
                self.assertIn(factor, texts(res))
                self.assertEqual(judge(text).faults, [])

    def test_root_in_denominator_made_rational(self):
        for text, word in (("1/√2", "ρητό τον παρονομαστή"), ("2/(√3 - 1)", "συζυγή"),
                           ("1/(√5 + √3)", "συζυγή"), ("6/√3", "ρητό τον παρονομαστή")):
            with self.subTest(text):
                res = solve(text)
                self.assertIn(word, texts(res))
                self.assertNotIn("επιμεριστική", texts(res))
                self.assertEqual(judge(text).faults, [])

    def test_reduction_of_angles_is_shown(self):
        for text in ("ημ(π - x)", "συν(π/2 - x) + ημ(-x)", "εφ(π+x)·συνx"):
            with self.subTest(text):
                res = solve(text)
                self.assertIn("αναγωγή", texts(res))
                self.assertNotIn("ήδη στην απλούστερη", texts(res))
                self.assertEqual(judge(text).faults, [])

    def test_common_bracket_is_written_as_a_product(self):
        table = [("(3x - 8)^2 - (3x - 8)(3x - 5)", "-3\\left(3 x - 8\\right)"),
                 ("8(-4x + 3) - 6(4x - 3)", "-14\\left(4 x - 3\\right)"),
                 ("x(x+1) + x", "x\\left(x + 2\\right)")]
        for text, tail in table:
            with self.subTest(text):
                res = solve(text, "factor")
                self.assertTrue(res["final"].endswith(" = " + tail), res["final"])
                self.assertEqual(judge(text, "factor").faults, [])

    def test_sums_and_differences_of_known_angles(self):
        for text, split in (("ημ15°·συν75°", "45° + 30°"), ("συν105° + ημ15°", "60° + 45°")):
            with self.subTest(text):
                res = solve(text)
                self.assertIn("τον τύπο", texts(res))
                self.assertEqual(judge(text).faults, [], res["final"])

    def test_fraction_equal_to_a_number_keeps_its_restrictions(self):
        for text, note in (("(x^2 - 1)/(x^2 - 1)", "$x \\neq -1$ και $x \\neq 1$"),
                           ("(2x)/(x^2) · x/4", "$x \\neq 0$"), ("x/x", "$x \\neq 0$")):
            with self.subTest(text):
                res = solve(text)
                self.assertIn(note, res["note"] or "")
                self.assertEqual(judge(text).faults, [])

    def test_logarithms_with_an_unknown_by_their_properties(self):
        table = [("log_2(8x) - log_2 x", "3", "\\left(0,\\, +\\infty\\right)"),
                 ("ln(x^2) - 2ln x", "0", "\\left(0,\\, +\\infty\\right)"),
                 ("log_2(x^2 - 1) - log_2(x - 1)", "\\log_{2}\\left(x + 1\\right)",
                  "\\left(1,\\, +\\infty\\right)")]
        for text, final, domain in table:
            with self.subTest(text):
                res = solve(text)
                self.assertEqual(res["final"], final)
                self.assertIn("ιδιότητες των λογαρίθμων", texts(res))
                self.assertIn(domain, res["note"])
                self.assertEqual(judge(text).faults, [])

    def test_logarithm_needing_an_absolute_value_is_left_alone(self):
        res = solve("ln(x^2)")
        self.assertNotIn("ιδιότητες των λογαρίθμων", texts(res))

    def test_perfect_square_with_a_root(self):
        for text, tail in (("x^2 + 2√2x + 2", "\\left(x + \\sqrt{2}\\right)^{2}"),
                           ("3x^2 + 2√3x + 1", "\\left(\\sqrt{3} x + 1\\right)^{2}")):
            with self.subTest(text):
                res = solve(text, "factor")
                self.assertTrue(res["final"].endswith(" = " + tail), res["final"])
                self.assertIn("τέλειο τετράγωνο", texts(res))
                self.assertNotIn("δεν είναι γνωστή ταυτότητα", texts(res))
        # rational trinomials keep their rational factoring
        self.assertTrue(solve("2x^2 + 4x + 2", "factor")["final"].endswith(
            "2\\left(x + 1\\right)^{2}"))

    def test_typed_derivative_or_integral_is_redirected(self):
        for text in ("d/dx x^2", "d/dx(x^3+1)", "∫ x dx"):
            with self.subTest(text):
                res = solve(text)
                self.assertFalse(res["ok"])
                self.assertIn("παραγώγους και ολοκληρώματα", res["err"])
        self.assertTrue(solve("a/d x")["ok"])

    def test_trigonometric_denominator_is_not_said_to_be_never_zero(self):
        for text, cond in (("x/ημx", "$\\text{ημ}\\,x \\neq 0$"),
                           ("1/x + 1/ημx", "$\\text{ημ}\\,x \\neq 0$")):
            with self.subTest(text):
                res = solve(text)
                self.assertNotIn("για καμία πραγματική τιμή", texts(res))
                self.assertIn(cond, texts(res))
                # a note "x ≠ 0" alone would leave out the zeros of ημx
                self.assertIsNone(res["note"])

    def test_transcendental_denominator_is_not_solved(self):
        res = solve("30°:((x-2)·(εφx+συν(2x)))")
        self.assertTrue(res["ok"])
        self.assertIn("\\neq 0", texts(res))

    def test_product_of_roots_shows_the_simplified_roots(self):
        res = solve("√125·√45")
        self.assertIn("5 \\sqrt{5} \\cdot 3 \\sqrt{5} = 75", res["steps"][-1]["m"])
        self.assertEqual(judge("√125·√45").faults, [])

    def test_division_by_a_written_sum_keeps_its_brackets(self):
        res = solve("ln x:x^2^1/2-x^2", "simplify")
        self.assertTrue(res["input"].endswith("\\right)"), res["input"])
        self.assertEqual(judge("ln x:x^2^1/2-x^2", "simplify").faults, [])

    def test_already_simplest_only_when_nothing_changed(self):
        res = solve("3-((log_2 x-(x-2))/2)")
        self.assertNotIn("ήδη στην απλούστερη", texts(res))
        self.assertIn("ήδη στην απλούστερη", texts(solve("x^3y - 9xy^3")))

    def test_trigonometric_expression_with_a_fraction_has_its_restriction(self):
        res = solve("√2·συν(2x) + 0,5/(x+1) + 3")
        self.assertIn("$x \\neq -1$", texts(res))
        self.assertEqual(judge("√2·συν(2x) + 0,5/(x+1) + 3").faults, [])


if __name__ == "__main__":
    unittest.main()
