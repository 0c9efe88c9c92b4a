"""The inequality solver of the request, for code that has no method context at hand.

A method calls back through its `ctx` (`ctx.sub`). A helper deep in a family module, reached
also from the double inequalities and the chains, solves its side inequality through
`solve_side`, which the dispatcher opens for the request, so no family module imports the
dispatcher.
"""
from contextvars import ContextVar

_SOLVER = ContextVar("inequality_solver", default=None)


class opened:
    """Opens the solver for the block, unless one is open already."""

    def __init__(self, solve):
        self.solve, self.token = solve, None

    def __enter__(self):
        if _SOLVER.get() is None:
            self.token = _SOLVER.set(self.solve)
        return self

    def __exit__(self, *exc):
        if self.token is not None:
            _SOLVER.reset(self.token)
            self.token = None
        return False


def solve_side(out, rl, rr, op, x, level, families=False):
    """rl op rr solved by the methods in order: the dispatcher's `_ineq_core`."""
    solve = _SOLVER.get()
    if solve is None:
        raise LookupError("a side inequality outside the solving of an inequality")
    return solve(out, rl, rr, op, x, level, families)
