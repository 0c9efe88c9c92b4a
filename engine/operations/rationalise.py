"""A root in the denominator made rational: multiply both terms of the fraction by the root,
or by the conjugate expression and use (α − β)(α + β) = α² − β².

Examples: 1/√2 = √2/(√2·√2) = √2/2;
2/(√3 − 1) = 2(√3 + 1)/((√3 − 1)(√3 + 1)) = 2(√3 + 1)/(3 − 1) = √3 + 1.
"""

import sympy as sp

from engine.core import EV, L, LR, Lsum, chain, pw

from . import texts as T
from .common import exact, is_neg, n6


def _root(t):
    """t holds a square root of a positive integer."""
    return any(n.is_Pow and n.exp == sp.Rational(1, 2) and n.base.is_Integer
               for n in sp.preorder_traversal(t))


def _fraction(raw):
    """(numerator, denominator) of raw written as one quotient, or None."""
    if raw.is_Pow and raw.exp == -1:
        return sp.Integer(1), raw.base
    if not raw.is_Mul:
        return None
    num, den = [], []
    for f in raw.args:
        if f.is_Pow and f.exp == -1:
            den.append(f.base)
        else:
            num.append(f)
    if len(den) != 1:
        return None
    return (sp.Mul(*num, evaluate=False) if len(num) > 1 else
            (num[0] if num else sp.Integer(1))), den[0]


def _monomial(n, d, nv, dv):
    """c√a in the denominator: multiply by √a; (text, chain parts, value) or None."""
    roots = [f for f in sp.Mul.make_args(dv) if f.is_Pow and f.exp == sp.Rational(1, 2)]
    if len(roots) != 1:
        return None
    r = roots[0]
    bottom = exact(dv * r)
    return (T.RATIONAL_ROOT.format(r=L(r)),
            ["\\dfrac{" + LR(n) + "}{" + LR(d) + "}",
             "\\dfrac{" + LR(n) + "\\cdot " + L(r) + "}{" + LR(d) + "\\cdot " + L(r) + "}",
             "\\dfrac{" + L(sp.expand(nv * r)) + "}{" + L(bottom) + "}"],
            sp.expand(nv * r) / bottom)


def _conjugate(n, d, nv, dv):
    """α ± β with a root in the denominator: multiply by the conjugate α ∓ β."""
    if not d.is_Add or len(d.args) != 2:
        return None
    a, b = (EV(t) for t in d.args)
    conj = a - b
    bottom = sp.expand(a**2 - b**2)
    if bottom == 0 or _root(bottom):
        return None
    conj_t = "\\left(" + LR(sp.Add(a, -b, evaluate=False)) + "\\right)"
    top_t = (conj_t[6:-7] if nv == 1 else
             (L(nv) if nv.is_Atom else "\\left(" + L(nv) + "\\right)") + conj_t)
    return (T.CONJUGATE.format(c=conj_t[6:-7]),
            ["\\dfrac{" + LR(n) + "}{" + LR(d) + "}",
             "\\dfrac{" + top_t + "}{\\left(" + LR(d) + "\\right)" + conj_t + "}",
             "\\dfrac{" + top_t + "}{" + pw(a) + "^2 - " + pw(-b if is_neg(b) else b) + "^2}",
             "\\dfrac{" + top_t + "}{" + L(bottom) + "}"],
            sp.expand(nv * conj) / bottom, (sp.expand(nv * conj), bottom))


def _kept(top, bottom):
    """The rationalised fraction reduced and kept as a fraction, the root first:
    (√3 + 1)/2, not 1/2 + √3/2; 4(√5 − 1)/4 is √5 − 1."""
    c, prim = sp.expand(top).as_content_primitive()
    if not (c.is_Rational and bottom.is_Integer):
        return L(sp.expand(top) / bottom)
    g = sp.gcd(c, bottom)
    num, den = sp.expand(prim * c / g), bottom / g
    if den < 0:
        num, den = sp.expand(-num), -den
    terms = sorted(sp.Add.make_args(num), key=lambda t: t.is_Rational)
    if is_neg(terms[0]) and len(terms) > 1 and not is_neg(terms[-1]):
        terms = terms[::-1] if len(terms) == 2 else terms
    tex = Lsum(terms)
    return tex if den == 1 else "\\dfrac{" + tex + "}{" + L(den) + "}"


def _rationalise(out, ctx):
    """Route for one number fraction whose denominator holds a square root."""
    found = _fraction(ctx.raw)
    if found is None:
        return None
    n, d = found
    nv, dv = EV(n), EV(d)
    if not _root(dv) or _root(sp.fraction(sp.radsimp(nv / dv))[1]) or nv.has(sp.Function):
        return None
    v = exact(ctx.e)
    try:
        found = (_monomial(n, d, nv, dv) if dv.is_Mul or dv.is_Pow
                 else _conjugate(n, d, nv, dv))
    except (TypeError, ValueError):
        return None
    if found is None or sp.simplify(found[2] - v) != 0:
        return None
    text, parts = found[0], found[1]
    shown = L(v)
    if len(found) > 3:
        shown = _kept(*found[3])
    out.s(text, chain(*parts, shown))
    out.final = shown + ("" if v.is_Rational else " \\approx " + n6(v))
    out.check = T.EXACT
    return out


class Rationalise:
    """Route for one number fraction whose denominator holds a square root."""
    name = "rationalising a denominator"

    def applies(self, q):
        return q.numeric

    def solve(self, out, q, ctx):
        return _rationalise(out, q)
