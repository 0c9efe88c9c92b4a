"""Two linear equations in two unknowns by determinants (Cramer's rule).

    x + y = 5; x - y = 1  ->  D = -2, D_x = -6, D_y = -4; x = 3, y = 2
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .common import TwoByTwoMethod, det2_str, sys_final
from .degenerate import degenerate


class Determinants(TwoByTwoMethod):
    name = "det"

    def work(self, out, rs, F, order):
        return det2(out, rs, F, order)


def _value(a, b):
    v = a / b
    return v if v.is_Rational else sp.radsimp(sp.simplify(v))


def det2(out, rs, F, order):
    x, y = order
    (a1, b1, c1), (a2, b2, c2) = rs
    D = sp.expand(a1 * b2 - a2 * b1)
    Dx = sp.expand(c1 * b2 - c2 * b1)
    Dy = sp.expand(a1 * c2 - a2 * c1)
    out.s(T.DET_D, "D = " + det2_str(a1, b1, a2, b2))
    out.s(T.DET_DV.format(v=L(x)), "D_{" + L(x) + "} = " + det2_str(c1, b1, c2, b2))
    out.s(T.DET_DV.format(v=L(y)), "D_{" + L(y) + "} = " + det2_str(a1, c1, a2, c2))
    if D == 0:
        return degenerate(out, D, Dx, Dy, F, order)
    xv, yv = _value(Dx, D), _value(Dy, D)
    lines = []
    for v, Dv, val in ((x, Dx, xv), (y, Dy, yv)):
        lines.append(L(v) + r" = \dfrac{D_{" + L(v) + r"}}{D} = \dfrac{" + L(Dv) + "}{" +
                     L(D) + "} = " + L(val))
    out.s(T.DET_UNIQUE, r", \qquad ".join(lines))
    return sys_final(out, {x: xv, y: yv}, F, order)
