"""Other trigonometric numbers, through one angle θ and the trigonometric formulas.

Example: ημ15°·συν15°: θ = π/12 gives ημθ·συνθ = ημ2θ/2, and ημ(π/6)/2 = 1/4.
"""

import sympy as sp

from engine.core import EV, GRF, L, LR, Out, SYMPY_REFUSES, chain
from engine.core.printer import angle

from . import texts as T
from .common import exact
from .context import TRIG
from .known_angles import trig_nodes

THETA = sp.Symbol("θ", real=True)
MAX_OPS = 6


def _angles(raw):
    angles = sorted({EV(n.args[0]) for n in trig_nodes(raw)}, key=lambda a: (float(a), str(a)))
    if not angles or len(angles) > 2 or any(a <= 0 for a in angles):
        return None
    if len(angles) == 2 and sp.simplify(angles[1] - 2 * angles[0]) != 0:
        return None
    return angles


def _rewrite(e, base):
    if isinstance(e, TRIG):
        return type(e)(sp.simplify(EV(e.args[0]) / base) * THETA, evaluate=False)
    if not e.args:
        return e
    return e.func(*[_rewrite(a, base) for a in e.args], evaluate=False)


def _one_function(fin):
    c, rest = fin.as_coeff_Mul()
    if isinstance(rest, TRIG):
        k = sp.simplify(rest.args[0] / THETA)
        if k.is_Rational:
            return c, type(rest), k
    return None


def _num_trig(out, raw, e):
    """Numeric trigonometric expression rewritten with one angle θ; None when it does not fit."""
    from .trig_simp import _trig_simp

    angles = _angles(raw)
    if angles is None:
        return None
    base = angles[0]
    rewritten = _rewrite(raw, base)
    sub = Out()
    sub.input = ""
    found = _trig_simp(sub, EV(rewritten), THETA)
    if found is None or (sub.steps and "δεν απλοποιείται" in sub.steps[0]["t"]):
        return None
    fin = sub._fin
    val = exact(fin.subs(THETA, base))
    if sp.simplify(val - e) != 0 or sp.count_ops(val) > MAX_OPS:
        return None
    out.s(T.THETA.format(b=angle(base)), LR(raw) + " = " + LR(rewritten))
    for st in sub.steps:
        if "Η ισότητα ισχύει" not in st.get("t", ""):
            out.steps.append(st)
    if sub.cas:
        out.cas = True
    one = _one_function(fin)
    if one:
        c, f, k = one
        ct = "" if c == 1 else ("-" if c == -1 else L(c) + "\\cdot ")
        name = GRF[f.__name__]
        inner = ("" if k == 1 else L(k) + "\\cdot ") + angle(base)
        out.s(T.THETA_BACK_KNOWN.format(b=angle(base)),
              chain(L(fin), ct + name + "\\left(" + inner + "\\right)",
                    ct + name + "\\," + angle(k * base), L(val)))
    elif fin.has(THETA):
        out.s(T.THETA_BACK.format(b=angle(base)), chain(L(fin), L(val)))
    out.final = LR(raw) + " = " + L(val)
    out.check = T.EXACT
    return out


def _trig_numbers(out, ctx):
    """Route for numbers with trigonometric functions of other angles."""
    raw = ctx.raw
    try:
        return _num_trig(out, raw, ctx.e)
    except SYMPY_REFUSES:  # a value SymPy cannot work out exactly
        return None


class NumericTrig:
    """Route for numbers with trigonometric functions of other angles."""
    name = "trigonometric numbers"

    def applies(self, q):
        raw = q.raw
        return (q.numeric and not raw.free_symbols
                and q.has_trig((sp.sin, sp.cos, sp.tan)))

    def solve(self, out, q, ctx):
        return _trig_numbers(out, q)
