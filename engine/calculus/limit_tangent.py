"""εφ written as ημ/συν at a point where συν vanishes, then the sign rule.

    lim_{x→π/2} εφx = lim ημx/συνx: 1 over 0, +∞ from the left, −∞ from the right
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_frac0 import _lim_frac0
from .limit_values import simplified

MAX_DEPTH = 1


class Tangent:
    name = "tangent as a quotient"

    def applies(self, q):
        return q.finite and q.depth <= MAX_DEPTH and q.f.has(sp.tan)

    def solve(self, out, q, ctx):
        g = q.f.replace(sp.tan, lambda u: sp.sin(u) / sp.cos(u))
        n, d = sp.fraction(sp.together(g))
        if simplified(d.subs(q.x, q.a)) != 0:
            return None
        out.s(T.TANGENT, L(q.f) + " = " + L(g))
        return _lim_frac0(out, q, ctx, g)



class Cotangent:
    name = "cotangent as a quotient"

    def applies(self, q):
        return q.finite and q.depth <= MAX_DEPTH and q.f.has(sp.cot)

    def solve(self, out, q, ctx):
        g = q.f.replace(sp.cot, lambda u: sp.cos(u) / sp.sin(u))
        out.s(T.COTANGENT, L(q.f) + " = " + L(g))
        return ctx.lim(out, q.at(g))


METHOD = Tangent()
COTANGENT = Cotangent()
