"""Factoring: the entry `factor_full`, the ordered school methods `FACTOR_METHODS` after the
common factor, and the helpers that callers use to print and explain factored forms.

Each method is an object with `name`, `applies(p)` and `solve(out, p, ctx)` (p a `Problem`),
which returns the factored form or None; it factors a bracket it leaves through `ctx.rest`,
never by importing this module.

A factored form is (constant, [(factor, power), ...]); its value is the constant times the
product of the factors raised to their powers.
Example: factor_full of 2x² − 3x + 1 gives (1, [(2x − 1, 1), (x − 1, 1)]).
"""

import sympy as sp

from engine.core import Fail, L, Out, SYMPY_REFUSES

from . import texts as T
from .common import degree_in, factor_list, ilcm, is_poly, syms_of
from .common_factor import take_common_factor
from .factor_parts import FactorCtx, Problem, _merge, _show
from .grouping import _grouping
from .horner import _factor_horner
from .special_products import DifferenceOrSumOfPowers, PerfectSquare
from .trinomial import _factor_trinomial

MAX_ROUNDS = 8
MAX_SCHOOL_DEGREE = 12  # beyond it the divisors and Horner tables help no student
MAX_WRITTEN_DEGREE = 48  # beyond it no school method is tried at all


class Linear:
    """One symbol and degree at most 1: nothing to factor."""
    name = "linear"

    def applies(self, p):
        return p.single and p.deg <= 1

    def solve(self, out, p, ctx):
        return sp.Integer(1), [(p.q, 1)]


class OneSymbol:
    """Trinomial by Δ, or grouping and then Horner's scheme for degree three or more."""
    name = "one symbol"

    def applies(self, p):
        return p.rational and 2 <= p.deg <= MAX_SCHOOL_DEGREE

    def solve(self, out, p, ctx):
        if p.deg == 2:
            return _factor_trinomial(out, p.q, p.v)
        return _grouping(out, p.q, p.v, ctx) or _factor_horner(out, p.q, p.v, ctx)


class ByComputer:
    """Several symbols or irrational coefficients: grouping, else SymPy's factor."""
    name = "by computer"

    def applies(self, p):
        return True

    def solve(self, out, p, ctx):
        found = _grouping(out, p.q, p.v, ctx)
        if found:
            return found
        c, fl = factor_list(p.q)
        if len(fl) > 1 or any(k > 1 for _, k in fl) or c != 1:
            out.s(T.CAS_FACTOR, L(p.q) + " = " + _show(c, fl))
            out.cas = True
            return c, fl
        return sp.Integer(1), [(p.q, 1)]


# The factoring methods after the common factor, in the teacher's order: the first that
# applies and answers gives the factored form.
FACTOR_METHODS = [Linear(), DifferenceOrSumOfPowers(), PerfectSquare(), OneSymbol(), ByComputer()]


def _factor_rest(out, q, x, syms):
    """Factor a polynomial without common factor by the first method that applies."""
    p = Problem(q, x, syms)
    for method in FACTOR_METHODS:
        if method.applies(p):
            found = method.solve(out, p, _CTX)
            if found is not None:
                return found
    return sp.Integer(1), [(p.q, 1)]


# What a factoring method may call back: the factoring of a bracket it leaves.
_CTX = FactorCtx(_factor_rest)


def factor_steps(out, e, x, order=None):
    """Factor e: the common factor first, then the methods of `FACTOR_METHODS`.

    Returns the factored form (constant, [(factor, power), ...]).
    """
    const, facs, rest, syms = take_common_factor(out, e, order)
    if rest is None:
        return const, facs
    k, more = _factor_rest(out, rest, x, syms)
    return const * k, facs + list(more)


def _value(const, facs):
    return sp.expand(const * sp.Mul(*[f**k for f, k in facs]))


def _reducible(f):
    """f is a product over the rationals, or carries an integer content other than 1."""
    try:
        if not all(c.is_Rational for c in sp.Poly(f, *syms_of(f)).coeffs()):
            return False
        c, fl = sp.factor_list(f)
    except SYMPY_REFUSES:  # no polynomial SymPy can factor over the rationals
        return False
    return len(fl) > 1 or any(k > 1 for _, k in fl) or (c.is_Integer and abs(c) != 1)


def _lead_sign(f):
    try:
        lc = sp.Poly(f, *syms_of(f)).LC()
        return -1 if (lc.is_number and lc < 0) else 1
    except SYMPY_REFUSES:  # no leading coefficient SymPy can take
        return 1


def _complete(out, const, facs, x):
    """Factor on every factor that is still a product over the rationals."""
    for _ in range(MAX_ROUNDS):
        bad = next((i for i, (f, _) in enumerate(facs) if _reducible(f)), None)
        if bad is None:
            break
        f, k = facs[bad]
        c, more = factor_steps(out, f, x)
        const *= c**k
        facs = _merge(facs[:bad] + [(g, m * k) for g, m in more] + facs[bad + 1:])
    return const, facs


def _clear_fractions(out, const, facs):
    res = []
    for f, k in facs:
        if k == 1 and len(f.free_symbols) == 1 and degree_in(f, next(iter(f.free_symbols))) == 1:
            v = next(iter(f.free_symbols))
            coeffs = sp.Poly(f, v).all_coeffs()
            if all(c.is_Rational for c in coeffs):
                d = ilcm(*[sp.fraction(c)[1] for c in coeffs])
                if d > 1 and const.is_Rational and (const / d).is_Integer:
                    g = sp.expand(d * f)
                    out.s(T.INTO_BRACKET.format(d=d),
                          str(d) + "\\left(" + L(f) + "\\right) = " + L(g))
                    const, f = const / d, g
        res.append((f, k))
    return const, res


def _too_long(e):
    """A degree beyond any school exercise: the methods would only write pages of tables."""
    try:
        return any(sp.degree(e, s) > MAX_WRITTEN_DEGREE for s in syms_of(e) if is_poly(e, [s]))
    except SYMPY_REFUSES:  # no degree SymPy can take
        return False


def factor_full(out, e, x, order=None):
    """Factor e completely over the rationals, writing the school steps on out."""
    e = sp.expand(e)
    if _too_long(e):
        const, facs = factor_list(e)
        if len(facs) > 1 or any(k > 1 for _, k in facs):
            out.s(T.CAS_FACTOR, L(e) + " = " + _show(const, facs))
            out.cas = True
        return const, facs
    const, facs = factor_steps(out, e, x, order)
    facs = _merge(facs)
    const, facs = _complete(out, const, facs, x)
    signed = []
    for f, k in facs:
        if _lead_sign(f) < 0:
            f, const = sp.expand(-f), const * (-1) ** k
        signed.append((f, k))
    const, facs = _clear_fractions(out, sp.sympify(const), signed)
    if sp.expand(_value(const, facs) - e) != 0 or any(_reducible(f) for f, _ in facs):
        const, facs = factor_list(e)
        fl = facs
        if len(fl) > 1 or any(k > 1 for _, k in fl):
            out.s(T.FACTOR_CAS_FIX, L(e) + " = " + _show(const, facs))
            out.cas = True
    return const, facs


def _polys(exprs):
    kept = []
    for ex in exprs:
        for f in sp.Mul.make_args(sp.sympify(ex)):
            b, k = f.as_base_exp()
            if not (k.is_Integer and k > 0):
                continue
            b = sp.expand(b)
            if (b.is_Add and b.free_symbols and is_poly(b, syms_of(b))
                    and not any(sp.expand(b - g) == 0 for g in kept)):
                kept.append(b)
    return kept


def explain_factor(out, exprs, v, intro):
    """Show the factoring of the polynomials in exprs as sub-steps; True when any was shown."""
    shown = False
    for q in _polys(exprs):
        f = sp.factor(q)
        if f == q or L(f) == L(q):
            continue
        scratch = Out()
        try:
            factor_steps(scratch, q, v if q.has(v) else syms_of(q)[0])
            steps = scratch.steps
            if getattr(scratch, "cas", False):
                out.cas = True
        # a factor no written method takes: left to the algebra system
        except (Fail,) + SYMPY_REFUSES:
            steps = []
        if not steps:
            steps = [{"t": "", "m": L(q) + " = " + L(f)}]
        if not shown:
            out.s(intro)
            shown = True
        for i, st in enumerate(steps):
            st = dict(st)
            if i == 0:
                st["t"] = "$" + L(q) + "$: " + st.get("t", "")
            _copy_sub(out, st)
    return shown


def _copy_sub(out, st):
    if "tab" in st:
        out.table(st.get("t", ""), st["tab"]["head"], st["tab"]["rows"], st["tab"]["cls"])
        return
    out.s(st.get("t", ""), st.get("m"), sub=True)
