"""ημ or συν of an angle that runs away: the values sweep −1 … 1 again and again, no limit.

    lim_{x→0} ημ(1/x): the angle 1/x tends to infinity, so the limit does not exist
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_values import _arrow, is_inf, _lim_dir, sides_of


def angle_runs_away(u, x, a, side):
    """True when the angle u tends to ±∞ on every side asked."""
    return all(is_inf(_lim_dir(u, x, a, s if a not in (sp.oo, -sp.oo) else ""))
               for s in sides_of(a, side))


class Oscillation:
    name = "oscillation"

    def applies(self, q):
        return q.depth == 0 and isinstance(q.f, (sp.sin, sp.cos))

    def solve(self, out, q, ctx):
        u = q.f.args[0]
        if not angle_runs_away(u, q.x, q.a, q.side):
            return None
        name = T.OSC_NAMES["sin" if isinstance(q.f, sp.sin) else "cos"]
        out.s(T.OSC_1.format(arrow=_arrow(q.x, q.a, q.side), u=L(u), name=name))
        out.s(T.OSC_2.format(a=L(q.a)))
        out.osc = True
        return sp.nan


METHOD = Oscillation()
