"""A definite integral of absolute values: the bars taken off piece by piece.

    ∫₀² |x − 1| dx = ∫₀¹ (1 − x) dx + ∫₁² (x − 1) dx = 1/2 + 1/2 = 1

Polynomials inside the bars give polynomial pieces, each integrated term by term; any
other content (|ημx| on [0, 2π]) is cut where it vanishes inside the interval, and each
piece takes the library's antiderivative, checked by differentiating it back.
"""
import sympy as sp

from engine.core import L, Out, chain, subs_show
from . import integrals_texts as T
from .derivatives_common import (bounded, is_poly, is_real, same, simplified, value_at,
                                 wrap)

MAX_CUTS = 8
ROOTS_SECONDS = 2.0
INTEGRATE_SECONDS = 2.0


def _contents(f, x):
    """The contents of the absolute values (none nested in another); or None."""
    got = list(f.atoms(sp.Abs))
    if not got or f.free_symbols != {x}:
        return None
    inner = [a.args[0] for a in got]
    if any(c.has(sp.Abs) or not c.has(x) for c in inner):
        return None
    return inner


def _real_roots(c, x, lo, hi):
    """The real zeros of c: all of a polynomial's, the ones in [lo, hi] of anything else
    (None when they cannot be had)."""
    if is_poly(c, x):
        return sorted(sp.Poly(c, x).real_roots())
    got = bounded(ROOTS_SECONDS, sp.solveset, c, x, sp.Interval(lo, hi))
    if not isinstance(got, sp.FiniteSet) or len(got) > MAX_CUTS:
        return None
    return sorted(got, key=float)


def _antiderivative(g, x):
    """(F, by terms): a polynomial term by term, else the library's, checked back."""
    if is_poly(g, x):
        return sp.integrate(g, x), True
    F = bounded(INTEGRATE_SECONDS, sp.integrate, g, x)
    if F is None or F.has(sp.Integral, sp.Piecewise) or not same(sp.diff(F, x), g, x):
        return None, False
    return simplified(F), False


class AbsolutePieces:
    name = "absolute values by pieces"

    def applies(self, q):
        return (q.definite and q.a.is_number and q.b.is_number and bool(q.a != q.b)
                and _contents(q.f, q.x) is not None)

    def solve(self, out, q, ctx):
        f, x, a, b = q.f, q.x, q.a, q.b
        if bool(a > b):
            scratch = Out()
            scratch.s(T.SWAP, r"\int_{%s}^{%s} %s\,d%s = -\int_{%s}^{%s} %s\,d%s"
                      % (L(a), L(b), L(f), L(x), L(b), L(a), L(f), L(x)))
            v = self.pieces(scratch, f, x, b, a)
            if v is None:
                return None
            scratch.s(T.SO, r"\int_{%s}^{%s} %s\,d%s = %s" % (L(a), L(b), L(f), L(x), L(-v)))
            out.steps.extend(scratch.steps)
            return -v
        return self.pieces(out, f, x, a, b)

    def pieces(self, out, f, x, a, b):
        inner = _contents(f, x)
        lines = []
        cuts = set()
        for c in inner:
            roots = _real_roots(c, x, a, b)
            if roots is None:
                return None
            shown = T.ABS_OR.join("%s = %s" % (L(x), L(r)) for r in roots) or T.ABS_NO_ROOT
            if not is_poly(c, x):
                shown += T.ABS_IN.format(a=L(a), b=L(b))
            lines.append("%s = 0: \\; %s" % (L(c), shown) if roots else "%s: %s" % (L(c), shown))
            cuts |= {r for r in roots if bool(a < r) and bool(r < b)}
        scratch = Out()
        scratch.s(T.ABS_ROOTS, r", \quad ".join(lines))
        points = [a] + sorted(cuts) + [b]
        pieces = []
        for p0, p1 in zip(points, points[1:]):
            mid = (p0 + p1) / 2
            g = f
            signs = []
            for c in inner:
                at = value_at(c, x, mid)
                if not is_real(at):
                    return None
                pos = at.real >= 0
                g = g.subs(sp.Abs(c), c if pos else -c)
                signs.append((T.ABS_SIGN_POS if pos else T.ABS_SIGN_NEG).format(c=L(c)))
            g = sp.expand(g) if is_poly(sp.expand(g), x) else g
            scratch.s(T.ABS_PIECE.format(p=L(p0), q=L(p1), signs=", ".join(signs)),
                      "%s = %s" % (L(f), L(g)), sub=True)
            pieces.append((p0, p1, g))
        if len(pieces) > 1:
            scratch.s(T.ABS_SPLIT_ONE if len(pieces) == 2 else T.ABS_SPLIT_MANY,
                      r"\int_{%s}^{%s} %s\,d%s = " % (L(a), L(b), L(f), L(x)) + " + ".join(
                          r"\int_{%s}^{%s} \left(%s\right)d%s" % (L(p0), L(p1), L(g), L(x))
                          for p0, p1, g in pieces))
        total = sp.S.Zero
        values = []
        for k, (p0, p1, g) in enumerate(pieces, 1):
            big_f, by_terms = _antiderivative(g, x)
            if big_f is None:
                return None
            v = simplified(big_f.subs(x, p1) - big_f.subs(x, p0))
            lead = T.ABS_NTH.format(n=k) if len(pieces) > 1 else ""
            each = T.ABS_EACH if by_terms else T.ABS_EACH_ANY
            scratch.s(lead + each.format(g=L(g), x=L(x), F=L(big_f)),
                      chain(r"\int_{%s}^{%s} \left(%s\right)d%s" % (L(p0), L(p1), L(g), L(x)),
                            r"\Big[%s\Big]_{%s}^{%s}" % (L(big_f), L(p0), L(p1)),
                            r"%s - %s" % (wrap_shown(big_f, x, p1), wrap_shown(big_f, x, p0)),
                            L(v)))
            values.append(v)
            total += v
        if len(pieces) > 1:
            total = simplified(total)
            scratch.s(T.ADD_UP, chain(" + ".join(wrap(v) for v in values), L(total)))
        out.steps.extend(scratch.steps)
        return total


def wrap_shown(big_f, x, p):
    t = subs_show(big_f, x, p)
    return r"\left(%s\right)" % t if big_f.is_Add or t.startswith("-") else t
