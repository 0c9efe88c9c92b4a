"""Equations that mix kinds, answered by an argument instead of algebra.

`_extremum_eq`: φ(x) = 0 is impossible when φ has a total minimum above 0 (or a
total maximum below 0) on its real domain, one interval that holds the critical
point. A domain of several intervals (ln|x| + x) is not settled this way.

    e^x = x  ->  φ(x) = e^x - x, φ'(x) = e^x - 1 = 0 at 0, φ(0) = 1 > 0: impossible
"""
import sympy as sp

from engine.core import L
from engine.core.budget import limit
from . import mixed_texts as T
from .common import Sol

H = sp.Rational(1, 1000)
SECONDS = 1.5
SAMPLES = 160


def _domain(f, x):
    dom = None
    with limit(SECONDS):
        dom = sp.calculus.util.continuous_domain(f, x, sp.S.Reals)
    return dom


def _sign_at(e, x, v):
    n = sp.N(e.subs(x, v), 30)
    if not n.is_real:
        return None
    return 1 if n > 0 else (-1 if n < 0 else 0)


def _sampled(f, x, dom, sign):
    """φ keeps its sign at hundreds of points of the domain."""
    pts = [sp.Float(0.01 * 1.07 ** k) for k in range(SAMPLES)]
    pts += [-p for p in pts]
    seen = 0
    for p in pts:
        if not dom.contains(p) == sp.true:
            continue
        try:
            v = complex(sp.N(f.subs(x, p), 20))
        except (TypeError, ValueError, OverflowError, ZeroDivisionError):
            continue
        if abs(v.imag) > 1e-12 or v.real * sign <= 0:
            return False
        seen += 1
    return seen > 0


def _extremum_eq(out, f, x):
    """f = 0 shown impossible by the extremum of f; None when the argument does not apply."""
    if f.free_symbols != {x} or not f.has(sp.exp, sp.log) and not any(
            isinstance(n, sp.Pow) and n.exp.has(x) for n in sp.preorder_traversal(f)):
        return None
    dom = _domain(f, x)
    if not isinstance(dom, sp.Interval):
        return None  # several intervals: a minimum on one says nothing of the others
    d = None
    with limit(SECONDS):
        d = sp.simplify(sp.diff(f, x))
    if d is None:
        return None
    zs = None
    with limit(SECONDS):
        zs = sp.solveset(d, x, dom)
    if not isinstance(zs, sp.FiniteSet) or len(zs) != 1:
        return None
    z0 = next(iter(zs))
    v = sp.simplify(f.subs(x, z0))
    if not (v.is_real and v != 0):
        return None
    left, right = _sign_at(d, x, z0 - H), _sign_at(d, x, z0 + H)
    if (left, right) == (-1, 1) and v > 0:
        kind, sign = "min", 1
    elif (left, right) == (1, -1) and v < 0:
        kind, sign = "max", -1
    else:
        return None
    X = L(x)
    where = T.IN_LOG if f.has(sp.log) else T.IN_EXP
    out.s(T.STUDY.format(where=where), "φ(" + X + ") = " + L(f) + r", \quad " + X + r" \in "
          + L(dom))
    out.s(T.DERIVE, "φ'(" + X + ") = " + L(d) + r", \qquad φ'(" + X + r") = 0 \Leftrightarrow "
          + X + " = " + L(z0))
    rel = ">" if sign > 0 else "<"
    out.s((T.MIN if kind == "min" else T.MAX).format(x=X, z=L(z0)),
          "φ(" + L(z0) + ") = " + L(v) + " " + rel + " 0")
    out.s(T.IMPOSSIBLE.format(x=X, rel=rel))
    if _sampled(f, x, dom, sign):
        out._chk = T.CHK
    return Sol(kind="none")
