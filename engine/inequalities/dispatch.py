"""The dispatcher: the methods of `methods.METHODS` in order; the first that applies
and gives a set answers."""
import sympy as sp

from engine.core import Fail
from . import texts as T
from .context import opened
from .methods import METHODS
from .problem import Ctx, Ineq

MAX_DEGREE = 48


def _too_high(q):
    num, den = sp.fraction(sp.together(q.f))
    for p in (num, den):
        if p.is_polynomial(q.x) and p.has(q.x) and sp.degree(p, q.x) > MAX_DEGREE:
            return True
    return False


def _ineq_core(out, rl, rr, op, x, level, families=False):
    """Solves rl op rr for x over the reals, writing the steps into out; returns the set.
    With `families` a periodic inequality may be answered by families with κ (a
    `trigonometric.Families`, only the entry takes it); without, it is refused."""
    q = Ineq(rl, rr, op, x, level)
    q.families = families
    if _too_high(q):
        raise Fail(T.TOO_HIGH.format(n=MAX_DEGREE))
    ctx = Ctx(_ineq_core, level)
    with opened(_ineq_core):
        for m in METHODS:
            if not m.applies(q):
                continue
            ss = m.solve(out, q, ctx)
            if ss is not None:
                return ss
    raise AssertionError("no inequality method answered: the last one always does")
