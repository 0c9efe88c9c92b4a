"""What an equation method may call back while one equation is being solved.

The dispatcher opens a `Ctx` for the outermost equation of a request and every method gets
it: `ctx.solve` for a side equation (through the rows again), `ctx.fallback` for the
algebra system's turn, `ctx.recorder` for a scratch recorder, `ctx.level` for the school
level asked. The family functions deep inside a method, called from several places, reach
the same context through `solve_side`, so no family module imports the dispatcher.

    solve_side(o, sp.Abs(x - 1), 2, x, "l2")   # the side equation |x - 1| = 2, by the rows
"""
from contextvars import ContextVar

_CURRENT = ContextVar("equation_context", default=None)


class Ctx:
    """The call-backs of one request's equations."""

    __slots__ = ("solve", "fallback", "recorder", "level")

    def __init__(self, solve, fallback, recorder, level):
        self.solve, self.fallback, self.recorder, self.level = solve, fallback, recorder, level


def current():
    """The open context, or None outside the solving of an equation."""
    return _CURRENT.get()


class opened:
    """Opens ctx for the block, unless one is open already (a side equation keeps its
    request's context); gives the context in force."""

    def __init__(self, ctx):
        self.ctx, self.token = ctx, None

    def __enter__(self):
        now = _CURRENT.get()
        if now is not None:
            return now
        self.token = _CURRENT.set(self.ctx)
        return self.ctx

    def __exit__(self, *exc):
        if self.token is not None:
            _CURRENT.reset(self.token)
            self.token = None
        return False


def solve_side(out, lhs, rhs, x, level, raw=None):
    """A side equation lhs = rhs solved by the rows of the open context."""
    ctx = _CURRENT.get()
    if ctx is None:
        raise LookupError("a side equation outside the solving of an equation")
    return ctx.solve(out, lhs, rhs, x, level, raw)
