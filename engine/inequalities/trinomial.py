"""The trinomial αx² + βx + γ by the sign of its discriminant.

    x^2 + x - 2 < 0:  Δ = 9 > 0, roots -2 and 1; the trinomial has the sign of α outside the
    roots and the opposite sign between them, so -2 < x < 1.
"""
import sympy as sp

from engine.core import L, chain
from engine.operations import delta_str
from . import texts as T
from .clearing import clear, move_left
from .sign_table import Table, sign_table


def _sign_word(a):
    return T.POSITIVE if a > 0 else T.NEGATIVE


def _roots(a, b, D):
    sq = sp.sqrt(D)
    rs = [sp.radsimp(sp.simplify((-b + s * sq) / (2 * a))) for s in (-1, 1)]
    return sorted(rs, key=lambda r: float(sp.N(r, 20))), sq


class Trinomial:
    name = "trinomial"

    def applies(self, q):
        return q.polynomial() and q.degree() == 2

    def solve(self, out, q, ctx):
        x, op = q.x, q.op
        lt, rt = clear(out, q)
        g = move_left(out, lt, rt, op)
        a, b, c = sp.Poly(g, x).all_coeffs()
        D = sp.expand(b ** 2 - 4 * a * c)
        out.s(T.TRI_HEAD.format(a=L(a), b=L(b), c=L(c)), delta_str(a, b, c))
        if D < 0:
            out.s(T.TRI_NEG.format(sign=_sign_word(a), x=L(x)))
            return Table([(g, 1)], [], x).solution(op)
        if D == 0:
            r = -b / (2 * a)
            out.s(T.TRI_ZERO.format(r=L(r), sign=_sign_word(a), x=L(x)))
            return Table([(x - r, 2)], [], x, a).solution(op)
        (r1, r2), sq = _roots(a, b, D)
        out.s(T.TRI_POS, r"ρ_{1,2} = \dfrac{-β \pm \sqrt{Δ}}{2α} = \dfrac{" + L(-b) + r" \pm "
              + L(sq) + "}{" + L(2 * a) + "}")
        for i, r in enumerate((r1, r2), 1):
            top = sp.expand(2 * a * r)
            sign = "+" if sp.expand(top - (-b + sq)) == 0 else "-"
            frac = None
            if 2 * a != 1 and (sq.is_Rational or len(sp.Add.make_args(top)) == 1):
                frac = r"\dfrac{" + L(top) + "}{" + L(2 * a) + "}"
            out.s("", chain("ρ_" + str(i), r"\dfrac{" + L(-b) + " " + sign + " " + L(sq) + "}{"
                            + L(2 * a) + "}", frac, L(r)), sub=True)
        out.s(T.TRI_RULE)
        return sign_table(out, [(x - r1, 1), (x - r2, 1)], [], x, op, a)


METHOD = Trinomial()
