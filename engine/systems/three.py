"""Three linear equations in three unknowns: determinants from l2 on, else substitution
into a 2×2 system.

    x + y + z = 6; x - y + z = 2; 2x + y - z = 1  ->  (x, y, z) = (1, 2, 3)
"""
import sympy as sp

from engine.core import L, Lsum, chain, join_signed
from engine.equations import iff_join
from . import texts as T
from .common import (Ln, nice_terms, System, cases, dpar, linsolve, show_subs,
                     solve_for_str, solved_for, sys_final, as_sub, satisfies)
from .context import school_method
from .degenerate import free_form, indefinite_text, not_unique
from .standard import standard_form

DET_LEVELS = ("l2", "l3")


def _det3L(M):
    return r"\begin{vmatrix} " + r" \\ ".join(" & ".join(L(e) for e in r) for r in M) + \
        r" \end{vmatrix}"


def _bare(e):
    e = sp.sympify(e)
    t = L(e)
    if t.startswith("-") or (e.is_Rational and not e.is_Integer):
        return r"\left(" + t + r"\right)"
    return t


def det3_str(A):
    (a, b, c), (d, e, f), (g, h, i) = [[sp.sympify(t) for t in r] for r in A]
    br = dpar if any(t.free_symbols for r in A for t in r) else _bare
    m1, m2, m3 = sp.expand(e * i - f * h), sp.expand(d * i - f * g), sp.expand(d * h - e * g)

    def minor(p, q_, r, s):
        return r"\begin{vmatrix} " + L(p) + " & " + L(q_) + r" \\ " + L(r) + " & " + L(s) + \
            r" \end{vmatrix}"

    def paren(p, q_, r, s):
        return r"\left(" + br(p) + r"\cdot " + br(s) + " - " + br(q_) + r"\cdot " + br(r) + \
            r"\right)"

    f1 = (br(a) + r"\cdot " + minor(e, f, h, i) + " - " + br(b) + r"\cdot " +
          minor(d, f, g, i) + " + " + br(c) + r"\cdot " + minor(d, e, g, h))
    f2 = (br(a) + r"\cdot " + paren(e, f, h, i) + " - " + br(b) + r"\cdot " +
          paren(d, f, g, i) + " + " + br(c) + r"\cdot " + paren(d, e, g, h))
    f3 = (br(a) + r"\cdot " + br(m1) + " - " + br(b) + r"\cdot " + br(m2) + " + " +
          br(c) + r"\cdot " + br(m3))
    prods = [sp.expand(a * m1), sp.expand(-b * m2), sp.expand(c * m3)]
    f4 = join_signed([(p.could_extract_minus_sign(), L(-p if p.could_extract_minus_sign()
                                                        else p)) for p in prods])
    return chain(_det3L(A), f1, f2, f3, f4, L(sp.expand(sum(prods))))


class ThreeByThree:
    name = "linear 3×3"

    def applies(self, q):
        return q.linear and q.n == 3 and q.m == 3

    def solve(self, out, q, ctx):
        rs = standard_form(out, q, T.STD3, T.STD3_BARE)
        method = school_method(q.method, q.level, DET_LEVELS)
        if method == "det":
            return det3(out, rs, q.F, q.order)
        return sub3(out, rs, q, ctx, method)


def det3(out, rs, F, order):
    A = sp.Matrix([list(r[:3]) for r in rs])
    B = [r[3] for r in rs]
    D = sp.expand(A.det())
    out.s(T.DET3_D, "D = " + det3_str(A.tolist()))
    Ds = []
    for j, v in enumerate(order):
        Aj = A.copy()
        for k in range(3):
            Aj[k, j] = B[k]
        Dv = sp.expand(Aj.det())
        Ds.append(Dv)
        out.s(T.DET3_DV.format(v=L(v)), "D_{" + L(v) + "} = " + det3_str(Aj.tolist()))
    if D != 0:
        vals = [Dv / D for Dv in Ds]
        out.s(T.DET3_UNIQUE, r", \quad ".join(
            L(v) + r" = \dfrac{D_{" + L(v) + r"}}{D} = \dfrac{" + L(Dv) + "}{" + L(D) +
            "} = " + L(val) for v, Dv, val in zip(order, Ds, vals)))
        return sys_final(out, dict(zip(order, vals)), F, order)
    out.s(T.DET3_ZERO)
    return _not_unique(out, F, order)


def _not_unique(out, F, order):
    return not_unique(out, F, order, T.FIN_IMPOSSIBLE, T.CHK_CAS, T.CHK_CAS)


def _pivot(rs):
    for i, r in enumerate(rs):
        for j in range(3):
            if abs(r[j]) == 1:
                return i, j
    for i, r in enumerate(rs):
        for j in range(3):
            if r[j] != 0:
                return i, j
    return None


def sub3(out, rs, q, ctx, method):
    order, F = q.order, q.F
    piv = _pivot(rs)
    if piv is None:
        return _not_unique(out, F, order)
    i, j = piv
    v = order[j]
    r = rs[i]
    expr = solved_for(r, order, v)
    lhs = sum(c * u for c, u in zip(r[:3], order))
    out.s(T.S3_SOLVE_FOR.format(n=i + 1, v=L(v)), solve_for_str(lhs, r[3], v, expr))
    others = [k for k in range(3) if k != i]
    shown, newF = [], []
    for k in others:
        rk = rs[k]
        pieces = []
        for c, u in zip(rk[:3], order):
            if c == 0:
                continue
            neg = c < 0 if c.is_number else c.could_extract_minus_sign()
            ac = -c if neg else c
            if u == v:
                body = (r"\left(" + Ln(expr) + r"\right)") if expr.is_Add else _bare(expr)
                txt = body if ac == 1 else L(ac) + body
            else:
                txt = L(ac * u)
            pieces.append((neg, txt))
        shown.append(join_signed(pieces) + " = " + L(rk[3]))
        newF.append(sp.expand(sum(c * u for c, u in zip(rk[:3], order)).subs(v, expr) - rk[3]))
    out.s(T.S3_PUT.format(v=L(v), expr=Ln(expr)), cases(shown))
    rest = [u for u in order if u != v]
    for which, k, txt, g in zip((T.S3_FIRST, T.S3_SECOND), others, shown, newF):
        rk = rs[k]
        terms = []
        for c, u in zip(rk[:3], order):
            if c != 0:
                terms.extend(nice_terms(c * (expr if u == v else u)))
        unk = [t for t in terms if t.free_symbols]
        consts = [rk[3]] + [-t for t in terms if not t.free_symbols]
        forms = [txt, Lsum(terms) + " = " + L(rk[3])]
        if len(consts) > 1:
            forms.append(Lsum(unk) + " = " + Lsum(consts))
        forms.append(L(sp.Add(*unk)) + " = " + L(sp.Add(*consts)))
        out.s(T.S3_OPEN.format(which=which), iff_join(*forms), True)
    lines = []
    for g in newF:
        c0 = g.subs({u: 0 for u in rest})
        lines.append(L(sp.expand(g - c0)) + " = " + L(-c0))
    out.s(T.S3_TWO, cases(lines))
    q2 = System(newF, rest, q.level, "elim" if method == "elim" else "sub")
    o2 = ctx.out()
    ctx.two_by_two[q2.method].solve(o2, q2, ctx)
    as_sub(out, o2)
    got = linsolve(newF, rest)
    if got is None or any(got[u].free_symbols for u in rest):
        out.final = o2.final if o2.final else T.FIN_NOT_UNIQUE
        out.check = o2.check
        if got is not None and o2.check:
            # the 2×2 answer is in two of the unknowns: bring in the third
            bound, free = free_form(F, order)
            out.final = indefinite_text(order, bound, free)
            out.check = T.CHK_CAS if free and satisfies(F, bound) else None
        return out
    a, b = rest
    vv = sp.expand(expr.subs(got))
    out.s(T.S3_BACK.format(a=L(a), va=L(got[a]), b=L(b), vb=L(got[b]), v=L(v), expr=Ln(expr)),
          chain(L(v), show_subs(nice_terms(expr), {a: got[a], b: got[b]}), L(vv)))
    sol = dict(got)
    sol[v] = vv
    return sys_final(out, sol, F, order)
