"""Two linear equations in two unknowns: standard form, then the chosen school method."""

from . import texts as T
from .common import cases, rows, std_line
from .context import school_method
from .standard import needs_rearranging, std_steps

DET_LEVELS = ("l1", "l2", "l3")


class TwoByTwo:
    name = "linear 2×2"

    def applies(self, q):
        return q.linear and q.n == 2 and q.m == 2

    def solve(self, out, q, ctx):
        rs = rows(q.F, q.order)
        stds = [std_line(r, q.order) for r in rs]
        if q.eqs is not None and needs_rearranging(q.eqs, stds):
            out.s(T.STD2)
            std_steps(out, q.eqs, q.order, stds)
            out.s(T.BECOMES, cases(stds))
        method = school_method(q.method, q.level, DET_LEVELS)
        return ctx.two_by_two[method].solve(out, q, ctx)
