"""The squeeze theorem: something that tends to 0 times a bounded ημ or συν.

    −|x| ≤ x·ημ(1/x) ≤ |x|, and both ends tend to 0: lim_{x→0} x·ημ(1/x) = 0
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_oscillation import angle_runs_away
from .limit_values import _lim_dir, _wrap

TRIG = (sp.sin, sp.cos)


class Squeeze:
    name = "squeeze"

    def applies(self, q):
        return q.f.is_Mul and any(isinstance(t, TRIG) for t in q.f.args)

    def solve(self, out, q, ctx):
        f, x = q.f, q.x
        trig = [t for t in f.args if isinstance(t, TRIG)]
        if len(trig) != 1:
            return None
        t = trig[0]
        g = sp.Mul(*[u for u in f.args if u is not t])
        if not g.has(x) or g.has(sp.sin, sp.cos, sp.tan):
            return None
        if not angle_runs_away(t.args[0], x, q.a, q.side):
            return None
        if _lim_dir(g, x, q.a, q.side) != 0:
            return None
        G = sp.Abs(g)
        Gt = L(G)
        out.s(T.SQUEEZE_1.format(t=L(t)), r"\left|" + L(t) + r"\right| \leq 1")
        out.s(T.SQUEEZE_2.format(g=Gt),
              r"\left|" + L(f) + r"\right| = " + Gt + r"\cdot\left|" + L(t) + r"\right| \leq "
              + Gt + r" \;\Leftrightarrow\; -" + Gt + r" \leq " + L(f) + r" \leq " + Gt)
        out.s(T.SQUEEZE_3, q.head + r" \left(-" + Gt + r"\right) = " + q.head + " " + Gt
              + " = 0")
        out.s(T.SQUEEZE_4, q.head + " " + _wrap(f) + " = 0")
        return sp.S.Zero


METHOD = Squeeze()
