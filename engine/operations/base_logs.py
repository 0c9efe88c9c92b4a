"""Logarithms to a base from the definition: the exponent that gives the number.

Example: log₂8 + log₃9: 8 = 2³ ⇒ log₂8 = 3, 9 = 3² ⇒ log₃9 = 2, so 3 + 2 = 5.
"""

import re

import sympy as sp

from engine.core import EV, L, LR, chain, lg, logb, pw
from engine.core.wrap import _wrap

from . import texts as T
from .common import exact


def _nodes(raw):
    seen = []
    for n in sp.preorder_traversal(raw):
        if isinstance(n, logb) and n not in seen:
            seen.append(n)
    return seen


def _base_logs(out, ctx):
    """Route for numbers with logarithms to a base whose values are rational."""
    raw = ctx.raw
    nodes = _nodes(raw)
    if any(isinstance(n, (lg, sp.log)) for n in sp.preorder_traversal(raw)):
        return None  # with decimal or natural logarithms too: log 2 + log 5, log₂8 + log100
    lines, values = [], []
    for n in nodes:
        b, a = EV(n.args[0]), EV(n.args[1])
        k = EV(n)
        if not k.is_Rational:
            return None
        arg = L(a) if (a.is_Integer and a > 0) else _wrap(a)
        if a.is_Mul and not arg.startswith("\\left("):
            arg = "\\left(" + arg + "\\right)"  # log₂(2√2), not log₂ 2√2
        lines.append(L(a) + " = " + pw(b) + "^{" + L(k) + "} \\;\\Rightarrow\\; \\log_{" + L(b)
                     + "} " + arg + " = " + L(k))
        values.append(k)
    out.s(T.LOG_DEF, ", \\qquad ".join(lines))
    v = exact(ctx.e)
    if not isinstance(raw, logb):
        tex = LR(raw)
        for n, k in sorted(zip(nodes, values), key=lambda nk: -len(LR(nk[0]))):
            kt = L(k)
            if k < 0:
                kt = "\\left(" + kt + "\\right)"
            tex = tex.replace(LR(n), kt, 1)
        tex = re.sub(r"^\\left\((-[^()]*?)\\right\)", r"\1", tex)
        tex = re.sub(r"(?<=\d) (?=\d|\\left|\\frac)", r"\\cdot ", tex)
        out.s(T.SUBSTITUTE, chain(LR(raw), tex, L(v)))
    out.final = LR(raw) + " = " + L(v)
    out.check = T.EXACT
    return out


class BaseLogs:
    """Route for numbers with logarithms to a base whose values are rational."""
    name = "logarithms to a base"

    def applies(self, q):
        raw = q.raw
        return q.numeric and not raw.free_symbols and raw.has(logb)

    def solve(self, out, q, ctx):
        return _base_logs(out, q)
