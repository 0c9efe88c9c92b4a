"""The factoring route of an expression with an unknown (operation "factor").

Example: x(x + 1) + 2(x + 1): the written terms share the bracket x + 1, so
x(x + 1) + 2(x + 1) = (x + 1)(x + 2).
"""

import sympy as sp

from engine.core import EV, L, LR, Lsum, chain

from . import texts as T
from .common import is_poly, syms_of, terms_of
from .context import raw_terms
from .factoring import _merge, _show, factor_full
from .numbers import _root_step


def _common_bracket(out, raw, x):
    """A bracket shared by the written terms taken out first; None when there is none."""
    terms = [EV(t) for t in raw_terms(raw)]
    if len(terms) < 2 or not all(is_poly(t, syms_of(t)) for t in terms if t.free_symbols):
        return None
    g = sp.factor(sp.gcd_list(terms))
    g_poly = sp.expand(g)
    if not g_poly.is_Add:
        return None
    quotients = [sp.cancel(t / g_poly) for t in terms]
    rest = sp.expand(sp.Add(*quotients))
    gl = "\\left(" + L(g_poly) + "\\right)"
    out.s(T.COMMON.format(cf=gl),
          chain(LR(raw), gl + "\\left(" + Lsum([sp.expand(q) for q in quotients]) + "\\right)",
                gl + ("\\left(" + L(rest) + "\\right)" if rest.is_Add else L(rest))))
    c1, f1 = factor_full(out, g_poly, x)
    if rest.free_symbols:
        c2, f2 = factor_full(out, rest, x)
    else:
        c2, f2 = rest, []
    return c1 * c2, _merge(f1 + f2)


def factor(ctx):
    """Factor a polynomial; a fraction goes on to simplification."""
    if ctx.numeric or ctx.op != "factor":
        return None
    e = ctx.e
    if not is_poly(e, syms_of(e)):
        return None
    out = ctx.out()
    order = None
    found = _common_bracket(out, ctx.raw, ctx.letter) if ctx.raw.is_Add else None
    if found is None and ctx.raw.is_Add:
        order = _root_step(out, ctx.raw)
        if len(order) != len(terms_of(sp.expand(e))) or any(t.is_Add for t in order):
            order = None
    c, facs = found if found else factor_full(out, e, ctx.letter, order)
    value = c * sp.Mul(*[f**k for f, k in facs])
    if sp.expand(value - e) != 0:
        c, fl = sp.factor_list(e)
        facs = [(f, int(k)) for f, k in fl]
        out.cas = True
    if not out.steps:
        out.s(T.NO_FACTOR)
    lhs = Lsum(order) if order else LR(ctx.raw)
    out.final = chain(lhs, _show(c, facs, getattr(out, "disp", None)))
    if sp.expand(c * sp.Mul(*[f**k for f, k in facs]) - e) == 0:
        out.check = T.FACTOR_CHECK
    return out
