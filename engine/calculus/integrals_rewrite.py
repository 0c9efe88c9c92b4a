"""The integrand written in another form before integrating, each way in its own words:
partial fractions, the double-angle formulas, splitting a fraction, cancelling, division,
expanding, or any other equivalent form.

    1/(x² − 1) = A/(x − 1) + B/(x + 1),  1 = A(x + 1) + B(x − 1):  A = 1/2, B = −1/2
"""
import sympy as sp

from engine.core import L, LR, Lsum, Out, chain, oterms
from engine.core.budget import limit
from . import integrals_texts as T
from .derivatives_common import LIBRARY_ERRORS, SIMPLIFY_SECONDS, bounded, is_poly, wrap

IFF = r" \;\Leftrightarrow\; "
MAX_FACTORS = len(T.PF_NAMES)
WAY_SECONDS = 1.0


def _same(a, b):
    return bounded(SIMPLIFY_SECONDS, lambda: sp.simplify(a - b) == 0, default=False)


def _rational(f, x):
    try:
        return f.is_rational_function(x) and not is_poly(f, x)
    except LIBRARY_ERRORS:   # SymPy cannot decide on some compositions
        return False


def partial_fractions(out, ctx, f, g, x, sub):
    if not _rational(f, x):
        return False
    n, d = sp.fraction(sp.cancel(f))
    if sp.degree(n, x) >= sp.degree(d, x):
        return False
    lc, facs = sp.factor_list(d, x)
    if len(facs) < 2 or len(facs) > MAX_FACTORS:
        return False
    if any(m != 1 or sp.degree(p, x) != 1 for p, m in facs):
        return False
    if not _same(sp.apart(f, x), g):
        return False
    factors = [p for p, _ in facs]
    factors[0] = sp.expand(lc * factors[0])
    names = T.PF_NAMES[:len(factors)]
    d_shown = r"\left(" + r"\right)\left(".join(L(p) for p in factors) + r"\right)"
    out.s(T.PF_FACTORS.format(d=L(sp.expand(d)), f=d_shown, names=", ".join(names)),
          r"\dfrac{%s}{%s} = " % (L(n), d_shown)
          + " + ".join(r"\dfrac{%s}{%s}" % (a, L(p)) for a, p in zip(names, factors)), sub=sub)
    others = []
    for i in range(len(factors)):
        rest = sp.Mul(*[p for j, p in enumerate(factors) if j != i])
        others.append(rest)
    out.s(T.PF_CLEAR, L(n) + " = " + " + ".join(
        "%s%s" % (a, "".join(r"\left(%s\right)" % L(p) for j, p in enumerate(factors) if j != i))
        for i, a in enumerate(names)), sub=sub)
    values = []
    for a, p, rest in zip(names, factors, others):
        r = sp.solve(p, x)[0]
        at = rest.subs(x, r)
        val = n.subs(x, r) / at
        values.append(val)
        out.s(T.PF_ROOT.format(x=L(x), r=L(r)),
              r"%s = %s\cdot %s" % (L(n.subs(x, r)), a, wrap(at)) + IFF + "%s = %s" % (a, L(val)),
              sub=True)
    tex = ""
    for i, (val, p) in enumerate(zip(values, factors)):
        mag = abs(val)
        piece = (r"\dfrac{%s}{%s}" % (L(mag), L(p)) if mag.is_Integer
                 else r"%s\cdot \dfrac{1}{%s}" % (L(mag), L(p)))
        if val.is_negative:
            tex += " - " + piece
        else:
            tex += (" + " if i else "") + piece
    out.s(T.SO, r"%s = %s" % (L(f), tex.strip()), sub=sub)
    return True


def _trig_squares(e):
    return [p for p in e.atoms(sp.Pow) if isinstance(p.base, (sp.sin, sp.cos))
            and p.exp.is_Integer and p.exp >= 2]


def double_angle(out, ctx, f, g, x, sub):
    if not _trig_squares(f) or _trig_squares(g):
        return False
    out.s(T.DOUBLE_ANGLE, "%s = %s" % (ctx.LL(f), ctx.LL(g)), sub=sub)
    return True


def split_fraction(out, ctx, f, g, x, sub):
    n, d = sp.fraction(sp.together(f))
    if d.is_Add or not n.is_Add or d == 1 or not _same(sp.expand(f), g):
        return False
    parts = ""
    for i, t in enumerate(oterms(sp.expand(n))):
        piece = r"\dfrac{%s}{%s}" % (ctx.LL(abs(t) if t.could_extract_minus_sign() else t),
                                     ctx.LL(d))
        if t.could_extract_minus_sign():
            parts += " - " + (r"\dfrac{%s}{%s}" % (ctx.LL(-t), ctx.LL(d)))
        else:
            parts += (" + " if i else "") + piece
    out.s(T.SPLIT, chain(ctx.LL(f), parts.strip(), ctx.LL(g)), sub=sub)
    return True


def cancel_or_divide(out, ctx, f, g, x, sub):
    if not (_rational(f, x) and is_poly(g, x)):
        return False
    n, d = sp.fraction(sp.together(f))
    fn = sp.factor(n)
    if fn != n and fn.is_Mul:
        out.s(T.CANCEL, chain(ctx.LL(f), r"\dfrac{%s}{%s}" % (ctx.LL(fn), ctx.LL(sp.factor(d))),
                              ctx.LL(g)), sub=sub)
    else:
        out.s(T.DIVIDE_PLAIN, chain(ctx.LL(f), ctx.LL(g)), sub=sub)
    return True


def cancelled(out, ctx, f, g, x, sub):
    if not _rational(f, x) or is_poly(g, x) or sp.cancel(f) != g or g == f:
        return False
    n, d = sp.fraction(sp.together(f))
    out.s(T.CANCEL, chain(ctx.LL(f), r"\dfrac{%s}{%s}" % (ctx.LL(sp.factor(n)),
                                                          ctx.LL(sp.factor(d))), ctx.LL(g)),
          sub=sub)
    return True


def improper(out, ctx, f, g, x, sub):
    if not _rational(f, x):
        return False
    n, d = sp.fraction(sp.together(f))
    if sp.degree(n, x) < sp.degree(d, x):
        return False
    qt, r = sp.div(sp.expand(n), sp.expand(d), x)
    out.s(T.DIVIDE.format(n=wrap(ctx.D(n)), d=wrap(ctx.D(d)), q=ctx.LL(qt), r=ctx.LL(r)),
          chain(ctx.LL(f), r"%s + \dfrac{%s}{%s}" % (ctx.LL(qt), ctx.LL(r), ctx.LL(d)),
                ctx.LL(g)), sub=sub)
    return True


def expanded(out, ctx, f, g, x, sub, typed=None):
    if not _same(sp.expand(f), g) or sp.expand(f) == f:
        return False
    first = LR(typed) if typed is not None else ctx.LL(f)
    out.s(T.EXPAND, chain(first, Lsum([ctx.D(t) for t in oterms(g)])), sub=sub)
    return True


WAYS = [partial_fractions, double_angle, split_fraction, cancel_or_divide, cancelled, improper,
        expanded]


def rewrite(out, ctx, f, g, x, sub, typed=None):
    """Writes why the integrand f may be written as g (first way that fits)."""
    for way in WAYS:
        scratch = Out()
        done = False
        with limit(WAY_SECONDS):
            try:
                if way is expanded:
                    done = way(scratch, ctx, f, g, x, sub, typed)
                else:
                    done = way(scratch, ctx, f, g, x, sub)
            except LIBRARY_ERRORS:   # the library gave up on this form: the next way
                done = False
        if done:
            out.steps.extend(scratch.steps)
            return
    out.s(T.REWRITE, "%s = %s" % (ctx.LL(f), ctx.LL(g)), sub=sub)
