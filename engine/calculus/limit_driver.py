"""The limit driver: the school methods in the teacher's order, each tried on a fresh
recorder; the first that gives a value keeps its steps. Then the limit laws part by part.

`ROUTE` is the ordered list of method objects (`name`, `applies(q)`, `solve(out, q, ctx)`);
reorder it here, not in the methods. A method returns a limit value or None ("not my
form", or it did not get through); it calls the driver again only through `ctx`.
"""
from . import (limit_abs, limit_bounded, limit_frac0, limit_hospital, limit_infinity,
               limit_known, limit_oscillation, limit_parts, limit_powexp, limit_prod_hospital,
               limit_roots, limit_sign_rule, limit_squeeze, limit_substitution, limit_tangent,
               limit_zero_zero)
from engine.core.budget import check

from .limit_context import copy_steps
from .limit_values import LIBRARY_ERRORS

MAX_DEPTH = 4

ROUTE = (
    limit_tangent.METHOD,          # εφ as ημ/συν at a point where συν vanishes
    limit_tangent.COTANGENT,       # σφ as συν/ημ
    limit_frac0.DIRECT,            # non-zero over zero, not a rational function
    limit_oscillation.METHOD,      # ημ or συν of an angle that runs away
    limit_bounded.METHOD,          # bounded terms over an infinite denominator
    limit_powexp.METHOD,           # x in base and exponent
    limit_squeeze.METHOD,          # bounded times something that tends to 0
    limit_known.METHOD,            # the known limits of ln, e^x, a^x
    limit_prod_hospital.METHOD,    # 0·∞ with a logarithm, as a quotient
    limit_prod_hospital.RATIONAL,  # 0·∞: a rational factor that runs away
    limit_infinity.CONSTANT,
    limit_infinity.POLYNOMIAL,
    limit_infinity.RATIONAL,
    limit_roots.METHOD,
    limit_hospital.AT_INFINITY,
    limit_abs.METHOD,              # absolute values that vanish at the point, side by side
    limit_substitution.METHOD,
    limit_zero_zero.METHOD,
    limit_sign_rule.METHOD,
    limit_hospital.AT_POINT,
)

FALLBACK = limit_parts.METHOD


def _try(method, q, ctx):
    out = ctx.out()
    try:
        if not method.applies(q):
            return None, None
        v = method.solve(out, q, ctx)
    except LIBRARY_ERRORS:   # the algebra system gave up inside the method: not its form
        return None, None
    return v, out


def _lim_steps0(q, ctx):
    if q.depth > MAX_DEPTH:
        return None, None
    for method in ROUTE:
        check()     # where there is no interval timer, the clock is looked at here
        v, out = _try(method, q, ctx)
        if v is not None:
            return v, out
    return None, None


def _lim_steps(out, q, ctx):
    """The limit of q with its steps appended to out; the value or None."""
    v, got = _lim_steps0(q, ctx)
    if v is None and q.depth <= MAX_DEPTH:
        v, got = _try(FALLBACK, q, ctx)
    if v is None:
        return None
    copy_steps(out, got)
    return v
