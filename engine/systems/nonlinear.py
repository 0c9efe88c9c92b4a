"""Systems that are not linear: a word when a linear method was asked for, then the
non-linear methods in order (square substitution, one equation in one unknown,
substitution from a first-degree unknown, the algebra system).
"""
from . import texts as T
from .common import join, nonlinear_numbers, numbers_text


class NonLinear:
    name = "non-linear"

    def applies(self, q):
        return not q.linear

    def solve(self, out, q, ctx):
        if q.method in ("det", "elim"):
            ns = nonlinear_numbers(q.F, q.order)
            which = (T.NOT_LINEAR_ONE.format(n=ns[0]) if len(ns) == 1 else
                     T.NOT_LINEAR_MANY.format(ns=numbers_text(ns)))
            head = T.NOT_LINEAR_DET if q.method == "det" else T.NOT_LINEAR_ELIM
            out.s(head + T.NOT_LINEAR.format(which=which))
        for method in ctx.nonlinear:
            if not method.applies(q):
                continue
            o = ctx.out()
            got = method.solve(o, q, ctx)
            if got is None:
                continue
            join(out, o)
            out.final, out.check = o.final, o.check
            return out
        return None
