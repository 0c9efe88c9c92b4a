"""Two linear equations in two unknowns by opposite coefficients.

    2x + 3y = 7; 3x - 2y = 4  ->  ×2 and ×3: 4x + 6y = 14, 9x - 6y = 12;
    added: 13x = 26, x = 2; then 2·2 + 3y = 7, y = 1
"""
import sympy as sp

from engine.core import L, Lsum
from engine.equations import iff_join, lin_chain, linear_eq
from . import texts as T
from .common import (TwoByTwoMethod, cases, dpar, inconsistent, row_terms, show_subs, std_line,
                     sys_final)
from .degenerate import degenerate
from .substitution import sub2


class Elimination(TwoByTwoMethod):
    name = "elim"

    def work(self, out, rs, F, order):
        return elim2(out, rs, F, order)


def multipliers(b1, b2):
    if b1.is_Integer and b2.is_Integer:
        l = sp.ilcm(abs(b1), abs(b2))
        m1, m2 = sp.Integer(l // abs(b1)), sp.Integer(l // abs(b2))
        if (b1 > 0) == (b2 > 0):
            m2 = -m2
        return m1, m2
    return b2, -b1


def elim2(out, rs, F, order):
    x, y = order
    (a1, b1, c1), (a2, b2, c2) = rs
    if b1 == 0 or b2 == 0:
        return sub2(out, rs, F, order)
    m1, m2 = multipliers(b1, b2)
    r1 = tuple(sp.expand(m1 * t) for t in rs[0])
    r2 = tuple(sp.expand(m2 * t) for t in rs[1])
    out.s(T.ELIM.format(m1=dpar(m1) if sp.sympify(m1).is_Add else L(m1),
                        m2=dpar(m2) if sp.sympify(m2).is_Add else L(m2), y=L(y)),
          cases([std_line(r1, order), std_line(r2, order)]))
    A, K = sp.expand(r1[0] + r2[0]), sp.expand(r1[2] + r2[2])
    added = (r"\left(" + Lsum([r1[0] * x, r2[0] * x]) + r"\right) + \left(" +
             Lsum([r1[1] * y, r2[1] * y]) + r"\right) = " + Lsum([r1[2], r2[2]]))
    out.s(T.ELIM_ADD.format(y=L(y)), iff_join(added, ("0 " + L(x) if A == 0 else L(A * x)) +
                                              " = " + L(K)))
    if A == 0 and K == 0:
        D = sp.expand(a1 * b2 - a2 * b1)
        Dx = sp.expand(c1 * b2 - c2 * b1)
        Dy = sp.expand(a1 * c2 - a2 * c1)
        return degenerate(out, D, Dx, Dy, F, order, quiet=True)
    sol = linear_eq(out, [A * x], [K], x)
    if sol.kind != "set":
        out.final = T.FIN_NONE
        out.check = T.CHK_NONE if inconsistent(F, order) else None
        return out
    xv = sol.vals[0]
    shown = show_subs(row_terms(rs[0], order), {x: xv}) + " = " + L(c1)
    yv = sp.expand((c1 - a1 * xv) / b1)
    ch = lin_chain(sp.expand(a1 * xv + b1 * y), c1, y) or (L(y) + " = " + L(yv))
    out.s(T.PUT_IN_FIRST.format(x=L(x), v=L(xv)), iff_join(shown, ch))
    return sys_final(out, {x: xv, y: yv}, F, order)
