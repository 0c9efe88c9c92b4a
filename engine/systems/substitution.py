"""Two linear equations in two unknowns by substitution.

    x + y = 5; x - y = 1  ->  y = 5 - x from the 1st, x - (5 - x) = 1, x = 3,
    y = 5 - 3 = 2
"""
import sympy as sp

from engine.core import L, Lsum, chain
from engine.equations import iff_join, lin_chain, linear_eq, _open_par
from . import texts as T
from .common import (Ln, inconsistent, linsolve, nice_sum, nice_terms, with_factor, row_terms, show_subs, solve_for_str, solved_for,
                     sys_final, TwoByTwoMethod)
from .degenerate import degenerate, free_form


class Substitution(TwoByTwoMethod):
    name = "sub"

    def work(self, out, rs, F, order):
        return sub2(out, rs, F, order)


def _lhs(r, order):
    return sum(c * v for c, v in zip(r[:-1], order))


def _value_chain(r, order, v):
    """The chain of a one-unknown row solved for v, or "v = value"."""
    ch = lin_chain(_lhs(r, order), r[-1], v)
    return ch or (L(v) + " = " + L(solved_for(r, order, v)))


def sub2(out, rs, F, order):
    x, y = order
    if any(r[0] == 0 and r[1] == 0 for r in rs):
        D = rs[0][0] * rs[1][1] - rs[1][0] * rs[0][1]
        Dx = rs[0][2] * rs[1][1] - rs[1][2] * rs[0][1]
        Dy = rs[0][0] * rs[1][2] - rs[1][0] * rs[0][2]
        return degenerate(out, sp.expand(D), sp.expand(Dx), sp.expand(Dy), F, order)
    for i, r in enumerate(rs):
        one = [j for j in (0, 1) if r[j] != 0]
        if len(one) == 1:
            return _one_unknown(out, rs, i, one[0], F, order)
    i, v = _choose(rs, order)
    k = 1 - i
    w = order[1 - order.index(v)]
    r = rs[i]
    expr = solved_for(r, order, v)
    out.s(T.SUB_SOLVE_FOR.format(n=i + 1, v=L(v)),
          solve_for_str(_lhs(r, order), r[-1], v, expr))
    other = rs[k]
    cw, cv = other[order.index(w)], other[order.index(v)]
    shown = [(L(cw * w) if cw != 0 else None), with_factor(cv, expr)]
    lt = ([cw * w] if cw != 0 else []) + [sp.Mul(cv, nice_sum(expr), evaluate=False)]
    if order.index(v) < order.index(w):
        lt, shown = lt[::-1], shown[::-1]
    rt = [other[-1]]
    out.s(T.SUB_REPLACE.format(n=k + 1), Lsum([t for t in shown if t]) + " = " + L(rt[0]))
    lt, rt = _open_par(out, lt, rt)
    sol = linear_eq(out, lt, rt, w)
    if sol.kind in ("all", "none"):
        out.s(T.SUB_INDEF if sol.kind == "all" else T.SUB_IMPOSSIBLE)
        got = linsolve(F, order)
        if sol.kind == "all":
            out.final = T.FIN_INDEF
            ok = got is not None and any(got[u].free_symbols for u in order)
        else:
            out.final = T.FIN_NONE
            ok = inconsistent(F, order)
        out.check = T.CHK_CAS if ok else None
        if sol.kind == "all" and ok:
            bound, free = free_form(F, order)
            from .degenerate import indefinite_text
            out.final = indefinite_text(order, bound, free)
        return out
    wv = sol.vals[0]
    vv = sp.expand(expr.subs(w, wv))
    out.s(T.SUB_BACK.format(w=L(w), val=L(wv), v=L(v), expr=Ln(expr)),
          chain(L(v), show_subs(nice_terms(expr), {w: wv}), L(vv)))
    return sys_final(out, {w: wv, v: vv}, F, order)


def _choose(rs, order):
    for i, r in enumerate(rs):
        if abs(r[1]) == 1:
            return i, order[1]
        if abs(r[0]) == 1:
            return i, order[0]
    r = rs[0]
    return 0, (order[1] if r[1] != 0 else order[0])


def _one_unknown(out, rs, i, j, F, order):
    r = rs[i]
    v = order[j]
    w = order[1 - j]
    val = solved_for(r, order, v)
    out.s(T.SUB_ONE.format(n=i + 1, v=L(v)), _value_chain(r, order, v))
    k = 1 - i
    other = rs[k]
    if other[1 - j] == 0:
        # both rows hold v alone: consistent or not, w is free or there is no solution
        got = linsolve(F, order)
        if got is None:
            out.s(T.SUB_IMPOSSIBLE)
            out.final = T.FIN_NONE
            out.check = T.CHK_CAS if inconsistent(F, order) else None
            return out
        bound, free = free_form(F, order)
        from .degenerate import indefinite_text
        out.s(T.SUB_INDEF)
        out.final = indefinite_text(order, bound, free)
        out.check = T.CHK_CAS if free else None
        return out
    terms = row_terms(other, order)
    shown = show_subs(terms, {v: val}) + " = " + L(other[-1])
    rest = sp.expand(_lhs(other, order).subs(v, val))
    ch = lin_chain(rest, other[-1], w)
    out.s(T.PUT_IN.format(v=L(v), val=L(val), n=k + 1), iff_join(shown, ch or ""))
    wv = sp.expand((other[-1] - other[j] * val) / other[1 - j])
    return sys_final(out, {v: val, w: wv}, F, order)
