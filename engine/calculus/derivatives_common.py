"""Helpers shared by the derivative and integral solvers: bounded library calls, the
shortest form of a result, numeric comparison at sample points, and small LaTeX pieces.

Every library call that may run long goes through `bounded`, which gives it a time
limit of its own and answers `default` when the time is up.
"""
import sympy as sp
from sympy.core.function import PoleError
from sympy.polys.polyerrors import PolynomialError

from engine.core import L, to_ln
from engine.core.budget import limit
from engine.core.wrap import _wrap

# SymPy throws these on valid input where it cannot go on: a non-polynomial handed to
# polynomial code, a pole in a series, a complex value compared, a form it does not know.
LIBRARY_ERRORS = (NotImplementedError, PoleError, PolynomialError, ValueError, TypeError,
                  ZeroDivisionError, OverflowError)

SIMPLIFY_SECONDS = 1.0
LIMIT_SECONDS = 2.0
DOMAIN_SECONDS = 2.0
SAMPLE_SECONDS = 0.5
TOLERANCE = 1e-8
# Rational sample points: away from the integers where school functions have their poles.
SAMPLES = [sp.Rational(p, q) for p, q in ((37, 100), (13, 10), (271, 100), (-3, 5), (-19, 10),
                                            (33, 10), (83, 100), (-49, 20), (51, 10), (3, 25),
                                            (-7, 50), (17, 4), (-37, 10), (9, 7))]
MIN_SAMPLES = 3


def bounded(seconds, fn, *args, default=None, **kwargs):
    """fn(*args) within `seconds`; `default` when the time is up or the library gives up."""
    got = default
    with limit(seconds):
        try:
            got = fn(*args, **kwargs)
        except LIBRARY_ERRORS:   # the library cannot go on with this form
            got = default
    return got


def lp(e):
    """(e)' as a formula."""
    return r"\left(" + L(e) + r"\right)'"


def wrap(e):
    return _wrap(e)


def is_poly(e, x):
    try:
        return bool(e.is_polynomial(x))
    except LIBRARY_ERRORS:   # SymPy cannot decide on some compositions
        return False


def no_sign(e):
    """Every sign(a) as a/|a|."""
    if not isinstance(e, sp.Basic) or not e.has(sp.sign):
        return e
    return e.replace(sp.sign, lambda a: a / sp.Abs(a))


def _ops(e):
    return (sp.count_ops(e), len(L(e)))


def nicest(e):
    """The shortest of a few forms of e (a form with a piecewise expression is not used)."""
    forms = [e]
    for fn in (sp.simplify, sp.factor, sp.cancel, sp.together, sp.expand):
        g = bounded(SIMPLIFY_SECONDS, fn, e)
        if g is not None and not g.has(sp.Piecewise) and (e.has(sp.I) or not g.has(sp.I)):
            forms.append(g)
    return min(forms, key=_ops)


def simplified(e):
    got = bounded(SIMPLIFY_SECONDS, sp.simplify, e)
    return e if got is None else got


def value_at(e, x, p):
    """e at x = p as a complex number, or None where it is undefined or cannot be had."""
    def ev():
        v = sp.sympify(to_ln(e)).evalf(30, subs={x: p})
        if not v.is_number or v.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
            return None
        return complex(v)
    return bounded(SAMPLE_SECONDS, ev)


def is_real(c, scale=1.0):
    return c is not None and abs(c.imag) <= 1e-12 * max(1.0, scale, abs(c.real))


def same(a, b, x):
    """a and b are the same function of x: they agree at every sample point where both
    are real (at least a few such points; a real disagreement decides at once), or, when
    the samples cannot tell, the difference simplifies to 0."""
    by_samples = agree_at_samples(a, b, x)
    if by_samples is not None:
        return by_samples
    return bounded(SIMPLIFY_SECONDS, lambda: sp.simplify(to_ln(a) - to_ln(b)) == 0,
                   default=False)


def agree_at_samples(a, b, x):
    """True or False when the samples decide, None when too few of them are real."""
    seen = 0
    for p in SAMPLES:
        va, vb = value_at(a, x, p), value_at(b, x, p)
        if not (is_real(va) and is_real(vb)):
            continue
        if abs(va.real - vb.real) > TOLERANCE * max(1.0, abs(va.real)):
            return False
        seen += 1
    return True if seen >= MIN_SAMPLES else None


def plain(v):
    """A number as plain text for a message: 1/2, −3, π/2, √2."""
    t = str(sp.nsimplify(v) if v.has(sp.Float) else v)
    t = t.replace("sqrt", "√").replace("pi", "π").replace("**", "^").replace("*", "·")
    return t.replace("E", "e").replace("-", "−")


WIDE_SAMPLES = SAMPLES + [sp.Integer(k) for k in (-100, -10, 10, 100)] + [sp.Rational(1, 1000)]


def real_somewhere(f, x):
    """False only when f is real nowhere: no sample point is real and the library's domain
    of f is empty (an undecided domain counts as somewhere)."""
    if not f.has(x) or any(is_real(value_at(f, x, p)) for p in WIDE_SAMPLES):
        return True
    from sympy.calculus.util import continuous_domain
    dom = bounded(DOMAIN_SECONDS, continuous_domain, to_ln(f), x, sp.S.Reals)
    return dom is not sp.S.EmptySet


def real_number(v):
    """v as a finite real SymPy number, or None."""
    if v is None or not isinstance(v, sp.Basic) or v.free_symbols:
        return None
    if v.has(sp.zoo, sp.nan, sp.oo, -sp.oo, sp.I, sp.Integral, sp.Limit):
        return None
    c = bounded(SAMPLE_SECONDS, lambda: complex(sp.N(to_ln(v), 30)))
    if c is None or not is_real(c) or c != c:
        return None
    return v
