"""Any other linear system: successive elimination by the algebra system."""

from . import texts as T
from .common import inconsistent, linsolve, satisfies, sys_final
from .degenerate import free_form, indefinite_text


class LinearByComputer:
    name = "linear by computer"

    def applies(self, q):
        return q.linear

    def solve(self, out, q, ctx):
        out.s(T.LINSOLVE)
        out.cas = True
        got = linsolve(q.F, q.order)
        if got is None:
            out.final = T.FIN_NONE
            out.check = T.CHK_NONE if inconsistent(q.F, q.order) else None
            return out
        if any(got[v].free_symbols for v in q.order):
            bound, free = free_form(q.F, q.order)
            out.final = indefinite_text(q.order, bound, free, head=T.FIN_INDEF_CAS)
            out.check = T.CHK_INFINITE if satisfies(q.F, bound) else None
            return out
        return sys_final(out, got, q.F, q.order)
