"""Direct substitution at a point where the function is defined and continuous.

    lim_{x→1} (x² + 1) = 1² + 1 = 2
"""
import sympy as sp

from engine.core import L, chain, lg, subs_show, to_ln
from engine.equations.verify import defined_at
from . import limit_texts as T
from .limit_values import as_value, is_finite, simplified, _wrap

MAX_MIDDLE = 160


def shown_at(f, x, a):
    """f with the point put in, or None when it is too long to show."""
    try:
        t = subs_show(f, x, a)
    except (TypeError, ValueError):   # a form the printer cannot take apart
        return None
    return t if len(t) <= MAX_MIDDLE else None


class Substitution:
    name = "substitution"

    def applies(self, q):
        return q.finite

    def solve(self, out, q, ctx):
        f, x, a = q.f, q.x, q.a
        vals = q.values
        if vals is None:
            return None
        nv, dv = vals
        if dv.is_zero is not False:
            return None
        plain = (is_finite(as_value(nv)) and is_finite(as_value(dv))
                 and not f.has(sp.Abs, sp.log, lg))
        if not (plain and defined_at(f, x, a)) and not defined_at(to_ln(f), x, a):
            return None
        v = as_value(simplified(to_ln(f).subs(x, a)))
        if not is_finite(v):
            return None
        out.s(T.SUBSTITUTE.format(x=L(x), a=L(a)),
              chain(q.head + " " + _wrap(f), shown_at(f, x, a), L(v)))
        return v


METHOD = Substitution()
