"""An unknown that appears only squared: solve for its square and substitute.

    x² + y² = 5; x² - y = 3  ->  x² = 5 - y², then -y² - y + 2 = 0: y = 1 or y = -2,
    x² = 4 or x² = 1: four pairs
"""
import sympy as sp

from engine.core import L, Lsum, chain, oterms
from engine.equations import iff_join
from . import texts as T
from .common import Ln, free_part, join, nice_terms, pairs_final, poly_degree, satisfies, show_subs


class SquareSubstitution:
    name = "square substitution"

    def applies(self, q):
        return q.n == 2 and q.m == 2

    def solve(self, out, q, ctx):
        for v in q.order:
            w = q.order[1 - q.order.index(v)]
            got = self._try(out, q, ctx, v, w)
            if got is not None:
                return got
        return None

    def _try(self, out, q, ctx, v, w):
        Tq = sp.Dummy("T")
        G = [sp.expand(f).subs(v ** 2, Tq) for f in q.F]
        if any(g.has(v) or not g.has(Tq) for g in G):
            return None
        if any(poly_degree(g, Tq) is None or poly_degree(g, w) is None for g in G):
            return None
        for i in (0, 1):
            k = 1 - i
            if any(poly_degree(g, Tq) != 1 for g in G):
                return None
            c = G[i].coeff(Tq)
            if not c.is_number or poly_degree(q.F[i], v) != 2:
                continue
            if poly_degree(G[i], w) == 1 and poly_degree(G[k], w) < 2:
                continue
            expr = sp.expand(-(G[i] - c * Tq) / c)
            return self._go(out, q, ctx, v, w, i, k, G, Tq, expr)
        return None

    def _go(self, out, q, ctx, v, w, i, k, G, Tq, expr):
        v2 = v ** 2
        c0 = free_part(q.F[i], q.order)
        out.s(T.SQ_SOLVE.format(v=L(v), v2=L(v2), n=i + 1),
              iff_join(L(q.F[i] - c0) + " = " + L(-c0), L(v2) + " = " + Ln(expr)))
        g = G[k]
        d0 = free_part(g, (w, Tq))
        pieces = []
        for t in oterms(sp.expand(g - d0)):
            if t.has(Tq):
                cf = sp.expand(t / Tq)
                body = r"\left(" + Ln(expr) + r"\right)"
                pieces.append(body if cf == 1 else ("-" + body if cf == -1 else
                                                     L(cf) + body))
            else:
                pieces.append(L(t))
        E = sp.expand((g - d0).subs(Tq, expr))
        forms = [Lsum(pieces) + " = " + L(-d0), Lsum(oterms(E)) + " = " + L(-d0)]
        if d0 != 0:
            forms.append(Lsum(oterms(E) + [d0]) + " = 0")
        H = sp.expand(E + d0)
        forms.append(L(H) + " = 0")
        out.s(T.SQ_PUT.format(v2=L(v2), n=k + 1), iff_join(*forms))
        o = ctx.out()
        sol = ctx.solve_eq(o, H, sp.S.Zero, w, q.level)
        if sol.kind not in ("set", "none"):
            return None
        join(out, o)
        pairs = []
        for wv in (sol.vals if sol.kind == "set" else []):
            s2 = sp.simplify(expr.subs(w, wv))
            head = T.SQ_HEAD.format(w=L(w), val=L(wv),
                                    chain=chain(L(v2), show_subs(nice_terms(expr), {w: wv}), L(s2)))
            if s2.is_negative:
                out.s(head + T.SQ_NEG.format(w=L(w), val=L(wv)), None, True)
            elif s2 == 0:
                out.s(head + T.SQ_ZERO.format(v=L(v)), None, True)
                pairs.append({v: sp.S.Zero, w: wv})
            elif s2.is_positive:
                r = sp.sqrt(s2)
                out.s(head + T.SQ_POS.format(v=L(v), s=L(s2), r=L(r)), None, True)
                pairs.append({v: r, w: wv})
                pairs.append({v: -r, w: wv})
            else:
                return None   # a sign it cannot tell: not of this form
        if not pairs:
            return None   # taken only with a check; the next method answers
        if not all(satisfies(q.F, p) for p in pairs):
            return None   # taken only with its check
        out.final = pairs_final(q.order, pairs)
        out.check = T.CHK_EACH
        return out
