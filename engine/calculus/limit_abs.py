"""Absolute values that vanish at the point: on each side every |g| is g or −g.

    lim_{x→0} |x|/x: −1 from the left, 1 from the right, no limit
"""
import sympy as sp

from engine.core import L, chain
from . import limit_texts as T
from .limit_context import copy_steps
from .limit_values import head_of, _lim_eq, _near_sign, simplified, _wrap, cancelled

MAX_DEPTH = 2


def vanishing(f, x, a):
    got = []
    for node in sp.preorder_traversal(f):
        if isinstance(node, sp.Abs) and node not in got and simplified(
                node.args[0].subs(x, a)) == 0:
            got.append(node)
    return got


class AbsSides:
    name = "absolute values by sides"

    def applies(self, q):
        return q.finite and q.depth <= MAX_DEPTH and q.f.has(sp.Abs)

    def solve(self, out, q, ctx):
        f, x, a = q.f, q.x, q.a
        abss = vanishing(f, x, a)
        if not abss:
            return None
        vals = {}
        for s in ([q.side] if q.side else ["-", "+"]):
            rep, shown = {}, []
            for A in abss:
                g = A.args[0]
                sign = _near_sign(g, x, a, s)
                if not sign:
                    return None
                rep[A] = g if sign[s] > 0 else -g
                shown.append("$" + L(A) + " = " + L(rep[A]) + "$")
            h = cancelled(f.xreplace(rep))
            if h.has(sp.Abs):
                return None
            head = head_of(x, a, s)
            side_out = ctx.out()
            v = ctx.lim(side_out, q.at(h, side=s, head=head))
            if v is None:
                return None
            out.s(T.ABS_SIDE.format(x=L(x), rel=">" if s == "+" else "<", a=L(a),
                                    reps=", ".join(shown)),
                  chain(head + " " + _wrap(f), head + " " + _wrap(h)))
            copy_steps(out, side_out, sub=True)
            vals[s] = v
        if q.side:
            return vals[q.side]
        out.s(T.SIDES, r", \qquad ".join(_lim_eq(head_of(x, a, s) + " " + _wrap(f), v)
                                        for s, v in vals.items()))
        if vals["-"] == vals["+"]:
            out.s(T.SIDES_EQUAL_EXISTS)
            return vals["-"]
        out.s(T.SIDES_DIFFER)
        return sp.nan


METHOD = AbsSides()
