"""Division of fractions: multiply by the reciprocal of the divisor.

Example: 2/3 : 4/9 = 2/3 · 9/4 = (2·9)/(3·4) = 18/12 = 3/2.
"""

import re

import sympy as sp

from engine.core import Fail, L, P, chain

from . import texts as T

_SIGN = re.compile("[:\uff1a÷]")
_ONE_NUMBER = re.compile(r"\s*(\(\s*)?-?\s*\d+\s*(/\s*\d+\s*)?(\)\s*)?")


def _frac_tex(r):
    n, d = sp.fraction(abs(r))
    s = str(n) if d == 1 else "\\dfrac{" + str(n) + "}{" + str(d) + "}"
    return ("-" + s) if r < 0 else s


def _fraction_division(out, ctx):
    """Route for one number divided by another, at least one of them a fraction."""
    parts = _SIGN.split(ctx.text)
    try:
        a, b = (P(p) for p in parts)
    except Fail:  # a part the reader does not take is no fraction of this route
        return None
    if not (a.is_Rational and b.is_Rational) or b == 0 or (a.is_Integer and b.is_Integer):
        return None
    inv = 1 / b
    (na, da), (nb, db) = sp.fraction(a), sp.fraction(inv)
    num, den = na * nb, da * db
    shown_b = _frac_tex(b)
    if b < 0:
        shown_b = "\\left(" + shown_b + "\\right)"
    head = _frac_tex(a) + " : " + shown_b
    out.input = head
    shown_inv = _frac_tex(inv)
    if inv < 0:
        shown_inv = "\\left(" + shown_inv + "\\right)"
    prod = ("\\dfrac{" + _pf(na) + "\\cdot " + _pf(nb) + "}{" + str(da) + "\\cdot " + str(db)
            + "}")
    out.s(T.FRAC_DIVIDE, chain(head, _frac_tex(a) + "\\cdot " + shown_inv, prod,
                               "\\dfrac{" + str(num) + "}{" + str(den) + "}", L(a / b)))
    out.final = L(a / b)
    out.check = T.EXACT
    return out


class FractionDivision:
    """Route for one number divided by another, at least one of them a fraction."""
    name = "division of fractions"

    def applies(self, q):
        parts = _SIGN.split(q.text)
        return q.numeric and len(parts) == 2 and all(_ONE_NUMBER.fullmatch(p) for p in parts)

    def solve(self, out, q, ctx):
        return _fraction_division(out, q)


_TIMES = re.compile("[*·×⋅\u2219]")


def _fraction_product(out, ctx):
    """Route for a product of numbers, at least one a fraction: numerators times numerators,
    denominators times denominators. Example: 1/2 · 4/5 = (1·4)/(2·5) = 4/10 = 2/5."""
    parts = _TIMES.split(ctx.text)
    try:
        nums = [P(p) for p in parts]
    except Fail:  # a part the reader does not take is no fraction of this route
        return None
    if not all(n.is_Rational for n in nums) or all(n.is_Integer for n in nums):
        return None
    tops = [sp.fraction(n)[0] for n in nums]
    bots = [sp.fraction(n)[1] for n in nums]
    value = sp.Mul(*nums)
    num, den = sp.Mul(*tops), sp.Mul(*bots)
    head = "\\cdot ".join(_frac_tex(n) if n >= 0 else "\\left(" + _frac_tex(n) + "\\right)"
                           for n in nums)
    out.input = head
    out.s(T.FRAC_MUL, chain(head, "\\dfrac{" + "\\cdot ".join(_pf(t) for t in tops) + "}{"
                            + "\\cdot ".join(str(b) for b in bots) + "}",
                            "\\dfrac{" + str(num) + "}{" + str(den) + "}", L(value)))
    out.final = L(value)
    out.check = T.EXACT
    return out


class FractionProduct:
    """Route for a product of numbers, at least one a fraction."""
    name = "product of fractions"

    def applies(self, q):
        parts = _TIMES.split(q.text)
        return q.numeric and len(parts) >= 2 and all(_ONE_NUMBER.fullmatch(p) for p in parts)

    def solve(self, out, q, ctx):
        return _fraction_product(out, q)


def _pf(n):
    return "\\left(" + str(n) + "\\right)" if n < 0 else str(n)
