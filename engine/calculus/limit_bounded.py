"""Bounded terms (ημ, συν) over a denominator that runs away at ±∞.

    lim_{x→+∞} (x + ημx)/(2x − 1) = lim (1 + ημx/x)/(2 − 1/x) = 1/2
"""
import sympy as sp

from engine.core import L, Lsum, chain, oterms
from . import limit_texts as T
from .limit_values import as_value, is_dne, is_finite, is_inf, lib_limit, _wrap

TRIG = (sp.sin, sp.cos)


def _bounded(t, x):
    """(coefficient, bounded function) of c·ημ(u)^k, else None."""
    c, rest = t.as_independent(x, as_Add=False)
    b = rest.base if rest.is_Pow and rest.exp.is_Integer and rest.exp > 0 else rest
    if isinstance(b, TRIG) and c.is_number:
        return c, rest
    return None


def _split(p, x):
    poly, bounded = [], []
    for t in sp.Add.make_args(sp.expand(p)):
        got = _bounded(t, x)
        if got is not None:
            bounded.append(t)
        elif t.is_polynomial(x):
            poly.append(t)
        else:
            return None     # neither a polynomial term nor a bounded one
    return sp.Add(*poly), bounded


def _signed(terms, lims):
    """The terms' limits as a sum, each with the sign its term is written with."""
    out = ""
    for i, (t, v) in enumerate(zip(terms, lims)):
        neg = t.could_extract_minus_sign()
        a = L(abs(v))
        out += ("-" + a if neg else a) if i == 0 else (" - " if neg else " + ") + a
    return out or "0"


class BoundedOverInfinite:
    name = "bounded over infinite"

    def applies(self, q):
        return not q.finite and q.f.has(*TRIG) and q.nd[1].has(q.x)

    def solve(self, out, q, ctx):
        x, a = q.x, q.a
        n, d = q.nd
        sn, sd_ = _split(n, x), _split(d, x)
        if sn is None or sd_ is None:
            return None
        (pn, bn), (pd, bd) = sn, sd_
        if not (bn or bd) or not pn.has(x) or not pd.has(x):
            return None
        m = sp.degree(pd, x)
        if sp.degree(pn, x) > m:
            return None
        xm = x ** m
        num = [sp.cancel(t / xm) for t in oterms(sp.expand(n))]
        den = [sp.cancel(t / xm) for t in oterms(sp.expand(d))]
        funcs = []
        for t in bn + bd:
            f_ = _bounded(t, x)[1]
            if f_ not in funcs:
                funcs.append(f_)
        many = len(funcs) > 1
        text = ((T.BOUNDED_MANY if many else T.BOUNDED_ONE)
                + ", ".join("$" + L(f_) + "$" for f_ in funcs)
                + (T.BOUNDED_HAS_MANY if many else T.BOUNDED_HAS_ONE)
                + T.BOUNDED_DIVIDE.format(xm=L(xm)))
        out.s(text, L(q.f) + r" = \dfrac{" + Lsum(num) + "}{" + Lsum(den) + "}")
        divided = [sp.cancel(t / xm) for t in bn + bd]
        c0 = _bounded(bn[0] if bn else bd[0], x)[0]
        bound = L(sp.Abs(c0) / sp.Abs(xm))
        out.s(T.BOUNDED_SQUEEZE.format(t=L(divided[0]), b=bound),
              r", \quad ".join(q.head + " " + _wrap(t) + " = 0" for t in divided))
        ln = [lib_limit(t, x, a) for t in num]
        ld = [lib_limit(t, x, a) for t in den]
        if any(v is None or is_inf(v) or is_dne(v) for v in ln + ld):
            return None
        sd = sp.Add(*ld)
        if sd == 0:
            return None
        v = as_value(sp.nsimplify(sp.Add(*ln) / sd))
        if not is_finite(v):
            return None
        out.s(T.EACH_TERM, chain(q.head + " " + _wrap(q.f), r"\dfrac{" + _signed(num, ln) + "}{"
                                 + _signed(den, ld) + "}", L(v)))
        return v


METHOD = BoundedOverInfinite()
