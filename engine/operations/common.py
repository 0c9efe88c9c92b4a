"""Small helpers shared by the expression and factoring methods."""

from functools import reduce

import sympy as sp

from engine.core import L, LR
from engine.core.records import SYMPY_REFUSES
from . import texts as T


def syms_of(e):
    """The free symbols of e sorted by name."""
    return sorted(sp.sympify(e).free_symbols, key=lambda s: s.name)


def terms_of(e):
    """The terms of a sum in the printer's order; a non-sum is its own single term."""
    e = sp.sympify(e)
    if e.is_Add:
        try:
            return list(e.as_ordered_terms())
        except SYMPY_REFUSES:  # terms SymPy cannot order: kept as they are
            return list(e.args)
    return [e]


def is_poly(e, syms):
    try:
        return bool(e.is_polynomial(*syms)) if syms else e.is_number
    except SYMPY_REFUSES:  # generators is_polynomial cannot read
        return False


def total_degree(t, syms):
    """Total degree of a term; a term that is not a polynomial in syms counts 0."""
    if not syms or not is_poly(t, syms):
        return 0
    try:
        return sp.Poly(t, *syms).total_degree()
    except SYMPY_REFUSES:  # no polynomial SymPy can build
        return 0


def degree_in(t, v):
    if v is None or not t.has(v) or not is_poly(t, [v]):
        return 0
    try:
        return sp.degree(t, v)
    except SYMPY_REFUSES:  # no degree SymPy can take
        return 0


def by_degree(e, syms=None):
    """The terms of e sorted stably by decreasing total degree."""
    syms = syms if syms is not None else syms_of(e)
    return sorted(terms_of(e), key=lambda t: -total_degree(t, syms))


def is_neg(t):
    """A minus sign can be taken out of t."""
    t = sp.sympify(t)
    if t.is_number and t.is_extended_real:
        try:
            return bool(t < 0)
        except TypeError:
            pass
    return bool(t.could_extract_minus_sign())


def factor_list(q):
    """SymPy's factor list with integer powers, or the expression itself when it has none."""
    try:
        c, fl = sp.factor_list(q)
        return c, [(f, int(k)) for f, k in fl]
    except (sp.PolynomialError, sp.polys.polyerrors.GeneratorsNeeded, ValueError, TypeError):
        return sp.Integer(1), [(q, 1)]


def ilcm(*nums):
    """Least common multiple of positive integers (1 for none)."""
    return reduce(lambda a, b: sp.ilcm(a, b), [int(n) for n in nums], 1)


# What SymPy's simplify is given at most: beyond these its time grows without bound (nested
# functions, towers of powers, high powers of sums), so the expression is kept as it is.
MAX_SIMPLIFY_OPS = 40
MAX_SIMPLIFY_DEPTH = 3
MAX_SIMPLIFY_POWER = 12


def _depth(e):
    """(functions nested, powers with letters in the exponent nested) in e."""
    if not isinstance(e, sp.Basic) or not e.args:
        return 0, 0
    inner = [_depth(a) for a in e.args]
    fd, td = max(d for d, _ in inner), max(t for _, t in inner)
    if isinstance(e, sp.Function):
        fd += 1
    if e.is_Pow and e.exp.free_symbols:
        td += 1
    return fd, td


def simplifiable(e):
    """e is small enough for SymPy's simplify and trigsimp to end soon."""
    e = sp.sympify(e)
    try:
        if sp.count_ops(e) > MAX_SIMPLIFY_OPS:
            return False
    except SYMPY_REFUSES:  # an expression SymPy cannot count
        return False
    for n in sp.preorder_traversal(e):
        if (n.is_Pow and n.exp.is_Integer and abs(n.exp) > MAX_SIMPLIFY_POWER
                and not n.base.is_number):
            return False
        if n.is_Integer and abs(n) > 10**30:
            return False
    fd, td = _depth(e)
    return fd <= MAX_SIMPLIFY_DEPTH and td <= 1 and _few_angles(e)


MAX_ANGLES = 2        # distinct angles of the trigonometric functions
MAX_ANGLE_TERMS = 2   # terms of one angle: x + y, not x + y + z
MAX_TRIG_POWER = 8


def _few_angles(e):
    """The trigonometric identities SymPy tries grow with the angles and the powers."""
    trig = (sp.sin, sp.cos, sp.tan, sp.cot)
    angles = {n.args[0] for n in sp.preorder_traversal(e) if isinstance(n, trig)}
    if not angles:
        return True
    if len(angles) > MAX_ANGLES or any(len(sp.Add.make_args(a)) > MAX_ANGLE_TERMS
                                       for a in angles):
        return False
    return not any(n.is_Pow and isinstance(n.base, trig) and n.exp.is_Integer
                   and abs(n.exp) > MAX_TRIG_POWER for n in sp.preorder_traversal(e))


def bounded_simplify(e):
    """SymPy's simplify, measured by the operation count, on what it can take; e otherwise."""
    if not simplifiable(e):
        return e
    res = sp.simplify(e, ratio=1)
    return res if sp.count_ops(res) <= sp.count_ops(e) else e


def exact(v):
    """Simplified exact value; decimals are made exact only where the value holds them."""
    v = sp.sympify(v)
    if v.has(sp.Float):
        v = sp.nsimplify(v, rational=False)
    try:
        v = sp.radsimp(bounded_simplify(v)) if simplifiable(v) else v
    except SYMPY_REFUSES:  # a value simplify or radsimp refuses stays as it is
        pass
    return v


def n6(v):
    """v to 6 significant digits, decimal comma, trailing zeros dropped."""
    f = sp.N(v, 6)
    s = sp.latex(f, decimal_separator="comma") if f.is_real is not False else sp.latex(f)
    if "," in s and "e" not in s.lower():
        s = s.rstrip("0")
        for comma in ("{,}", ","):
            if s.endswith(comma):
                s = s[:-len(comma)]
    return s


def exact_final(out, raw, v):
    """The answer "typed = value", with the value to 6 digits when it is irrational, worked out
    exactly."""
    fin = LR(raw) + " = " + L(v)
    if not v.is_Rational:
        fin += " \\approx " + n6(v)
    out.final = fin
    out.check = T.EXACT
    return out


def undefined_value(e):
    """The value is infinite, not a number or not real."""
    e = sp.sympify(e)
    if e.has(sp.zoo, sp.nan, sp.oo, -sp.oo, sp.I):
        return True
    if e.is_number:
        if e.is_extended_real is False or e.is_finite is False:
            return True
        try:
            c = complex(e.evalf(30))
        except (TypeError, ValueError):
            return False
        return abs(c.imag) > 1e-20 * max(1.0, abs(c.real))
    return False


def nodes(e):
    """The sub-expressions of e in pre-order."""
    return list(sp.preorder_traversal(e))


def sample_points(syms):
    """A few points at which to compare two expressions numerically."""
    base = [sp.Rational(7, 3), sp.Rational(-5, 4), sp.Rational(13, 5)]
    pts = []
    for k in range(3):
        pts.append({s: base[(k + i) % 3] + i for i, s in enumerate(syms)})
    return pts


def same_value(a, b, syms=None):
    """a and b agree symbolically, or at every sample point where both are defined."""
    a, b = sp.sympify(a), sp.sympify(b)
    try:
        if sp.expand(a - b) == 0:
            return True
    except SYMPY_REFUSES:  # a difference SymPy cannot expand: compared at points
        pass
    syms = syms if syms is not None else syms_of(a - b)
    seen = 0
    for pt in sample_points(syms):
        try:
            va = complex(a.evalf(30, subs=pt))
            vb = complex(b.evalf(30, subs=pt))
        except (TypeError, ValueError, ZeroDivisionError, OverflowError):
            continue
        if va != va or vb != vb:
            continue
        if abs(va - vb) > 1e-9 * max(1.0, abs(va)):
            return False
        seen += 1
    return seen >= 2
