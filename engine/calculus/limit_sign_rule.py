"""A rational function whose numerator tends to a number ≠ 0 and whose denominator to 0:
the sign rule, one side at a time.

    lim_{x→0⁺} 1/x² = +∞;   lim_{x→0} 1/x: −∞ from the left, +∞ from the right, no limit
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_values import as_value, is_finite, _lim_eq, _near_sign, side_word, _sided, _wrap


class SignRule:
    name = "non-zero over zero (rational)"

    def applies(self, q):
        return q.finite and q.rational()

    def solve(self, out, q, ctx):
        vals = q.values
        if vals is None:
            return None
        nv, dv = vals
        nv = as_value(nv)
        if not (dv == 0 and is_finite(nv) and nv != 0):
            return None
        f, x, a = q.f, q.x, q.a
        n, d = q.nd
        signs = _near_sign(d, x, a, q.side)
        sn = side_word(1 if nv > 0 else -1)
        if q.side:
            v = _sided(f, x, a, q.side)
            if v is None:
                return None
            text = T.SIGN_ONE.format(nv=L(nv))
            if signs:
                text += T.SIGN_ONE_WHY.format(x=L(x), rel=">" if q.side == "+" else "<",
                                              a=L(a), d=L(d), sd=side_word(signs[q.side]),
                                              sn=sn)
            out.s(text, _lim_eq(q.head + " " + _wrap(f), v))
            return v
        lm, lp = _sided(f, x, a, "-"), _sided(f, x, a, "+")
        if lm is None or lp is None:
            return None
        if signs:
            sl, sr = side_word(signs["-"]), side_word(signs["+"])
            text = T.SIGN_TWO.format(nv=L(nv), a=L(a))
            text += (T.SIGN_DIFFER if sl != sr else T.SIGN_SAME).format(x=L(x), a=L(a),
                                                                         sl=sl, sr=sr)
            text += T.SIGN_NUM.format(sn=sn, nv=L(nv))
        else:
            text = T.SIDES
        left = r"\lim_{" + L(x) + r" \to " + L(a) + "^{-}} " + _wrap(f)
        right = r"\lim_{" + L(x) + r" \to " + L(a) + "^{+}} " + _wrap(f)
        out.s(text, _lim_eq(left, lm) + r", \qquad " + _lim_eq(right, lp))
        if lm == lp:
            out.s(T.SIDES_EQUAL)
            return lm
        out.s(T.SIDES_DIFFER)
        return sp.nan


METHOD = SignRule()
