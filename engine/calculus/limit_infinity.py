"""Polynomials and rational functions at ±∞: the leading terms decide.

    lim_{x→+∞} (2x² + 1)/(3x² − x) = lim_{x→+∞} 2x²/(3x²) = 2/3
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_values import _limL, _wrap


def leading(p, x):
    """The leading term of a polynomial in x (p itself when it is free of x)."""
    p = sp.expand(p)
    if not p.has(x):
        return p
    P = sp.Poly(p, x)
    return P.LC() * x ** P.degree()


def monomial_limit(c, k, a):
    """The limit of c·x^k at a = ±∞ (c a non-zero real number)."""
    if k == 0:
        return c
    if k < 0:
        return sp.S.Zero
    s = 1 if c.is_positive else -1
    if a is -sp.oo and k % 2 == 1:
        s = -s
    return sp.oo if s > 0 else -sp.oo


def _real_coefficients(p, x):
    try:
        return all(c.is_real and c.is_number for c in sp.Poly(p, x).all_coeffs())
    except sp.PolynomialError:   # not a polynomial in x after all
        return False


class PolynomialAtInfinity:
    name = "polynomial at infinity"

    def applies(self, q):
        return not q.finite and q.f.is_polynomial(q.x) and q.f.has(q.x)

    def solve(self, out, q, ctx):
        f, x = q.f, q.x
        if not _real_coefficients(f, x):
            return None
        lt = leading(f, x)
        c, k = lt.as_coeff_exponent(x)
        v = monomial_limit(c, k, q.a)
        out.s(T.POLY_INF, q.head + " " + _wrap(f) + " = " + q.head + " " + L(lt) + " = "
              + _limL(v))
        return v


class RationalAtInfinity:
    name = "rational function at infinity"

    def applies(self, q):
        return not q.finite and q.rational() and q.nd[1].has(q.x)

    def solve(self, out, q, ctx):
        x = q.x
        n, d = q.nd
        if not (_real_coefficients(n, x) and _real_coefficients(d, x)):
            return None
        ln, ld = leading(n, x), leading(d, x)
        if ln == 0 or ld == 0:
            return None
        r = sp.simplify(ln / ld)
        c, k = r.as_coeff_exponent(x)
        if r.has(x) and c * x ** k != r:
            return None
        v = monomial_limit(c, k, q.a)
        out.s(T.RATIONAL_INF, q.head + r" \dfrac{" + L(ln) + "}{" + L(ld) + "} = " + q.head
              + " " + L(r) + " = " + _limL(v))
        return v


class ConstantAtInfinity:
    name = "constant"

    def applies(self, q):
        return not q.finite and not q.f.has(q.x)

    def solve(self, out, q, ctx):
        v = q.f
        if not (v.is_number and v.is_extended_real and v.is_finite):
            return None
        out.s(T.CONSTANT, q.head + " " + _wrap(v) + " = " + L(v))
        return v


CONSTANT = ConstantAtInfinity()
POLYNOMIAL = PolynomialAtInfinity()
RATIONAL = RationalAtInfinity()
