"""Trinomial αx² + βx + γ factored by its discriminant Δ = β² − 4αγ.

Example: 2x² − 3x + 1 has Δ = 1, roots 1/2 and 1, so 2x² − 3x + 1 = 2(x − 1/2)(x − 1).
"""

import re

import sympy as sp

from engine.core import L, chain

from . import texts as T
from .common import exact
from .factor_parts import _show


def _dw(n):
    """A coefficient inside the discriminant's formula, bracketed where it needs it."""
    n = sp.sympify(n)
    s = L(n)
    if (s.startswith("-") or (n.is_Rational and not n.is_Integer) or n.is_Add
            or (n.is_number and not n.is_Rational and n not in (sp.pi, sp.E))):
        return "\\left(" + s + "\\right)"
    return s


def delta_str(a, b, c):
    """Δ = β² − 4αγ written out for the coefficients a, b, c."""
    a, b, c = sp.sympify(a), sp.sympify(b), sp.sympify(c)
    b2, ac4 = sp.expand(b**2), sp.expand(4 * a * c)
    neg = bool(ac4 < 0) if ac4.is_number else ac4.could_extract_minus_sign()
    third = L(b2) + (" + " + L(-ac4) if neg else " - " + L(ac4))
    return chain("Δ = β^2 - 4αγ",
                 _dw(b) + "^2 - 4" + "\\cdot " + _dw(a) + "\\cdot " + _dw(c),
                 third, L(sp.expand(b2 - ac4)))


def _root_text(r):
    s = L(r)
    return "\\left(" + s + "\\right)" if s.startswith("-") else s


def _two_roots(out, q, v, a, b, D):
    sq = sp.sqrt(D)
    roots = sorted({exact((-b - sq) / (2 * a)), exact((-b + sq) / (2 * a))},
                   key=lambda r: float(r))
    out.s(T.TRI_POS, "ρ_{1,2} = \\dfrac{-β \\pm \\sqrt{Δ}}{2α} = \\dfrac{" + L(-b) + " \\pm "
          + L(sq) + "}{" + L(2 * a) + "}")
    for i, r in enumerate(roots, 1):
        top = sp.expand(2 * a * r)
        sign = "+" if sp.expand(top - (-b + sq)) == 0 else "-"
        frac = None
        if 2 * a != 1 and (sq.is_Rational or len(sp.Add.make_args(top)) == 1):
            frac = "\\dfrac{" + L(top) + "}{" + L(2 * a) + "}"
        out.s("", chain("ρ_" + str(i), "\\dfrac{" + L(-b) + " " + sign + " " + L(sq) + "}{"
                        + L(2 * a) + "}", frac, L(r)), sub=True)
    text = T.TRI_FORM.format(a=L(a), r1=L(roots[0]), r2=L(roots[1]))
    if v.name != "x":
        text = re.sub(r"(?<![\\a-zA-Z])x(?![a-zA-Z])", lambda m: L(v), text)
    middle = None
    if any(r < 0 for r in roots):
        head = "" if a == 1 else ("-" if a == -1 else L(a))
        middle = head + "".join("\\left(" + L(v) + " - " + _root_text(r) + "\\right)"
                                for r in roots)
    facs = [(v - roots[0], 1), (v - roots[1], 1)]
    out.s(text, chain(L(q), middle, _show(a, facs)))
    return a, facs


def _factor_trinomial(out, q, v):
    """Factor a second-degree polynomial in v with rational coefficients."""
    a, b, c = sp.Poly(q, v).all_coeffs()
    D = sp.expand(b**2 - 4 * a * c)
    out.s(T.TRI_HEAD.format(a=L(a), b=L(b), c=L(c)), delta_str(a, b, c))
    if D < 0:
        out.s(T.TRI_NEG)
        return sp.Integer(1), [(q, 1)]
    if D == 0:
        r = -b / (2 * a)
        out.s(T.TRI_ZERO.format(r=L(r)), L(q) + " = " + _show(a, [(v - r, 2)]))
        return a, [(v - r, 2)]
    return _two_roots(out, q, v, a, b, D)
