"""Two linear equations in two unknowns: standard form, then the chosen school method."""

from . import texts as T
from .context import school_method
from .standard import standard_form

DET_LEVELS = ("l1", "l2", "l3")


class TwoByTwo:
    name = "linear 2×2"

    def applies(self, q):
        return q.linear and q.n == 2 and q.m == 2

    def solve(self, out, q, ctx):
        standard_form(out, q, T.STD2)
        method = school_method(q.method, q.level, DET_LEVELS)
        return ctx.two_by_two[method].solve(out, q, ctx)
