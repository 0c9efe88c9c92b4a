"""The dispatcher: recognise the type of an equation and hand it on.

The methods are tried in the order of `rows.ROWS`; the first whose `applies(q)` holds
solves it, and a `solve` that gives None lets the next one try. Every method gets the
request's `Ctx` (context.py): the side-equation solver (this dispatcher), the fallback,
the recorder factory and the level.

    2(x+1) = 2x + 2  ->  "power of a first-degree base": the linear school method, identity
    x^x = 27         ->  "variable base and exponent": the fallback, obvious root 3
"""
import sympy as sp

from engine.core import EV
from .common import scratch, terms_of
from .context import Ctx, opened
from . import fallback
from .fallback import fall_back
from .rows import ROWS


class Eq:
    """One equation as the methods see it."""

    def __init__(self, lhs, rhs, x, level, raw):
        self.lhs, self.rhs, self.x, self.level, self.raw = lhs, rhs, x, level, raw
        self.lhs_e, self.rhs_e = EV(lhs), EV(rhs)
        self.f = self.lhs_e - self.rhs_e
        self.others = self.f.free_symbols - {x}
        src = raw if raw is not None else (lhs, rhs)
        self.lt, self.rt = terms_of(src[0]), terms_of(src[1])


def new_ctx(level):
    """The context of a request whose outermost equation is at this level."""
    return Ctx(solve_eq_core, fall_back, scratch, level)


def solve_eq_core(out, lhs, rhs, x, level, raw=None):
    """The first method of ROWS that applies and answers; the fallback when none does."""
    q = Eq(sp.sympify(lhs), sp.sympify(rhs), x, level, raw)
    with opened(new_ctx(level)) as ctx:
        for method in ROWS:
            if method.applies(q):
                sol = method.solve(out, q, ctx)
                if sol is not None:
                    return sol
        return fall_back(out, q)


def generic_eq(out, lhs, rhs, x, raw=None, level=None):
    """The fallback for a caller outside the rows (a system's equation in one unknown), with
    the side-equation solver open for the school arguments it tries first."""
    with opened(new_ctx(level)):
        return fallback.generic_eq(out, lhs, rhs, x, raw=raw)


def method_of(lhs, rhs, x, level="gym", raw=None):
    """(name, Sol, recorder) of the method that answers lhs = rhs; the name is "fallback"
    when none does (the recorder's `cas` tells whether a method handed over to it)."""
    q = Eq(sp.sympify(lhs), sp.sympify(rhs), x, level, raw)
    with opened(new_ctx(level)) as ctx:
        for method in ROWS:
            if method.applies(q):
                o = scratch()
                sol = method.solve(o, q, ctx)
                if sol is not None:
                    return method.name, sol, o
        o = scratch()
        return "fallback", fall_back(o, q), o


def rows_of(lhs, rhs, x, level="gym", raw=None):
    """The names of the methods whose test holds, in order (for debugging)."""
    q = Eq(sp.sympify(lhs), sp.sympify(rhs), x, level, raw)
    return [method.name for method in ROWS if method.applies(q)]
