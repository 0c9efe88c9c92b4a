"""More linear equations than unknowns: solve a square part, test the rest.

    x + y = 2; x - y = 0; 2x + y = 3  ->  (1, 1) from the first two; the third holds
"""
import sympy as sp

from engine.core import EV, L
from engine.equations import _absorb
from . import texts as T
from .common import System, inconsistent, linsolve, ordinal, rows, sys_final


class OverDetermined:
    name = "over-determined"

    def applies(self, q):
        return q.linear and q.n > q.m and q.m in (2, 3)

    def solve(self, out, q, ctx):
        n = q.m
        base = None
        for s in range(q.n - n + 1):
            A = sp.Matrix([list(r[:n]) for r in rows(q.F[s:s + n], q.order)])
            if A.det() != 0:
                base = list(range(s, s + n))
                break
        if base is None:
            return None
        out.s(T.OVER.format(n=q.n, m=n, which=", ".join(ordinal(i + 1) for i in base)))
        eqs = [q.eqs[i] for i in base] if q.eqs is not None else None
        qb = System([q.F[i] for i in base], q.order, q.level, q.method, eqs=eqs)
        o2 = ctx.out()
        ctx.solve_system(o2, qb)
        _absorb(out, o2)
        sol = linsolve(qb.F, q.order)
        ok = True
        for i in range(q.n):
            if i in base:
                continue
            if q.eqs is not None:
                a, b = q.eqs[i]
                lv, rv = sp.simplify(EV(a).subs(sol)), sp.simplify(EV(b).subs(sol))
            else:
                lv, rv = sp.simplify(q.F[i].subs(sol)), sp.S.Zero
            holds = sp.simplify(lv - rv) == 0
            ok = ok and holds
            out.s(T.OVER_TEST.format(ord=ordinal(i + 1), l=L(lv), r=L(rv)) +
                  (T.HOLDS if holds else T.HOLDS_NOT))
        if ok:
            return sys_final(out, sol, q.F, q.order)
        out.s(T.OVER_IMPOSSIBLE)
        out.final = T.FIN_IMPOSSIBLE
        out.check = T.CHK_NONE if inconsistent(q.F, q.order) else None
        return out
