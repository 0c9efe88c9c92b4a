"""Derivatives through the engine's entry: the rules named, the orders, the point and the
tangent, the failures.

Every derivative the engine answers is compared with the library's own derivative of the
typed function at sample points (30 digits), never with the engine's own check: the
expression behind the final is recorded on its way out of the solver.
"""
import json
import unittest
from unittest import mock

import sympy as sp

from engine.core import EV, P, run, sym, to_ln
from engine.calculus import derivatives, derivatives_texts as T

X = sym("x")
SAMPLES = [sp.Rational(p, q) for p, q in ((7, 10), (13, 10), (5, 2), (-3, 10), (-17, 10),
                                            (9, 4), (1, 5), (-2, 5), (1, 9))]
# inside [−6, −4] too, where τοξημ(x + 5) lives
SAMPLES += [sp.Rational(-53, 10), sp.Rational(-46, 10), sp.Rational(-29, 5)]


def ask(text, at="", order=1):
    q = {"kind": "der", "text": text, "at": at, "order": order, "level": "l3"}
    seen = []
    real = derivatives.one_order

    def recording(out, ctx, cur, x, mark):
        got = real(out, ctx, cur, x, mark)
        seen.append(got)
        return got
    with mock.patch.object(derivatives, "one_order", recording):
        r = json.loads(run(json.dumps(q, ensure_ascii=False)))
    r["_exprs"] = seen
    return r


def agrees(got, want, x=X):
    """got and want agree at every sample point where want is real (at least three)."""
    n = 0
    for p in SAMPLES:
        w = sp.N(want.subs(x, p), 30)
        if not w.is_real or w.has(sp.zoo, sp.nan):
            continue
        g = sp.N(got.subs(x, p), 30)
        if abs(complex(g) - complex(w)) > 1e-20 * max(1, abs(complex(w))):
            return False
        n += 1
    return n >= 3


def texts(r):
    return [s["t"] for s in r["steps"]]


class DerivativeValues(unittest.TestCase):
    """(typed function, order, the final as written)."""
    CASES = [
        ("x^3-2x", 1, "f'(x) = 3 x^{2} - 2"),
        ("x/(x+1)", 1, r"f'(x) = \frac{1}{\left(x + 1\right)^{2}}"),
        ("e^x*ημx", 1, None),
        ("ln(x^2+1)", 1, r"f'(x) = \frac{2 x}{x^{2} + 1}"),
        ("x^4", 3, "f'''(x) = 24 x"),
        ("x^4", 9, "f^{(9)}(x) = 0"),
        ("ημx", 6, None),
        ("x^4", 0, "f'(x) = 4 x^{3}"),
        ("ημ(2x)", 1, r"f'(x) = 2 \,\text{συν}\,2 x"),
        ("x^x", 1, None),
        ("|x|", 1, None),
        ("√(x^2+1)", 1, None),
        ("1/(x(x+1))", 1, None),
        ("τοξημ(2x)+τοξεφ x", 1, None),
        ("log(x)", 1, None),
        ("2^x*x^2", 2, None),
        ("(x^2+1)/(x-1)", 1, None),
        ("εφ(x^2)", 1, None),
        ("ln|x|", 1, r"f'(x) = \frac{1}{x}"),
        ("e^(ημx)", 2, None),
        ("3x^2", 1, "f'(x) = 6 x"),
        # real only on [−6, −4], where no sample of a quick test falls
        ("τοξημ(x+5)", 1, None),
    ]

    def test_table(self):
        for text, order, final in self.CASES:
            with self.subTest(text=text, order=order):
                r = ask(text, order=order)
                self.assertTrue(r["ok"], r.get("err"))
                k = max(order, 1)
                f = EV(P(text))
                want = sp.diff(to_ln(f), X, k)
                self.assertLessEqual(len(r["_exprs"]), k)
                self.assertTrue(agrees(r["_exprs"][-1], want), (r["_exprs"][-1], want))
                if final is not None:
                    self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.CHK_SAME)


class DerivativeSteps(unittest.TestCase):
    def test_sum_goes_term_by_term(self):
        r = ask("x^3-2x")
        self.assertTrue(r["steps"][0]["t"].startswith("Παράγωγος αθροίσματος"))
        self.assertTrue(r["steps"][1]["sub"] and "(τύπος $(x^ν)' = ν x^{ν-1}$)"
                        in r["steps"][1]["t"])
        self.assertEqual(r["steps"][-1]["t"], "Άρα:")

    def test_quotient_rule_works_the_numerator(self):
        r = ask("x/(x+1)")
        self.assertIn("Κανόνας <b>πηλίκου</b>", r["steps"][0]["t"])
        self.assertIn(r"\dfrac{x + 1 - x}", r["steps"][-1]["m"])

    def test_product_rule_for_e_x_sin_x(self):
        r = ask("e^x*ημx")
        self.assertIn("Κανόνας <b>γινομένου</b>", r["steps"][0]["t"])

    def test_chain_rule_names_u(self):
        r = ask("ln(x^2+1)")
        self.assertIn("Κανόνας <b>αλυσίδας</b>", r["steps"][0]["t"])
        self.assertIn("$u = x^{2} + 1$", r["steps"][0]["t"])

    def test_constant_factor_in_one_step(self):
        r = ask("3x^2")
        self.assertEqual(len(r["steps"]), 1)
        self.assertIn("3\\cdot 2 x = 6 x", r["steps"][0]["t"])

    def test_headings_of_higher_orders(self):
        r = ask("x^4", order=3)
        heads = [t for t in texts(r) if t.startswith("<b>")]
        self.assertEqual(heads, ["<b>1η παράγωγος</b>:",
                                 "<b>2η παράγωγος</b> (παραγωγίζω την $f'$):",
                                 "<b>3η παράγωγος</b> (παραγωγίζω την $f''$):"])

    def test_order_nine_is_zero_after_the_fourth(self):
        # the ninth derivative of x⁴ is 0, not the fourth one answered in its place
        r = ask("x^4", order="9")
        self.assertEqual(r["final"], "f^{(9)}(x) = 0")
        self.assertIn("<b>4η παράγωγος</b> (παραγωγίζω την $f'''$):", texts(r))
        self.assertIn(r"$\left(24 x\right)' = 24$", texts(r))
        self.assertIn(T.ZERO_ON.format(mark="^{(5)}", k=9), texts(r))
        r = ask("x^2", order=4)
        self.assertEqual(r["final"], "f^{(4)}(x) = 0")
        r = ask("x^3", order="1000")
        self.assertEqual(r["final"], "f^{(1000)}(x) = 0")

    def test_order_zero_is_one(self):
        self.assertEqual(ask("x^4", order="0")["final"], "f'(x) = 4 x^{3}")

    def test_constant(self):
        r = ask("5")
        self.assertEqual(r["final"], "f'(x) = 0")
        self.assertEqual(r["check"], T.CHK_CONSTANT)
        self.assertEqual(texts(r), [T.CONSTANT])

    def test_x_to_the_x(self):
        r = ask("x^x")
        self.assertTrue(r["steps"][0]["t"].startswith("Γράφω $x^{x} = e^{x\\ln x}$"))

    def test_absolute_value(self):
        r = ask("|x|")
        self.assertIn(r"\dfrac{u}{|u|}", r["steps"][0]["t"])
        self.assertIn(r"\frac{x}{\left|{x}\right|}", r["final"])

    def test_inverse_functions_by_their_greek_names(self):
        r = ask("τοξημ(2x)+τοξεφ x")
        every = " ".join(s["t"] + s.get("m", "") for s in r["steps"]) + r["final"]
        self.assertNotIn(r"\arcsin", every)
        self.assertNotIn(r"\arctan", every)
        self.assertIn(r"(\text{τοξημ}\,x)' = \dfrac{1}{\sqrt{1 - x^2}}", every)
        self.assertIn(r"(\text{τοξεφ}\,x)' = \dfrac{1}{1 + x^2}", every)


class AtAPoint(unittest.TestCase):
    def test_value_and_tangent(self):
        r = ask("x^2", at="1")
        self.assertEqual(r["final"], r"f'(x) = 2 x, \qquad f'(1) = 2")
        self.assertIn("Για $x = 1$:", texts(r))
        self.assertIn("δηλαδή $y = 2 x - 1$.", r["note"])

    def test_no_tangent_for_the_second_order(self):
        r = ask("x^3", at="1", order=2)
        self.assertEqual(r["final"], r"f''(x) = 6 x, \qquad f''(1) = 6")
        self.assertIsNone(r["note"])

    def test_tangent_through_the_right_point(self):
        r = ask("ln x", at="e")
        self.assertIn("$A(e, 1)$", r["note"])
        self.assertIn(r"$y = \frac{x}{e}$", r["note"])

    def test_function_undefined_at_the_point(self):
        # regression: ln x at −1 gave a complex f(−1) and a tangent through it
        for text, at in (("ln x", "-1"), ("√x", "-4"), ("1/x", "0"), ("εφx", "π/2")):
            with self.subTest(text=text, at=at):
                r = ask(text, at=at)
                self.assertFalse(r["ok"])
                self.assertIn("δεν ορίζεται στο", r["err"])
                self.assertNotIn("debug", r)
                # the page shows a failure as plain text: no formula marks in it
                self.assertNotIn("$", r["err"])

    def test_derivative_undefined_at_the_point(self):
        # √x is defined at 0, its derivative is not: no value and no tangent
        r = ask("√x", at="0")
        self.assertTrue(r["ok"])
        self.assertIsNone(r["note"])
        self.assertNotIn(r"\qquad", r["final"])
        self.assertIn(T.NO_DER_AT.format(mark="'", x="x", a="0"), texts(r))

    def test_formula_undefined_but_limit_exists(self):
        # |x|³: the formula 3x²·x/|x| is 0/0 at 0, but f'(0) = 0
        r = ask("|x|^3", at="0")
        self.assertTrue(r["ok"], r.get("err"))
        self.assertTrue(r["final"].endswith("f'(0) = 0"))
        self.assertIn("y = 0", r["note"])


class Failures(unittest.TestCase):
    CASES = [
        ("x^2", "a", 1, T.POINT),
        ("ln x", "-1", 1, "Η συνάρτηση δεν ορίζεται στο x = −1, άρα δεν έχει παράγωγο εκεί."),
        ("x^2", "1", "two", T.BAD_ORDER),
        ("x^2", "1", "1.5", T.BAD_ORDER),
        ("1/0", "", 1, T.UNDEFINED),
        ("ημx", "", "11", T.BAD_ORDER),
        ("x^2+y x", "1", 1, T.PARAMETERS),
        # real nowhere: no derivative with i in it
        ("√(-x^2-1)", "", 1, T.NOWHERE),
        ("ln(-x^2)", "", 1, T.NOWHERE),
    ]

    def test_messages(self):
        for text, at, order, err in self.CASES:
            with self.subTest(text=text, at=at, order=order):
                r = ask(text, at=at, order=order)
                self.assertFalse(r["ok"])
                self.assertEqual(r["err"], err)


if __name__ == "__main__":
    unittest.main()
