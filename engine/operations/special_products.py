"""Special products read backwards: difference of squares, difference and sum of cubes,
perfect square.

Examples: x² − 4 = (x − 2)(x + 2); 8x³ + 27 = (2x + 3)(4x² − 6x + 9);
x² − 6x + 9 = (x − 3)². A bracket of degree two or more is factored again, so
x⁴ − 16 = (x − 2)(x + 2)(x² + 4).
"""

import sympy as sp

from engine.core import L, chain, pr, pw

from . import texts as T
from .common import by_degree, degree_in, is_neg
from .factor_parts import _merge


def nth_root(t, n):
    """The n-th root (n = 2, 3) of a term when it is a perfect power, else None."""
    t = sp.sympify(t)
    if t.is_number:
        if t.is_Rational and t > 0:
            r = sp.root(t, n)
            return r if r.is_Rational else None
        return None
    c, rest = t.as_coeff_Mul()
    if not c.is_Rational or (c < 0 and n % 2 == 0):
        return None
    rc = sp.root(abs(c), n)
    if not rc.is_Rational:
        return None
    res = rc if c > 0 else -rc
    for f in sp.Mul.make_args(rest):
        b, k = f.as_base_exp()
        if not b.is_Symbol or not k.is_Integer or k % n:
            return None
        res *= b ** (k // n)
    return res


def _again(out, f, v, syms, ctx):
    """Factor a bracket again when its degree in v is more than 1."""
    f = sp.expand(f)
    if degree_in(f, v) > 1:
        return ctx.rest(out, f, v, syms)
    return sp.Integer(1), [(f, 1)]


def _joined(out, parts, v, syms, ctx, power=1):
    const, facs = sp.Integer(1), []
    for f in parts:
        k, fl = _again(out, f, v, syms, ctx)
        const *= k**power
        facs += [(g, p * power) for g, p in fl]
    return const, _merge(facs)


def two_terms(out, q, v, syms, ctx):
    """Difference of squares, difference of cubes, sum of cubes; None when none applies."""
    terms = by_degree(q, syms)
    if len(terms) != 2:
        return None
    A, B = terms
    if is_neg(B):
        P, N = A, -B
    elif is_neg(A):
        P, N = B, -A
    else:
        return _sum_cubes(out, q, A, B, v, syms, ctx)
    a, b = nth_root(P, 2), nth_root(N, 2)
    if a is not None and b is not None:
        out.s(T.DIFF_SQUARES.format(a=L(a), b=L(b)),
              chain(L(q), pw(a) + "^2 - " + pw(b) + "^2",
                    "\\left(" + L(a - b) + "\\right)\\left(" + L(a + b) + "\\right)"))
        return _joined(out, [a - b, a + b], v, syms, ctx)
    a, b = nth_root(P, 3), nth_root(N, 3)
    if a is None or b is None:
        return None
    rest = sp.expand(a**2 + a * b + b**2)
    out.s(T.DIFF_CUBES.format(a=L(a), b=L(b)),
          chain(L(q), pw(a) + "^3 - " + pw(b) + "^3",
                "\\left(" + L(a - b) + "\\right)\\left(" + pw(a) + "^2 + " + pr(a) + "\\cdot "
                + pr(b) + " + " + pw(b) + "^2" + "\\right)",
                "\\left(" + L(a - b) + "\\right)\\left(" + L(rest) + "\\right)"))
    return _joined(out, [a - b, rest], v, syms, ctx)


def _sum_cubes(out, q, A, B, v, syms, ctx):
    a, b = nth_root(A, 3), nth_root(B, 3)
    if a is None or b is None:
        return None
    rest = sp.expand(a**2 - a * b + b**2)
    out.s(T.SUM_CUBES.format(a=L(a), b=L(b)),
          chain(L(q), pw(a) + "^3 + " + pw(b) + "^3",
                "\\left(" + L(a + b) + "\\right)\\left(" + pw(a) + "^2 - " + pr(a) + "\\cdot "
                + pr(b) + " + " + pw(b) + "^2" + "\\right)",
                "\\left(" + L(a + b) + "\\right)\\left(" + L(rest) + "\\right)"))
    return _joined(out, [a + b, rest], v, syms, ctx)


def _square_root(t, irrational):
    """A term's square root; in a polynomial with irrational coefficients a positive number
    may have an irrational one (2 = (√2)²): x² + 2√2x + 2 = (x + √2)²."""
    r = nth_root(t, 2)
    if r is None and irrational:
        c, rest = sp.sympify(t).as_coeff_Mul()
        inner = sp.Integer(1) if rest == 1 else nth_root(rest, 2)
        if c.is_Rational and c > 0 and inner is not None:
            r = sp.sqrt(c) * inner
    return r


def perfect_square(out, q, v, syms, ctx):
    """α² ± 2αβ + β² = (α ± β)²; None when the three terms do not fit."""
    terms = by_degree(q, syms)
    if len(terms) != 3:
        return None
    try:
        irrational = not all(c.is_Rational for c in sp.Poly(q, *syms).coeffs())
    except sp.PolynomialError:
        irrational = False
    for i in range(3):
        for j in range(3):
            if i == j:
                continue
            a, b = _square_root(terms[i], irrational), _square_root(terms[j], irrational)
            if a is None or b is None:
                continue
            mid = terms[3 - i - j]
            if sp.expand(mid - 2 * a * b) == 0:
                sign, head = "+", T.SQUARE_PLUS
            elif sp.expand(mid + 2 * a * b) == 0:
                sign, head = "-", T.SQUARE_MINUS
            else:
                continue
            base = sp.expand(a + b if sign == "+" else a - b)
            out.s(head + T.SQUARE_WITH.format(a=L(a), b=L(b)),
                  chain(L(q), pw(a) + "^2 " + sign + " 2\\cdot " + pr(a) + "\\cdot " + pr(b)
                        + " + " + pw(b) + "^2", "\\left(" + L(base) + "\\right)^{2}"))
            return _joined(out, [base], v, syms, ctx, power=2)
    return None


class DifferenceOrSumOfPowers:
    """Two terms: difference of squares, difference or sum of cubes."""
    name = "difference or sum of powers"

    def applies(self, p):
        return len(sp.Add.make_args(p.q)) == 2

    def solve(self, out, p, ctx):
        return two_terms(out, p.q, p.v, p.syms, ctx)


class PerfectSquare:
    """Three terms: α² ± 2αβ + β² = (α ± β)²."""
    name = "perfect square"

    def applies(self, p):
        return len(sp.Add.make_args(p.q)) == 3

    def solve(self, out, p, ctx):
        return perfect_square(out, p.q, p.v, p.syms, ctx)
