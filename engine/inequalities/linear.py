"""The linear inequality: clear, separate knowns from unknowns, collect, divide.

    2x - 3 < 5  ->  2x < 5 + 3  ->  2x < 8  ->  x < 4
    -2x < 4     ->  divided by -2 < 0 the sign turns:  x > -2
"""
import sympy as sp

from engine.core import L
from engine.equations.common import iff_join
from engine.equations.linear import _sep
from . import texts as T
from .clearing import clear
from .relations import FLIP, RLX, holds


def ray(op, r):
    """The set of x op r."""
    return {"<": sp.Interval.open(-sp.oo, r), "<=": sp.Interval(-sp.oo, r),
            ">": sp.Interval.open(r, sp.oo), ">=": sp.Interval(r, sp.oo)}[op]


class Linear:
    name = "linear"

    def applies(self, q):
        return q.polynomial() and q.degree() <= 1

    def solve(self, out, q, ctx):
        x, op = q.x, q.op
        lt, rt = clear(out, q)
        a, b = _sep(out, lt, rt, x, op)
        if a == 0:
            true = holds(op, 0, b)
            out.s(T.LIN_CONST.format(r=RLX[op], b=L(b))
                  + (T.LIN_TRUE.format(x=L(x)) if true else T.LIN_FALSE))
            return sp.S.Reals if true else sp.S.EmptySet
        new = op if a > 0 else FLIP[op]
        r = sp.radsimp(b / a)
        if a != 1:
            R = " " + RLX[new] + " "
            first = (L(x) + R + r"\dfrac{" + L(b) + "}{" + L(a) + "}"
                     if a != -1 and b != 0 else None)
            text = (T.DIV_POS if a > 0 else T.DIV_NEG).format(a=L(a))
            out.s(text, iff_join(first, L(x) + R + L(r)))
        return ray(new, r)


METHOD = Linear()
