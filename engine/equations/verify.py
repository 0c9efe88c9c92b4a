"""Checks of answers against the algebra system, by exact and numeric means.

SymPy's `solveset` is not taken on trust: rational equations are solved from
their numerator with every denominator's zeros excluded, and any finite set
it returns is filtered by the real domain of the equation.

    >>> real_solutions(1/(x**2+1) + 1 - (x**2+2)/(x**2+1), x)   # Reals
"""
import sympy as sp

TOL = sp.Float("1e-12")


def numeric(v, prec=30):
    try:
        return sp.N(v, prec)
    except Exception:
        return None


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
        except Exception:
            continue
    return False


def defined_at(f, x, v):
    """True when every part of f (or of each expression of a tuple) is a finite
    real number at x = v; a power with the unknown in base and exponent needs a
    positive base, and 0 to a power that is not positive is undefined."""
    if isinstance(f, (tuple, list)):
        return all(defined_at(g, x, v) for g in f)
    try:
        nodes = list(sp.preorder_traversal(f))
    except Exception:
        return False
    for node in nodes:
        if isinstance(node, sp.Pow) and node.has(x) and not _pow_defined(node, x, v):
            return False
        if not isinstance(node, sp.Expr) or not node.has(x):
            continue
        try:
            val = node.subs(x, v)
        except Exception:
            return False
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
    except Exception:
        return False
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
    except Exception:
        rational = False
    if rational:
        return _rational_poly_roots(poly)
    s = sp.solveset(p, x, sp.S.Reals)
    if s == sp.S.EmptySet:
        return []
    if not isinstance(s, sp.FiniteSet):
        raise ValueError("roots not finite")
    return list(s)


def _rational_poly_roots(poly):
    """Real roots factor by factor: radicals where they are real, else CRootOf."""
    out = []
    for fac, _ in poly.factor_list()[1]:
        if fac.degree() <= 4:
            rs = sp.roots(fac)
            if rs and sum(rs.values()) == fac.degree() and not any(r.has(sp.I) for r in rs):
                out.extend(r for r in rs if r.is_real is not False)
                continue
        out.extend(sp.real_roots(fac))
    return sorted(set(out), key=lambda r: float(sp.N(r)))


_MEMO = {}
_MEMO_MAX = 64


def real_solutions(f, x, sides=None):
    """The real solution set of f = 0 (a SymPy set), or None when unknown.

    sides: the two sides as given, whose denominators and domain count even
    when they cancel in f (1/(x-1) = 1/(x-1) is not true at 1). The fallback
    and the check ask for the same set: it is computed once."""
    f = sp.sympify(f)
    key = (f, x, tuple(sides) if sides else None)
    try:
        return _MEMO[key]
    except (KeyError, TypeError):
        pass
    s = _real_solutions(f, x, sides)
    if len(_MEMO) >= _MEMO_MAX:
        _MEMO.clear()
    try:
        _MEMO[key] = s
    except TypeError:
        pass
    return s


def _real_solutions(f, x, sides):
    parts = tuple(sides) if sides else (f,)
    others = f.free_symbols - {x}
    try:
        if not others and all(sp.sympify(p).is_rational_function(x) for p in parts + (f,)):
            return _rational_solutions(f, x, parts)
        s = sp.solveset(f, x, sp.S.Reals)
    except Exception:
        return None
    if isinstance(s, sp.FiniteSet):
        return sp.FiniteSet(*[v for v in s if defined_at(parts + (f,), x, v)])
    if sides and s == sp.S.Reals:
        bad = _bad_points(parts, x)
        if bad is None:
            return None
        return sp.Complement(sp.S.Reals, sp.FiniteSet(*bad)) if bad else s
    return s


def _bad_points(parts, x):
    bad = set()
    for p in parts:
        for den in _denominators(sp.sympify(p)):
            try:
                r = _real_roots_poly(den, x)
            except Exception:
                return None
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
    return sp.FiniteSet(*[r for r in roots if all(sp.simplify(r - b) != 0 for b in bad)])


def sides_agree(lhs, rhs, x, v, tol=1e-6):
    """lhs and rhs are both defined and equal at x = v (exactly or within tol)."""
    if not is_real_value(v):
        return False
    f = lhs - rhs
    if not defined_at((lhs, rhs, f), x, v):
        return False
    try:
        d = sp.simplify(f.subs(x, v))
    except Exception:
        return False
    if d == 0:
        return True
    n = numeric(d)
    try:
        return n is not None and n.is_number and abs(complex(n)) < tol
    except (TypeError, ValueError):
        return False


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
    try:
        if sp.simplify(a - b) == 0:
            return True
        n = numeric(a - b)
        return n is not None and n.is_number and abs(complex(n)) < 1e-9
    except Exception:
        return False
