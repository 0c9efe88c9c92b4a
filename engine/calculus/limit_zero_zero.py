"""The form 0/0 at a point: factor and cancel, the conjugate of a root, else L'Hôpital.

    lim_{x→2} (x² − 4)/(x − 2) = lim_{x→2} (x + 2) = 4
    lim_{x→0} (√(x + 1) − 1)/x = lim_{x→0} 1/(√(x + 1) + 1) = 1/2
"""
import sympy as sp

from engine.core import L, chain, pr
from engine.operations import explain_factor
from . import limit_texts as T
from .limit_context import copy_steps
from .limit_hospital import _lhospital
from .limit_substitution import shown_at
from .limit_values import cancelled, _pw2, simplified, _wrap

CONJUGATE_DEPTH = 1
MAX_GROWTH = 6


def has_root(e):
    return any(p.is_Pow and p.exp == sp.S.Half for p in sp.preorder_traversal(e))


def _zero_text(n, d, x, a):
    sn, sd = shown_at(n, x, a), shown_at(d, x, a)
    if sn is None or sd is None:
        return T.ZERO_ZERO_BARE
    return T.ZERO_ZERO.format(sn=chain(sn, "0"), sd=chain(sd, "0"))


def _fraction(top, bottom):
    return r"\dfrac{" + top + "}{" + bottom + "}"


def factor_cancel(out, q, ctx):
    f, x, a = q.f, q.x, q.a
    n, d = q.nd
    g = cancelled(f)
    if sp.fraction(g)[1] == d and sp.fraction(g)[0] == n:
        return None
    xa = x - a
    explain_factor(out, [n, d], x, T.FACTOR_BOTH.format(x=L(x), a=L(a), f=L(xa)))
    out.s(T.CANCEL.format(f=L(xa), x=L(x), a=L(a)),
          _fraction(L(sp.factor(n)), L(sp.factor(d))) + " = " + L(sp.factor(g)))
    return ctx.lim(out, q.at(g))


def _split(p):
    """(A, B) of a two-term sum where only A holds a square root, else None."""
    terms = sp.Add.make_args(sp.expand(p, deep=False))
    if len(terms) != 2:
        return None
    rooted = [t for t in terms if has_root(t)]
    if len(rooted) != 1:
        return None
    A = rooted[0]
    B = terms[1] if terms[0] is A else terms[0]
    return A, B


def conjugate(out, q, ctx, which):
    f = q.f
    n, d = q.nd
    part = n if which == "n" else d
    got = _split(part)
    if got is None:
        return None
    A, B = got
    c = A - B
    Bp = -B if B.could_extract_minus_sign() else B
    if which == "n":
        top = sp.expand(n * c)
        bottom = sp.Mul(sp.factor(d), c, evaluate=False)
        top_shown = sp.factor(top)
    else:
        top = sp.Mul(sp.factor(n), c, evaluate=False)
        bottom = sp.expand(d * c)
        top_shown = top
    if which == "n":
        g = simplified(sp.factor(top) / (sp.factor(d) * c))
    else:
        g = simplified(sp.factor(n) * c / sp.factor(bottom))
    if sp.count_ops(g) > sp.count_ops(f) + MAX_GROWTH:
        return None
    wn, wd = _wrap(n), _wrap(d)
    ct = r"\left(" + L(c) + r"\right)"
    sq = _pw2(A) + " - " + _pw2(Bp)
    ex = L(sp.expand(A ** 2)) + " - " + pr(sp.expand(B ** 2))
    if which == "n":
        forms = [_fraction(wn + ct, wd + ct), _fraction(sq, wd + ct), _fraction(ex, wd + ct),
                 _fraction(L(top_shown), L(sp.factor(d)) + ct)]
    else:
        forms = [_fraction(wn + ct, wd + ct), _fraction(wn + ct, sq), _fraction(wn + ct, ex),
                 _fraction(L(top_shown), L(sp.factor(bottom)))]
    out.s((T.CONJ_NUM if which == "n" else T.CONJ_DEN).format(c=L(c)), chain(*forms, L(g)))
    return ctx.lim(out, q.at(g))


class ZeroOverZero:
    name = "0/0"

    def applies(self, q):
        return q.finite

    def solve(self, out, q, ctx):
        vals = q.values
        if vals is None or not (vals[0] == 0 and vals[1] == 0):
            return None
        n, d = q.nd
        out.s(_zero_text(n, d, q.x, q.a))
        if q.rational():
            return factor_cancel(out, q, ctx)
        if q.depth <= CONJUGATE_DEPTH:
            for which in ("n", "d"):
                scratch = ctx.out()
                v = conjugate(scratch, q, ctx, which)
                if v is not None:
                    copy_steps(out, scratch)
                    return v
        return _lhospital(out, q, ctx)


METHOD = ZeroOverZero()
