"""Cyclic integration by parts: twice by parts, the first integral comes back, and the
equation is solved for it.

    I = ∫ eˣ ημx dx = eˣ ημx − ∫ eˣ συνx dx = eˣ ημx − eˣ συνx − I  ⇒  I = eˣ(ημx − συνx)/2
"""
import sympy as sp

from engine.core import L, chain
from . import integrals_texts as T
from .derivatives_common import LIBRARY_ERRORS, SIMPLIFY_SECONDS, bounded, wrap

IFF = r" \;\Leftrightarrow\; "


def _zero(e):
    return bounded(SIMPLIFY_SECONDS, lambda: sp.simplify(e) == 0, default=False)


def cyclic(out, q, ctx, result):
    """Writes the cyclic presentation; False (nothing written) when it does not fit."""
    rule, x = q.rule, q.rule.variable
    if len(rule.parts_rules) != 2:
        return False
    p1, p2 = rule.parts_rules
    k = rule.coefficient
    try:
        u1, dv1, v1 = p1.u, p1.dv, ctx.value(p1.v_step)
        u2, dv2, v2 = p2.u, p2.dv, ctx.value(p2.v_step)
    except LIBRARY_ERRORS:   # a v the library cannot evaluate: the plain text instead
        return False
    d1, d2 = sp.diff(u1, x), sp.diff(u2, x)
    known = u1 * v1 - u2 * v2
    if not (_zero(known / (1 - k) - result) and _zero(v2 * d2 - k * q.shown)):
        return False
    i = ctx.I(q.shown, x)
    steps = []
    steps.append((T.CYCLIC, "I = " + i))
    steps.append((T.CYCLIC_FIRST.format(u=ctx.LL(u1), dv=ctx.LL(dv1), du=ctx.LL(d1),
                                        v=ctx.LL(v1)),
                  r"I = %s\cdot %s - %s" % (wrap(u1), wrap(v1), ctx.I(d1 * v1, x))))
    steps.append((T.CYCLIC_SECOND.format(u=ctx.LL(u2), dv=ctx.LL(dv2), du=ctx.LL(d2),
                                         v=ctx.LL(v2)),
                  r"%s = %s\cdot %s - %s" % (ctx.I(d1 * v1, x), wrap(u2), wrap(v2),
                                             ctx.I(d2 * v2, x))))
    kt = L(k)
    kp = r"\left(%s\right)" % kt if k.is_negative else kt
    sign = " - " if k.is_negative else " + "
    kabs = "" if abs(k) == 1 else L(abs(k))
    steps.append((T.CYCLIC_BACK.format(k=kt, i=ctx.I(d2 * v2, x)),
                  chain("I", r"%s - \left[%s - %s\cdot I\right]" % (L(u1 * v1), L(u2 * v2), kp),
                        L(known) + sign + kabs + "I")))
    one_k = 1 - k
    steps.append((T.CYCLIC_SOLVE,
                  "%sI = %s" % (L(one_k) if one_k != 1 else "", L(known)) + IFF
                  + r"I = \dfrac{%s}{%s}" % (L(known), L(one_k))))
    for text, math in steps:
        out.s(text, math, sub=q.sub)
    return True
