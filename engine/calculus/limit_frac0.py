"""A quotient whose numerator tends to a number ≠ 0 and whose denominator to 0, side by
side: the sign rule.

    lim_{x→0⁺} e^x/ln(1 + x): 1 over something small and positive, +∞
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_values import is_finite, _lim_eq, _near_sign, _sided, _wrap


def _lim_frac0(out, q, ctx, f=None):
    f = q.f if f is None else f
    x, a = q.x, q.a
    n, d = sp.fraction(sp.together(f))
    if not d.has(x):
        return None
    first = q.side or "+"
    ln = _sided(n, x, a, first)
    if not (is_finite(ln) and ln != 0) or _sided(d, x, a, first) != 0:
        return None
    if not q.side:
        if _sided(n, x, a, "-") != ln or _sided(d, x, a, "-") != 0:
            return None
    signs = _near_sign(d, x, a, q.side)
    if not signs or 0 in signs.values():
        return None
    sn = 1 if ln > 0 else -1
    vals = {}
    for s in ([q.side] if q.side else ["-", "+"]):
        v = sp.oo if sn * signs[s] > 0 else -sp.oo
        vals[s] = v
        words = T.FRAC0_WORDS
        out.s(T.FRAC0.format(x=L(x), a=L(a), side=s, n=L(n), ln=L(ln), d=L(d),
                             dsigns=words[signs[s]][0], nsign=words[sn][1],
                             dsign=words[signs[s]][2], rsign=words[sn * signs[s]][3]),
              _lim_eq(r"\lim_{" + L(x) + r" \to " + L(a) + "^{" + s + "}} " + _wrap(f), v))
    got = list(vals.values())
    if len(got) == 1 or got[0] == got[1]:
        return got[0]
    out.s(T.TWO_SIDES_DIFFER)
    return sp.nan


class FracZero:
    name = "non-zero over zero"

    def applies(self, q):
        f = q.f
        return (q.finite and not q.rational() and not f.has(sp.tan, sp.Abs)
                and q.nd[1].has(q.x))

    def solve(self, out, q, ctx):
        return _lim_frac0(out, q, ctx)


DIRECT = FracZero()
