"""0·∞ with one logarithmic factor: written as a quotient, then L'Hôpital.

    lim_{x→0⁺} x ln x = lim ln x / (1/x) = lim (1/x)/(−1/x²) = lim (−x) = 0
"""
import sympy as sp

from engine.core import L, lg
from . import limit_texts as T
from .limit_hospital import derivative
from .limit_values import is_dne, is_inf, _lim_dir, _limL, simplified, _wrap

MAX_DEPTH = 3


class ProductHospital:
    name = "0·∞ as a quotient"

    def applies(self, q):
        return q.f.is_Mul and q.depth <= MAX_DEPTH and q.f.has(sp.log, lg)

    def solve(self, out, q, ctx):
        f, x, a = q.f, q.x, q.a
        logs = [t for t in f.args if t.has(sp.log, lg)]
        if len(logs) != 1:
            return None
        n = logs[0]
        other = sp.Mul(*[t for t in f.args if t is not n])
        ln, lo = _lim_dir(n, x, a, q.side), _lim_dir(other, x, a, q.side)
        if ln is None or lo is None or is_dne(ln) or is_dne(lo):
            return None
        if not ((ln == 0 and is_inf(lo)) or (lo == 0 and is_inf(ln))):
            return None
        if sp.fraction(sp.together(other))[0].is_number:
            return None
        d = simplified(1 / other)
        form = r"\dfrac{0}{0}" if ln == 0 else r"\dfrac{\infty}{\infty}"
        out.s(T.PROD_HOSP.format(lo=_limL(lo), ln=_limL(ln), form=form),
              L(f) + r" = \dfrac{" + L(n) + "}{" + L(d) + "}")
        dn, dd = derivative(n, x), derivative(d, x)
        if dd == 0:
            return None
        g = simplified(dn / dd)
        out.s(T.PROD_HOSP_RULE.format(n=L(n), dn=L(dn), d=L(d), dd=L(dd)),
              q.head + r" \dfrac{" + L(n) + "}{" + L(d) + "} = " + q.head + r" \dfrac{"
              + L(dn) + "}{" + L(dd) + "} = " + q.head + " " + _wrap(g))
        v = ctx.lim(out, q.at(g))
        return None if v is None or is_dne(v) else v


METHOD = ProductHospital()
