"""Greek printer and its helpers: the LaTeX a Greek school book writes."""
import unittest

from sympy import (Abs, Add, E, Float, FiniteSet, I, Integer, Interval, Mul, Pow, Rational, S,
                   Union, acos, asin, asinh, atan, cos, cot, diff, log, oo, pi, sin, sqrt, tan)

from engine.core import (EV, LR, Lsum, M, chain, from_ln, lg, logb, oterms, pr, pw,
                         subs_show, sym, tidy)
from engine.core import L
from engine.core.printer import _HOLDERS, _deg
from engine.core.symbols import VARIABLES
from tests.engine.readcases import written_table

x, y, a, t, lam = sym("x"), sym("y"), sym("a"), sym("t"), sym("λ")


class Greek(unittest.TestCase):
    def test_forms(self):
        cases = [
            (x ** 2 - 5 * x + 6, r"x^{2} - 5 x + 6"),
            (sin(x), r"\text{ημ}\,x"),
            (sin(x) ** 2, r"\text{ημ}^{2}\,x"),
            (sin(x + 1), r"\text{ημ}\left(x + 1\right)"),
            (cos(2 * x), r"\text{συν}\,2 x"),
            (tan(pi * x / 3), r"\text{εφ}\left(\frac{\pi x}{3}\right)"),
            (cot(x), r"\text{σφ}\,x"),
            (sin(-x), r"- \text{ημ}\,x"),
            (cos(Abs(x)), r"\text{συν}\,\left|{x}\right|"),
            (asin(x), r"\text{τοξημ}\,x"),
            (acos(Rational(1, 2)), r"\frac{\pi}{3}"),
            (atan(x + 1), r"\text{τοξεφ}\left(x + 1\right)"),
            (log(x), r"\ln x"),
            (log(x) ** 2, r"\ln^{2} x"),
            (log(x + 1), r"\ln\left(x + 1\right)"),
            (lg(x), r"\log x"),
            (lg(x + 1), r"\log\left(x + 1\right)"),
            (logb(2, x), r"\log_{2} x"),
            (logb(3, x) ** 2, r"\log_{3}^{2} x"),
            (logb(2, x + 1), r"\log_{2}\left(x + 1\right)"),
            (logb(2, -3, evaluate=False), r"\log_{2}\left(-3\right)"),
            (asinh(x), r"\ln\left(x + \sqrt{x^{2} + 1}\right)"),
            (oo, r"+\infty"),
            (-oo, r"-\infty"),
            (I, "i"),
            (Float(0.5), "0{,}5"),
            (Float(2.25) * x, "2{,}25 x"),
            (S.Reals, r"\mathbb{R}"),
            (S.EmptySet, r"\varnothing"),
            (Interval(2, oo), r"\left[2,\, +\infty\right)"),
            (Interval(-oo, 2, True, False), r"\left(-\infty,\, 2\right]"),
            (Interval(1, 3, True, True), r"\left(1,\, 3\right)"),
            (Interval(2, 2), r"\left\{2\right\}"),
            (Union(Interval(-oo, 1, True, True), Interval(3, oo, True, True)),
             r"\left(-\infty,\, 1\right) \cup \left(3,\, +\infty\right)"),
            (FiniteSet(1, 2), r"\left\{1; 2\right\}"),
            (lam * x, r"λ x"),
            (2 * lam * x ** 2 - 3 * x, r"2 λ x^{2} - 3 x"),
            (-2 * lam * x, r"- 2 λ x"),
            (lam * (x + 1), r"λ \left(x + 1\right)"),
            (a * x, "a x"),
            (sym("α") * x, "{α} x"),
            (pi * sym("κ"), r"κ\pi"),
            (2 * pi * sym("κ") + pi / 2, r"2 κ\pi + \frac{\pi}{2}"),
            (log(x) / log(10), r"\log x"),
            (3 * log(x + 1) / log(10), r"3 \log\left(x + 1\right)"),
        ]
        for e, tex in cases:
            with self.subTest(e=str(e)):
                self.assertEqual(L(e), tex)

    def test_no_leading_thin_space(self):
        for e in (sin(x), sin(x) ** 2, sin(x + 1), asin(x) + 1, 1 + sin(x)):
            with self.subTest(e=str(e)):
                self.assertFalse(L(e).startswith(r"\,"))
                self.assertNotIn(r"+ \,", L(e))

    def test_terms_by_falling_degree_number_last(self):
        cases = [(6 - 5 * x + x ** 2, "x^{2} - 5 x + 6"), (1 + sqrt(x) + x, r"x + \sqrt{x} + 1"),
                 (3 + x ** 3 * y + x ** 2, "x^{3} y + x^{2} + 3"),
                 (pi + x, r"x + \pi"), (sin(x) + x, r"x + \text{ημ}\,x")]
        for e, tex in cases:
            with self.subTest(e=str(e)):
                self.assertEqual(L(e), tex)

    def test_degree(self):
        for e, d in ((3 * x ** 2 * y, 3), (sqrt(x), 0.5), (sin(x), 0), (Integer(7), 0),
                     (1 / x, -1)):
            with self.subTest(e=str(e)):
                self.assertEqual(_deg(e), d)


class AsWritten(unittest.TestCase):
    def test_reading_order(self):
        cases = [
            ("6-5x+x^2", "6 - 5 x + x^{2}"),
            ("3-(-2)", r"3 - \left(-2\right)"),
            ("x-(-3)", r"x - \left(-3\right)"),
            ("2·3+1", r"2 \cdot 3 + 1"),
            ("3(x-2)", r"3 \left(x - 2\right)"),
            ("(x+1)/(x-1)", r"\frac{x + 1}{x - 1}"),
            ("x/(2y)", r"\frac{x}{2 y}"),
            ("-x/(2y)", r"-\frac{x}{2 y}"),
            ("(-3)/(x+1)", r"-\frac{3}{x + 1}"),
            ("3/(x·(x+1))", r"\frac{3}{x \left(x + 1\right)}"),
            ("3/(x^2·2)", r"\frac{3}{x^{2} \cdot 2}"),
            ("1/(2-x)", r"\frac{1}{2 - x}"),
            ("x+λx", r"x + λ x"),
            ("2·3λx", r"2 \cdot 3 λ x"),
            ("-2xλ", r"- 2 λ x"),
            ("x·λ^2", r"λ^{2} x"),
            ("√4+√9", r"\sqrt{4} + \sqrt{9}"),
            ("log_2 8 + 1", r"\log_{2} 8 + 1"),
            ("ημ(π/2)", r"\text{ημ}\left(\frac{\pi}{2}\right)"),
            ("x+(-2)", r"x - 2"),
        ]
        written_table(self, cases)

    def test_written_minus_of_a_negative(self):
        self.assertEqual(LR(Mul(-1, -3, evaluate=False)), r"-\left(-3\right)")
        for show in (L, LR):
            with self.subTest(show=show.__name__):
                self.assertEqual(show(Mul(-1, Add(x, 1, evaluate=False), evaluate=False)),
                                 r"- \left(x + 1\right)")
                self.assertEqual(show(Mul(-1, Mul(-1, x, evaluate=False), evaluate=False)),
                                 r"- \left(- x\right)")
        self.assertEqual(LR(Mul(-1, x, Pow(y, -1, evaluate=False), evaluate=False)),
                         r"-\frac{x}{y}")

    def test_tidy_keeps_written_form_and_drops_ones(self):
        e = tidy(Mul(Integer(2), Integer(3), evaluate=False))
        self.assertEqual(e.args, (2, 3))
        self.assertEqual(tidy(Mul(S.One, x, evaluate=False)), x)
        self.assertEqual(tidy(Mul(S.One, S.One, evaluate=False)), S.One)
        self.assertEqual(tidy("text"), "text")
        self.assertEqual(tidy(Interval(1, 2)), Interval(1, 2))
        self.assertEqual(EV(Pow(Integer(2), 3, evaluate=False) + x), x + 8)

    def test_ev_never_fails(self):
        e = Pow(Integer(0), -1, evaluate=False)
        self.assertEqual(EV(e), S.ComplexInfinity)
        self.assertEqual(EV("not an expression"), "not an expression")


class Helpers(unittest.TestCase):
    def test_strings_pass_through(self):
        self.assertEqual(L(r"\frac{1}{2}"), r"\frac{1}{2}")
        self.assertEqual(LR("x"), "x")
        self.assertEqual(M(x + 1), "$x + 1$")

    def test_pw_and_pr(self):
        cases = [(pw, x, "x"), (pw, 3, "3"), (pw, -3, r"\left(-3\right)"),
                 (pw, x + 1, r"\left(x + 1\right)"), (pw, Rational(1, 2), r"\left(\frac{1}{2}\right)"),
                 (pr, x + 1, r"\left(x + 1\right)"), (pr, -x, r"\left(- x\right)"), (pr, x, "x"),
                 (pr, 2 * x, "2 x"), (pr, -2, r"\left(-2\right)")]
        for fn, e, tex in cases:
            with self.subTest(fn=fn.__name__, e=str(e)):
                self.assertEqual(fn(e), tex)

    def test_oterms(self):
        self.assertEqual(oterms(6 - 5 * x + x ** 2), [x ** 2, -5 * x, 6])
        self.assertEqual(oterms(x * y), [x * y])

    def test_lsum(self):
        cases = [([], "0"), ([3, -x], "3 - x"), ([x ** 2, -5 * x, 6], "x^{2} - 5 x + 6"),
                 ([Mul(2, 3, evaluate=False), x], r"2 \cdot 3 + x"),
                 (["  a ", "-b", "c"], "a - b + c")]
        for terms, tex in cases:
            with self.subTest(terms=str(terms)):
                self.assertEqual(Lsum(terms), tex)

    def test_chain(self):
        cases = [(("a", None, "a"), "a"), (("x + 1", "x+1", "2"), "x + 1 = 2"),
                 ((r"\dfrac{1}{2}", r"\frac{1}{2}"), r"\dfrac{1}{2}"),
                 (("a", "b", "a"), "a = b = a"), ((None, None), "")]
        for parts, tex in cases:
            with self.subTest(parts=parts):
                self.assertEqual(chain(*parts), tex)

    def test_subs_show(self):
        cases = [
            ((2 * x ** 2 - 1, x, -3), r"2\cdot \left(-3\right)^{2} - 1"),
            ((2 * x, x, 5), r"2\cdot 5"),
            ((x ** 2 + x, x, Rational(1, 2)),
             r"\left(\frac{1}{2}\right)^{2} + \left(\frac{1}{2}\right)"),
            ((3 * x, x, a), r"3\cdot a"),
            ((x + y, {x: 2, y: -1}, None), r"2 + \left(-1\right)"),
            ((x * y, {x: 2, y: 3}, None), r"2\cdot 3"),
            ((sin(x), x, pi), r"\text{ημ}\,\pi"),
        ]
        for (e, v, val), tex in cases:
            with self.subTest(e=str(e), v=str(v)):
                self.assertEqual(subs_show(e, v, val), tex)

    def test_placeholders_are_no_reader_letters(self):
        for c in _HOLDERS:
            self.assertNotIn(c, VARIABLES)
        # an expression in ξ (a letter the reader accepts) keeps its ξ
        xi = sym("ξ")
        self.assertEqual(subs_show(xi + x, x, 2), "ξ + 2")

    def test_from_ln(self):
        self.assertEqual(from_ln(log(x) / log(10) + 1), lg(x) + 1)
        self.assertEqual(from_ln(log(x) * log(y) / log(10)), log(x) * log(y) / log(10))
        self.assertEqual(from_ln(x + 1), x + 1)


class Logarithms(unittest.TestCase):
    def test_values(self):
        cases = [(lg(1000), 3), (lg(1), 0), (lg(Rational(1, 100)), -2), (logb(2, 8), 3),
                 (logb(4, 8), Rational(3, 2)), (logb(Rational(1, 2), 8), -3),
                 (logb(9, Rational(1, 3)), Rational(-1, 2)), (logb(2, sqrt(2)), Rational(1, 2)),
                 (logb(E, E ** 3), 3)]
        for e, v in cases:
            with self.subTest(e=str(e)):
                self.assertEqual(e, v)

    def test_unevaluated(self):
        for e in (lg(7), lg(20), lg(Rational(1, 3)), logb(2, 3), logb(1, 5), logb(-2, 4),
                  logb(2, x), logb(10, Float(2.0))):
            with self.subTest(e=str(e)):
                self.assertFalse(e.is_Number)

    def test_derivatives(self):
        b = sym("b")
        self.assertEqual(diff(lg(x), x), 1 / (x * log(10)))
        self.assertEqual(diff(logb(3, x), x), 1 / (x * log(3)))
        d = diff(logb(b, 5), b)
        self.assertEqual((d - (-log(5) / (b * log(b) ** 2))).simplify(), 0)
        # against a difference quotient
        h = Float("1e-8")
        num = (logb(2 + h, 5) - logb(2, 5)).evalf(30) / h
        self.assertAlmostEqual(float(d.subs(b, 2)), float(num), places=5)

    def test_rewrites(self):
        from engine.core import to_ln
        self.assertEqual(to_ln(lg(x) + logb(2, x)), log(x) / log(10) + log(x) / log(2))
        self.assertEqual(to_ln(x + 1), x + 1)
        self.assertEqual(lg(x).rewrite(log), log(x) / log(10))
        self.assertEqual(logb(3, x).rewrite(log), log(x) / log(3))
        self.assertEqual(from_ln(to_ln(3 * lg(x + 1))), 3 * lg(x + 1))

    def test_numeric(self):
        self.assertAlmostEqual(float(lg(2).evalf()), 0.30102999566, places=10)
        self.assertAlmostEqual(float(logb(3, 2).evalf()), 0.63092975357, places=10)


if __name__ == "__main__":
    unittest.main()
