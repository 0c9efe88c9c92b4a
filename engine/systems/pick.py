"""Non-linear systems by substitution from an unknown of the first degree, and from an
equation in one unknown.

    x² + y² = 25; x - y = 1  ->  x = y + 1 from the 2nd, (y + 1)² + y² = 25,
    y = 3 or y = -4: (4, 3), (-3, -4)
"""
import sympy as sp

from engine.core import Fail, L, Lsum, chain, oterms, subs_show
from engine.equations import IFF, generic_eq
from . import texts as T
from .common import (KAPPA, Ln, add_note, free_part, is_linear, join, nice_terms, numeric_ok,
                     pairs_final, poly_degree, show_subs, solve_for_str, sys_valid)

KAPPA_TRIES = (0, 1, -2)


def linear_pick(q):
    """(equation index, unknown, expression) of the first unknown of the first degree."""
    for only_linear in (True, False):
        for i, f in enumerate(q.F):
            if only_linear and not is_linear(f, q.order):
                continue
            for v in q.order:
                if not f.has(v) or poly_degree(f, v) != 1:
                    continue
                # a coefficient holding the other unknown would lose the solutions
                # where it vanishes (xy = 0 is not x = 0 alone)
                if not sp.Poly(f, v).LC().is_number:
                    continue
                got = sp.solve(f, v, dict=True)
                if len(got) == 1 and not got[0][v].has(v):
                    return i, v, sp.expand(got[0][v])
    return None


def _tol(pair):
    return 1e-6 if any(sp.sympify(val).has(sp.Float) for val in pair.values()) else 1e-9


def kappa_check(F, pairs):
    """Each family at κ = 0, 1, -2: every difference within 1e-9 of zero."""
    for p in pairs:
        ks = set().union(*[sp.sympify(val).free_symbols for val in p.values()])
        for k in KAPPA_TRIES:
            at = {v: sp.sympify(val).subs({s: k for s in ks}) for v, val in p.items()}
            if not numeric_ok(F, at, _tol(at)):
                return False
    return True


class PickSubstitution:
    name = "substitution from a first-degree unknown"

    def applies(self, q):
        return q.n == 2 and q.m == 2 and linear_pick(q) is not None

    def solve(self, out, q, ctx):
        i, v, expr = linear_pick(q)
        k = 1 - i
        w = q.order[1 - q.order.index(v)]
        f = q.F[i]
        c0 = free_part(f, q.order)
        out.s(T.PICK.format(n=i + 1, v=L(v)), solve_for_str(f - c0, -c0, v, expr))
        g0 = q.F[k]
        d0 = free_part(g0, q.order)
        g = sp.expand(g0.subs(v, expr))
        gc = free_part(g, (w,))
        forms = [subs_show(g0 - d0, v, Ln(expr)) + " = " + L(-d0),
                 Lsum(oterms(sp.expand((g0 - d0).subs(v, expr)))) + " = " + L(-d0),
                 L(g - gc) + " = " + L(-gc), L(g) + " = 0"]
        out.s(T.PICK_PUT.format(n=k + 1), IFF.join(_dedup(forms)))
        sol = self._one(ctx, g, w, q.level, out)
        if sol.kind == "general" and sol.vals and all(
                s.name == KAPPA for val in sol.vals for s in sp.sympify(val).free_symbols):
            return _families(out, q, v, w, expr, sol.vals)
        if sol.kind not in ("set",) or not sol.vals:
            out.final = T.FIN_NONE if sol.kind in ("none", "set") else T.FIN_INFINITE
            out.check = None
            return out
        pairs = []
        for wv in sol.vals:
            vv = sp.simplify(expr.subs(w, wv))
            out.s(T.PICK_VALUE.format(w=L(w), val=L(wv),
                                      chain=chain(L(v), show_subs(nice_terms(expr), {w: wv}), L(vv))),
                  None, True)
            pair = {v: vv, w: wv}
            if not sys_valid(q.F, pair, _tol(pair)):
                out.s(T.REJECT, None, True)
                continue
            pairs.append(pair)
        if not pairs:
            out.final, out.check = T.FIN_NONE, None
            return out
        out.final = pairs_final(q.order, pairs)
        approx = any(_tol(p) > 1e-9 for p in pairs)
        ok = all(numeric_ok(q.F, p, _tol(p)) for p in pairs)
        out.check = (T.CHK_EACH_APPROX if approx else T.CHK_EACH) if ok else None
        if approx:
            add_note(out, T.APPROX_NOTE)
        return out

    def _one(self, ctx, g, w, level, out):
        o = ctx.out()
        try:
            sol = ctx.solve_eq(o, g, sp.S.Zero, w, level)
        except Fail:   # the school solver gave up on it: the fallback has the last word
            sol = None
        if sol is None or sol.kind not in ("set", "none"):
            o = ctx.out()
            sol = generic_eq(o, g, sp.S.Zero, w)
        join(out, o)
        return sol


def _dedup(forms):
    kept = []
    for fm in forms:
        if not kept or kept[-1].replace(" ", "") != fm.replace(" ", ""):
            kept.append(fm)
    return kept


class OneUnknownFirst:
    name = "an equation in one unknown first"

    def applies(self, q):
        return q.n == 2 and q.m == 2

    def solve(self, out, q, ctx):
        for i in (0, 1):
            f = q.F[i]
            free = f.free_symbols & set(q.order)
            if len(free) != 1:
                continue
            v = next(iter(free))
            if poly_degree(f, v) is not None:
                continue
            k = 1 - i
            w = q.order[1 - q.order.index(v)]
            if poly_degree(q.F[k], w) != 1:
                continue
            c = -f.as_independent(v)[0]
            o = ctx.out()
            try:
                sol = ctx.solve_eq(o, sp.expand(f + c), c, v, q.level)
            except Fail:   # that equation alone is not solved: try the other one
                continue
            if o.cas or sol.kind not in ("set", "general") or not sol.vals:
                continue
            return self._go(out, q, ctx, i, k, v, w, f, c, o, sol)
        return None

    def _go(self, out, q, ctx, i, k, v, w, f, c, o, sol):
        out.s(T.ONLY_ONE.format(n=i + 1, v=L(v)), L(sp.expand(f + c)) + " = " + L(c))
        join(out, o)
        lead = sp.Poly(q.F[k], w).LC()
        for vv in sol.vals:   # where the coefficient of w vanishes the form is another
            if sp.simplify(lead.subs(v, vv)) == 0:
                return None
        expr = sp.expand(sp.solve(q.F[k], w)[0])
        out.s(T.SOLVE_FOR.format(n=k + 1, v=L(w)), L(w) + " = " + L(expr))
        pairs = []
        for vv in sol.vals:
            wv = sp.simplify(expr.subs(v, vv))
            shown = subs_show(expr, v, vv) if not sp.sympify(vv).free_symbols else None
            out.s(T.FOR_VALUE.format(v=L(v), val=L(vv)), chain(L(w), shown, L(wv)), True)
            pairs.append({v: vv, w: wv})
        kappa = any(s.name == KAPPA for p in pairs for val in p.values()
                    for s in sp.sympify(val).free_symbols)
        out.final = T.FIN_OR.join(
            "(" + ", ".join(L(u) for u in q.order) + r") = \left(" +
            r",\; ".join(L(p[u]) for u in q.order) + r"\right)" for p in pairs)
        if kappa:
            out.final += T.FIN_KAPPA
        ok = kappa_check(q.F, pairs)
        out.check = (T.CHK_KAPPA if kappa else T.CHK_EACH) if ok else None
        return out


def _families(out, q, v, w, expr, vals):
    """Families of solutions with κ: each value of w gives v from its expression."""
    pairs = []
    for wv in vals:
        vv = sp.expand(expr.subs(w, wv))
        out.s(T.FOR_VALUE.format(v=L(w), val=L(wv)), L(v) + " = " + L(vv), True)
        pairs.append({v: vv, w: wv})
    out.final = T.FIN_OR.join(
        "(" + ", ".join(L(u) for u in q.order) + r") = \left(" +
        r",\; ".join(L(p[u]) for u in q.order) + r"\right)" for p in pairs) + T.FIN_KAPPA
    out.check = T.CHK_KAPPA if kappa_check(q.F, pairs) else None
    return out
