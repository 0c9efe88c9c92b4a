"""Angles that are sums or differences of two known angles: the addition formulas.

Example: ημ75° = ημ(45° + 30°) = ημ45°συν30° + συν45°ημ30° = (√6 + √2)/4.
"""

import sympy as sp

from engine.core import EV, GRF, L, LR, chain
from engine.core.printer import degrees_on
from engine.core.printer import angle as _shown_angle

from . import texts as T
from .common import exact, exact_final
from .context import TRIG
from .known_angles import trig_nodes

pi = sp.pi
KNOWN = [pi / 6, pi / 4, pi / 3, pi / 2, 2 * pi / 3, 3 * pi / 4, 5 * pi / 6, pi]
SIN, COS, TAN = "\\text{ημ}", "\\text{συν}", "\\text{εφ}"


def _rule(f, s, a="α", b="β"):
    """The addition formula of f for α ± β, as the school book writes it."""
    o = "-" if s == "+" else "+"
    def g(h, t):
        return h + "\\," + t
    left = {sp.sin: SIN, sp.cos: COS, sp.tan: TAN}[f] + "(" + a + " " + s + " " + b + ") = "
    if f is sp.sin:
        return left + g(SIN, a) + "\\," + g(COS, b) + " " + s + " " + g(COS, a) + "\\," + g(SIN, b)
    if f is sp.cos:
        return left + g(COS, a) + "\\," + g(COS, b) + " " + o + " " + g(SIN, a) + "\\," + g(SIN, b)
    return (left + "\\dfrac{" + g(TAN, a) + " " + s + " " + g(TAN, b) + "}{1 " + o + " "
            + g(TAN, a) + "\\," + g(TAN, b) + "}")




def _split(angle):
    """(α, β, sign) with α ± β = angle and α, β known angles, the larger first."""
    q = sp.cancel(angle / pi)
    if not q.is_Rational:
        return None
    known = [k / pi for k in KNOWN]  # exact rationals: compare them, not multiples of π
    for a in reversed(known):
        for b in known:
            if b >= a:
                break
            if a + b == q:
                return a * pi, b * pi, "+"
    for a in known:
        for b in known:
            if b < a and a - b == q:
                return a * pi, b * pi, "-"
    return None


def _expanded(f, a, b, s):
    """The formula's right side for f(a ± b), written with the known angles (unevaluated)."""
    sin, cos, tan = sp.sin, sp.cos, sp.tan
    sg = 1 if s == "+" else -1
    if f is sp.sin:
        return sin(a) * cos(b) + sg * cos(a) * sin(b)
    if f is sp.cos:
        return cos(a) * cos(b) - sg * sin(a) * sin(b)
    return (tan(a) + sg * tan(b)) / (1 - sg * tan(a) * tan(b))


NAMES = {sp.sin: "\\text{ημ}", sp.cos: "\\text{συν}", sp.tan: "\\text{εφ}"}


def _by_name(h, t):
    if degrees_on():
        return NAMES[h] + "\\," + _shown_angle(t)
    return NAMES[h] + "\\left(" + L(t) + "\\right)"


def _by_value(h, t):
    v = h(t)
    s = L(v)
    return "\\left(" + s + "\\right)" if (s.startswith("-") or v.is_Add) else s


def _written(f, a, b, s, g, dot=""):
    """The formula's right side for f(a ± b), each number written by g."""
    o = "-" if s == "+" else "+"
    if f is sp.sin:
        return g(sp.sin, a) + dot + g(sp.cos, b) + " " + s + " " + g(sp.cos, a) + dot + g(sp.sin, b)
    if f is sp.cos:
        return g(sp.cos, a) + dot + g(sp.cos, b) + " " + o + " " + g(sp.sin, a) + dot + g(sp.sin, b)
    return ("\\dfrac{" + g(sp.tan, a) + " " + s + " " + g(sp.tan, b) + "}{1 " + o + " "
            + g(sp.tan, a) + dot + g(sp.tan, b) + "}")


def _angle(t, degrees):
    return L(t * 180 / pi) + "°" if degrees else L(t)


def _angle_sums(out, ctx):
    """Route for trigonometric numbers of sums and differences of known angles."""
    raw = ctx.raw
    nodes = trig_nodes(raw)
    if any(type(n) not in (sp.sin, sp.cos, sp.tan) for n in nodes):
        return None
    plans = []
    for n in nodes:
        angle = EV(n.args[0])
        if angle.is_number and any((angle * k / pi).is_Integer for k in (6, 4)):
            plans.append((n, None))
            continue
        found = _split(angle)
        if found is None:
            return None
        plans.append((n, found))
    if all(p is None for _, p in plans):
        return None
    for n, plan in plans:
        if plan is None:
            continue
        a, b, s = plan
        f = type(n)
        value = exact(EV(n))
        deg = "°" in ctx.text
        summed = sp.expand(_expanded(f, a, b, s))
        out.s(T.ANGLE_SUM.format(x=_angle(EV(n.args[0]), deg), a=_angle(a, deg), s=s,
                                 b=_angle(b, deg), rule=_rule(f, s)),
              chain(LR(n), GRF[f.__name__] + "\\left(" + _shown_angle(a) + " " + s + " "
                    + _shown_angle(b) + "\\right)",
                    _written(f, a, b, s, _by_name, "\\cdot " if degrees_on() else ""),
                    _written(f, a, b, s, _by_value, "\\cdot "),
                    L(summed) if f is not sp.tan else None, L(value)))
    v = exact(ctx.e)
    if not isinstance(raw, TRIG):
        out.s(T.SUBSTITUTE, chain(LR(raw), L(v)))
    return exact_final(out, raw, v)


class AngleSums:
    """Route for trigonometric numbers of sums and differences of known angles."""
    name = "sums of known angles"

    def applies(self, q):
        return q.numeric and q.has_trig((sp.sin, sp.cos, sp.tan))

    def solve(self, out, q, ctx):
        return _angle_sums(out, q)
