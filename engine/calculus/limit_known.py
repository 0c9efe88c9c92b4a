"""The known limits of the logarithm and of exponentials, a constant over a denominator
that tends to 0, and 0·∞ with a logarithm.

    lim_{x→0⁺} ln x = −∞;  lim_{x→+∞} ln(x² + 1): u = x² + 1 → +∞, so +∞
    lim_{x→0} e^{1/x}: 0 from the left, +∞ from the right, no limit
"""
import sympy as sp

from engine.core import L, chain, lg, logb
from . import limit_texts as T
from .limit_context import copy_steps
from .limit_hospital import derivative
from .limit_values import (_arrow, finite_point, head_of, is_dne, is_inf, _lim_dir,
                           _lim_eq, _limL, _near_sign, simplified, _wrap)


def _c_times(c, v):
    if c == 1 or is_dne(v):
        return v
    return v * c if not is_inf(v) else (v if c > 0 else -v)


def _exponential(e, x):
    """(base, exponent) of e^g or b^g with b a positive number and g depending on x."""
    if isinstance(e, sp.exp):
        return sp.E, e.args[0]
    if e.is_Pow and e.base.is_number and e.base.is_positive and e.exp.has(x) \
            and e.base != 1:
        return e.base, e.exp
    return None


def _log_of(e):
    if isinstance(e, sp.log):
        return r"\ln", e.args[0]
    if isinstance(e, lg):
        return r"\log", e.args[0]
    if isinstance(e, logb) and e.args[0].is_number and e.args[0] > 1:
        return r"\log_{" + L(e.args[0]) + "}", e.args[1]
    return None


def _log_limit(out, q, ctx, c, name, g):
    x, a = q.x, q.a
    vg = a if g == x else ctx.sub(out, g, q)
    if vg is None:
        return None
    if vg == 0:
        signs = _near_sign(g, x, a, q.side)
        if not signs or set(signs.values()) != {1}:
            return None
        v, known, u = -sp.oo, r"\lim_{u \to 0^{+}} " + name + r" u = -\infty", "0^{+}"
    elif vg is sp.oo:
        v, known, u = sp.oo, r"\lim_{u \to +\infty} " + name + r" u = +\infty", r"+\infty"
    else:
        return None
    cv = _c_times(c, v)
    if g == x:
        out.s(T.KNOWN_LOG.format(known=known, x=L(x), u=u),
              chain(q.head + " " + _wrap(q.f), (L(c) + r"\cdot (" + _limL(v) + ")")
                    if c != 1 else None, _limL(cv)))
    else:
        out.s(T.SET_U_LOG.format(g=L(g), arrow=_arrow(x, a, q.side), u=u, known=known),
              chain(q.head + " " + _wrap(q.f), (L(c) + r"\cdot " if c != 1 else "")
                    + r"\lim_{u \to " + u + "} " + name + " u", _limL(cv)))
    return cv


def _exp_limit(out, q, ctx, c, b, g):
    x, a = q.x, q.a
    if g == x:
        vg = a
    else:
        scratch = ctx.out()
        vg = ctx.sub(scratch, g, q)
    if vg is sp.nan and finite_point(a) and not q.side:
        vals = []
        for s, text in (("-", T.FROM_LEFT_SIDE), ("+", T.FROM_RIGHT_SIDE)):
            side_out = ctx.out()
            v = _exp_limit(side_out, q.at(q.f, side=s, head=head_of(x, a, s)), ctx, c, b, g)
            if v is None:
                return None
            out.s(text.format(x=L(x), a=L(a)))
            copy_steps(out, side_out, sub=True)
            vals.append(v)
        if vals[0] == vals[1]:
            out.s(T.SIDES_EQUAL)
            return vals[0]
        out.s(T.SIDES_DIFFER_VALUES.format(values=", ".join("$" + _limL(v) + "$"
                                                            for v in vals)))
        return sp.nan
    if vg is None or not is_inf(vg):
        return None
    if g != x:
        copy_steps(out, scratch)
    increasing = b > 1
    v = sp.oo if (vg is sp.oo) == increasing else sp.S.Zero
    base = L(b) if (b is sp.E or b.is_Integer) else r"\left(" + L(b) + r"\right)"
    known = r"\lim_{u \to " + _limL(vg) + "} " + base + "^u = " + _limL(v)
    cv = _c_times(c, v)
    if g == x:
        out.s((T.KNOWN_EXP if increasing else T.KNOWN_EXP_SMALL).format(known=known),
              q.head + " " + _wrap(q.f) + " = " + _limL(cv))
    else:
        out.s(T.SET_U_EXP.format(g=L(g), arrow=_arrow(x, a, q.side), u=_limL(vg), known=known),
              chain(q.head + " " + _wrap(q.f), _limL(cv)))
    return cv


def _grows(d, x):
    return d.has(sp.log, lg, sp.exp) or any(p.is_Pow and p.exp.has(x)
                                             for p in sp.preorder_traversal(d))


def _const_over(out, q, ctx):
    x, a = q.x, q.a
    n, d = q.nd
    if n.has(x) or n == 0 or not finite_point(a) or not _grows(d, x):
        return None
    vd = ctx.sub(out, d, q)
    if vd is None or is_dne(vd):
        return None
    if vd != 0:
        if is_inf(vd):
            return None
        v = sp.nsimplify(n / vd) if (n / vd).is_Rational else n / vd
        out.s(T.DEN_NONZERO, chain(q.head + " " + _wrap(q.f), r"\dfrac{" + L(n) + "}{" + L(vd)
                                   + "}", _limL(v)))
        return v
    signs = _near_sign(d, x, a, q.side)
    if not signs or 0 in signs.values():
        return None
    sn = 1 if n > 0 else -1
    vals = {s: (sp.oo if sn * k > 0 else -sp.oo) for s, k in signs.items()}
    sides = " και ".join(T.CONST_SIDE.format(x=L(x), rel="<" if s == "-" else ">", a=L(a),
                                             d=L(d), sign=T.POS if k > 0 else T.NEG)
                         for s, k in signs.items())
    out.s(T.CONST_OVER_ZERO.format(n=L(n), a=L(a), sides=sides),
          r", \qquad ".join(_lim_eq(r"\lim_{" + L(x) + r" \to " + L(a) + "^{" + s + "}} "
                                   + _wrap(q.f), v) for s, v in vals.items()))
    got = list(vals.values())
    if len(got) == 1:
        return got[0]
    if got[0] == got[1]:
        out.s(T.SIDES_EQUAL)
        return got[0]
    out.s(T.SIDES_DIFFER)
    return sp.nan


def _zero_inf_log(out, q, ctx):
    f, x, a = q.f, q.x, q.a
    if not f.is_Mul:
        return None
    withx = [t for t in f.args if t.has(x)]
    if len(withx) != 2:
        return None
    lims = [_lim_dir(t, x, a, q.side) for t in withx]
    if any(v is None for v in lims):
        return None
    for (A, la), (B, lb) in ((withx[0], lims[0]), (withx[1], lims[1])), \
            ((withx[1], lims[1]), (withx[0], lims[0])):
        if la == 0 and is_inf(lb) and B.has(sp.log, lg):
            k = simplified(f / (A * B))
            D, N = simplified(1 / A), k * B
            out.s(T.ZERO_INF_LOG.format(A=L(A), B=L(B), lb=_limL(lb)),
                  chain(q.head + " " + _wrap(f), q.head + r" \dfrac{" + L(N) + "}{" + L(D) + "}"))
            dN, dD = derivative(N, x), derivative(D, x)
            if dD == 0:
                return None
            g = simplified(dN / dD)
            out.s(T.ZERO_INF_LOG_HOSP.format(n=L(N) if N.is_Symbol else r"\left(" + L(N)
                                             + r"\right)", dn=L(dN),
                                             d=L(D) if D.is_Symbol else r"\left(" + L(D)
                                             + r"\right)", dd=L(dD)),
                  chain(q.head + r" \dfrac{" + L(N) + "}{" + L(D) + "}",
                        q.head + r" \dfrac{" + L(dN) + "}{" + L(dD) + "}",
                        q.head + " " + _wrap(g)))
            v = ctx.lim(out, q.at(g))
            return None if v is None or is_dne(v) else v
    return None


class KnownLimits:
    name = "known limits"

    def applies(self, q):
        f, x = q.f, q.x
        return f.has(sp.log, lg, logb, sp.exp) or any(p.is_Pow and p.exp.has(x)
                                                 for p in sp.preorder_traversal(f))

    def solve(self, out, q, ctx):
        c, rest = q.f.as_independent(q.x, as_Add=False)
        lg_ = _log_of(rest)
        if lg_ is not None:
            return _log_limit(out, q, ctx, c, *lg_)
        ex = _exponential(rest, q.x)
        if ex is not None:
            return _exp_limit(out, q, ctx, c, *ex)
        for branch in (_const_over, _zero_inf_log):
            scratch = ctx.out()
            v = branch(scratch, q, ctx)
            if v is not None:
                copy_steps(out, scratch)
                return v
        return None


METHOD = KnownLimits()
