"""Expressions with an unknown: expansion by identities, rational simplification with
restrictions, trigonometric simplification, polynomial division."""
import json
import re
import unittest

import sympy as sp

from engine.core import L, P, X, run


def solve(text, op="auto", level="gym"):
    return json.loads(run(json.dumps({"kind": "expr", "text": text, "op": op, "level": level})))


def all_text(res):
    return " | ".join(st.get("t", "") for st in res["steps"])


def all_math(res):
    return " | ".join(st.get("m", "") for st in res["steps"])


def tex_to_expr(tex):
    """The few LaTeX forms the finals below use, read back as an expression."""
    t = tex
    t = re.sub(r"\\d?frac\{", "(", t).replace("}{", ")/(")
    t = t.replace("\\left(", "(").replace("\\right)", ")").replace("\\cdot", "*")
    t = t.replace("\\text{ημ}", "sin").replace("\\text{συν}", "cos").replace("\\,", " ")
    t = t.replace("^{", "^(").replace("{", "(").replace("}", ")")
    return P(t)


# input -> (identity or method named in the steps, expanded result)
EXPANSIONS = [
    ("(x+3)^2", "τετράγωνο αθροίσματος", "x^2 + 6x + 9"),
    ("(x-5)^2", "τετράγωνο διαφοράς", "x^2 - 10x + 25"),
    ("(2x-1)^3", "κύβος διαφοράς", "8x^3 - 12x^2 + 6x - 1"),
    ("(x+2)^3", "κύβος αθροίσματος", "x^3 + 6x^2 + 12x + 8"),
    ("(x-2)(x+2)", "γινόμενο αθροίσματος επί διαφορά", "x^2 - 4"),
    ("(x+1)(x^2-x+1)", "άθροισμα κύβων", "x^3 + 1"),
    ("(x-2)(x^2+2x+4)", "διαφορά κύβων", "x^3 - 8"),
    ("(x+3)^2 - x(x-1)", "αναγωγή ομοίων όρων", "7x + 9"),
    ("2(x+1)^2", "τετράγωνο αθροίσματος", "2x^2 + 4x + 2"),
    ("(x+1)(x+2)", "επιμεριστική", "x^2 + 3x + 2"),
    ("3(x-2) - 2(x+1)", "επιμεριστική", "x - 8"),
    ("(x+y)^2 - (x-y)^2", "τετράγωνο", "4xy"),
    ("(x+y+1)^2", "γινόμενο", "x^2 + 2xy + y^2 + 2x + 2y + 1"),
    ("(x-1)(x+1)(x^2+1)", "γινόμενο αθροίσματος επί διαφορά", "x^4 - 1"),
    ("(x+1)(x+2)(x+3)", "κάθε όρο της μιας παρένθεσης", "x^3 + 6x^2 + 11x + 6"),
    ("x^3·x^5", "δυνάμεις με δυνάμεις", "x^8"),
    ("2x·3x^2 - x^3", "δυνάμεις με δυνάμεις", "5x^3"),
]


class Expansion(unittest.TestCase):
    def test_table(self):
        for text, named, result in EXPANSIONS:
            with self.subTest(text):
                res = solve(text)
                self.assertTrue(res["ok"], res)
                self.assertIn(named, all_text(res))
                self.assertEqual(sp.expand(tex_to_expr(res["final"]) - P(result)), 0)
                self.assertTrue(res["check"].endswith("✓"))
                self.assertFalse(res["cas"])

    def test_identity_written_out(self):
        res = solve("(x+3)^2")
        self.assertEqual(res["steps"][0]["m"],
                         "\\left(x + 3\\right)^{2} = x^2 + 2\\cdot x\\cdot 3 + 3^2 = "
                         "x^{2} + 6 x + 9")

    def test_brackets_two_at_a_time(self):
        res = solve("(x-1)(x+1)(x^2+1)")
        self.assertEqual(len(res["steps"]), 2)
        self.assertTrue(res["steps"][0]["m"].endswith(
            "\\left(x^{2} - 1\\right)\\left(x^{2} + 1\\right)"))

    def test_letters_that_cancel_are_expanded(self):
        res = solve("x - x")
        self.assertEqual(res["final"], "0")
        self.assertIn("αναγωγή ομοίων όρων", all_text(res))

    def test_operation_expand(self):
        res = solve("(x+1)^2/x", op="expand")
        self.assertEqual(sp.expand(tex_to_expr(res["final"]) - (X + 2 + 1 / X)), 0)

    def test_check_line_really_computed(self):
        res = solve("(x+1)(x+2)")
        self.assertEqual(res["check"], "Έλεγχος: για $x = 2$ η αρχική παράσταση και το "
                         "αποτέλεσμα δίνουν και τα δύο $12$ ✓")


# input -> (restriction text, simplified result, note)
FRACTIONS = [
    ("(x^2-4)/(x^2+4x+4)", "$x^{2} + 4 x + 4 \\neq 0$, δηλαδή $x \\neq -2$", "(x-2)/(x+2)",
     "Ισχύει για $x \\neq -2$."),
    ("1/x + 1/(x+1)", "$x \\neq -1$ και $x \\neq 0$", "(2x+1)/(x(x+1))",
     "Ισχύει για $x \\neq -1$ και $x \\neq 0$."),
    ("x/(x-1) - 1/(x-1)", "$x \\neq 1$", "1", "Ισχύει για $x \\neq 1$."),
    ("2/(x^2-1) - 1/(x-1)", "δηλαδή $x \\neq -1$ και $x \\neq 1$", "-1/(x+1)",
     "Ισχύει για $x \\neq -1$ και $x \\neq 1$."),
    ("(x^2-1)/(x+1)", "$x \\neq -1$", "x - 1", "Ισχύει για $x \\neq -1$."),
    ("(x^2+x)/(x^2+1)", "για κάθε $x \\in \\mathbb{R}$", "x(x+1)/(x^2+1)", None),
    ("x/(x-1) + 2/(x+1)", "$x \\neq -1$ και $x \\neq 1$", "(x^2+3x-2)/((x-1)(x+1))",
     "Ισχύει για $x \\neq -1$ και $x \\neq 1$."),
    ("(a^2-ab)/(a^2-b^2)", "$a^{2} - b^{2} \\neq 0$, δηλαδή $a \\neq \\pm b$", "a/(a+b)",
     "Ισχύει για $a \\neq \\pm b$."),
    ("x/(x-2y)", "$x - 2 y \\neq 0$, δηλαδή $x \\neq 2 y$", "x/(x-2y)",
     "Ισχύει για $x \\neq 2 y$."),
    ("1/(xy)", "δηλαδή $x \\neq 0$ και $y \\neq 0$", "1/(xy)",
     "Ισχύει για $x \\neq 0$ και $y \\neq 0$."),
]


class RationalSimplification(unittest.TestCase):
    def test_table(self):
        for text, restr, result, note in FRACTIONS:
            with self.subTest(text):
                res = solve(text)
                self.assertTrue(res["ok"], res)
                self.assertIn("Περιορισμοί", res["steps"][0]["t"])
                self.assertIn(restr, res["steps"][0]["t"])
                got = tex_to_expr(res["final"])
                self.assertEqual(sp.cancel(got - P(result)), 0)
                self.assertEqual(res["note"], note)
                self.assertTrue(res["check"].endswith("✓"))

    def test_negative_factor_in_brackets(self):
        res = solve("x/(x-2)+2/(2-x)")
        self.assertIn("\\dfrac{x + 2\\cdot \\left(-1\\right)}{x - 2}", all_math(res))
        self.assertNotIn("\\cdot -", all_math(res))
        self.assertEqual(res["final"], "1")

    def test_letters_that_cancel_keep_their_restriction(self):
        res = solve("1/x - 1/x")
        self.assertEqual(res["final"], "0")
        self.assertEqual(res["note"], "Ισχύει για $x \\neq 0$.")

    def test_division_of_fractions_with_letters(self):
        res = solve("(x^2-1)/x : (x+1)/x^2")
        self.assertEqual(res["input"], "\\frac{x^{2} - 1}{x} : \\frac{x + 1}{x^{2}}")
        self.assertIn("αντίστροφό", res["steps"][0]["t"])
        self.assertIn("$x + 1 \\neq 0$", res["steps"][1]["t"])
        self.assertEqual(res["final"], "x\\left(x - 1\\right)")
        self.assertEqual(res["note"], "Ισχύει για $x \\neq -1$ και $x \\neq 0$.")

    def test_final_keeps_rational_factors(self):
        self.assertNotIn("sqrt", solve("x/(x-1) + 2/(x+1)")["final"])

    def test_common_factor_cancelled(self):
        res = solve("(x^2-4)/(x^2+4x+4)")
        self.assertIn("<b>Απλοποιώ</b>", all_text(res))
        self.assertIn("διαφορά τετραγώνων", all_text(res))
        self.assertIn("τέλειο τετράγωνο", all_text(res))

    def test_check_point_avoids_restrictions(self):
        res = solve("1/(x-2) + 1/(x-3)")
        self.assertNotIn("x = 2$", res["check"])
        self.assertNotIn("x = 3$", res["check"])


class Trigonometric(unittest.TestCase):
    CASES = [
        ("ημ^2x + συν^2x", "1"),
        ("1 - ημ^2x", "cos(x)^2"),
        ("(1 - συν^2x)/ημx", "sin(x)"),
        ("εφx·συνx", "sin(x)"),
        ("2ημxσυνx", "sin(2*x)"),
        ("(ημx+συνx)^2 - 2ημxσυνx", "1"),
        ("1 - 2ημ^2x", "cos(2*x)"),
        ("ημ^4x - συν^4x", "-cos(2*x)"),
    ]

    def test_table(self):
        for text, result in self.CASES:
            with self.subTest(text):
                res = solve(text)
                self.assertTrue(res["ok"], res)
                self.assertEqual(res["final"], L(sp.sympify(result, locals={"x": X})))
                self.assertTrue(res["check"].endswith("✓"))

    def test_double_angle_quotes_the_formula_applied(self):
        table = [("2συν^2x-1", "$2\\,\\text{συν}^2 x - 1 = \\text{συν}\\,2x$", "2\\,\\text{ημ}"),
                 ("1 - 2ημ^2x", "$1 - 2\\,\\text{ημ}^2 x = \\text{συν}\\,2x$",
                  "2\\,\\text{ημ}\\,x"),
                 ("2ημxσυνx", "$2\\,\\text{ημ}\\,x\\,\\text{συν}\\,x = \\text{ημ}\\,2x$",
                  "\\text{συν}^2 x - \\text{ημ}^2 x"),
                 ("ημ(2x)/συνx", "$\\text{ημ}\\,2x = 2\\,\\text{ημ}\\,x\\,\\text{συν}\\,x$",
                  "\\text{συν}^2 x - \\text{ημ}^2 x")]
        for text, quoted, absent in table:
            with self.subTest(text):
                step = next(st["t"] for st in solve(text)["steps"] if "διπλάσιας" in st["t"])
                self.assertIn(quoted, step)
                self.assertNotIn(absent, step)

    def test_tangent_keeps_its_condition(self):
        res = solve("(1+εφ^2x)συν^2x")
        self.assertNotIn("σφ", all_text(res))
        self.assertIn("πρέπει $\\text{συν}\\,x \\neq 0$", all_text(res))
        self.assertEqual(res["note"], "Ισχύει για $\\text{συν}\\,x \\neq 0$.")
        self.assertIn("= \\text{ημ}^{2}\\,x + \\text{συν}^{2}\\,x", all_math(res))
        self.assertEqual(res["final"], "1")
        res = solve("εφx/ημx")
        self.assertEqual(res["note"], "Ισχύει για $\\text{ημ}\\,x \\neq 0$ και "
                         "$\\text{συν}\\,x \\neq 0$.")

    def test_identity_named(self):
        for text in ("ημ^2x + συν^2x", "(ημx+συνx)^2 - 2ημxσυνx", "ημ^4x - συν^4x"):
            with self.subTest(text):
                res = solve(text)
                self.assertIn("ταυτότητα", all_text(res))
                self.assertFalse(res["cas"])


class PolynomialDivision(unittest.TestCase):
    def test_exact_division(self):
        res = solve("(x^2-5x+6):(x-2)")
        self.assertTrue(res["ok"])
        self.assertIn("διαίρεση πολυωνύμων", res["steps"][0]["t"])
        self.assertIn("<b>τέλεια</b>", all_text(res))
        self.assertEqual(res["final"], "π(x) = x - 3, \\quad υ(x) = 0")
        self.assertTrue(res["check"].endswith("✓"))

    def test_remainder(self):
        res = solve("(2x^3+3x^2-1)÷(x+1)")
        q, r = res["final"].split(", \\quad ")
        q = tex_to_expr(q.split(" = ")[1])
        r = tex_to_expr(r.split(" = ")[1])
        self.assertEqual(sp.expand((X + 1) * q + r - (2 * X**3 + 3 * X**2 - 1)), 0)
        self.assertTrue(sp.degree(r, X) < 1)

    def test_horner_scheme_for_x_minus_root(self):
        res = solve("(2x^3+3x^2-1):(x+1)")
        tab = [st for st in res["steps"] if "tab" in st][0]["tab"]
        self.assertEqual(tab["cls"], "horner")
        self.assertEqual(tab["head"], ["2", "3", "0", "-1", "-1"])
        self.assertEqual(tab["rows"][1], ["2", "1", "-1", "0", ""])
        self.assertFalse([st for st in solve("(x^3+1):(x^2+1)")["steps"] if "tab" in st])

    def test_numbers_with_a_colon_are_not_a_division_of_polynomials(self):
        res = solve("12:18")
        self.assertEqual(res["final"], "\\frac{2}{3}")


class Entry(unittest.TestCase):
    def test_calculus_redirect(self):
        from engine.operations import Calculus
        from engine.operations.context import Ctx, RouteCtx
        from engine.core import Fail
        ctx = Ctx("x", "auto", "gym")
        ctx.e = sp.Integral(X, X)
        self.assertTrue(Calculus().applies(ctx))
        with self.assertRaises(Fail) as cm:
            Calculus().solve(ctx.out(), ctx, RouteCtx(ctx))
        self.assertEqual(cm.exception.text,
                         "Για παραγώγους και ολοκληρώματα διάλεξε τις αντίστοιχες καρτέλες.")

    def test_stray_comma_is_a_reading_failure(self):
        res = solve("diff(x^2,x)")
        self.assertFalse(res["ok"])
        self.assertIn("κόμμα", res["err"])

    def test_input_is_as_written(self):
        self.assertEqual(solve("6 - 5x + x^2")["input"], "6 - 5 x + x^{2}")

    def test_result_keys(self):
        res = solve("x^2-4", op="factor")
        self.assertEqual(list(res), ["ok", "steps", "final", "check", "note", "cas", "input"])


class Bounded(unittest.TestCase):
    """Every step ends: SymPy's simplifiers only on what they can take, results capped."""

    def test_hard_expressions_are_answered(self):
        for text in ("ημ(x)^50+συν(x)^50", "ημ(x+y+z)^4-συν(x-y)^3", "ημ(ημ(ημ(ημ(x))))",
                     "ln(ln(ln(ln(x))))", "x^x^x", "(x^2+x+1)^30"):
            with self.subTest(text):
                res = solve(text)
                self.assertTrue(res["ok"], res)

    def test_too_large_a_result(self):
        res = solve("(x+y+z)^20")
        self.assertEqual(res, {"ok": False,
                               "err": "Το αποτέλεσμα βγαίνει πολύ μεγάλο για να το δείξω."})

    def test_long_final_refused_by_the_solver_itself(self):
        from engine.core import Fail
        from engine.operations import solve_expr
        with self.assertRaises(Fail) as cm:
            solve_expr("(2x+3y+5)^18")
        self.assertEqual(cm.exception.text, "Το αποτέλεσμα βγαίνει πολύ μεγάλο για να το δείξω.")
        self.assertLessEqual(len(solve_expr("(2x+3y+5)^16").final), 4000)

    def test_simplification_of_deep_trees(self):
        from engine.core import Out
        from engine.operations import _simplify_steps
        nested, logs = X, X
        for _ in range(18):
            nested = sp.sin(nested)
        for _ in range(7):
            logs = sp.log(logs)
        tower = X
        for _ in range(5):
            tower = X ** tower
        for e in (nested, logs, tower):
            with self.subTest(str(e)[:20]):
                out = _simplify_steps(Out(), e, e, X)
                self.assertIsNotNone(out.final)
                self.assertFalse(out.cas)

    def test_measures(self):
        from engine.operations.common import simplifiable
        from engine.operations.context import expanded_terms
        x, y = X, sp.Symbol("y")
        for e, ok in ((sp.sin(x) ** 2 + sp.cos(x), True),
                      (sp.sin(sp.sin(sp.sin(sp.sin(x)))), False),
                      (x ** x ** x, False), (sp.sin(x + y + 1) ** 4, False),
                      (sp.sin(x) ** 50, False), ((x + 1) ** 40, False)):
            with self.subTest(str(e)):
                self.assertEqual(simplifiable(e), ok)
        for e, n in (((x + 1) ** 999, 1000), ((x ** 2 + x + 1) ** 30, 61),
                     ((x + y) ** 2 * (x - y), 6)):
            with self.subTest(str(e)):
                self.assertEqual(expanded_terms(e), n)
                self.assertGreaterEqual(n, len(sp.Add.make_args(sp.expand(e))))


if __name__ == "__main__":
    unittest.main()
