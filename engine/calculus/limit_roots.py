"""Square roots at ±∞: the largest power taken out of each root, the conjugate for ∞ − ∞.

    lim_{x→+∞} (√(x² + x) − x) = lim_{x→+∞} x/(√(x² + x) + x) = 1/2

Whatever this method finds must be the algebra system's limit too, else it gives way.
"""
import sympy as sp

from engine.core import L, chain, lg
from . import limit_texts as T
from .limit_infinity import leading
from .limit_values import (_lim_dir, is_finite, is_inf, lib_limit, simplified, _limL, _pw2, same_value,
                           _wrap, _xk)

MAX_DEPTH = 3


class NoShape(Exception):
    """The expression is not of the shape this method takes apart."""


def roots_of(e, x):
    return [p for p in sp.preorder_traversal(e)
            if p.is_Pow and p.exp == sp.S.Half and p.base.has(x)]


def _pull_roots(e, x, a):
    """e with every √P (P of even degree 2m) written as ±x^m·√(P/x^2m); and the lines."""
    rep, lines = {}, []
    for r in roots_of(e, x):
        P = sp.expand(r.base)
        if not P.is_polynomial(x):
            raise NoShape()
        deg = sp.degree(P, x)
        if deg % 2:
            raise NoShape()
        m = deg // 2
        inner = sp.expand(P / x ** (2 * m))
        s = -1 if (a is -sp.oo and m % 2 == 1) else 1
        rep[r] = s * x ** m * sp.sqrt(inner)
        absx = r"\left|" + L(x) + r"\right|" + ("^{%d}" % m if m > 1 else "")
        lines.append(chain(L(r), r"\sqrt{" + L(x ** (2 * m)) + r"\left(" + L(inner)
                           + r"\right)}", absx + r"\sqrt{" + L(inner) + "}",
                           ("-" if s < 0 else "") + L(x ** m) + r"\sqrt{" + L(inner) + "}"))
    return e.xreplace(rep), lines


def _power(t, x):
    k = 0
    for f in sp.Mul.make_args(t):
        if not f.has(x) or (f.is_Pow and f.exp == sp.S.Half):
            continue
        if f == x:
            k += 1
        elif f.is_Pow and f.base == x and f.exp.is_Integer:
            k += int(f.exp)
        else:
            raise NoShape()
    return k


def _lead(e, x):
    terms = sp.Add.make_args(sp.expand(e))
    K = max(_power(t, x) for t in terms)
    return K, sp.expand(e / x ** K)


def pp(x, K, inner):
    if K == 0:
        return L(inner)
    if not inner.is_Add and inner.could_extract_minus_sign():
        return "-" + pp(x, K, -inner)
    if inner.is_number:
        return L(inner * x ** K)
    if inner.is_Add:
        return L(x ** K) + r"\left(" + L(inner) + r"\right)"
    if inner != 1:
        return L(x ** K) + r"\cdot " + L(inner)
    return L(x ** K)


def _frac(n, d):
    return L(n) if d == 1 else r"\dfrac{" + L(n) + "}{" + L(d) + "}"


def _dirn(a):
    return r"+\infty" if a is sp.oo else r"-\infty"


def _roots_step(out, x, a, lines):
    if lines:
        out.s((T.ROOTS_OUT if a is sp.oo else T.ROOTS_OUT_NEG).format(x=L(x), dirn=_dirn(a)),
              r", \quad ".join(lines))


def _work(out, q, ctx, ref):
    f, x, a = q.f, q.x, q.a
    head = q.head + " "
    c, rest = f.as_independent(x, as_Add=False)
    if rest.is_Pow and rest.exp == sp.S.Half and rest.base.is_polynomial(x):
        P = rest.base
        lt = leading(P, x)
        lp = lib_limit(P, x, a)
        if lp is None:
            return None
        out.s(T.ROOT_POLY.format(x=L(x), dirn=_dirn(a), P=_wrap(P), lt=L(lt), lp=_limL(lp)),
              chain(head + _wrap(f), ((L(c) + r"\cdot " if c != 1 else "") + _limL(lp))
                    if is_inf(lp) else None, _limL(ref)))
        return ref
    n, d = sp.fraction(sp.together(f))
    if d.has(x):
        pn, ln_ = _pull_roots(n, x, a)
        pd, ld_ = _pull_roots(d, x, a)
        Kn, in_n = _lead(pn, x)
        Kd, in_d = _lead(pd, x)
        vn, vd = lib_limit(in_n, x, a), lib_limit(in_d, x, a)
        if not (is_finite(vn) and is_finite(vd)) or vn == 0 or vd == 0:
            return None
        _roots_step(out, x, a, ln_ + ld_)
        K = Kn - Kd
        fr = _frac(in_n, in_d)
        last = head + (_xk(x, K) + (r"\cdot " if K < 0 else "") + fr if K != 0 else fr)
        out.s(T.LEAD_OUT, chain(head + _wrap(f), head + r"\dfrac{" + pp(x, Kn, in_n) + "}{"
                                + pp(x, Kd, in_d) + "}", last))
        v = sp.nsimplify(vn / vd) if (vn / vd).is_Rational else vn / vd
        if vn.is_Integer and vd.is_Integer and vd > 0 and sp.gcd(vn, vd) == 1:
            vt = "$" + L(v) + "$"
        else:
            vt = r"$\dfrac{" + L(vn) + "}{" + L(vd) + "} = " + L(v) + "$"
        k = ""
        if K != 0:
            k = T.LEAD_K.format(xk=_xk(x, K), lk=_limL(lib_limit(x ** K, x, a)))
        out.s(T.LEAD_LIMIT.format(x=L(x), v=vt, k=k), chain(head + _wrap(f), _limL(ref)))
        return ref
    try:
        pf, lines = _pull_roots(f, x, a)
        K, inner = _lead(pf, x)
        vi = lib_limit(inner, x, a)
    except NoShape:
        K, vi = 0, None
    if K > 0 and is_finite(vi) and vi != 0:
        _roots_step(out, x, a, lines)
        out.s(T.FACTOR_XK.format(xk=L(x ** K)),
              chain(head + _wrap(f), head + L(x ** K) + r"\left(" + L(inner) + r"\right)"))
        out.s(T.BRACKET.format(vi=L(vi), x=L(x), xk=L(x ** K),
                               lk=_limL(lib_limit(x ** K, x, a))),
              chain(head + _wrap(f), _limL(ref)))
        return ref
    terms = sp.Add.make_args(sp.expand(f))
    rooted = [t for t in terms if roots_of(t, x)]
    if len(terms) == 2 and len(rooted) == 2:
        # √P − √Q: the conjugate √P + √Q
        neg = [t for t in terms if t.could_extract_minus_sign()]
        if len(neg) != 1:
            return None
        A, B = [t for t in terms if t is not neg[0]][0], -neg[0]
    elif len(rooted) == 1 and len(terms) >= 2:
        R = rooted[0]
        Q = sp.Add(*[t for t in terms if t is not R])
        A, B = (Q, -R) if R.could_extract_minus_sign() else (R, -Q)
    else:
        return None
    if _lim_dir(simplified(A / B), x, a, "") != 1:
        return None     # one side grows faster: no cancelling, the dominant term decides
    conj = A + B
    num = sp.expand(A ** 2 - B ** 2)
    cj = L(conj)
    out.s(T.ROOT_CONJ.format(c=cj),
          chain(head + _wrap(f), head + r"\dfrac{" + _pw2(A) + " - " + _pw2(B) + "}{" + cj + "}",
                head + r"\dfrac{" + L(sp.expand(A ** 2)) + r" - \left("
                + L(sp.expand(B ** 2)) + r"\right)}{" + cj + "}",
                head + r"\dfrac{" + L(num) + "}{" + cj + "}"))
    if q.depth + 1 > MAX_DEPTH:
        return None
    g = num / conj
    v = _lim_inf_roots(out, q.at(g), ctx)
    return v if v is not None else ctx.lim(out, q.at(g))


def _lim_inf_roots(out, q, ctx):
    if q.depth > MAX_DEPTH:
        return None
    ref = lib_limit(q.f, q.x, q.a)
    if ref is None or not (is_finite(ref) or is_inf(ref)):
        return None
    scratch = ctx.out()
    try:
        v = _work(scratch, q, ctx, ref)
    except NoShape:
        return None
    if v is None or not same_value(v, ref):
        return None
    out.steps += scratch.steps
    return v


BARRED = (sp.log, lg, sp.exp, sp.sin, sp.cos, sp.tan, sp.Abs)


class RootsAtInfinity:
    name = "roots at infinity"

    def applies(self, q):
        return (not q.finite and bool(roots_of(q.f, q.x)) and not q.f.has(*BARRED)
                and q.depth <= MAX_DEPTH)

    def solve(self, out, q, ctx):
        return _lim_inf_roots(out, q, ctx)


METHOD = RootsAtInfinity()
