"""Integrals through the engine's entry: the rules named, "+ c", definite values, the
interval checks and the failures.

Every antiderivative the engine answers is differentiated back by the library and compared
with the typed integrand at sample points; every definite value is compared with a
numeric quadrature (mpmath, 30 digits) of the integrand written here by hand. The
engine's own check is never what decides: the expressions are recorded on their way out
of the solver.
"""
import json
import unittest
from unittest import mock

import mpmath as mp
import sympy as sp

from engine.core import EV, P, run, sym, to_ln
from engine.calculus import integrals, integrals_texts as T

X = sym("x")
SAMPLES = [sp.Rational(p, q) for p, q in ((7, 10), (13, 10), (5, 2), (-3, 10), (-17, 10),
                                            (9, 4), (1, 5), (-2, 5), (31, 10))]
# inside [−6, −4] too, where τοξημ(x + 5) lives
SAMPLES += [sp.Rational(-53, 10), sp.Rational(-46, 10), sp.Rational(-29, 5)]


def ask(text, lo="", hi="", **extra):
    q = {"kind": "int", "text": text, "lo": lo, "hi": hi, "level": "l3"}
    q.update(extra)
    seen = {}
    real_ind, real_fin = integrals.indefinite, integrals.finish_definite

    def ind(out, q_, F, inp):
        seen["F"] = F
        return real_ind(out, q_, F, inp)

    def fin(out, q_, v, inp, num=None):
        seen["v"] = v
        return real_fin(out, q_, v, inp, num)
    with mock.patch.object(integrals, "indefinite", ind), \
            mock.patch.object(integrals, "finish_definite", fin):
        r = json.loads(run(json.dumps(q, ensure_ascii=False)))
    r["_seen"] = seen
    return r


def back(F, f):
    """F' equals f at every sample point where f is real (at least three)."""
    dF = sp.diff(F, X)
    n = 0
    for p in SAMPLES:
        w = sp.N(f.subs(X, p), 30)
        if not w.is_real or w.has(sp.zoo, sp.nan):
            continue
        g = complex(sp.N(dF.subs(X, p), 30))
        if abs(g - complex(w)) > 1e-18 * max(1, abs(complex(w))):
            return False
        n += 1
    return n >= 3


def texts(r):
    return " ".join(s["t"] + " " + s.get("m", "") for s in r["steps"])


class Antiderivatives(unittest.TestCase):
    """(integrand, a piece the steps must hold, the final as written or None)."""
    CASES = [
        ("1/(x^2-1)", "<b>άθροισμα απλών κλασμάτων</b>",
         r"\int \frac{1}{x^{2} - 1}\,dx = \frac{\ln \left|{x - 1}\right|}{2} - "
         r"\frac{\ln \left|{x + 1}\right|}{2} + c"),
        ("e^x*ημx", "Το ονομάζω $I$", None),
        ("x*e^x", "<b>Παραγοντική ολοκλήρωση</b>",
         r"\int x e^{x}\,dx = \left(x - 1\right) e^{x} + c"),
        ("x^2*e^x", "<b>Παραγοντική ολοκλήρωση</b>", None),
        ("2x(x^2+1)^3", "Κάνω <b>αντικατάσταση</b> $u = x^{2} + 1$",
         r"\int 2 x \left(x^{2} + 1\right)^{3}\,dx = \frac{\left(x^{2} + 1\right)^{4}}{4} + c"),
        ("x*ln(x)", "$f = \\ln x$ και $g' = x$", None),
        ("ημ^2 x", "<b>τύπους αποτετραγωνισμού</b>", None),
        ("(x+1)/x", "<b>χωρίζω το κλάσμα</b>", None),
        ("(x^3+1)/(x-1)", "κάνω τη <b>διαίρεση</b>", None),
        ("(x+1)(x-2)", "<b>όρο όρο</b>", None),
        ("x√(x+1)", "$u^2 = x + 1$", None),
        ("1/(1+x^2)", r"\text{τοξεφ}\,x", r"\int \frac{1}{1 + x^{2}}\,dx = \text{τοξεφ}\,x + c"),
        ("1/√(1-x^2)", r"\text{τοξημ}\,x", None),
        ("εφx", "<b>αντικατάσταση</b>", None),
        ("x/(x^2+1)", "η απόλυτη τιμή φεύγει", None),
        ("1/cos(x)^2", r"\text{εφ}\,x", None),
        ("3^x", r"\int α^x dx = \dfrac{α^x}{\ln α}", None),
        ("log(x)", "", None),
        ("√(x^2+1)", "", None),
        ("1/(x^3-x)", "", None),
        ("5", "ολοκλήρωμα σταθεράς", r"\int 5\,dx = 5 x + c"),
        # the common factor cancelled first; the number left over goes into c
        ("(x^2-4)/(x^2+4x+4)", "<b>απλοποιώ</b>",
         r"\int \frac{x^{2} - 4}{x^{2} + 4 x + 4}\,dx = x - 4 \ln \left|{x + 2}\right| + c"),
        ("τοξημ(x+5)", "", None),
    ]

    def test_table(self):
        for text, piece, final in self.CASES:
            with self.subTest(text=text):
                r = ask(text)
                self.assertTrue(r["ok"], r.get("err"))
                f = to_ln(EV(P(text)))
                self.assertTrue(back(r["_seen"]["F"], f), r["_seen"]["F"])
                self.assertIn(piece, texts(r))
                self.assertTrue(r["final"].endswith(" + c"))
                if final is not None:
                    self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.CHK_INDEFINITE)

    def test_inverse_functions_by_their_greek_names(self):
        for text in ("1/(1+x^2)", "1/√(1-x^2)", "1/(x^2+4)", "τοξημ x"):
            with self.subTest(text=text):
                r = ask(text)
                every = texts(r) + r["final"]
                for latin in (r"\arcsin", r"\arctan", r"\arccos", r"\operatorname{a"):
                    self.assertNotIn(latin, every)

    def test_cyclic_parts_solved_for_i(self):
        r = ask("e^x*ημx")
        t = texts(r)
        self.assertIn("<b>1η παραγοντική</b>", t)
        self.assertIn("<b>2η παραγοντική</b>", t)
        self.assertIn(r"2I = ", t)

    def test_partial_fraction_numbers(self):
        t = texts(ask("1/(x^2-1)"))
        self.assertIn(r"A = \frac{1}{2}", t)
        self.assertIn(r"B = - \frac{1}{2}", t)


def quad(fn, a, b):
    """The integral of fn over [a, b], the interval cut in many pieces so that no kink of
    an absolute value spoils the quadrature."""
    mp.mp.dps = 30
    return mp.quad(fn, mp.linspace(a, b, 49))


class Definite(unittest.TestCase):
    """(integrand, lo, hi, the same integrand in mpmath, the final as written or None)."""
    CASES = [
        ("|x-1|", "0", "2", lambda t: abs(t - 1), r"\int_{0}^{2} \left|{x - 1}\right|\,dx = 1"),
        ("|x^2-1|", "0", "2", lambda t: abs(t * t - 1), None),
        ("|x^2-1|", "2", "0", lambda t: abs(t * t - 1), None),
        ("x|x|", "-1", "1", lambda t: t * abs(t), None),
        ("|ημx|", "0", "2π", lambda t: abs(mp.sin(t)),
         r"\int_{0}^{2 \pi} \left|{\text{ημ}\,x}\right|\,dx = 4"),
        ("|ln x|", "1/2", "2", lambda t: abs(mp.log(t)), None),
        ("e^|x|", "-1", "1", lambda t: mp.e ** abs(t), None),
        ("|x^3-x|", "-2", "2", lambda t: abs(t ** 3 - t), None),
        ("x^2-2x+1", "0", "3", lambda t: t * t - 2 * t + 1, None),
        ("√x", "0", "4", lambda t: mp.sqrt(t), r"\int_{0}^{4} \sqrt{x}\,dx = \frac{16}{3}"),
        ("ημx", "0", "π", lambda t: mp.sin(t), r"\int_{0}^{\pi} \text{ημ}\,x\,dx = 2"),
        ("1/x", "1", "e", lambda t: 1 / t, None),
        ("1/x", "-3", "-1", lambda t: 1 / t, None),
        ("x^2", "2", "0", lambda t: t * t, None),
        ("1/(1+x^2)", "0", "1", lambda t: 1 / (1 + t * t), None),
        ("√(1-x^2)", "-1", "1", lambda t: mp.sqrt(1 - t * t), None),
        ("x*e^x", "0", "1", lambda t: t * mp.e ** t, None),
        ("1/x^2", "1", "2", lambda t: 1 / t ** 2, None),
        ("εφx", "0", "1", lambda t: mp.tan(t), None),
    ]

    def test_table(self):
        for text, lo, hi, fn, final in self.CASES:
            with self.subTest(text=text, lo=lo, hi=hi):
                r = ask(text, lo, hi)
                self.assertTrue(r["ok"], r.get("err"))
                a, b = (float(sp.N(EV(P(s)))) for s in (lo, hi))
                want = quad(fn, mp.mpf(a), mp.mpf(b))
                got = sp.N(r["_seen"]["v"], 30)
                self.assertLess(abs(complex(got) - complex(want)), 1e-15, (got, want))
                if final is not None:
                    self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], T.CHK_DEFINITE)

    def test_absolute_value_by_two_pieces(self):
        r = ask("|x-1|", "0", "2")
        t = texts(r)
        self.assertIn("<b>βγάζω το απόλυτο</b>", t)
        self.assertIn("<b>1ο ολοκλήρωμα.</b>", t)
        self.assertIn("<b>2ο ολοκλήρωμα.</b>", t)

    def test_fundamental_theorem_step(self):
        r = ask("ημx", "0", "π")
        self.assertIn("<b>αρχική (παράγουσα)</b>", r["steps"][0]["t"])
        self.assertIn("<b>θεμελιώδες θεώρημα</b>", r["steps"][-1]["t"])

    def test_irrational_value_with_its_decimal(self):
        r = ask("1/(1+x^2)", "0", "1")
        self.assertTrue(r["final"].endswith(r"\frac{\pi}{4} \approx 0{,}785398"), r["final"])


class Failures(unittest.TestCase):
    """(integrand, lo, hi, the message)."""
    NOT_ON = T.NOT_ON.format
    CASES = [
        ("x", "1", "", T.ONE_LIMIT),
        ("x", "", "2", T.ONE_LIMIT),
        ("1/x", "-1", "1", T.NOT_ON.format(a="−1", b="1", s="0")),
        # regressions: reversed limits, a pole of no written denominator, a function
        # undefined on part of the interval
        ("x^(-2)", "1", "-1", T.NOT_ON.format(a="−1", b="1", s="0")),
        ("εφx", "0", "2", T.NOT_ON.format(a="0", b="2", s="π/2")),
        ("ln x", "-1", "1", T.NOT_ON.format(a="−1", b="1", s="−1")),
        ("√(x-1)", "0", "2", T.NOT_ON.format(a="0", b="2", s="0")),
        ("1/(x-3)", "4", "2", T.NOT_ON.format(a="2", b="4", s="3")),
        ("x", "a", "1", T.LIMIT_NUMBER),
        ("x", "∞", "1", T.LIMIT_NUMBER),
        ("x y", "0", "1", T.PARAMETERS),
        ("e^(x^2)", "", "", T.NOT_ELEMENTARY),
        ("√(-x^2-1)", "", "", T.NOWHERE),
        ("e^(x^2)", "0", "1", T.NOT_ELEMENTARY + T.NUMERIC.format(v="1,4627")),
    ]

    def test_messages(self):
        for text, lo, hi, err in self.CASES:
            with self.subTest(text=text, lo=lo, hi=hi):
                r = ask(text, lo, hi)
                self.assertFalse(r["ok"])
                self.assertEqual(r["err"], err)

    def test_the_numeric_value_is_right(self):
        want = quad(lambda t: mp.e ** (t * t), mp.mpf(0), mp.mpf(1))
        self.assertEqual(mp.nstr(want, 5), "1.4627")

    def test_never_a_non_real_value(self):
        for text, lo, hi in (("√x", "-1", "1"), ("ln(x)", "-2", "-1"), ("√(-x^2-1)", "0", "1")):
            with self.subTest(text=text):
                r = ask(text, lo, hi)
                self.assertFalse(r["ok"])
                self.assertNotIn("debug", r)


if __name__ == "__main__":
    unittest.main()
