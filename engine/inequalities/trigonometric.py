"""Inequalities in one trigonometric function of one linear argument, answered as families
over the reals with an integer κ, by the arcs of the unit circle on one turn.

    2ημx > 1             ->  π/6 + 2κπ < x < 5π/6 + 2κπ
    ημ(2x + π/3) < 1/2   ->  π/4 + κπ < x < 11π/12 + κπ
    2ημ²x − 3ημx + 1 > 0 ->  t = ημx, −1 ≤ t < 1/2 or ..., each piece back to arcs

An answer is shown only after sampling it against the inequality over several periods,
negative x and the family ends included; anything else is left to the refusal of the
algebra-system method (one period of a periodic set is never an answer).
"""
import sympy as sp

from engine.core import EV, Fail, L, LR, Out
from engine.core.budget import limit
from . import texts as T
from . import trig_mixed
from . import trig_texts as TT
from .attempt import GIVES_UP
from .relations import FLIP, RLX
from .sets import _ineq_final
from .trig_angles import degrees, shown_members, unknown_in_degrees
from .trig_circle import FUNCS, Families, _answer, _one_function, _solve, tu_tex

SECONDS = 3.0

__all__ = ["Families", "METHOD", "chain"]


class Trigonometric:
    name = "trigonometric"

    def applies(self, q):
        return (getattr(q, "families", False) and not q.others
                and any(isinstance(n, FUNCS) and n.has(q.x)
                        for n in sp.preorder_traversal(q.f)))

    def solve(self, out, q, ctx):
        got = o = None
        with limit(SECONDS) as lim:
            try:
                got, o, members = _routes(q, ctx)
            except GIVES_UP:
                # the algebra system gave up on a piece of this form
                got = None
        if lim.expired or got is None:
            return None
        if degrees():
            out.input = LR(shown_members(members[:1], q.x)[0]) + " " + RLX[q.op] + " " \
                + LR(shown_members(members[1:], q.x)[0])
        out.steps.extend(o.steps)
        out.cas = bool(out.cas or o.cas)
        return got


def _routes(q, ctx):
    """(families, recorder, members) of the first route that answers, else (None, ...)."""
    x, op = q.x, q.op
    members = [q.rl, q.rr]
    if degrees():
        members = unknown_in_degrees(members, x)
        if members is None:
            raise Fail(TT.DEG_MIXED)
    lhs, rhs = (EV(sp.sympify(m)) for m in members)
    f = lhs - rhs
    clauses = [(f, op)]
    one = _one_function(members, x, any_g=True)
    if one is not None:
        o = ctx.recorder()
        got = _solve(o, clauses, lhs, rhs, op, x, ctx, *one)
        if got is not None:
            return got, o, members
    q2 = trig_mixed.Q(lhs, rhs, op, x, ctx)
    for route in trig_mixed.ROUTES:
        o = ctx.recorder()
        got = route(o, q2)
        if got is not None:
            return got, o, members
    return None, None, members


def chain(out, members, signs, x, level):
    """A chain with trigonometric members: one function of a linear argument alone between two
    numbers (0 < ημx < 1/2) by the values of t, else every relation over one common period
    (ημx < 1/2 < συνx). Families, or None for the halves (and their refusal)."""
    TL, periodic_clauses = trig_mixed.TL, trig_mixed.periodic_clauses
    if not any(isinstance(n, FUNCS) and n.has(x) for m in members
               for n in sp.preorder_traversal(m)):
        return None
    if degrees():
        members = unknown_in_degrees(members, x)
        if members is None:
            raise Fail(TT.DEG_MIXED)
    M = [EV(sp.sympify(m)) for m in members]
    if any(m.free_symbols - {x} for m in M):
        return None
    got = None
    with limit(SECONDS) as lim:
        try:
            middle = (len(signs) == 2 and not M[0].has(x) and not M[2].has(x)
                      and all(m.is_number and m.is_real for m in (M[0], M[2])))
            one = _one_function((members[1],), x) if middle else None
            if one is not None:
                o = Out()
                got = _chain(o, M, signs, x, level, *one)
            if got is None:
                o = Out()
                clauses = [(a - b, op) for a, op, b in zip(M, signs, M[1:])]
                rels = [TL(a, x) + " " + RLX[op] + " " + TL(b, x)
                        for a, op, b in zip(M, signs, M[1:])]
                got = periodic_clauses(o, clauses, x, rels)
        except GIVES_UP:
            # the algebra system gave up on the polynomial in t
            got = None
    if lim.expired or got is None:
        return None
    if degrees():
        parts = [LR(shown_members([members[0]], x)[0])]
        for op, m in zip(signs, members[1:]):
            parts += [RLX[op], LR(shown_members([m], x)[0])]
        out.input = " ".join(parts)
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)
    return got


def _chain(o, M, signs, x, level, Tf, u, g, t):
    from .context import solve_side as _ineq_core
    Tu = tu_tex(Tf, u, x)
    o.s(T.TRIG_CHAIN.format(t=L(t), tu=Tu),
        L(M[0]) + " " + RLX[signs[0]] + " " + L(g) + " " + RLX[signs[1]] + " " + L(M[2]))
    S1 = _ineq_core(Out(), g, M[0], FLIP[signs[0]], t, level)
    S2 = _ineq_core(Out(), g, M[2], signs[1], t, level)
    if not all(isinstance(S_, sp.Set) and not S_.has(sp.ConditionSet) for S_ in (S1, S2)):
        return None
    S = sp.Intersection(S1, S2)
    o.s(T.TRIG_T_SET.format(t=L(t)), _ineq_final(S, t))
    clauses = [(M[0] - M[1], signs[0]), (M[1] - M[2], signs[1])]
    return _answer(o, clauses, x, Tf, u, S, None)


METHOD = Trigonometric()
