"""What no school method here takes is answered by the algebra system, marked `cas`; the
answer is then checked by sampling alone. A periodic inequality is refused: one period of
its solutions would be a wrong answer.
"""
import sympy as sp

from engine.core import Fail, L, to_ln
from . import texts as T
from .relations import REL
from .sets import _simp_set

TRIG = (sp.sin, sp.cos, sp.tan, sp.cot, sp.sec, sp.csc)


def periodic(f, x):
    return any(isinstance(n, TRIG) and n.has(x) for n in sp.preorder_traversal(f))


class Algebra:
    name = "algebra system"

    def __init__(self, last=False):
        self.last = last

    def applies(self, q):
        return self.last or bool(q.others) or not q.f.is_rational_function(q.x)

    def solve(self, out, q, ctx):
        if q.others:
            # a parameter is never solved for as if it were a number
            raise Fail(T.PAR_REFUSED.format(names=", ".join(sorted(s.name for s in q.others)),
                                            x=L(q.x)))
        if periodic(q.f, q.x):
            raise Fail(T.PERIODIC)
        out.cas = True
        out.cas_set = True
        out.s(T.CAS)
        try:
            S = sp.solveset(REL[q.op](to_ln(q.lhs), to_ln(q.rhs)), q.x, sp.S.Reals)
        except (NotImplementedError, ValueError):
            # solveset gives up on some valid inequalities this way
            raise Fail(T.NOT_CLOSED)
        if S.has(sp.ConditionSet) or S.has(sp.ImageSet):
            raise Fail(T.NOT_CLOSED)
        return _simp_set(S)


METHOD = Algebra()
LAST = Algebra(last=True)
