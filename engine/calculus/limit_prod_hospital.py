"""0·∞ with one logarithmic factor, or a rational factor that runs away times one that
vanishes: written as a quotient, then L'Hôpital.

    lim_{x→0⁺} x ln x = lim ln x / (1/x) = lim (1/x)/(−1/x²) = lim (−x) = 0
    lim_{x→+∞} x ημ(1/x) = lim ημ(1/x) / (1/x) = lim συν(1/x) = 1
"""
import sympy as sp

from engine.core import L, lg
from . import limit_texts as T
from .limit_hospital import derivatives_quotient
from .limit_values import is_dne, is_inf, _lim_dir, _limL, simplified, _wrap

MAX_DEPTH = 3


class ProductHospital:
    name = "0·∞ as a quotient"

    def applies(self, q):
        return q.f.is_Mul and q.depth <= MAX_DEPTH and q.f.has(sp.log, lg)

    def solve(self, out, q, ctx):
        f = q.f
        logs = [t for t in f.args if t.has(sp.log, lg)]
        if len(logs) != 1:
            return None
        n = logs[0]
        other = sp.Mul(*[t for t in f.args if t is not n])
        return as_quotient(out, q, ctx, n, other)


def as_quotient(out, q, ctx, n, other, zero_over_zero_only=False):
    """f = n·other, one tending to 0 and the other to ±∞, as n / (1/other), L'Hôpital."""
    f, x, a = q.f, q.x, q.a
    ln, lo = _lim_dir(n, x, a, q.side), _lim_dir(other, x, a, q.side)
    if ln is None or lo is None or is_dne(ln) or is_dne(lo):
        return None
    if not ((ln == 0 and is_inf(lo)) or (lo == 0 and is_inf(ln) and not zero_over_zero_only)):
        return None
    if sp.fraction(sp.together(other))[0].is_number:
        return None
    d = simplified(1 / other)
    form = r"\dfrac{0}{0}" if ln == 0 else r"\dfrac{\infty}{\infty}"
    out.s(T.PROD_HOSP.format(lo=_limL(lo), ln=_limL(ln), form=form),
          L(f) + r" = \dfrac{" + L(n) + "}{" + L(d) + "}")
    got = derivatives_quotient(n, d, x, f)
    if got is None:
        return None
    dn, dd, g = got
    out.s(T.PROD_HOSP_RULE.format(n=L(n), dn=L(dn), d=L(d), dd=L(dd)),
          q.head + r" \dfrac{" + L(n) + "}{" + L(d) + "} = " + q.head + r" \dfrac{"
          + L(dn) + "}{" + L(dd) + "} = " + q.head + " " + _wrap(g))
    v = ctx.lim(out, q.at(g))
    return None if v is None or is_dne(v) else v


class RationalTimesVanishing:
    name = "0·∞ with a rational factor, as a quotient"

    def applies(self, q):
        return q.f.is_Mul and q.depth <= MAX_DEPTH and not q.rational()

    def solve(self, out, q, ctx):
        x = q.x
        factors = sp.Mul.make_args(q.f.as_independent(x, as_Add=False)[1])
        ra = sp.Mul(*[t for t in factors if t.is_rational_function(x)])
        rest = sp.Mul(*[t for t in factors if not t.is_rational_function(x)])
        c = q.f.as_independent(x, as_Add=False)[0]
        if not ra.has(x) or not rest.has(x):
            return None
        return as_quotient(out, q, ctx, c * rest, ra, zero_over_zero_only=True)


METHOD = ProductHospital()
RATIONAL = RationalTimesVanishing()
