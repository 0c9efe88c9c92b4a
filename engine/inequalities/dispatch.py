"""The dispatcher: the methods of `engine.inequalities.METHODS` in order; the first that applies
and gives a set answers."""
from .problem import Ctx, Ineq


def _ineq_core(out, rl, rr, op, x, level):
    """Solves rl op rr for x over the reals, writing the steps into out; returns the set."""
    from . import METHODS
    q = Ineq(rl, rr, op, x, level)
    ctx = Ctx(_ineq_core, level)
    for m in METHODS:
        if not m.applies(q):
            continue
        ss = m.solve(out, q, ctx)
        if ss is not None:
            return ss
    raise AssertionError("no inequality method answered: the last one always does")
