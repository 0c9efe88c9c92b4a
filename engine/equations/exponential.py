"""Exponential equations: the unknown in an exponent.

Same base (exponents equal), different bases (logarithm of both sides), one power
equal to a constant, and a polynomial in t = b^x > 0.

    2^(x+1) = 8              ->  2^(x+1) = 2^3  ->  x + 1 = 3  ->  x = 2
    3^(2x) - 4·3^x + 3 = 0   ->  t² − 4t + 3 = 0, t = 3^x > 0  ->  x = 0, x = 1
    2^x = -4                 ->  impossible, since 2^x > 0
"""
import sympy as sp

from engine.core import L, Out
from engine.core.budget import limit
from . import exp_texts as T
from .common import IFF, Sol, _absorb, iff_join, trial, var_exponent
from .context import solve_side
from .school_sub import school_sub
from .trigonometric import poly_or_none
from .verify import _real_roots_poly

ROOT_SECONDS = 1.0
SIMPLIFY_SECONDS = 0.5


def _powers(e, x):
    """(base, exponent) of every power with the unknown in its exponent."""
    got = []
    for n in sp.preorder_traversal(e):
        if isinstance(n, sp.exp) and n.has(x):
            got.append((sp.E, n.args[0], n))
        elif isinstance(n, sp.Pow) and n.exp.has(x):
            got.append((n.base, n.exp, n))
    return got


def _root_base(b):
    """The smallest base B with b = B^m, m a positive integer: (B, m)."""
    if b == sp.E:
        return sp.E, 1
    if b.is_Integer and b > 1:
        pp = sp.perfect_power(int(b))
        if pp:
            return sp.Integer(pp[0]), pp[1]
        return b, 1
    if b.is_Rational and b > 0 and b != 1:
        if b < 1:
            B, m = _root_base(1 / b)
            return B, -m
        return b, 1
    if b.is_number and b.is_positive and b != 1:
        return b, 1
    return None


def _log_in(c, B):
    """k with c = B^k when k is rational, else None."""
    if not (c.is_number and c.is_positive):
        return None
    with limit(SIMPLIFY_SECONDS) as lim:
        k = sp.nsimplify(sp.simplify(sp.log(c) / sp.log(B)))
    if lim.expired or not k.is_Rational:
        return None
    if sp.simplify(B ** k - c) != 0:
        return None
    return k


def _simp(e):
    with limit(SIMPLIFY_SECONDS) as lim:
        g = sp.simplify(e)
    return e if lim.expired else g


def _solve_exponents(out, e1, e2, x, level):
    o = Out()
    s = solve_side(o, e1, e2, x, level)
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)
    return s


def _as_power(side, B, x):
    """side as B^e: (e) or None."""
    ps = _powers(side, x)
    if len(ps) == 1 and ps[0][2] == side:
        b, e, _n = ps[0]
        rb = _root_base(b)
        if rb is None:
            return None
        if rb[0] == B:
            return sp.expand(rb[1] * e)
        k = _log_in(b, B)
        return sp.expand(k * e) if k is not None else None
    if not side.has(x):
        return _log_in(side, B)
    return None


def exp_eq(out, lhs, rhs, x, level):
    ps = _powers(lhs - rhs, x)
    if ps and (lhs - rhs).free_symbols - {x}:
        return _with_parameter(out, lhs, rhs, x)
    if not ps:
        return None
    if any(not (b.is_number and b.is_positive and b != 1) for b, _e, _n in ps):
        return None
    if rhs.has(x) and not lhs.has(x):
        lhs, rhs = rhs, lhs
    sol = _same_base(out, lhs, rhs, x, level)
    if sol is None:
        sol = _positive(out, lhs, rhs, x)
    if sol is None:
        sol = _different_bases(out, lhs, rhs, x, level)
    if sol is None:
        sol = _to_constant(out, lhs, rhs, x, level)
    if sol is None:
        sol = _substitution(out, lhs, rhs, x)
    return sol


def _with_parameter(out, lhs, rhs, x):
    """α·b^(px + q) + β = 0 with letters in β: one solution when −β/α > 0, none otherwise
    (the condition goes with the answer)."""
    f = lhs - rhs   # not expanded: 3^(x + 1) stays one power
    ps = _powers(f, x)
    if len({n for _b, _e, n in ps}) != 1:
        f = sp.expand(f)
        ps = _powers(f, x)
    if len({n for _b, _e, n in ps}) != 1:
        return None
    b, e, n = ps[0]
    ab = _lin(e, x)
    if not (b.is_number and b.is_positive and b != 1) or ab is None:
        return None
    a = f.coeff(n)
    if a == 0 or not a.is_number or sp.expand(f - a * n).has(x):
        return None
    c = sp.simplify(-(f - a * n) / a)
    if not c.free_symbols:
        return None
    if sp.expand(lhs - n) != 0 or sp.expand(rhs - c) != 0:
        out.s(T.ALONE, L(n) + " = " + L(c))
    out.s(T.PARAM_POSITIVE.format(p=L(n), c=L(c)))
    ln_b = sp.log(b) if b != sp.E else sp.S.One
    out.s(T.LN_BOTH, r"\ln " + _lp(n) + r" = \ln " + _lp(c) + IFF
          + (_lp(e) + r"\ln " + L(b) if b != sp.E else L(e)) + r" = \ln " + _lp(c))
    r = sp.expand((sp.log(c) / ln_b - ab[1]) / ab[0])
    out.s(T.SOLVE_X.format(x=L(x)) + ":", L(x) + " = " + L(r))
    out.s(T.PARAM_WHEN.format(c=L(c)))
    return Sol([r])


def _same_base(out, lhs, rhs, x, level):
    ps = _powers(lhs, x) + _powers(rhs, x)
    rb = _root_base(ps[0][0])
    if rb is None:
        return None
    B = rb[0]
    e1, e2 = _as_power(lhs, B, x), _as_power(rhs, B, x)
    if e1 is None or e2 is None:
        return None
    out.s(T.SAME_BASE.format(B=L(B)), iff_join(L(lhs) + " = " + L(rhs),
                                               L(B) + "^{" + L(e1) + "} = " + L(B) + "^{" + L(e2) + "}"))
    out.s(T.EQUAL_EXP, L(e1) + " = " + L(e2))
    return _solve_exponents(out, e1, e2, x, level)


def _one_power(side, x):
    ps = _powers(side, x)
    if len(ps) != 1:
        return None
    b, e, n = ps[0]
    c = sp.simplify(side / n)
    if c.has(x) or not c.is_number or c == 0:
        return None
    return c, b, e, n


def _positive(out, lhs, rhs, x):
    """c·b^e + k = d with (d − k)/c ≤ 0: no solution, since b^e > 0."""
    f = sp.expand(lhs - rhs)
    ps = _powers(f, x)
    if len(ps) != 1:
        return None
    n = ps[0][2]
    c = f.coeff(n)
    k = sp.expand(f - c * n)
    if c == 0 or c.has(x) or k.has(x) or not (c.is_number and k.is_number):
        return None
    d = sp.simplify(-k / c)
    if not (d.is_real and d <= 0):
        return None
    if k != 0 or c != 1:
        out.s(T.SEPARATE_SHORT, L(n) + " = " + L(d))
    out.s(T.POSITIVE.format(p=L(n), x=L(x), c=L(d)))
    return Sol(kind="none")


def _lin(e, x):
    p = poly_or_none(e, x)
    if p is None:
        return None
    if p.degree() != 1 or p.free_symbols - {x}:
        return None
    return p.all_coeffs()


def _different_bases(out, lhs, rhs, x, level):
    a, b = _one_power(lhs, x), _one_power(rhs, x)
    if a is None or b is None or a[0] != 1 or b[0] != 1:
        return None
    _c1, b1, e1, n1 = a
    _c2, b2, e2, n2 = b
    g = sp.expand(e1 * sp.log(b1) - e2 * sp.log(b2))
    ab = _lin(g, x)
    if ab is None:
        return None
    A, K = ab[0], -ab[1]
    if K.could_extract_minus_sign():
        A, K = -A, -K
    out.s(T.LN_DIFF, iff_join(r"\ln " + L(n1) + r" = \ln " + L(n2),
                              _lp(e1) + r"\ln " + L(b1) + " = " + _lp(e2) + r"\ln " + L(b2)))
    out.s(T.SEPARATE.format(x=L(x)), L(sp.expand(A * x)) + " = " + L(K))
    out.s(T.COMMON.format(x=L(x)), L(x) + r"\left(" + L(A) + r"\right) = " + L(K))
    Ac = sp.logcombine(A, force=True)
    r = K / Ac
    out.s(T.DIV_A.format(A=L(A)), iff_join(L(x) + r" = \dfrac{" + L(K) + "}{" + L(A) + "}",
                                           L(x) + " = " + L(r)))
    return Sol([r])


def _lp(e):
    return (r"\left(" + L(e) + r"\right)") if isinstance(e, sp.Add) else L(e)


def _to_constant(out, lhs, rhs, x, level):
    got = _one_power(lhs, x)
    if got is None or rhs.has(x) or not rhs.is_number:
        return None
    c, b, e, n = got
    d = sp.simplify(rhs / c)
    if not d.is_positive:
        return None
    second = (_lp(e) + r"\ln " + L(b) if b != sp.E else L(e)) + r" = \ln " + _lp(d)
    math = iff_join(r"\ln " + _lp(n) + r" = \ln " + _lp(d), second)
    if c != 1:
        math = iff_join(L(n) + " = " + L(d), math)
    out.s(T.LN_BOTH, math)
    val = sp.log(d) / sp.log(b) if b != sp.E else sp.log(d)
    text = T.DIV_LN.format(B=L(b)) if b != sp.E else ""
    if e != x:
        text = (text + T.DIV_LN_SOLVE.format(x=L(x))) if text else T.SOLVE_X.format(x=L(x))
    ab = _lin(e - val, x)
    if ab is None:
        return None
    r = _simp(-ab[1] / ab[0])
    out.s((text or T.SOLVE_X.format(x=L(x))) + ":", L(x) + " = " + L(r))
    return Sol([r])


def _rewrite_in_t(f, x):
    """f with every power written by t = B^(dx): (B, d, g(t), notes) or None."""
    ps = _powers(f, x)
    rb = _root_base(ps[0][0])
    if rb is None:
        return None
    B = rb[0]
    items = []
    for b, e, n in ps:
        r = _root_base(b)
        if r is None or r[0] != B:
            return None
        ab = _lin(e, x)
        if ab is None:
            return None
        items.append((n, r[1] * ab[0], r[1] * ab[1]))
    d = items[0][1]
    for _n, a, _c in items[1:]:
        d = sp.gcd(d, a)
    if d == 0 or not d.is_Rational:
        return None
    d = abs(d)
    t = sp.Symbol("ω" if x.name == "t" else "t", real=True)
    rep, notes = {}, []
    for n, a, c in items:
        k = a / d
        if not k.is_Integer or k == 0:
            return None
        rep[n] = B ** c * t ** k
        if not (k == 1 and c == 0):
            notes.append("$" + L(n) + " = " + L(B ** c * t ** k) + "$")
    g = sp.expand(f.xreplace(rep))
    if g.has(x):
        return None
    return B, d, t, g, notes


def _substitution(out, lhs, rhs, x):
    got = _rewrite_in_t(lhs - rhs, x)
    if got is None:
        return None
    B, d, t, g, notes = got
    p = poly_or_none(g, t)
    if p is None:
        return None
    if p.degree() < 2 and not notes:
        return None
    bx = B ** (d * x) if B != sp.E else sp.exp(d * x)
    head = T.SET_T.format(B=L(B), x=L(d * x)) if B != sp.E else r"Θέτω $t = " + L(bx) + " > 0$"
    head = head.replace("$t ", "$" + L(t) + " ")
    if notes:
        head += T.SET_T_NOTES.format(notes=", ".join(notes))
    out.s(head + T.SET_T_END, L(g) + " = 0")
    with limit(ROOT_SECONDS) as lim:
        roots = _real_roots_poly(g, t)
    if lim.expired or roots is None:
        return None
    roots = sorted(set(sp.nsimplify(r) if not r.has(sp.Float) else r for r in roots),
                   key=lambda r: float(r))
    if any(r.has(sp.Float, sp.CRootOf) for r in roots):
        return None
    if roots:
        out.s(T.T_ROOTS.format(roots=", ".join(L(r) for r in roots)))
    return _back(out, roots, B, d, t, x)


def _back(out, roots, B, d, t, x, reject=T.T_REJECT):
    vals = []
    for v in roots:
        if not v.is_positive:
            out.s(reject.format(v=L(v), t=L(t), bx=L(B ** (d * x))))
            continue
        k = _log_in(v, B)
        if k is not None:
            out.s(T.T_POWER.format(B=L(B), x=L(d * x), v=L(v), k=L(k)), None, sub=True)
            vals.append(sp.simplify(k / d))
        else:
            out.s(T.T_LOG.format(B=L(B), x=L(d * x), v=L(v), r=L(sp.log(v) / sp.log(B))),
                  None, sub=True)
            vals.append(_simp(sp.log(v) / sp.log(B) / d))
    if d != 1 and vals:
        out.s(T.SO, ", ".join(L(x) + " = " + L(v) for v in vals))
    vals = sorted(vals, key=lambda v: float(v))
    return Sol(vals) if vals else Sol(kind="none")


def _exp_recip_eq(out, lhs, rhs, x, level):
    """Powers with negative exponents too: a fractional equation in t = B^x > 0."""
    f = lhs - rhs
    if f.free_symbols - {x} or not _powers(f, x):
        return None
    got = _rewrite_in_t(f, x)
    if got is None:
        return None
    B, d, t, g, notes = got
    if not sp.fraction(sp.together(g))[1].has(t):
        return None
    bx = B ** (d * x) if B != sp.E else sp.exp(d * x)
    out.s(T.RECIP.format(bx=L(bx), t=L(t)), r", \qquad ".join(n.strip("$") for n in notes))
    out.s(T.RECIP_EQ.format(t=L(t)), L(g) + " = 0")
    s = school_sub(out, g, sp.S.Zero, t, level)
    if s is None:
        return None
    return _back(out, sorted(s.vals, key=lambda v: float(v)), B, d, t, x, T.RECIP_REJECT)

# --- the dispatcher's rows of this family ------------------------------------------

class Exponential:
    """2^x = 8: one base, a common factor, a new unknown; then the reciprocal form."""
    name = "exponential"

    def applies(self, q):
        return var_exponent(q.f, q.x)

    def solve(self, out, q, ctx):
        sol = exp_eq(out, q.lhs_e, q.rhs_e, q.x, q.level)
        if sol is not None:
            return sol
        got = trial(_exp_recip_eq, q.lhs_e, q.rhs_e, q.x, q.level)
        if got:
            _absorb(out, got[1])
            return got[0]
        return ctx.fallback(out, q)
