"""The reader: prepared text, parsed expressions, its failures, relations, the unknown, preview."""
import json
import unittest

from sympy import (Abs, E, Rational, S, acos, asin, atan, cos, cot, exp, log, oo, pi, sin, sqrt,
                   tan)

from engine.core import P, lg, logb, pick_var, prep, preview, run, safe_expand_log, split_rel, sym
from tests.engine.readcases import UNREADABLE, fail_table, preview_table, value_table

x, y, a, b, t, theta = (sym(c) for c in "xyabtθ")


class Prep(unittest.TestCase):
    def test_prepared_text(self):
        cases = [
            ("3(x-2)", "3(x-2)"),
            ("2ημx", "2*sin(x)"),
            ("ημ2x", "sin(2*x)"),
            ("ημ(2x)", "sin(2*x)"),
            ("ημ^2x", "(sin(x))^2"),
            ("συν^2(x+1)", "(cos(x+1))^2"),
            ("τοξημx + τοξσυν(x) + τοξεφ 1", "asin(x) + acos(x) + atan(1)"),
            ("εφx·σφx", "tan(x)*cot(x)"),
            ("x²−5x+6", "x^2-5*x+6"),
            ("2×3÷4", "2*3/4"),
            ("6:3", "6/3"),
            ("πx", "pi*x"),
            ("2π√x", "2*pi*sqrt(x)"),
            ("κπ", "κ*pi"),
            ("30°", "(1*pi/6)"),
            ("45,5°", "(91*pi/360)"),
            ("180°", "(1*pi)"),
            ("log_2 8", "LB(2, 8)"),
            ("log_{2}(8)", "LB(2, 8)"),
            ("log_3(x+1)", "LB(3, x+1)"),
            ("log_a x", "LB(a, x)"),
            ("log_2 √8", "LB(2, sqrt(8))"),
            ("log_0,5(x)", "LB(0.5, x)"),
            ("log 100", "lg(100)"),
            ("ln x + log x", "log(x) + lg(x)"),
            ("lnx", "log(x)"),
            ("ln(x)", "log(x)"),
            ("0,5x", "0.5*x"),
            ("|x|+|x-1|", "Abs(x)+Abs(x-1)"),
            ("2|x|", "2*Abs(x)"),
            ("||x|-1|", "Abs(Abs(x)-1)"),
            ("ln|x-1|", "log(Abs(x-1))"),
            ("√|x|", "sqrt(Abs(x))"),
            ("abs(x-1)", "Abs(x-1)"),  # as calculators write it
            ("2abs (x)", "2*Abs(x)"),
            ("√x+1", "sqrt(x)+1"),
            ("√(x+1)", "sqrt(x+1)"),
            ("√ (x+1)", "sqrt(x+1)"),
            ("2√3", "2*sqrt(3)"),
            ("√2x", "sqrt(2)x"),
            ("ρίζα(4)", "sqrt(4)"),
            ("ln√x", "log(sqrt(x))"),
            ("ημ2πx", "sin(2*pi*x)"),
            ("ημπ", "sin(pi)"),
            ("x ≤ 2", "x <= 2"),
            ("inf", "oo"),
            ("-άπειρο", "-oo"),
            ("x\u00a0+\u00a01", "x + 1"),
            ("ς", "σ"),
            ("f'", "f"),
            ("1e5", "1*e5"),
            ("2j", "2*j"),
        ]
        for text, prepared in cases:
            with self.subTest(text=text):
                self.assertEqual(prep(text), prepared)


class Parse(unittest.TestCase):
    def test_expressions(self):
        cases = [
            ("3(x-2)", 3 * x - 6),
            ("2ημx", 2 * sin(x)),
            ("ημ2x", sin(2 * x)),
            ("ημ(2x)", sin(2 * x)),
            ("ημ^2x", sin(x) ** 2),
            ("συνx + εφx + σφx", cos(x) + tan(x) + cot(x)),
            ("τοξημx+τοξσυνx+τοξεφx", asin(x) + acos(x) + atan(x)),
            ("ln|x-1|", log(Abs(x - 1))),
            ("|x|+|x-1|", Abs(x) + Abs(x - 1)),
            ("0,5x", x / 2),
            ("1,25", Rational(5, 4)),
            ("30°", pi / 6),
            ("45,5°", Rational(91, 360) * pi),
            ("log_2 8", 3),
            ("log_{2}(8)", 3),
            ("log_4 8", Rational(3, 2)),
            ("log_2 x", logb(2, x)),
            ("log 100", 2),
            ("log x", lg(x)),
            ("ln x", log(x)),
            ("ln e", 1),
            ("e^x", exp(x)),
            ("√x+1", sqrt(x) + 1),
            ("√(x+1)", sqrt(x + 1)),
            ("√ (x+1)", sqrt(x + 1)),
            ("ημ(π/2)", 1),
            ("xy", x * y),
            ("2θ", 2 * theta),
            ("πx", pi * x),
            ("2(x+1)(x-1)", 2 * (x + 1) * (x - 1)),
            ("x^2^3", x ** 8),
            ("i + l", sym("i") + sym("l")),
            ("∞", oo),
            ("τοξεφ 1", pi / 4),
            ("2j", 2 * sym("j")),
            ("0x10", 0),
            ("2^1000", 2 ** 1000),
            ("2^-1000", Rational(1, 2 ** 1000)),
            ("x^1000", x ** 1000),
        ]
        value_table(self, cases, exact=True, written=False)

    def test_variables_are_the_real_ones(self):
        self.assertTrue(P("x").is_real)
        self.assertTrue(P("α").is_real)
        self.assertEqual(P("e"), E)
        self.assertEqual(P("E"), E)

    def test_kept_as_written(self):
        e = P("2·3+4", evaluate=False)
        self.assertNotEqual(e, 10)
        self.assertEqual(e.doit(), 10)
        kept = P("log_2 8", evaluate=False)
        self.assertIsInstance(kept, logb)
        self.assertEqual(kept.doit(), 3)
        self.assertIsInstance(P("log 100", evaluate=False), lg)
        self.assertEqual(P("√4", evaluate=False).doit(), 2)


class ReaderFailures(unittest.TestCase):
    def cannot_read(self, text):
        return UNREADABLE.format(text.strip())

    def test_messages(self):
        cases = [
            ("", "Δεν έγραψες τίποτα."),
            ("   ", "Δεν έγραψες τίποτα."),
            ("|x", "Λείπει μία κάθετος «|» από απόλυτη τιμή."),
            ("|x|+|x-1", "Λείπει μία κάθετος «|» από απόλυτη τιμή."),
            ("√xy", "Μετά τη ρίζα γράψε σε παρένθεση τι είναι μέσα, π.χ. √(x+1) ή √(2)x."),
            ("√", "Μετά τη ρίζα γράψε σε παρένθεση τι είναι μέσα, π.χ. √(x+1) ή √(2)x."),
            ("ημπ/2", "Μετά τη συνάρτηση βάλε σε παρένθεση όλο αυτό στο οποίο εφαρμόζεται, π.χ. ημ(2πx), ln(3x)."),
            ("ημ2π/3", "Μετά τη συνάρτηση βάλε σε παρένθεση όλο αυτό στο οποίο εφαρμόζεται, π.χ. ημ(2πx), ln(3x)."),
            ("Α+1", "Δεν αναγνωρίζω το «{}». Οι μεταβλητές είναι ένα πεζό γράμμα, λατινικό ή ελληνικό χωρίς τόνο (x, y, α, β, θ…), και οι συναρτήσεις γράφονται ημ, συν, εφ, ln, log, √.".format("Α")),
            ("x+άλφα", "Δεν αναγνωρίζω το «{}». Οι μεταβλητές είναι ένα πεζό γράμμα, λατινικό ή ελληνικό χωρίς τόνο (x, y, α, β, θ…), και οι συναρτήσεις γράφονται ημ, συν, εφ, ln, log, √.".format("άλφα")),
            ("ΔΕΗ", "Δεν αναγνωρίζω το «{}». Οι μεταβλητές είναι ένα πεζό γράμμα, λατινικό ή ελληνικό χωρίς τόνο (x, y, α, β, θ…), και οι συναρτήσεις γράφονται ημ, συν, εφ, ln, log, √.".format("ΔΕΗ")),
            ("1,2,3", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("1.2.3", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("0,5,", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("x, y", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("2(x, y)", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("log_2(8, 3)", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("x(1,5,)", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό)."),
            ("A+1", "Δεν κατάλαβα τη γραφή «{}». Έλεγξε τις συναρτήσεις και τις παρενθέσεις (π.χ. ln|x|, ημ(2x), √(x+1)).".format("A+1")),
            ("o+1", "Δεν κατάλαβα τη γραφή «{}». Έλεγξε τις συναρτήσεις και τις παρενθέσεις (π.χ. ln|x|, ημ(2x), √(x+1)).".format("o+1")),
            ("X", "Δεν κατάλαβα τη γραφή «{}». Έλεγξε τις συναρτήσεις και τις παρενθέσεις (π.χ. ln|x|, ημ(2x), √(x+1)).".format("X")),
            ("((x+1)", self.cannot_read("((x+1)")),
            ("().__class__", self.cannot_read("().__class__")),
            ("__import__('os').system('true')", self.cannot_read(
                "__import__(&#x27;os&#x27;).system(&#x27;true&#x27;)")),
            ("x.real", self.cannot_read("x.real")),
            ("()²+1", self.cannot_read("()²+1")),
            ("2( )x", self.cannot_read("2( )x")),
            ("x if x else 1", self.cannot_read("x if x else 1")),
            ("lambda x: x", self.cannot_read("lambda x: x")),
            ("not x", self.cannot_read("not x")),
            ("[1)", self.cannot_read("[1)")),
            ("{x]", self.cannot_read("{x]")),
            ("x!", self.cannot_read("x!")),
            ("x_1", self.cannot_read("x_1")),
            ("x@y", self.cannot_read("x@y")),
            ("1//x", self.cannot_read("1//x")),
            ("x/ /2", self.cannot_read("x/ /2")),
            ("x;y", self.cannot_read("x;y")),
            ("sinxy", self.cannot_read("sinxy")),
            ("sin", self.cannot_read("sin")),
            ("2+", self.cannot_read("2+")),
            ("x<2", self.cannot_read("x&lt;2")),
            ("<b>x</b>", self.cannot_read("&lt;b&gt;x&lt;/b&gt;")),
            ("x" * 501, "Η άσκηση είναι πολύ μεγάλη: γράψε το πολύ {} χαρακτήρες.".format(500)),
            ("(" * 31 + "x" + ")" * 31, "Η παράσταση είναι πολύ σύνθετη."),
            ("9^9^9", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            ("10^(10^10) + 1", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            ("10^20001", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            ("x^(10^10)", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            ("ημ(2^(3^20))", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            # 10^4 digits cannot even be printed
            ("10^(10^4)", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            ("3^9000", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            # sizes the solvers take exponential time on
            ("ln(ln(ln(ln(ln(x)))))", "Η παράσταση είναι πολύ σύνθετη."),
            ("ημ(συν(εφ(ημ(ln(x)))))", "Η παράσταση είναι πολύ σύνθετη."),
            ("x^x^x^x", "Η παράσταση είναι πολύ σύνθετη."),
            ("2^(x^(x^x))", "Η παράσταση είναι πολύ σύνθετη."),
            ("exp(exp(exp(x)))", "Η παράσταση είναι πολύ σύνθετη."),
            # e^(e^(e^3)) has some 10^8 digits
            ("2x+e^e^e^3y", "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."),
            ("(x+1)^101", "Ο εκθέτης είναι πολύ μεγάλος για να κάνω τις πράξεις: γράψε εκθέτη "
                          "έως 100."),
            ("(2x-1)^(-500)", "Ο εκθέτης είναι πολύ μεγάλος για να κάνω τις πράξεις: γράψε "
                              "εκθέτη έως 100."),
            # the parser's own infinity is no word of the student's
            ("oo", "Δεν κατάλαβα τη γραφή «oo». Έλεγξε τις συναρτήσεις και τις παρενθέσεις "
                   "(π.χ. ln|x|, ημ(2x), √(x+1))."),
            ("x + oo", "Δεν κατάλαβα τη γραφή «x + oo». Έλεγξε τις συναρτήσεις και τις "
                       "παρενθέσεις (π.χ. ln|x|, ημ(2x), √(x+1))."),
        ]
        fail_table(self, cases)

    def test_user_text_is_escaped_in_messages(self):
        r = json.loads(run(json.dumps({"kind": "preview", "text": "<img src=x onerror=1>"})))
        self.assertFalse(r["ok"])
        self.assertNotIn("<", r["err"])

    def test_deep_nesting_then_next_request_works(self):
        for depth in (45, 300, 5000):
            with self.subTest(depth=depth):
                text = "(" * depth + "x" + ")" * depth
                r = json.loads(run(json.dumps({"kind": "preview", "text": text})))
                self.assertFalse(r["ok"])
        for deep in ("x" + "^x" * 240, "x" + "^(x" * 31 + ")" * 31, "2" + "^-2" * 40,
                     "-" * 40 + "x", "ημ(" * 35 + "x" + ")" * 35):
            with self.subTest(deep=deep[:20]):
                r = json.loads(run(json.dumps({"kind": "preview", "text": deep})))
                self.assertEqual(r, {"ok": False, "err": "Η παράσταση είναι πολύ σύνθετη."})
        for fine in ("((x+1)^2)^3", "x^2+x^3+x^4+x^5+x^6+x^7+x^8+x^9+x^10+x^11+x^12+x^13+x^14"
                     "+x^15+x^16+x^17+x^18+x^19+x^20+x^21+x^22+x^23+x^24+x^25+x^26+x^27+x^28"
                     "+x^29+x^30+x^31+x^32", "2^-1-(-3)", "(" * 20 + "x" + ")" * 20):
            with self.subTest(fine=fine[:20]):
                self.assertTrue(json.loads(run(json.dumps({"kind": "preview", "text": fine})))["ok"])
        self.assertEqual(json.loads(run(json.dumps({"kind": "preview", "text": "x+1"}))),
                         {"ok": True, "tex": "x + 1"})


class Caps(unittest.TestCase):
    def test_sizes_within_the_caps_are_read(self):
        cases = [("ln(ln(ln(ln(x))))", log(log(log(log(x))))),
                 ("x^x^x", x ** (x ** x)),
                 ("e^(e^x)", exp(exp(x))),
                 ("e^e^3", exp(exp(3))),
                 ("π^π^π", pi ** (pi ** pi)),
                 ("(x+1)^100", (x + 1) ** 100),
                 ("x^999", x ** 999),
                 ("2^9000", S(2) ** 9000)]
        value_table(self, cases, exact=True, written=False)


class Relations(unittest.TestCase):
    def test_split(self):
        cases = [
            ("3(x-2)=x/2+4", (["3(x-2)", "x/2+4"], ["="])),
            ("1 < x < 3", (["1", "x", "3"], ["<", "<"])),
            ("x≤2", (["x", "2"], ["<="])),
            ("x ≥ 2", (["x", "2"], [">="])),
            ("x≠2", (["x", "2"], ["!="])),
            ("x==2", (["x", "2"], ["="])),
            ("x<=2", (["x", "2"], ["<="])),
            ("x+1", (["x+1"], [])),
            ("-1 <= 2x+1 < 5", (["-1", "2x+1", "5"], ["<=", "<"])),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(split_rel(text), expected)

    def test_missing_side(self):
        for text in ("x = ", "= 2", "1 < < 3", "x=2="):
            with self.subTest(text=text):
                with self.assertRaises(Exception) as ctx:
                    split_rel(text)
                self.assertEqual(ctx.exception.text, "Λείπει ένα από τα δύο μέλη.")

    def test_pick_var(self):
        z = sym("z")
        cases = [((a * t,), {}, t), ((a + b,), {}, a), ((x + y,), {}, x), ((y + z,), {}, y),
                 ((a + y, z), {}, y), ((a + b,), {"prefer": "b"}, b),
                 ((S(3),), {}, None), ((sym("λ") * sym("μ"),), {}, sym("λ"))]
        for exprs, kw, expected in cases:
            with self.subTest(exprs=str(exprs)):
                self.assertEqual(pick_var(*exprs, **kw), expected)


class Preview(unittest.TestCase):
    def test_each_kind(self):
        cases = [
            ("3(x-2)=x/2+4", "eq", r"3 \left(x - 2\right) = \frac{x}{2} + 4"),
            ("x^2≠4", "eq", r"x^{2} \neq 4"),
            ("1<x≤3", "ineq", r"1 < x \leq 3"),
            ("x>1\nx<=4", "ineq", r"\begin{cases}x > 1 \\ x \leq 4\end{cases}"),
            ("x+y=2\n2x-y=1", "sys", r"\begin{cases}x + y = 2 \\ 2 x - y = 1\end{cases}"),
            ("x+y=2; x-y<0", "sys", r"\begin{cases}x + y = 2 \\ x - y = 0\end{cases}"),
            ("x^2-1 : x-1", "expr", r"\left(x^{2} - 1\right) : \left(x - 1\right)"),
            ("6:3", "expr", r"\frac{6}{3}"),
            ("6-5x+x^2", "expr", "6 - 5 x + x^{2}"),
            ("ημx/x", "lim", r"\frac{\text{ημ}\,x}{x}"),
            ("x^3", "der", "x^{3}"),
            ("2x", "int", "2 x"),
            ("x", "nonsense", "x"),
        ]
        preview_table(self, cases)

    def test_failures(self):
        cases = [("", "expr", "Δεν έγραψες τίποτα."), ("x=", "eq", "Λείπει ένα από τα δύο μέλη."),
                 ("|x", "ineq", "Λείπει μία κάθετος «|» από απόλυτη τιμή."), ("\n;\n", "sys", "Δεν έγραψες τίποτα."),
                 (5, "expr", "Η άσκηση πρέπει να δοθεί ως κείμενο.")]
        for text, kind, err in cases:
            with self.subTest(text=text, kind=kind):
                self.assertEqual(preview(text, kind), {"ok": False, "err": err})

    def test_entry_default_of_is_expr(self):
        r = json.loads(run(json.dumps({"kind": "preview", "text": "x:2"})))
        self.assertEqual(r, {"ok": True, "tex": "x : 2"})


class SafeExpandLog(unittest.TestCase):
    def test_expansions(self):
        cases = [
            (log(2 * x), [x], log(2) + log(x), False),
            (log(x ** 2), None, 2 * log(Abs(x)), True),
            (log(x ** 2 * (x + 1)), None, log(x + 1) + 2 * log(Abs(x)), True),
            (log(x * y), None, log(Abs(x)) + log(Abs(y)), True),
            (log(x * y), [x, y], log(Abs(x)) + log(Abs(y)), True),
            (log(x + 1), None, log(x + 1), False),
            (log(-3 * x), None, log(3) + log(-x), False),
            (log(8), None, log(8), False),
            (log(sqrt(x)), None, log(x) / 2, False),
            (lg(x ** 3), [x], 3 * log(x) / log(10), False),
        ]
        for e, dom, expected, flag in cases:
            with self.subTest(e=str(e)):
                got, f = safe_expand_log(e, dom)
                self.assertEqual((got - expected).simplify(), 0)
                self.assertIs(f, flag)

    def test_expansion_holds_on_the_domain(self):
        # sample where the original is defined: the expansion must agree there
        for e in (log(x ** 2 * (x + 1)), log(x ** 2), log((x - 1) ** 3 / x)):
            got, _ = safe_expand_log(e)
            for v in (Rational(-1, 2), Rational(3, 2), 3, 7, Rational(-5, 7)):
                with self.subTest(e=str(e), v=v):
                    left = e.subs(x, v)
                    if not left.is_real:
                        continue
                    self.assertAlmostEqual(float(left), float(got.subs(x, v)), places=10)


if __name__ == "__main__":
    unittest.main()
