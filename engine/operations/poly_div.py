"""Division of polynomials, term by term: divide the leading terms, multiply back, subtract.

Example: (x² − 5x + 6) : (x − 2): x² : x = x, subtract x(x − 2), left −3x + 6;
−3x : x = −3, subtract −3(x − 2), left 0; so the quotient is x − 3, the remainder 0.
"""

import re

import sympy as sp

from engine.core import Fail, L, Out, P, pick_var

from . import texts as T

MAX_ROUNDS = 30
_SIGNS = re.compile("[:\uff1a÷]")


def _side(p):
    return "\\left(" + L(p) + "\\right)" if p.is_Add else L(p)


def _lead(p, x):
    return sp.LT(p, x) if p != 0 else sp.Integer(0)


def _horner_too(out, A, B, x):
    """A divisor x − ρ: the same division with Horner's scheme."""
    from .horner import _scheme

    pb = sp.Poly(B, x)
    if pb.degree() != 1 or pb.LC() != 1:
        return
    root = -pb.all_coeffs()[1]
    coeffs = sp.Poly(A, x).all_coeffs()
    middle, bottom = _scheme(coeffs, root)
    head = [L(c) for c in coeffs] + [L(root)]
    rows = [[""] + [L(m) for m in middle] + [""], [L(b) for b in bottom] + [""]]
    out.table(T.DIV_HORNER.format(r=L(root)), head, rows, "horner")


def _poly_div(text):
    """Polynomial division written with a division sign; Fail when it is not one."""
    sides = _SIGNS.split(text)
    if len(sides) != 2 or not all(s.strip() for s in sides):
        raise Fail(T.NOT_DIVISION)
    A, B = (sp.expand(P(s)) for s in sides)
    x = pick_var(A, B)
    if (x is None or (A.free_symbols | B.free_symbols) != {x} or not A.is_polynomial(x)
            or not B.is_polynomial(x) or sp.degree(B, x) < 1 or sp.degree(A, x) < sp.degree(B, x)):
        raise Fail(T.NOT_DIVISION)
    out = Out()
    out.input = _side(A) + " : " + _side(B)
    out.s(T.DIV_HEAD.format(a=L(A), b=L(B)))
    q, r, lb = sp.Integer(0), A, _lead(B, x)
    for _ in range(MAX_ROUNDS):
        if r == 0 or sp.degree(r, x) < sp.degree(B, x):
            break
        lr = _lead(r, x)
        t = sp.expand(lr / lb)
        prod = sp.expand(t * B)
        r = sp.expand(r - prod)
        q += t
        out.s(T.DIV_STEP.format(lead=L(lr), dlead=L(lb), q=L(t), d=L(B), p=L(prod), r=L(r)),
              sub=True)
    q = sp.expand(q)
    tail = "" if r == 0 else (" - " + L(-r) if L(r).startswith("-") else " + " + L(r))
    prod = "\\left(" + L(B) + "\\right)" + ("" if q == 1 else "\\left(" + L(q) + "\\right)")
    out.s(T.DIV_RESULT.format(q=L(q), r=L(r)), L(A) + " = " + prod + tail)
    _horner_too(out, A, B, x)
    if r == 0:
        out.s(T.DIV_EXACT)
    out.final = "π(x) = " + L(q) + ", \\quad υ(x) = " + L(r)
    if sp.expand(B * q + r - A) == 0:
        out.check = T.DIV_CHECK
    return out
