"""What students type, read as they meant it: bars, written signs, Greek functions, roots,
logarithms, products, decimal commas, relation signs. Each expected value is written by hand."""
import unittest

from sympy import Abs, E, Pow, Rational, cos, log, pi, simplify, sin, sqrt, tan, cot

from engine.core import P, lg, logb, prep, preview, split_rel, sym
from tests.engine.readcases import (UNREADABLE, fail_table, preview_table, read_fails, unreadable,
                                    value_table, written_table)

x, y, z, theta, lam = (sym(c) for c in "xyzθλ")


class AbsoluteBars(unittest.TestCase):
    """A bar after an operand closes the innermost open bar; a bar that can both open and close
    takes the balanced reading a reader would take."""

    def test_bars(self):
        cases = [
            ("|3-π|", pi - 3),
            ("|3 − π|+2", pi - 1),
            ("2|x|-|x-π|", 2 * Abs(x) - Abs(x - pi)),
            ("|3x|-|2x-π|", 3 * Abs(x) - Abs(2 * x - pi)),
            ("|√2-π|", pi - sqrt(2)),
            ("|e-π|", pi - E),
            ("|π|x", pi * x),
            ("π|x|", pi * Abs(x)),
            ("|x|·|y|", Abs(x) * Abs(y)),
            ("|x||y|", Abs(x) * Abs(y)),
            ("|x| |y|", Abs(x) * Abs(y)),
            ("|x-1||x+1|", Abs(x - 1) * Abs(x + 1)),
            ("|-x|", Abs(x)),
            ("||x|-1|", Abs(Abs(x) - 1)),
            ("||x|-|y||", Abs(Abs(x) - Abs(y))),
            ("|x+|y||", Abs(x + Abs(y))),
            ("|2|x|-1|", Abs(2 * Abs(x) - 1)),
            ("|2|x||", 2 * Abs(x)),
            ("2|x-1|", 2 * Abs(x - 1)),
            ("x|x|", x * Abs(x)),
            ("|x|2", 2 * Abs(x)),
            ("|x|x", x * Abs(x)),
            ("|x|(x+1)", Abs(x) * (x + 1)),
            ("|x|(x-2)|x+1|", Abs(x) * (x - 2) * Abs(x + 1)),
            ("|x|y|z|", Abs(x) * y * Abs(z)),
            ("|x|^2", x ** 2),
            ("| x | + | y |", Abs(x) + Abs(y)),
            ("|ημx|", Abs(sin(x))),
            ("ημ|x|", sin(Abs(x))),
            ("ln|x|", log(Abs(x))),
            ("ln |x-1|", log(Abs(x - 1))),
            ("√|x|", sqrt(Abs(x))),
            ("log_2|x|", logb(2, Abs(x))),
            ("|log_2 x|-1", Abs(logb(2, x)) - 1),
        ]
        value_table(self, cases, written=False)

    def test_prepared(self):
        cases = [("|3-π|", "Abs(3-pi)"), ("2|x|-|x-π|", "2*Abs(x)-Abs(x-pi)"),
                 ("|x||y|", "Abs(x)*Abs(y)"), ("|x|2", "Abs(x)*2"),
                 ("|2|x|-1|", "Abs(2*Abs(x)-1)"), ("|π|x", "Abs(pi)*x")]
        for text, prepared in cases:
            with self.subTest(text=text):
                self.assertEqual(prep(text), prepared)

    def test_unbalanced(self):
        for text in ("|x", "x|", "||", "|x|x|", "|+|", "|x|+|x-1", "|x|^|2"):
            with self.subTest(text=text):
                read_fails(self, text, "Λείπει μία κάθετος «|» από απόλυτη τιμή.")

    def test_nested_too_deep(self):
        for depth in (31, 40):
            with self.subTest(depth=depth):
                read_fails(self, "|" * depth + "x" + "|" * depth, "Η παράσταση είναι πολύ σύνθετη.")

    def test_in_relations(self):
        self.assertEqual(preview("2|x|-|x-π|=0", "eq"),
                         {"ok": True, "tex": r"2 \left|{x}\right| - \left|{x - \pi}\right| = 0"})
        self.assertEqual(preview("|x|≥|x-π|", "ineq"),
                         {"ok": True, "tex": r"\left|{x}\right| \geq \left|{x - \pi}\right|"})


class WrittenSigns(unittest.TestCase):
    """The exercise as read keeps the student's own brackets and minus signs."""

    def test_preview_keeps_the_minus(self):
        cases = [
            ("-(x-4)", "expr", r"- \left(x - 4\right)"),
            ("-(x-4)=2x", "eq", r"- \left(x - 4\right) = 2 x"),
            ("-(x-4) > 0", "ineq", r"- \left(x - 4\right) > 0"),
            ("3-(x-4)=-(2x+1)", "eq", r"3 - \left(x - 4\right) = - \left(2 x + 1\right)"),
            ("-(-3)+x=0", "eq", r"-\left(-3\right) + x = 0"),
            ("x=-(x+1)(x-2)", "eq", r"x = - \left(x + 1\right) \left(x - 2\right)"),
            ("-(-x)", "expr", r"- \left(- x\right)"),
            ("x-(-(x+1))", "expr", r"x - \left(- \left(x + 1\right)\right)"),
            ("-(x+1)^2", "expr", r"- \left(x + 1\right)^{2}"),
            ("-(x-4)/2", "expr", r"-\frac{x - 4}{2}"),
            ("-x^2", "expr", "- x^{2}"),
            ("-3", "expr", "-3"),
            ("-2(x-1)", "expr", r"- 2 \left(x - 1\right)"),
            ("2-(-3)", "expr", r"2 - \left(-3\right)"),
        ]
        preview_table(self, cases)

    def test_values_unchanged(self):
        value_table(self, (("-(x-4)", 4 - x), ("-(-3)", 3), ("-(-x)", x), ("-3^2", -9),
                           ("-(x-4)(x+1)", -(x - 4) * (x + 1)), ("-x/2", -x / 2)), exact=True)


class StudentTyping(unittest.TestCase):
    def test_readings(self):
        cases = [
            # Greek functions, with and without brackets and spaces
            ("ημx", sin(x)),
            ("ημ x", sin(x)),
            ("ημ(x)", sin(x)),
            ("ημ 2x", sin(2 * x)),
            ("2ημxσυνx", 2 * sin(x) * cos(x)),
            ("ημ x συν x", sin(x) * cos(x)),
            ("ημ 2x συν x", sin(2 * x) * cos(x)),
            ("ln x ln y", log(x) * log(y)),
            ("εφ(x+π/4)", tan(x + pi / 4)),
            ("σφ x", cot(x)),
            ("ημ^2 x + συν^2 x", sin(x) ** 2 + cos(x) ** 2),
            ("2συν²x-1", 2 * cos(x) ** 2 - 1),
            ("ημ(x)^2", sin(x) ** 2),
            ("ημθ", sin(theta)),
            ("συν πx", cos(pi * x)),
            ("ημπ·x", 0),
            ("ημπ*x", 0),
            ("lnπ·y", log(pi) * y),
            ("ημπx^2", sin(pi * x ** 2)),
            # a power written on a bare argument belongs to the argument
            ("ημx²", sin(x ** 2)),
            ("ημ x^2", sin(x ** 2)),
            ("ln x^2", log(x ** 2)),
            ("lnx^2", log(x ** 2)),
            ("ημ2x^2+1", sin(2 * x ** 2) + 1),
            ("ln x^(1/2)", log(sqrt(x))),
            # powers of functions
            ("ημ^2π", 0),
            ("ημ²π", 0),
            ("ημ^2(π/3)", Rational(3, 4)),
            ("ημ^2x^2", sin(x ** 2) ** 2),
            ("ημ^2 2πx", sin(2 * pi * x) ** 2),
            ("ημ^2|x|", sin(Abs(x)) ** 2),
            ("ln^2|x|", log(Abs(x)) ** 2),
            ("ημ^2√x", sin(sqrt(x)) ** 2),
            ("ln^2 √(x+1)", log(sqrt(x + 1)) ** 2),
            ("ημ²30°", Rational(1, 4)),
            ("x²3", 3 * x ** 2),
            ("2ημ^2x - συνx + 1", 2 * sin(x) ** 2 - cos(x) + 1),
            # degrees
            ("ημ30°", Rational(1, 2)),
            ("ημ 30°", Rational(1, 2)),
            ("συν(60°)", Rational(1, 2)),
            ("ημ(30°+x)", sin(x + pi / 6)),
            ("εφ 45°", 1),
            # logarithms
            ("ln e^2", 2),
            ("log(0,01)", -2),
            ("log_(2) x", logb(2, x)),
            ("log_(2)(x+1)", logb(2, x + 1)),
            ("log_2 x^2", logb(2, x ** 2)),
            ("log_2(x)^2", logb(2, x) ** 2),
            ("log_2 4x", logb(2, 4 * x)),
            ("log_2 √x", logb(2, sqrt(x))),
            ("log_2 √8", Rational(3, 2)),
            ("log x", lg(x)),
            # roots
            ("∛8", 2),
            ("∛x", Pow(x, Rational(1, 3))),
            ("∛(x+1)", Pow(x + 1, Rational(1, 3))),
            ("³√x", Pow(x, Rational(1, 3))),
            ("2∛x", 2 * Pow(x, Rational(1, 3))),
            ("x³√2", sqrt(2) * x ** 3),
            ("∜16", 2),
            ("⁴√x", Pow(x, Rational(1, 4))),
            ("ln∛x", log(Pow(x, Rational(1, 3)))),
            ("√x^2", Abs(x)),
            ("√x²-2x+1", Abs(x) - 2 * x + 1),
            ("√(x)^2", x),
            ("√3/2", sqrt(3) / 2),
            ("5√3x", 5 * sqrt(3) * x),
            # products and powers
            ("2x(x-1)", 2 * x * (x - 1)),
            ("3(x+1)^2", 3 * (x + 1) ** 2),
            ("2(x+1)3", 6 * (x + 1)),
            ("x^-1", 1 / x),
            ("x^(-1)", 1 / x),
            ("x^(1/2)", sqrt(x)),
            ("x^-2+1", x ** -2 + 1),
            ("2^-x", Pow(2, -x)),
            ("x⁻¹", 1 / x),
            ("x²¹", x ** 21),
            ("x^2y^3", x ** 2 * y ** 3),
            ("-2^2", -4),
            ("(-2)^2", 4),
            # decimal commas, unicode operators, odd spaces
            ("3,5x", Rational(7, 2) * x),
            ("x^0,5", sqrt(x)),
            ("1,5·2", 3),
            ("3 − 2", 1),
            ("2⋅3", 6),
            ("2×x", 2 * x),
            ("x÷2", x / 2),
            ("6∶3", 2),
            ("2 (x+1)", 2 * x + 2),
            ("x ^ 2", x ** 2),
            ("x ²", x ** 2),
            ("log _2 x", logb(2, x)),
            ("log_{ 2 }(x)", logb(2, x)),
            ("ημ ^2 x", sin(x) ** 2),
            ("ln ^ 2 x", log(x) ** 2),
            # what keyboards and pasted text bring
            ("30º", pi / 6),
            ("ημ30º", Rational(1, 2)),
            ("45˚", pi / 4),
            ("2\u0387x", 2 * x),
            ("x\u20101", x - 1),
            ("x\uff0d1", x - 1),
            ("2\u2217x", 2 * x),
            ("1\u20442", Rational(1, 2)),
            ("x\u22152", x / 2),
            ("x\u2009+\u202f1", x + 1),
            ("x\u200b+1", x + 1),
            ("arcsin x", P("τοξημx")),
            ("2arctan(1)", pi / 2),
            # Greek unknowns
            ("αx+β", sym("α") * x + sym("β")),
            ("λ(x-1)", lam * (x - 1)),
            ("λ^2-1", lam ** 2 - 1),
            ("2θ+1", 2 * theta + 1),
        ]
        # the reading as written means the same too
        value_table(self, cases)

    def test_failures(self):
        bracket = ("Μετά τη συνάρτηση βάλε σε παρένθεση όλο αυτό στο οποίο εφαρμόζεται, "
                   "π.χ. ημ(2πx), ln(3x).")
        root = "Μετά τη ρίζα γράψε σε παρένθεση τι είναι μέσα, π.χ. √(x+1) ή √(2)x."
        cases = [(text, bracket) for text in ("ημ π/2", "ημ 2π/3", "ημ-x", "ημ -x", "ημ^2π/3",
                                              "ημx(x+1)", "lnx(x-1)", "συν^2 π/3")]
        cases += [("∛", root), ("∛-8", root),
                  ("2 ,5", "Βρήκα κόμμα εκεί που δεν το περίμενα. Για δεκαδικούς γράψε 0,5 (χωρίς κενό).")]
        fail_table(self, cases)

    def test_no_tuple_left_inside_the_reading(self):
        # the parser's own rewriting of "xx^(-1)" after a function name leaves x^() inside
        for text in ("lg xx^(-1)", "-log xx1⁻¹"):
            with self.subTest(text=text):
                self.assertEqual(preview(text), {"ok": False, "err": UNREADABLE.format(text)})

    def test_written_forms_print(self):
        cases = [
            ("x·2", r"x \cdot 2"),
            ("x2", r"x \cdot 2"),
            ("3·x·2", r"3 x \cdot 2"),
            ("ημx·2", r"\text{ημ}\,x \cdot 2"),
            ("|x|2", r"\left|{x}\right| \cdot 2"),
            ("2·3", r"2 \cdot 3"),
            ("x(-2)", r"x \left(-2\right)"),
            ("ημπ·x", r"\text{ημ}\,\pi \cdot x"),
            ("ημ x y", r"\text{ημ}\,x \cdot y"),
            ("lnπ·y", r"\ln \pi \cdot y"),
            ("ln x·√x", r"\ln x \cdot \sqrt{x}"),
            ("ημ^2x·y", r"\text{ημ}^{2}\,x \cdot y"),
            ("ημx·συνx", r"\text{ημ}\,x \,\text{συν}\,x"),
            ("ημ(x+1)·y", r"\text{ημ}\left(x + 1\right) y"),
            ("|x|·y", r"\left|{x}\right| y"),
            ("∛x", r"\sqrt[3]{x}"),
            ("|ημx|", r"\left|{\text{ημ}\,x}\right|"),
            ("ημx²", r"\text{ημ}\left(x^{2}\right)"),
            ("log_2|x|", r"\log_{2}\left(\left|{x}\right|\right)"),
            # a typed 1/1 once printed as 1^{-1}
            ("1/1", r"\frac{1}{1}"),
            ("1/1+x", r"\frac{1}{1} + x"),
        ]
        written_table(self, cases)


class Brackets(unittest.TestCase):
    """Square and curly brackets are outer brackets, as school books write them."""

    def test_readings(self):
        cases = [
            ("3[2(x-1) - 1]", 6 * x - 9),
            ("[x+1]^2", (x + 1) ** 2),
            ("{2(x-1)}", 2 * x - 2),
            ("2{3[x-(x+1)]+1}", -4),
            ("[1]", 1),
            ("{x}", x),
            ("x^{2}", x ** 2),
            ("e^{2x}", E ** (2 * x)),
            ("√{x+1}", sqrt(x + 1)),
            ("√[3]{8}", 2),
            ("√[3](x+1)", Pow(x + 1, Rational(1, 3))),
            ("√[2]{9}", 3),
            ("√[3]", sqrt(3)),
            ("√[2]x", sqrt(2) * x),
            ("√[x+1]", sqrt(x + 1)),
            ("ημ^{2}x", sin(x) ** 2),
            ("ημ^(2)x", sin(x) ** 2),
            ("ημ[x+π/2]", cos(x)),
            ("log_{2}{x}", logb(2, x)),
            ("[|x|-1]^2", (Abs(x) - 1) ** 2),
        ]
        value_table(self, cases)

    def test_equation(self):
        self.assertEqual(preview("3[2(x-1) - 1] = x", "eq"),
                         {"ok": True, "tex": r"3 \left(2 \left(x - 1\right) - 1\right) = x"})

    def test_mismatched(self):
        unreadable(self, ("3[2(x-1] - 1)", "(x-1]", "[x-1)", "{x+1]", "[x+1", "x+1]", "[(x+1]",
                          "√[5]{x}"))


class LogarithmBases(unittest.TestCase):
    """A base may be a fraction, a decimal or a root, bracketed or not."""

    def test_readings(self):
        cases = [
            ("log_(1/2)(x)", logb(Rational(1, 2), x)),
            ("log_{1/2} x", logb(Rational(1, 2), x)),
            ("log_[1/2] 8", -3),
            ("log_1/2 8", -3),
            ("log_0,5 x", logb(Rational(1, 2), x)),
            ("log_(0,5)(x+1)", logb(Rational(1, 2), x + 1)),
            ("log_0.25 2", Rational(-1, 2)),
            ("log_{√2} 8", 6),
            ("log_√2 4", 4),
            ("log_(a+1)(x)", logb(sym("a") + 1, x)),
            ("log_{1/3}|x|", logb(Rational(1, 3), Abs(x))),
            ("log₂8", 3),
            ("log₁₀ x", logb(10, x)),
            # powers of a logarithm to a base
            ("log_2^2 x", logb(2, x) ** 2),
            ("log_2²x", logb(2, x) ** 2),
            ("log²_2 x", logb(2, x) ** 2),
            ("log^2_2(x+1)", logb(2, x + 1) ** 2),
            ("log_{1/2}^2 x", logb(Rational(1, 2), x) ** 2),
            ("log_2^2 8", 9),
            ("log_{2}^{2} x", logb(2, x) ** 2),
            ("log^{2}_{2}(x)", logb(2, x) ** 2),
            ("log^2_{1/2} x", logb(Rational(1, 2), x) ** 2),
            ("log_2²(x+1)", logb(2, x + 1) ** 2),
        ]
        value_table(self, cases, written=False)

    def test_unreadable(self):
        unreadable(self, ("log_2^(2 x)", "log_()(x)", "log_2^2", "log_{1/2"))

    def test_preview(self):
        self.assertEqual(preview("log_(1/2)(x) = 2", "eq"),
                         {"ok": True, "tex": r"\log_{\frac{1}{2}} x = 2"})

    def test_equation_answer(self):
        # log_(1/2) x = 2 means x = (1/2)² = 1/4
        from engine.core import run
        import json
        got = json.loads(run(json.dumps({"kind": "eq", "text": "log_(1/2)(x) = 2"})))
        self.assertTrue(got["ok"], got)
        self.assertIn(r"\frac{1}{4}", got["final"])


class Degrees(unittest.TestCase):
    """A degree sign means the value is in degrees: times π/180, on a number, a letter or a
    bracket; minutes and seconds of arc count too."""

    def test_readings(self):
        cases = [
            ("ημ(x°)", sin(pi * x / 180)),
            ("ημx°", sin(pi * x / 180)),
            ("ημ(2x°)", sin(pi * x / 90)),
            ("ημ(2·x°)", sin(pi * x / 90)),
            ("συν(x + 30°)", cos(x + pi / 6)),
            ("x°", pi * x / 180),
            ("θ°", pi * theta / 180),
            ("(x+30)°", pi * (x + 30) / 180),
            ("ημ(30)°", Rational(1, 2)),
            ("ημ(x)°", sin(pi * x / 180)),
            ("30°15'", Rational(121, 720) * pi),
            ("30°15′", Rational(121, 720) * pi),
            ("30° 15′ 36″", Rational(3026, 18000) * pi),
            ("ημ30°15'", sin(Rational(121, 720) * pi)),
            # a number after ^ is the power of the function, not the coefficient of x°
            ("2ημ^2x° - 1", 2 * sin(pi * x / 180) ** 2 - 1),
            ("ημ^2 x°", sin(pi * x / 180) ** 2),
            ("συν^3 2x°", cos(pi * x / 90) ** 3),
            ("ημ**2x°", sin(pi * x / 180) ** 2),
            ("ημ²x°", sin(pi * x / 180) ** 2),
            ("3·2x°", pi * x / 30),
        ]
        value_table(self, cases)

    def test_degrees_and_minutes_are_no_product(self):
        # 30°15' once read as 30° times 15
        self.assertNotEqual(P("30°15'"), Rational(5, 2) * pi)

    def test_preview(self):
        tex = r"\text{ημ}\left(\frac{\pi x}{180}\right) = \frac{1}{2}"
        self.assertEqual(preview("ημ(x°) = 1/2", "eq"), {"ok": True, "tex": tex})

    def test_equation_answer_in_degrees(self):
        # ημ(x°) = 1/2: x = 360κ + 30 or x = 360κ + 150, in degrees
        from engine.core import Out
        from engine.equations.dispatch import solve_eq_core
        sol = solve_eq_core(Out(), P("ημ(x°)"), Rational(1, 2), x, "gym")
        self.assertEqual(sol.kind, "general")
        (k,) = set().union(*(v.free_symbols for v in sol.vals))
        self.assertEqual(k.name, "κ")
        got = sorted(simplify(v.subs(k, 0)) for v in sol.vals)
        self.assertEqual(got, [30, 150])
        for v in sol.vals:
            self.assertEqual(simplify(v.subs(k, 1) - v.subs(k, 0)), 360)

    def test_unreadable(self):
        unreadable(self, ("π°", "x°°"))


class VulgarFractions(unittest.TestCase):
    """½, ¼, ¾ … are fractions; after a whole number, a mixed number."""

    def test_readings(self):
        cases = [("½", Rational(1, 2)), ("¼x", x / 4), ("x½", x / 2), ("2½", Rational(5, 2)),
                 ("3¾·4", 15), ("x^½", sqrt(x)), ("⅔+⅓", 1), ("1⅞", Rational(15, 8))]
        value_table(self, cases, exact=True)

    def test_mixed_number_is_no_product(self):
        self.assertEqual(preview("2½"), {"ok": True, "tex": r"2 + \frac{1}{2}"})


class Percentages(unittest.TestCase):
    def test_readings(self):
        cases = [("10%", Rational(1, 10)), ("20%·150", 30), ("12,5%", Rational(1, 8)),
                 ("100%", 1), ("0,5 %", Rational(1, 200)), ("x·15%", Rational(3, 20) * x)]
        value_table(self, cases, exact=True)

    def test_no_number_before_the_sign(self):
        unreadable(self, ("x%", "%"))


class SignedDivision(unittest.TestCase):
    """A division of signed numbers keeps each sign where it was written."""

    def test_preview(self):
        cases = [
            ("(-12):(-4)", r"\frac{-12}{-4}"),
            ("(-12)/(-4)", r"\frac{-12}{-4}"),
            ("12:(-4)", r"\frac{12}{-4}"),
            ("-x/(-4)", r"\frac{- x}{-4}"),
            ("2-(-12):(-4)", r"2 - \frac{-12}{-4}"),
            ("-x/4", r"-\frac{x}{4}"),
        ]
        for text, tex in cases:
            with self.subTest(text=text):
                self.assertEqual(preview(text), {"ok": True, "tex": tex})
                self.assertEqual(P(text, False).doit(), P(text))


class RelationSigns(unittest.TestCase):
    def test_typed_signs(self):
        cases = [
            ("x=<2", ["<="]), ("x=>2", [">="]), ("x<>2", ["!="]), ("x =/= 2", ["!="]),
            ("x≦2", ["<="]), ("x≧2", [">="]), ("x ＜ 2", ["<"]), ("x ＞ 2", [">"]),
            ("x<=-1", ["<="]), ("x>=-1", [">="]), ("x=<-2", ["<="]), ("-1<x<=2", ["<", "<="]),
        ]
        for text, signs in cases:
            with self.subTest(text=text):
                sides, got = split_rel(text)
                self.assertEqual(got, signs)
                self.assertTrue(all(s.strip() for s in sides))

    def test_greek_question_mark_separates_equations(self):
        self.assertEqual(preview("x+y=2\u037e x-y=0", "sys"),
                         {"ok": True, "tex": r"\begin{cases}x + y = 2 \\ x - y = 0\end{cases}"})

    def test_previews(self):
        cases = [("x=<2", r"x \leq 2"), ("x=>2", r"x \geq 2"), ("x<>2", r"x \neq 2")]
        preview_table(self, cases, kind="ineq")


if __name__ == "__main__":
    unittest.main()
