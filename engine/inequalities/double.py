"""A chain of inequalities: every relation must hold, so each half is solved alone and the
answer is the intersection.

    1 < 2x + 1 <= 5  ->  1 < 2x + 1 (x > 0) and 2x + 1 <= 5 (x <= 2)  ->  0 < x <= 2
    0 < x < 1 < 2    ->  x > 0, x < 1 and 1 < 2 (always)             ->  0 < x < 1
"""
import sympy as sp

from engine.core import EV, L, LR, Out
from . import texts as T
from .chains import ineq_chain
from .dispatch import _ineq_core
from .judge import judge
from .problem import join_marks
from .relations import RLX
from .sets import _ineq_final


def _half_text(a, op, b, S, x):
    rel = L(EV(a)) + " " + RLX[op] + " " + L(EV(b))
    if not EV(a).has(x) and not EV(b).has(x):
        return (T.HALF_TRUE if S == sp.S.Reals else T.HALF_FALSE).format(rel=rel)
    ch = ineq_chain(a, b, op, x)
    if ch:
        return "$" + ch + "$"
    return "$" + rel + "$: $" + _ineq_final(S, x) + "$"


def double_ineq(out, members, signs, x, level):
    from .trigonometric import chain
    fam = chain(out, members, signs, x, level)
    if fam is not None:
        # periodic: families with κ, checked over several periods
        out.final, out.check = fam.tex, fam.check
        return out
    halves = list(zip(members, signs, members[1:]))
    shown = T.AND.join(LR(a) + " " + RLX[op] + " " + LR(b) for a, op, b in halves)
    out.s(T.DOUBLE if len(halves) == 2 else T.MULTI, shown)
    sets = []
    for a, op, b in halves:
        o = Out()
        S = _ineq_core(o, a, b, op, x, level)
        join_marks(out, o)
        sets.append(S)
        out.s(_half_text(a, op, b, S, x), sub=True)
    ss = sp.Intersection(*sets)
    out.s(T.INTERSECT)
    out.final = _ineq_final(ss, x)
    params = set().union(*(EV(m).free_symbols for m in members)) - {x}
    out.check = T.CHECK_SHORT if judge(out, ss, members, signs, x, params) else None
    return out
