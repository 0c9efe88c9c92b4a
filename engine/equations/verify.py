"""Checks of answers against the algebra system, by exact and numeric means.

SymPy's `solveset` is not taken on trust: rational equations are solved from
their numerator with every denominator's zeros excluded, and any finite set
it returns is filtered by the real domain of the equation.

    >>> real_solutions(1/(x**2+1) + 1 - (x**2+2)/(x**2+1), x)   # Reals
"""
import functools

import sympy as sp

from engine.core.budget import check, limit
from engine.core.records import NUMERIC_REFUSES, SYMPY_REFUSES

TOL = sp.Float("1e-12")
# what a substitution or a numeric value raises on valid input
EVAL_REFUSES = SYMPY_REFUSES + NUMERIC_REFUSES


def numeric(v, prec=30):
    try:
        return sp.N(v, prec)
    except EVAL_REFUSES:
        return None  # no numeric value of this number


def is_real_value(v):
    """False for a value that is surely not a real number."""
    v = sp.sympify(v)
    if v.is_real is False or v.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
        return False
    if v.free_symbols:
        return v.is_real is not False
    n = numeric(v)
    if n is None or not n.is_number:
        return False
    re_, im_ = n.as_real_imag()
    try:
        return abs(float(im_)) <= 1e-12 * max(1.0, abs(float(re_)))
    except (TypeError, ValueError):
        return False


SAMPLES = (2, sp.Rational(1, 2), -3, sp.Rational(-1, 3), 7, sp.Rational(5, 2))


def maybe_real(v):
    """A value worth showing over the reals: real, or (with parameters) free of i
    and real for some sample values of the parameters."""
    v = sp.sympify(v)
    if not v.free_symbols:
        return is_real_value(v)
    if v.has(sp.I) or v.is_real is False:
        return False
    params = sorted(v.free_symbols, key=lambda s: s.name)
    for i in range(len(SAMPLES)):
        sub = {p: SAMPLES[(i + j) % len(SAMPLES)] for j, p in enumerate(params)}
        try:
            if is_real_value(v.subs(sub)):
                return True
        except EVAL_REFUSES:
            continue  # no value at this sample: the next one
    return False


def defined_at(f, x, v):
    """True when every part of f (or of each expression of a tuple) is a finite
    real number at x = v; a power with the unknown in base and exponent needs a
    positive base, and 0 to a power that is not positive is undefined."""
    if isinstance(f, (tuple, list)):
        return all(defined_at(g, x, v) for g in f)
    try:
        nodes = list(sp.preorder_traversal(f))
    except SYMPY_REFUSES:
        return False  # not an expression to walk
    for node in nodes:
        if isinstance(node, sp.Pow) and node.has(x) and not _pow_defined(node, x, v):
            return False
        if not isinstance(node, sp.Expr) or not node.has(x):
            continue
        try:
            val = node.subs(x, v)
        except EVAL_REFUSES:
            return False  # no value at v: not defined there
        if val.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
            return False
        if val.free_symbols:
            if val.is_real is False:
                return False
            continue
        if not is_real_value(val):
            return False
    return True


def _pow_defined(p, x, v):
    try:
        b = p.base.subs(x, v)
        e = p.exp.subs(x, v)
    except EVAL_REFUSES:
        return False  # no base or exponent at v: not defined there
    if b.free_symbols or e.free_symbols:
        return True
    if p.base.has(x) and p.exp.has(x):
        return bool(b.is_positive) or (b.is_number and float(sp.N(b)) > 0)
    if b.is_zero and (e.is_zero or e.is_negative):
        return False
    return True


def _denominators(f):
    out = []
    for node in sp.preorder_traversal(f):
        if isinstance(node, sp.Pow) and node.exp.is_number and node.exp.is_negative:
            out.append(node.base)
    return out


def _real_roots_poly(p, x):
    p = sp.expand(p)
    if p == 0:
        return None  # every real number
    if not p.has(x):
        return []
    try:
        poly = sp.Poly(p, x)
        rational = all(c.is_Rational for c in poly.all_coeffs())
    except SYMPY_REFUSES:
        rational = False  # no polynomial in x: not rational
    if rational:
        return _rational_poly_roots(poly)
    s = None
    with limit(SOLVESET_SECONDS):
        s = sp.solveset(p, x, sp.S.Reals)
    if s is None:
        raise ValueError("roots not found in time")
    if s == sp.S.EmptySet:
        return []
    if not isinstance(s, sp.FiniteSet):
        raise ValueError("roots not finite")
    return list(s)


def _rational_poly_roots(poly):
    """Real roots factor by factor: radicals where they are real, else CRootOf."""
    out = []
    for fac, _ in poly.factor_list()[1]:
        rs = _radical_roots(fac)
        if rs is None:
            rs = _decimal_roots(fac)
        out.extend(rs if rs is not None else sp.real_roots(fac))
    return sorted(set(out), key=lambda r: float(sp.N(r)))


def _radical_roots(fac):
    """The real roots of an irreducible factor in radicals when they are school-sized: degree
    1 and 2, x^n = c and the biquadratic; other cubics and quartics only without cube roots of
    irrational numbers ((x - 1)^3 = 2 is 1 + ∛2), never Cardano's formulas. None when the
    roots are to be numbers. The real roots found must be as many as the factor has."""
    rs = None
    with limit(ROOTS_SECONDS):
        rs = sp.roots(fac) if fac.degree() <= 4 or _radical_form(fac) else None
    if not rs or sum(rs.values()) != fac.degree():
        return None
    real = [r for r in rs if not r.has(sp.I) and is_real_value(r)]
    if len(real) != fac.count_roots():
        return None  # a real root written with i (three real roots of a cubic)
    if fac.degree() <= 2 or _radical_form(fac):
        return real
    if any(_cardano(r) for r in real):
        return None
    return real


def _decimal_roots(fac):
    """The real roots of a factor as 40-digit decimals: Sturm's isolating intervals, each
    halved down to 45 digits (the factor is square-free, so its sign changes across each).
    None when the intervals are not found in time. Exact root objects (CRootOf) of high
    degree take seconds to evaluate."""
    import mpmath
    iv = None
    with limit(ROOTS_SECONDS):
        iv = fac.intervals()
    if iv is None:
        return None
    coeffs = [int(c) for c in fac.clear_denoms()[1].all_coeffs()]
    out = []
    with mpmath.workdps(50):
        def at(t):
            return mpmath.polyval(coeffs, t)
        for (lo, hi), _ in iv:
            a, b = mpmath.mpf(lo.p) / lo.q, mpmath.mpf(hi.p) / hi.q
            fa = at(a)
            if fa == 0 or a == b:
                out.append(sp.Float(a, 40))
                continue
            for _ in range(200):
                check()
                m = (a + b) / 2
                fm = at(m)
                if fm == 0 or b - a < mpmath.mpf(10) ** -45 * max(1, abs(m)):
                    break
                if (fm < 0) == (fa < 0):
                    a, fa = m, fm
                else:
                    b = m
            out.append(sp.Float((a + b) / 2, 40))
    return out


def _cardano(r):
    """A root of an irrational number of index 3 or more: Cardano's or Ferrari's formulas."""
    return any(isinstance(n, sp.Pow) and n.exp.is_Rational and n.exp.q > 2
               and not n.base.is_Rational for n in sp.preorder_traversal(r))


ROOTS_SECONDS = 0.3


def _radical_form(fac):
    """x^n = c and the biquadratic: roots of degree 3 and more in school radicals. Other
    factors without a rational root get numbers, never Cardano's formulas."""
    terms = fac.terms()
    if len(terms) == 2:
        return True
    return fac.degree() == 4 and all(m[0] % 2 == 0 for m, _ in terms)


SOLVESET_SECONDS = 0.6
BIG_VALUE = 24   # operations of a value beyond which it is given as a number


def as_number(v):
    """A value too big for a school answer (Cardano's formulas, CRootOf) as a 40-digit
    decimal; others unchanged."""
    if isinstance(v, sp.Float) or not isinstance(v, sp.Expr):
        return v
    if v.has(sp.CRootOf) or sp.count_ops(v) > BIG_VALUE:
        n = numeric(v, 40)
        if n is not None and n.is_number:
            re_, im_ = n.as_real_imag()
            if abs(im_) < 1e-30 * max(1, abs(re_)):
                return sp.Float(re_, 40)
    return v


def real_solutions(f, x, sides=None):
    """The real solution set of f = 0 (a SymPy set), or None when unknown.

    sides: the two sides as given, whose denominators and domain count even
    when they cancel in f (1/(x-1) = 1/(x-1) is not true at 1). The fallback
    and the check ask for the same set: it is computed once."""
    f = sp.sympify(f)
    sides = tuple(sides) if sides else None
    try:
        hash(sides)
    except TypeError:
        return _real_solutions(f, x, sides)  # a side that is no key: computed afresh
    return _remembered(f, x, sides)


@functools.lru_cache(maxsize=64)
def _remembered(f, x, sides):
    return _real_solutions(f, x, sides)


def _real_solutions(f, x, sides):
    parts = tuple(sides) if sides else (f,)
    others = f.free_symbols - {x}
    try:
        if not others and all(sp.sympify(p).is_rational_function(x) for p in parts + (f,)):
            return _rational_solutions(f, x, parts)
        s = None
        with limit(SOLVESET_SECONDS):
            s = sp.solveset(f, x, sp.S.Reals)
        if s is None:
            return None
    except SYMPY_REFUSES:
        return None  # solveset refuses the equation: no reference set
    s = _finite_pieces(s)
    if isinstance(s, sp.FiniteSet):
        s = sp.FiniteSet(*[as_number(v) for v in s])
        return sp.FiniteSet(*[v for v in s if defined_at(parts + (f,), x, v)])
    if s == sp.S.EmptySet or isinstance(s, sp.ConditionSet):
        return s
    # solveset takes ln(x^2) - 2 ln x = 0 for all reals: keep only where the sides exist
    dom = domain_set(parts + (f,), x)
    if dom is None:
        # beyond the domain rules (tangents): solveset's own set, which the
        # family check and the sampling still test
        return s
    if dom == sp.S.Reals:
        return s
    try:
        return tidy_set(sp.Intersection(s, dom))
    except SYMPY_REFUSES:
        return None  # the library cannot intersect with the domain


def _finite_pieces(s):
    """A finite set that solveset left as unions of intersections, such as
    (0, oo) ∩ {e^(1/2 + i√7/2)}, written out with its real members only."""
    if isinstance(s, sp.FiniteSet) or not isinstance(s, (sp.Union, sp.Intersection)):
        return s
    try:
        if s.is_finite_set is not True:
            return s
        cands = {v for piece in s.atoms(sp.FiniteSet) for v in piece}
        keep = [v for v in cands if is_real_value(v) and s.contains(v) == sp.true]
        if len(keep) != len(cands) and any(is_real_value(v) and s.contains(v) != sp.true
                                           and s.contains(v) != sp.false for v in cands):
            return s
        return sp.FiniteSet(*keep)
    except SYMPY_REFUSES:
        return s  # membership the library cannot decide: the set as it is


def _conditions(e, x):
    """Where each part of e exists over the reals: (expression, relation) pairs,
    relation one of "!=", ">=", ">"; None when a part is beyond these rules."""
    conds = []
    for n in sp.preorder_traversal(e):
        if not isinstance(n, sp.Expr) or not n.has(x):
            continue
        if isinstance(n, sp.Pow):
            b, k = n.base, n.exp
            if k.has(x):
                if b.has(x):
                    conds.append((b, ">"))
                continue
            k = k.doit()  # x^(1/2) as typed: the exponent 1/2 still unevaluated
            if not k.is_Rational:
                return None
            if k.is_negative:
                conds.append((b, "!="))
            if not k.is_Integer:
                conds.append((b, ">" if k.is_negative else ">="))
        elif isinstance(n, sp.log):
            conds.append((n.args[0], ">"))
        elif isinstance(n, (sp.tan, sp.cot, sp.sec, sp.csc, sp.asin, sp.acos)):
            return None
    return conds


def domain_set(parts, x):
    """The real set where every part is defined (denominators, even roots,
    logarithms, variable bases), or None when it cannot be found."""
    if not isinstance(parts, (tuple, list)):
        parts = (parts,)
    dom = sp.S.Reals
    seen = set()
    for p in parts:
        conds = _conditions(sp.sympify(p), x)
        if conds is None:
            return None
        for b, rel in conds:
            if (b, rel) in seen:
                continue
            seen.add((b, rel))
            part = None
            with limit(SOLVESET_SECONDS):
                try:
                    part = where_set(b, rel, x)
                except SYMPY_REFUSES:
                    part = None  # a condition the library cannot solve: the domain unknown
            if part is None:
                return None
            dom = sp.Intersection(dom, part)
    return tidy_set(dom)


def where_set(b, rel, x):
    """The real set where b != 0, b > 0 or b >= 0; None when it is no set of points and
    intervals."""
    if rel == "!=":
        z = sp.solveset(b, x, sp.S.Reals)
        if not isinstance(z, sp.FiniteSet) and z != sp.S.EmptySet:
            return None
        return sp.Complement(sp.S.Reals, z)
    part = sp.solveset(b > 0 if rel == ">" else b >= 0, x, sp.S.Reals)
    return None if isinstance(part, sp.ConditionSet) else part


def tidy_set(s):
    """Unions and intersections of intervals in their simplest form (as they are when that
    takes too long)."""
    if isinstance(s, (sp.Union, sp.Intersection, sp.Complement)) and not s.has(sp.ImageSet):
        with limit(SIMPLIFY_SECONDS):
            try:
                return sp.simplify(s)
            except SYMPY_REFUSES:
                pass  # a set the library cannot simplify: as it is
    return s


def _bad_points(parts, x):
    bad = set()
    for p in parts:
        for den in _denominators(sp.sympify(p)):
            try:
                r = _real_roots_poly(den, x)
            except SYMPY_REFUSES:
                return None  # a denominator without real roots found: no points known
            if r is None:
                return None
            bad.update(r)
    return bad


def _rational_solutions(f, x, parts=()):
    n, d = sp.fraction(sp.together(f))
    bad = set()
    dens = [d] + _denominators(f)
    for p in parts:
        dens += _denominators(sp.sympify(p))
    for den in dens:
        r = _real_roots_poly(den, x)
        if r is None:
            return sp.S.EmptySet  # a denominator that is identically zero
        bad.update(r)
    roots = _real_roots_poly(n, x)
    if roots is None:
        return sp.Complement(sp.S.Reals, sp.FiniteSet(*bad)) if bad else sp.S.Reals
    return sp.FiniteSet(*[r for r in roots if not any(_eq_num(r, b) for b in bad)])


def sides_agree(lhs, rhs, x, v, tol=1e-6):
    """lhs and rhs are both defined and equal at x = v (exactly or within tol).

    Numbers first, at 50 digits: that decides without the algebra system, whose
    simplification of nested radicals can take minutes (an exact value must leave no
    difference in 35 digits). Only a difference that cannot be evaluated is simplified,
    within a time limit."""
    if not is_real_value(v):
        return False
    f = lhs - rhs
    if not defined_at((lhs, rhs, f), x, v):
        return False
    try:
        d = f.subs(x, v)
    except EVAL_REFUSES:
        return False  # no value of the difference at v: not a solution
    if d == 0:
        return True
    n = numeric(d, NUMERIC_DPS)
    try:
        if n is not None and n.is_number:
            size = abs(complex(n))
            if v.has(sp.Float):
                return size < tol
            # an exact value: its difference vanishes to the last digits
            return size < 10 ** -(NUMERIC_DPS - 15) * max(1.0, _size(lhs.subs(x, v)))
    except (TypeError, ValueError):
        pass
    with limit(SIMPLIFY_SECONDS):
        try:
            return sp.simplify(d, ratio=1.2) == 0
        except SYMPY_REFUSES:
            return False  # simplify refuses: not shown to vanish
    return False


NUMERIC_DPS = 50
SIMPLIFY_SECONDS = 0.5


def _size(e):
    n = numeric(e, 15)
    try:
        return abs(complex(n))
    except (TypeError, ValueError):
        return 1.0


def same_finite(a_vals, b_set):
    """The list of values and the finite set hold the same numbers."""
    if b_set == sp.S.EmptySet:
        b = []
    elif isinstance(b_set, sp.FiniteSet):
        b = list(b_set)
    else:
        return False
    if len(b) != len(a_vals):
        return False
    for v in a_vals:
        if not any(_eq_num(v, w) for w in b):
            return False
    return True


def _eq_num(a, b):
    """a and b are the same number: their difference vanishes at 50 digits (checked before
    any simplification, which nested radicals make slow)."""
    try:
        n = numeric(a - b, NUMERIC_DPS)
        if n is not None and n.is_number:
            return abs(complex(n)) < 1e-30 * max(1.0, _size(a))
    except EVAL_REFUSES:
        pass  # no numeric difference: the exact test decides
    with limit(SIMPLIFY_SECONDS):
        try:
            return sp.simplify(a - b) == 0
        except SYMPY_REFUSES:
            return False  # simplify refuses: not shown equal
    return False


# --- roots by sampling ------------------------------------------------------------

SCAN = tuple(sorted({i / 8 for i in range(-400, 401)}
                    | {s * 10 ** (k / 4) for s in (-1, 1) for k in range(-8, 17)}))


def _sampler(f, sides, x):
    """f(t) as a real number, or None where a side is undefined or not real."""
    import mpmath
    conds = []
    for e in tuple(sides) + (f,):
        c = _conditions(sp.sympify(e), x)
        if c is None:
            c = []  # the sides' own values still show where they are not real
        conds += [cd for cd in c if cd not in conds]
    try:
        fns = [sp.lambdify(x, e, "mpmath") for e in (f,) + tuple(sides)]
        cfns = [(sp.lambdify(x, b, "mpmath"), rel) for b, rel in conds]
    except SYMPY_REFUSES:
        return None  # an expression lambdify cannot print: no sampling
    small = mpmath.mpf(10) ** -20

    def at(t):
        check()
        try:
            t = mpmath.mpf(t)
            for g, rel in cfns:
                c = mpmath.mpmathify(g(t))
                if abs(mpmath.im(c)) > 0:
                    return None
                c = mpmath.re(c)
                if (rel == "!=" and c == 0) or (rel == ">" and c <= 0) or (rel == ">=" and c < 0):
                    return None
            vals = [mpmath.mpmathify(g(t)) for g in fns]
        except (ZeroDivisionError, ValueError, TypeError, OverflowError, AttributeError):
            return None
        for v in vals:
            if not mpmath.isfinite(v) or abs(mpmath.im(v)) > small * max(1, abs(v)):
                return None
        return mpmath.re(vals[0])
    return at


def sampled_roots(f, x, sides=(), grid=SCAN):
    """Real roots of f = 0 found on a grid (sign changes refined by bisection, and
    touching zeros), where the sides are defined; None when f cannot be sampled.
    They show roots an answer misses; finding none proves nothing."""
    import mpmath
    at = _sampler(f, sides, x)
    if at is None:
        return None
    found = []
    with mpmath.workdps(30):
        vals = [(t, _at_soon(at, t)) for t in grid]
        for (t0, v0), (t1, v1) in zip(vals, vals[1:]):
            if v0 is None or v1 is None:
                continue
            if v0 == 0:
                found.append(mpmath.mpf(t0))
            # a root on the grid may hide another right beside it (1 and 0.92457): look a
            # millionth of the step inside
            step = (mpmath.mpf(t1) - mpmath.mpf(t0)) / 10 ** 6
            if v0 == 0:
                t0 = mpmath.mpf(t0) + step
                v0 = _at_soon(at, t0)
            if v1 == 0:
                t1 = mpmath.mpf(t1) - step
                v1 = _at_soon(at, t1)
            if v0 is None or v1 is None or v0 == 0 or v1 == 0:
                continue
            if (v0 < 0) != (v1 < 0):
                r = _bisect(at, t0, t1, v0)
                if r is not None:
                    found.append(r)
        for (ta, va), (tb, vb), (tc, vc) in zip(vals, vals[1:], vals[2:]):
            if None in (va, vb, vc) or vb == 0 or not ((va < 0) == (vb < 0) == (vc < 0)):
                continue
            if abs(vb) <= abs(va) and abs(vb) <= abs(vc) and abs(vb) < 0.1:
                r = _touch(at, ta, tc)
                if r is not None:
                    found.append(r)
    out = []
    for r in sorted(found):
        if not out or abs(r - out[-1]) > 1e-6 * max(1, abs(r)):
            out.append(r)
    return out


POINT_SECONDS = 0.05   # one sample; towers such as x^(x^x) at 10^4 take minutes


def _at_soon(at, t):
    """at(t), or None (as where f is undefined) when it takes too long."""
    v = None
    with limit(POINT_SECONDS):
        v = at(t)
    return v


def _bisect(at, a, b, fa):
    import mpmath
    a, b = mpmath.mpf(a), mpmath.mpf(b)
    for _ in range(64):
        m = (a + b) / 2
        fm = at(m)
        if fm is None:
            return None
        if fm == 0:
            return m
        if (fm < 0) == (fa < 0):
            a, fa = m, fm
        else:
            b = m
    r = (a + b) / 2
    v = at(r)
    # a pole changes sign too: a root is where f really is small
    return r if v is not None and abs(v) < 1e-12 else None


def _touch(at, a, c):
    """A minimum of |f| between a and c that reaches zero (a double root)."""
    import mpmath
    a, c = mpmath.mpf(a), mpmath.mpf(c)
    g = (mpmath.sqrt(5) - 1) / 2
    for _ in range(70):
        p, q = c - g * (c - a), a + g * (c - a)
        fp, fq = at(p), at(q)
        if fp is None or fq is None:
            return None
        if abs(fp) < abs(fq):
            c = q
        else:
            a = p
    r = (a + c) / 2
    v = at(r)
    return r if v is not None and abs(v) < 1e-14 else None


def covers(vals, roots, tol=1e-6):
    """Every sampled root is one of the values (numerically)."""
    nums = []
    for v in vals:
        n = numeric(v, 30)
        try:
            nums.append(complex(n).real)
        except (TypeError, ValueError):
            continue
    return all(any(abs(float(r) - n) <= tol * max(1.0, abs(n)) for n in nums) for r in roots)
