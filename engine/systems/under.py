"""Two linear equations in three unknowns: one unknown stays free.

    x + y + z = 1; x - y + z = 3  ->  x = 2 - z, y = -1, z free in the reals
"""
import sympy as sp

from engine.core import L
from engine.equations import iff_join
from . import texts as T
from .common import Ln, cases, lin_disp, rows, satisfies

PAIRS = ((0, 1, 2), (0, 2, 1), (1, 2, 0))


class UnderDetermined:
    name = "two equations, three unknowns"

    def applies(self, q):
        return q.linear and q.n == 2 and q.m == 3

    def solve(self, out, q, ctx):
        order = q.order
        rs = rows(q.F, order)
        for i, j, k in PAIRS:
            if rs[0][i] * rs[1][j] - rs[1][i] * rs[0][j] != 0:
                break
        else:
            return None
        u, v, free = order[i], order[j], order[k]
        two = [(r[i], r[j], sp.expand(r[3] - r[k] * free)) for r in rs]
        out.s(T.UNDER.format(free=L(free), a=L(u), b=L(v)),
              cases([lin_disp([(a, u), (b, v)]) + " = " + Ln(c) for a, b, c in two]))
        (a1, b1, c1), (a2, b2, c2) = two
        if b1 != 0 and b2 != 0:
            g = sp.igcd(abs(b1), abs(b2)) if b1.is_Integer and b2.is_Integer else 1
            m1, m2 = b2 / g, -b1 / g
            if m1 < 0:
                m1, m2 = -m1, -m2
            A, K = sp.expand(m1 * a1 + m2 * a2), sp.expand(m1 * c1 + m2 * c2)
            uv = sp.expand(K / A)
            summed = L(A * u) + " = " + Ln(K)
            if (m1, m2) == (1, 1):
                text = T.UNDER_ADD.format(b=L(v))
            else:
                text = T.UNDER_MUL.format(b=L(v), m1=L(m1), m2=L(m2))
            out.s(text, iff_join(summed, L(u) + " = " + Ln(uv)))
        else:
            n = 0 if b1 == 0 else 1
            A, K = two[n][0], two[n][2]
            uv = sp.expand(K / A)
            out.s(T.UNDER_ONLY.format(n=n + 1, a=L(u)),
                  iff_join(L(A * u) + " = " + Ln(K), L(u) + " = " + Ln(uv)))
        n = 0 if b1 != 0 else 1
        A, B, K = two[n]
        vv = sp.expand((K - A * uv) / B)
        if A == 0:
            start = L(B * v) + " = " + Ln(K)
        else:
            head = (L(A) + r"\cdot\left(" + Ln(uv) + r"\right) ") if A != 1 else (Ln(uv) + " ")
            start = head + ("- " if B.could_extract_minus_sign() else "+ ") + \
                L(abs(B) * v) + " = " + Ln(K)
        out.s(T.UNDER_BACK.format(a=L(u), n=n + 1, b=L(v)),
              iff_join(start, L(B * v) + " = " + Ln(sp.expand(K - A * uv)),
                       L(v) + " = " + Ln(vv)))
        out.s(T.UNDER_FREE.format(free=L(free)))
        out.final = (T.FIN_INFINITE_WITH + L(u) + " = " + Ln(uv) + r", \; " + L(v) + " = " +
                     Ln(vv) + r", \; " + L(free) + r" \in \mathbb{R}")
        out.check = T.CHK_UNDER if satisfies(q.F, {u: uv, v: vv}) else None
        return out
