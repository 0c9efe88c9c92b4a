"""A polynomial inequality of degree three or more: factor, then the sign table.

    x^3 - x > 0  ->  x(x - 1)(x + 1) > 0  ->  table with -1, 0, 1  ->  (-1, 0) ∪ (1, +∞)
"""
from engine.operations import _show, factor_full
from . import texts as T
from .clearing import clear, move_left
from .relations import RLX
from .sign_table import sign_table


class Polynomial:
    name = "polynomial"

    def applies(self, q):
        return q.polynomial() and q.degree() >= 3

    def solve(self, out, q, ctx):
        x, op = q.x, q.op
        lt, rt = clear(out, q)
        g = move_left(out, lt, rt, op)
        const, facs = factor_full(out, g, x)
        if const != 1 or len(facs) > 1 or any(m > 1 for _f, m in facs):
            out.s(T.WRITTEN, _show(const, facs) + " " + RLX[op] + " 0")
        return sign_table(out, facs, [], x, op, const)


METHOD = Polynomial()
