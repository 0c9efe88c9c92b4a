"""The last resort for a non-linear system: the algebra system solves it whole.

Only polynomial and rational systems go here: for them SymPy's solve finds every
solution; with trigonometric, exponential or logarithmic terms it may return only some.
"""
import sympy as sp

from engine.core import Fail
from . import texts as T
from .common import add_note, numeric_ok, pairs_final, satisfies, sys_valid


def _algebraic(q):
    for f in q.F:
        num, den = sp.fraction(sp.together(f))
        for e in (num, den):
            try:
                sp.Poly(e, *q.order)
            except sp.PolynomialError:   # a term that is no polynomial in the unknowns
                return False
    return True


# an irreducible factor of higher degree makes the roots decimals, not radicals
EXACT_DEGREE = 2
DIGITS = 30


def _numeric_pairs(q):
    """The real solutions of two polynomial equations whose elimination needs roots of
    degree above EXACT_DEGREE, as decimals: every real root of the resultant in x and
    of the one in y, each pair tested in both equations. None when the system is not
    of that kind (a shared factor, a denominator, low degree)."""
    x, y = q.order
    try:
        polys = [sp.Poly(f, x, y) for f in q.F]
    except sp.PolynomialError:   # a denominator: not this route
        return None
    Ry = sp.Poly(sp.resultant(polys[0], polys[1], x), y)
    Rx = sp.Poly(sp.resultant(polys[0], polys[1], y), x)
    if Ry.is_zero or Rx.is_zero or max(_factor_degree(Ry), _factor_degree(Rx)) <= EXACT_DEGREE:
        return None

    def roots(P):
        if P.degree() <= 0:
            return []
        return sorted({sp.Float(r.evalf(DIGITS), DIGITS) for r in P.real_roots()})

    pairs = []
    scale = max(abs(c) for p in polys for c in p.coeffs())
    for a in roots(Rx):
        for b in roots(Ry):
            at = {x: a, y: b}
            if all(abs(complex(sp.N(f.subs(at), DIGITS))) < 1e-20 * scale for f in q.F):
                pairs.append(at)
    return pairs


def _factor_degree(P):
    """The highest degree among the irreducible factors of P over the rationals."""
    return max((f.degree() for f, _ in P.factor_list()[1]), default=0)


def _numeric_answer(out, q, pairs):
    out.s(T.BY_RESULTANT)
    if not pairs:
        out.final = T.FIN_NO_REAL
        return out
    shown = [{v: (sp.Integer(round(val)) if abs(val - round(val)) < 1e-25 else
                  sp.Float(val, 8)) for v, val in p.items()} for p in pairs]
    out.final = pairs_final(q.order, shown)
    if any(val.has(sp.Float) for p in shown for val in p.values()):
        add_note(out, T.APPROX_NOTE)
        out.check = T.CHK_EACH_APPROX if all(numeric_ok(q.F, p, 1e-6) for p in shown) \
            else None
    else:
        out.check = T.CHK_EACH if all(satisfies(q.F, p) for p in shown) else None
    return out


def _determined(sol):
    return not any(val.free_symbols for val in sol.values())


def _is_real_number(v):
    if v.is_real is not None:
        return bool(v.is_real)
    try:
        c = complex(sp.N(v, 30))
    except (TypeError, ValueError):   # not a number after all
        return False
    return abs(c.imag) < 1e-12


def _real_solutions(sol, order):
    """The real members of one solution of the algebra system: itself when it is real,
    the values of its free unknowns that make it real, or None when that is not known."""
    if _determined(sol):
        return [sol] if all(_is_real_number(v) for v in sol.values()) else []
    free = sorted(set().union(*[v.free_symbols for v in sol.values()]) & set(order),
                  key=lambda s: s.name)
    ims = [sp.simplify(sp.im(sp.expand_complex(v))) for v in sol.values()]
    ims = [i for i in ims if i != 0]
    if not ims:
        return [sol]
    if any(i.has(sp.im, sp.re) or not i.is_polynomial(*free) for i in ims):
        return None
    out = []
    for r in sp.solve(ims, free, dict=True):
        sub = {v: sp.simplify(val.subs(r)) for v, val in sol.items()}
        sub.update({t: sp.sympify(r.get(t, t)) for t in free})
        got = _real_solutions(sub, order)
        if got is None:
            return None
        out.extend(got)
    return out


class ByComputer:
    name = "by computer"

    def applies(self, q):
        return True

    def solve(self, out, q, ctx):
        if not _algebraic(q):
            raise Fail(T.NOT_SOLVED)
        out.cas = True
        out.s(T.BY_COMPUTER)
        numeric = _numeric_pairs(q) if q.n == 2 and q.m == 2 else None
        if numeric is not None:
            return _numeric_answer(out, q, numeric)
        try:
            sols = sp.solve(q.F, *q.order, dict=True)
        except NotImplementedError:   # SymPy cannot solve every polynomial system
            raise Fail(T.NOT_SOLVED)
        kept = []
        for sol in sols:
            full = {v: sp.sympify(sol.get(v, v)) for v in q.order}
            real = _real_solutions(full, q.order)
            if real is None:
                raise Fail(T.NOT_SOLVED)   # where a family is real is not known
            for r in real:
                if _determined(r) and not sys_valid(q.F, r):
                    continue
                if r not in kept:
                    kept.append(r)
        if not kept:
            out.final = T.FIN_NO_REAL
            return out
        out.final = pairs_final(q.order, kept)
        every = all(not sp.sympify(val).free_symbols for s in kept for val in s.values())
        out.check = T.CHK_EACH if every and all(satisfies(q.F, s) for s in kept) else None
        return out
