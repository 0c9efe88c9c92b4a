"""The set printer: solution sets as intervals and unions, and their answer texts.

    Union((-oo, 0], (1, oo))  ->  x in (-oo, 0] ∪ (1, +oo), as LaTeX
    Reals minus {2}           ->  x \\neq 2
    Interval.Lopen(0, 2)      ->  0 < x \\leq 2
"""
from contextvars import ContextVar

import sympy as sp

from engine.core import L
from engine.core.budget import limit
from engine.core.printer import Degrees
from engine.core.switches import switched
from . import texts as T

# the points are numbers of degrees (a bounded system of an exercise in degrees): 30°, 150°
_DEGREES = ContextVar("points_in_degrees", default=False)


def points_in_degrees(on):
    return switched(_DEGREES, bool(on))


def is_numeric_root(v):
    """A root known only numerically (CRootOf, or a float): written by its decimal value."""
    return isinstance(v, sp.Basic) and (v.has(sp.CRootOf) or v.has(sp.Float))


def pt_tex(v):
    """LaTeX of a point: exact, or three decimals for a root known only numerically."""
    v = sp.sympify(v)
    if v is sp.oo:
        return r"+\infty"
    if v is sp.S.NegativeInfinity:
        return r"-\infty"
    if is_numeric_root(v):
        tex = L(sp.Float(round(float(sp.N(v, 20)), 3), 6))
    elif _DEGREES.get() and v.is_Rational and _decimal(v):
        return ("-" if v < 0 else "") + Degrees(abs(v)).shown
    else:
        tex = L(v)
    return tex + "°" if _DEGREES.get() else tex


def _decimal(q):
    """q has a finite decimal form (22,5, not 1/3)."""
    d = q.q
    for f in (2, 5):
        while d % f == 0:
            d //= f
    return d == 1


def interval_tex(iv):
    left = r"\left[" if not iv.left_open and iv.start.is_finite else r"\left("
    right = r"\right]" if not iv.right_open and iv.end.is_finite else r"\right)"
    return left + pt_tex(iv.start) + r",\, " + pt_tex(iv.end) + right


def _sorted_pts(pts):
    return sorted(pts, key=lambda v: float(sp.N(v, 20)))


def set_tex(S):
    """LaTeX of a solution set: the reals, the empty set, intervals, unions, finite sets."""
    S = _rewrite_set(S)
    if S == sp.S.EmptySet:
        return r"\varnothing"
    if S == sp.S.Reals:
        return r"\mathbb{R}"
    if isinstance(S, sp.Interval):
        if S.start is sp.S.NegativeInfinity and S.end is sp.oo:
            return r"\mathbb{R}"
        return interval_tex(S)
    if isinstance(S, sp.FiniteSet):
        return r"\left\{" + "; ".join(pt_tex(p) for p in _sorted_pts(S.args)) + r"\right\}"
    if isinstance(S, sp.Union):
        return r" \cup ".join(set_tex(a) for a in _pieces(S))
    return L(S)


def _start(piece):
    if isinstance(piece, sp.Interval):
        return float(sp.N(piece.start, 20)) if piece.start.is_finite else float("-inf")
    if isinstance(piece, sp.FiniteSet):
        return float(sp.N(min(piece.args, key=lambda v: float(sp.N(v, 20))), 20))
    return 0.0


def _pieces(U):
    """The members of a union from left to right; a finite set split into its points."""
    out = []
    for a in U.args:
        if isinstance(a, sp.FiniteSet):
            out.extend(sp.FiniteSet(p) for p in a.args)
        else:
            out.append(a)
    return sorted(out, key=_start)


def _rewrite_set(ss):
    """A set minus finitely many points as the union of the split intervals; the reals as an
    interval only where a piece is needed."""
    if isinstance(ss, sp.Complement) and isinstance(ss.args[1], sp.FiniteSet):
        base, pts = ss.args
        ivs = list(base.args) if isinstance(base, sp.Union) else [base]
        if base == sp.S.Reals:
            ivs = [sp.Interval(-sp.oo, sp.oo)]
        for p in _sorted_pts(pts.args):
            nxt = []
            for iv in ivs:
                if isinstance(iv, sp.Interval) and iv.contains(p) == sp.true:
                    nxt.append(sp.Interval(iv.start, p, iv.left_open, True))
                    nxt.append(sp.Interval(p, iv.end, True, iv.right_open))
                else:
                    nxt.append(iv)
            ivs = [iv for iv in nxt if iv != sp.S.EmptySet]
        return ivs[0] if len(ivs) == 1 else sp.Union(*ivs, evaluate=False)
    if ss == sp.S.Reals:
        return sp.Interval(-sp.oo, sp.oo)
    return ss


SIMPLIFY_SECONDS = 0.5


def _simplified(v):
    """v simplified, or v itself when simplifying takes too long."""
    got = v
    with limit(SIMPLIFY_SECONDS):
        got = sp.simplify(v)
    return got


def _simp_set(X):
    """Simplify the ends of intervals, the members of unions and finite sets, and complements."""
    if isinstance(X, sp.Interval):
        a = X.start if not X.start.is_finite else _simplified(X.start)
        b = X.end if not X.end.is_finite else _simplified(X.end)
        return sp.Interval(a, b, X.left_open, X.right_open)
    if isinstance(X, sp.Union):
        return sp.Union(*[_simp_set(a) for a in X.args])
    if isinstance(X, sp.FiniteSet):
        return sp.FiniteSet(*[_simplified(a) for a in X.args])
    if isinstance(X, sp.Complement):
        return sp.Complement(_simp_set(X.args[0]), _simp_set(X.args[1]))
    return X


def _missing_points(ss):
    """The points the set lacks when it is the reals minus finitely many points, else None."""
    rest = sp.Complement(sp.S.Reals, ss)
    if isinstance(rest, sp.FiniteSet):
        return _sorted_pts(rest.args)
    return None


def _ineq_final(ss, x):
    """The answer text of a solution set."""
    X = L(x)
    if ss == sp.S.EmptySet:
        return T.FIN_NONE
    if ss == sp.S.Reals:
        return T.FIN_ALL + X + r" \in \mathbb{R}"
    if isinstance(ss, sp.Interval):
        a, b = ss.start, ss.end
        lo = "<" if ss.left_open else r"\leq"
        hi = "<" if ss.right_open else r"\leq"
        if a is sp.S.NegativeInfinity:
            return X + " " + hi + " " + pt_tex(b)
        if b is sp.oo:
            return X + " " + (">" if ss.left_open else r"\geq") + " " + pt_tex(a)
        return pt_tex(a) + " " + lo + " " + X + " " + hi + " " + pt_tex(b)
    if (isinstance(ss, sp.Complement) and ss.args[0] == sp.S.Reals
            and isinstance(ss.args[1], sp.FiniteSet)):
        return X + r" \neq " + ", ".join(pt_tex(p) for p in _sorted_pts(ss.args[1].args))
    if isinstance(ss, sp.Union) and all(isinstance(a, sp.Interval) for a in ss.args):
        pts = _missing_points(ss)
        if pts is not None and 0 < len(pts) <= 3:
            return T.AND.join(X + r" \neq " + pt_tex(p) for p in pts)
    return X + r" \in " + set_tex(ss)


def boundary_points(S):
    """The finite ends and isolated points of a set built of intervals and points."""
    pts = []
    if isinstance(S, sp.Interval):
        pts = [p for p in (S.start, S.end) if p.is_finite]
    elif isinstance(S, sp.FiniteSet):
        pts = list(S.args)
    elif isinstance(S, (sp.Union, sp.Complement, sp.Intersection)):
        for a in S.args:
            pts.extend(boundary_points(a))
    out = []
    for p in pts:
        if p.is_real is not False and not any(p == q for q in out):
            out.append(p)
    return out
