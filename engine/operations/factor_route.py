"""The factoring route of an expression with an unknown (operation "factor")."""

import sympy as sp

from engine.core import L, Lsum

from . import texts as T
from .common import is_poly, syms_of, terms_of
from .factoring import _show, factor_full
from .numbers import _root_step


def factor(ctx):
    """Factor a polynomial; a fraction goes on to simplification."""
    if ctx.numeric or ctx.op != "factor":
        return None
    e = ctx.e
    if not is_poly(e, syms_of(e)):
        return None
    out = ctx.out()
    order = None
    if ctx.raw.is_Add:
        order = _root_step(out, ctx.raw)
        if len(order) != len(terms_of(sp.expand(e))):
            order = None
    c, facs = factor_full(out, e, ctx.x, order)
    if not out.steps:
        out.s(T.NO_FACTOR)
    lhs = Lsum(order) if order else L(e)
    out.final = lhs + " = " + _show(c, facs, getattr(out, "disp", None))
    value = c * sp.Mul(*[f**k for f, k in facs])
    if sp.expand(value - e) == 0:
        out.check = T.FACTOR_CHECK
    return out
