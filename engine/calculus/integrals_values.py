"""Numbers of a definite integral: the limits, the interval check, the numeric value and
its written forms.

A definite integral is worked out only for an integrand that is real and continuous on
the whole closed interval between the limits (in either order): the library's continuous
domain decides, and a sample of the interval backs it up.
"""
import mpmath
import sympy as sp
from sympy.calculus.util import continuous_domain

from engine.core import EV, Fail, P, to_ln
from engine.core.budget import limit
from . import integrals_texts as T
from .derivatives_common import (LIBRARY_ERRORS, bounded, is_real, plain, real_number,
                                 value_at)

DOMAIN_SECONDS = 2.0
QUAD_SECONDS = 2.0
SAMPLE_COUNT = 41
QUAD_DIGITS = 20
QUAD_PIECES = 4
NUMERIC_TOLERANCE = 1e-9


def read_limit(text):
    a = EV(P(text))
    if a.free_symbols or real_number(a) is None:
        raise Fail(T.LIMIT_NUMBER)
    return a


def _point_of(missing):
    """One point of a set of reals, for the message."""
    if isinstance(missing, sp.FiniteSet):
        return min(missing, key=lambda p: float(p))
    if isinstance(missing, sp.Interval):
        if missing.inf in missing:
            return missing.inf
        if missing.sup in missing:
            return missing.sup
        return (missing.inf + missing.sup) / 2
    if isinstance(missing, sp.Union):
        return _point_of(missing.args[0])
    return None


def check_interval(f, x, a, b):
    """Fails unless f is real and continuous on [min(a, b), max(a, b)]."""
    lo, hi = (a, b) if bool(a <= b) else (b, a)
    whole = sp.Interval(lo, hi)
    g = to_ln(f)
    dom = bounded(DOMAIN_SECONDS, continuous_domain, g, x, whole)
    if isinstance(dom, sp.Set):
        missing = bounded(DOMAIN_SECONDS, sp.Complement, whole, dom)
        if missing is not None and missing is not sp.EmptySet:
            s = _point_of(missing)
            if s is not None:
                raise Fail(T.NOT_ON.format(a=plain(lo), b=plain(hi), s=plain(s)))
    for s in _undefined_denominator(g, x, lo, hi):
        raise Fail(T.NOT_ON.format(a=plain(lo), b=plain(hi), s=plain(s)))
    for k in range(SAMPLE_COUNT):
        p = lo + (hi - lo) * sp.Rational(k, SAMPLE_COUNT - 1)
        v = value_at(g, x, p)
        if not is_real(v):
            raise Fail(T.NOT_ON.format(a=plain(lo), b=plain(hi), s=plain(p)))


def _undefined_denominator(g, x, lo, hi):
    """Real zeros of the written denominator inside the interval (the library's domain may
    not be had in time)."""
    d = bounded(DOMAIN_SECONDS, lambda: sp.fraction(sp.together(g))[1])
    if d is None or not d.has(x):
        return []
    roots = bounded(DOMAIN_SECONDS, sp.solveset, d, x, sp.Interval(lo, hi))
    if isinstance(roots, sp.FiniteSet):
        return sorted(roots, key=lambda p: float(p))[:1]
    return []


def quad(f, x, a, b):
    """The numeric value of the integral (a float), or None."""
    fn = bounded(QUAD_SECONDS, sp.lambdify, x, to_ln(f), "mpmath")
    if fn is None:
        return None
    got = None
    with limit(QUAD_SECONDS):
        try:
            with mpmath.workdps(QUAD_DIGITS):
                v = mpmath.quad(fn, _cuts(f, x, float(a), float(b)))
            got = complex(v)
        except LIBRARY_ERRORS:   # the integrand cannot be evaluated somewhere
            got = None
    if got is None or not is_real(got):
        return None
    return got.real


def _cuts(f, x, a, b):
    """The interval cut where an absolute value turns and into a few equal pieces, so that
    the quadrature never straddles a kink."""
    pts = {a + (b - a) * k / QUAD_PIECES for k in range(QUAD_PIECES + 1)}
    lo, hi = min(a, b), max(a, b)
    for ab in f.atoms(sp.Abs):
        c = ab.args[0]
        if c.free_symbols != {x}:
            continue
        if c.is_polynomial(x):
            roots = [r for r in sp.Poly(c, x).nroots() if r.is_real]
        else:
            found = bounded(DOMAIN_SECONDS, sp.solveset, c, x, sp.Interval(lo, hi))
            roots = list(found) if isinstance(found, sp.FiniteSet) else []
        for r in roots:
            if lo < float(r) < hi:
                pts.add(float(r))
    return sorted(pts, reverse=a > b)


def close(u, v):
    return abs(u - v) <= NUMERIC_TOLERANCE * max(1.0, abs(v))


def approx_text(v, digits=5):
    """v to `digits` significant digits, decimal comma, "−": 1,4627."""
    t = "%.*g" % (digits, v)
    if "e" not in t and "." in t:
        t = t.rstrip("0").rstrip(".")
    return t.replace(".", ",").replace("-", "−")


def approx_tex(v, digits=6):
    t = "%.*g" % (digits, v)
    if "e" not in t and "." in t:
        t = t.rstrip("0").rstrip(".")
    return t.replace(".", "{,}")


def library_definite(f, x, a, b):
    got = bounded(QUAD_SECONDS, sp.integrate, to_ln(f), (x, a, b))
    return real_number(got)
