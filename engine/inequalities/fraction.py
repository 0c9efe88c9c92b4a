"""The fraction: everything to one side, one fraction, then the sign table of numerator and
denominator; never multiplied by a denominator of unknown sign.

    (x + 1)/(x - 2) <= 1  ->  3/(x - 2) <= 0  ->  x < 2
    (x^2 - 1)/(x - 1) > 1 ->  x(x - 1)/(x - 1) > 0, x ≠ 1 kept  ->  (0, 1) ∪ (1, +∞)
"""
import sympy as sp

from engine.core import L
from engine.operations import _show, explain_factor
from . import texts as T
from .problem import typed_denominators
from .relations import RLX, holds
from .sign_table import real_roots, sign_table


def _frac(n, d):
    if d == 1:
        return L(n)
    return r"\dfrac{" + L(n) + "}{" + L(d) + "}"


def _factored(n, d, x):
    cn, fn = sp.factor_list(n, x)
    cd, fd = sp.factor_list(d, x)
    fn = [(f, m) for f, m in fn if f.has(x)]
    fd = [(f, m) for f, m in fd if f.has(x)]
    return cn / cd, fn, fd


def _excluded_by(dens, x):
    pts = []
    for d in dens:
        d = sp.expand(d)
        if d.has(x) and d.is_polynomial(x):
            for r in real_roots(d, x):
                if not any(r == p for p in pts):
                    pts.append(r)
    return sorted(pts, key=lambda v: float(sp.N(v, 20)))


def _neq(x, pts):
    return ", ".join(L(x) + r" \neq " + L(p) for p in pts)


class Fraction:
    name = "fraction"

    def applies(self, q):
        return q.has_den and not q.others and q.f.is_rational_function(q.x)

    def solve(self, out, q, ctx):
        x, op = q.x, q.op
        R = " " + RLX[op] + " 0"
        n, d = (sp.expand(e) for e in sp.fraction(sp.together(q.f)))
        one = q.rhs == 0 and len(q.lt) == 1
        typed = [t for m in (q.rl, q.rr) for t in typed_denominators(m, x)]
        all_excl = _excluded_by(typed + [d], x)
        out.s((T.FRAC_HEAD + ("" if one else T.FRAC_MOVE)).strip(),
              None if one else _frac(n, d) + R)
        if not one:
            G = sp.gcd(n, d)
            if G.has(x):
                n, d = sp.expand(sp.quo(n, G)), sp.expand(sp.quo(d, G))
                cut = _excluded_by([G], x)
                if cut:
                    out.s(T.FRAC_CANCEL.format(g=L(G), cond=_neq(x, cut)),
                          _frac(n, d) + R + r", \quad " + _neq(x, cut))
        holes = [p for p in all_excl if p not in _excluded_by([d], x)]
        if holes and one:
            out.s(T.FRAC_TYPED.format(cond=", ".join(L(x) + " = " + L(p) for p in holes)))
        if n == 0:
            true = holds(op, 0, 0)
            out.s(T.LIN_CONST.format(r=RLX[op], b="0") + (T.LIN_TRUE.format(x=L(x)) if true
                                                           else T.LIN_FALSE))
            S = sp.S.Reals if true else sp.S.EmptySet
            return sp.Complement(S, sp.FiniteSet(*all_excl)) if all_excl else S
        k, fn, fd = _factored(n, d, x)
        if explain_factor(out, [n, d], x, T.FRAC_FACTOR):
            top, bottom = _show(sp.numer(k), fn), _show(sp.denom(k), fd)
            shown = top if bottom == "1" else r"\dfrac{" + top + "}{" + bottom + "}"
            out.s(T.WRITTEN, shown + R)
        out.s(T.FRAC_RESTRICT)
        return sign_table(out, fn, fd, x, op, k, holes)


METHOD = Fraction()
