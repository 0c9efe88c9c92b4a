"""Limit values, their LaTeX, and the algebra system's own limits (the reference).

A limit value is a SymPy number, `oo`, `-oo`, `nan` ("does not exist": the sides differ),
an `AccumBounds` (it oscillates: does not exist either) or None ("no answer": could not be
computed). The reference limits are taken from both sides at a finite point, since SymPy's
`limit` looks only from the right unless told otherwise, and each library call has a time
limit of its own.
"""
import sympy as sp
from sympy.calculus.accumulationbounds import AccumBounds

from engine.core import L, to_ln
from engine.core.budget import limit
from engine.core.wrap import _wrap
from . import limit_texts as T
from .derivatives_common import LIBRARY_ERRORS

LIMIT_SECONDS = 2.0
SIMPLIFY_SECONDS = 1.0
NUMERIC_DIGITS = 30
NUMERIC_SECONDS = 0.5

SIDE_STEP = sp.Rational(1, 10 ** 6)
FAR = sp.Integer(10 ** 6)


def finite_point(a):
    return a not in (sp.oo, -sp.oo)


def is_dne(v):
    return v is sp.nan or isinstance(v, AccumBounds)


def is_inf(v):
    return v in (sp.oo, -sp.oo)


def is_finite(v):
    return v is not None and not is_dne(v) and not is_inf(v)


def same_value(u, v):
    """Two limit values that are the same (both "does not exist" counts as the same)."""
    if u is None or v is None:
        return False
    if is_dne(u) or is_dne(v):
        return is_dne(u) and is_dne(v)
    if is_inf(u) or is_inf(v):
        return u == v
    if u == v:
        return True
    try:
        d = sp.N(u - v, NUMERIC_DIGITS)
        if not d.is_number or abs(complex(d)) > 1e-20 * max(1.0, abs(complex(sp.N(u)))):
            return False
    except LIBRARY_ERRORS:   # no number after all
        return False
    got = None
    with limit(SIMPLIFY_SECONDS):
        got = sp.simplify(u - v) == 0
    return got if got is not None else True


def as_value(v):
    """A library limit as a limit value (None when it is no real answer)."""
    if v is None or not isinstance(v, sp.Basic):
        return None
    if isinstance(v, AccumBounds):
        return v
    if v is sp.nan:
        return sp.nan
    if v in (sp.oo, -sp.oo):
        return v
    if v is sp.zoo or v.has(sp.Limit, sp.zoo, sp.nan, sp.I) or v.free_symbols:
        return None
    if v.has(sp.oo, -sp.oo):
        return None
    if not v.is_number or v.is_extended_real is False:
        return None
    return v


def lib_limit(e, x, a, d=None):
    """The library's limit of e: from side d ("+" or "-") at a finite point, plain at ±∞."""
    e = to_ln(e)
    got = None
    with limit(LIMIT_SECONDS):
        try:
            if finite_point(a):
                got = sp.limit(e, x, a, d or "+")
            elif a is sp.oo:
                got = sp.limit(e, x, sp.oo)
            else:
                # SymPy 1.14 finds 2^x → +∞ at −∞: taken as x = −t, t → +∞
                got = sp.limit(e.subs(x, -x), x, sp.oo)
        except LIBRARY_ERRORS:   # SymPy's limit gives up on some valid functions
            got = None
    return as_value(got)


def numeric(e, x, p, digits=NUMERIC_DIGITS):
    """e at x = p as a Python complex number, or None when it cannot be computed."""
    got = None
    with limit(NUMERIC_SECONDS):
        try:
            v = sp.sympify(to_ln(e)).evalf(digits, subs={x: p})
            if v.is_number and not v.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
                got = complex(v)
        except LIBRARY_ERRORS:   # undefined there
            got = None
    return got


def _sided(f, x, a, d):
    """The library's one-sided limit; an infinite one at a finite point that numerically
    shrinks to nothing is 0."""
    v = lib_limit(f, x, a, d)
    if finite_point(a) and is_inf(v):
        s = 1 if d == "+" else -1
        near = numeric(f, x, a + s * sp.Rational(1, 10 ** 7))
        far = numeric(f, x, a + s * sp.Rational(1, 10 ** 4))
        if near is not None and far is not None and abs(near) < 1e-9 and abs(near) <= abs(far):
            return sp.S.Zero
    return v


def both_sides(f, x, a):
    """(left, right) library limits at a finite point."""
    return _sided(f, x, a, "-"), _sided(f, x, a, "+")


def joined(left, right):
    """The two-sided value from the two sides: their value, "does not exist" or None."""
    if left is None or right is None:
        return None
    if is_dne(left) or is_dne(right):
        return sp.nan
    return left if same_value(left, right) else sp.nan


def _lim2(f, x, a):
    if not finite_point(a):
        return lib_limit(f, x, a)
    return joined(*both_sides(f, x, a))


def _lim_dir(e, x, a, side):
    """The reference limit of a part: plain at ±∞, one-sided when asked, else both sides
    (None when they differ or cannot be computed)."""
    if not finite_point(a):
        return lib_limit(e, x, a)
    if side:
        return _sided(e, x, a, side)
    v = _lim2(e, x, a)
    return None if v is sp.nan else v


def near_point(a, s, k=1):
    """The test point just beside x0 on side s ("-" or "+"), k times nearer (farther)."""
    if a is sp.oo:
        return FAR * k
    if a is -sp.oo:
        return -FAR * k
    return a + (SIDE_STEP if s == "+" else -SIDE_STEP) / k


# a sign is trusted only when it is the same at each of these (a function that changes sign
# ever nearer the point, x·ημ(1/x), has none)
SIGN_PROBES = (1, 3, 17, 101)


def sides_of(a, side):
    if not finite_point(a):
        return ["+"] if a is -sp.oo else ["-"]
    return [side] if side else ["-", "+"]


def _near_sign(g, x, a, side):
    """side -> sign of g just beside x0 (1, -1 or 0), or None when it cannot be computed."""
    out = {}
    for s in sides_of(a, side):
        signs = set()
        for k in SIGN_PROBES:
            v = numeric(g, x, near_point(a, s, k))
            if v is None or abs(v.imag) > 1e-12 * max(1.0, abs(v.real)):
                return None
            signs.add(1 if v.real > 0 else (-1 if v.real < 0 else 0))
        if len(signs) != 1:
            return None
        out[s] = signs.pop()
    return out


def simplified(e):
    """simplify within its time limit (e itself when it is not done in time)."""
    got = e
    with limit(SIMPLIFY_SECONDS):
        got = sp.simplify(e)
    return got


def cancelled(e):
    got = e
    with limit(SIMPLIFY_SECONDS):
        got = sp.cancel(sp.together(e))
    return got


# --- LaTeX -------------------------------------------------------------------------------

def _limL(v):
    if v is None or is_dne(v):
        return T.DNE
    if v is sp.oo:
        return r"+\infty"
    if v is -sp.oo:
        return r"-\infty"
    return L(v)


def _lim_eq(lhs, v):
    # decided on the value: the printer writes ημ 1 as \text{ημ}, so no test on the text
    if v is None or is_dne(v):
        return T.DNE_PRE + lhs + T.DNE_POST
    return lhs + " = " + _limL(v)


def _arrow(x, a, side):
    t = L(x) + r" \to " + L(a)
    if side and finite_point(a):
        t += "^{" + side + "}"
    return t


def head_of(x, a, side):
    return r"\lim_{" + _arrow(x, a, side) + "}"


def _dp(e):
    e = sp.sympify(e)
    return L(e) if e.is_Symbol else r"\left(" + L(e) + r"\right)"


def _pw2(e):
    e = sp.sympify(e)
    if e.is_Add or e.is_Mul or e.is_Pow or (e.is_number and e.is_extended_negative):
        return r"\left(" + L(e) + r"\right)^2"
    return L(e) + "^2"


def _xk(x, k):
    if k == 0:
        return ""
    if k > 0:
        return L(x ** k)
    return r"\dfrac{1}{" + L(x ** (-k)) + "}"


def P_(c):
    t = L(c)
    return r"\left(" + t + r"\right)" if t.startswith("-") else t


def par(v):
    """A limit value as a factor or a term: bracketed when infinite or negative."""
    t = _limL(v)
    if is_inf(v) or (is_finite(v) and v.is_extended_negative):
        return r"\left(" + t + r"\right)"
    return t


def side_word(s):
    return T.POS if s > 0 else T.NEG
