"""The last resort for a non-linear system: the algebra system solves it whole.

Only polynomial and rational systems go here: for them SymPy's solve finds every
solution; with trigonometric, exponential or logarithmic terms it may return only some.
"""
import sympy as sp

from engine.core import Fail
from . import texts as T
from .common import pairs_final, satisfies, sys_valid


def _algebraic(q):
    for f in q.F:
        num, den = sp.fraction(sp.together(f))
        for e in (num, den):
            try:
                sp.Poly(e, *q.order)
            except sp.PolynomialError:   # a term that is no polynomial in the unknowns
                return False
    return True


class ByComputer:
    name = "by computer"

    def applies(self, q):
        return True

    def solve(self, out, q, ctx):
        if not _algebraic(q):
            raise Fail(T.NOT_SOLVED)
        out.cas = True
        out.s(T.BY_COMPUTER)
        sols = sp.solve(q.F, *q.order, dict=True)
        kept = []
        for s in sols:
            if not all(sp.sympify(val).is_real for val in s.values()):
                continue
            full = {v: s.get(v, v) for v in q.order}
            if all(v in s for v in q.order) and not sys_valid(q.F, full):
                continue
            kept.append(full)
        if not kept:
            out.final = T.FIN_NO_REAL
            return out
        out.final = pairs_final(q.order, kept)
        every = all(not sp.sympify(val).free_symbols for s in kept for val in s.values())
        out.check = T.CHK_EACH if every and all(satisfies(q.F, s) for s in kept) else None
        return out
