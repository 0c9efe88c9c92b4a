"""Common factor: the first method of factoring.

Example: 6x³ − 9x² = 3x²·2x − 3x²·3 = 3x²(2x − 3); the bracket left over is factored on by
the special products, grouping, the trinomial or Horner's scheme.
"""

import sympy as sp

from engine.core import L, Lsum, SYMPY_REFUSES, chain, join_signed, pr

from . import texts as T
from .common import by_degree, is_neg, is_poly, syms_of, terms_of

MAX_MIDDLE = 6


def _display_terms(e, order, syms):
    if order:
        try:
            if (len(order) == len(terms_of(e))
                    and all(len(terms_of(sp.expand(t))) == 1 for t in order)
                    and sp.expand(sp.Add(*order) - e) == 0):
                return list(order)
        except SYMPY_REFUSES:  # terms SymPy cannot expand: ordered by degree
            pass
    return by_degree(e, syms)


def _root_content(e):
    """A square root that divides every coefficient of e to a rational number, or None."""
    coeffs = [_num_part(t) for t in terms_of(e)]
    if all(c.is_Rational for c in coeffs):
        return None
    for f in sp.Mul.make_args(coeffs[0]):
        b, k = f.as_base_exp()
        if k == sp.Rational(1, 2) and b.is_Integer:
            r = f
            if all(sp.simplify(c / r).is_Rational for c in coeffs):
                return r
    return None


def _num_part(t):
    """The numeric coefficient of a term: the product of its number factors."""
    return sp.Mul(*[f for f in sp.Mul.make_args(t) if f.is_number])


# Constants a school book takes out like numbers: πr² + 2πr = πr(r + 2), ex + e = e(x + 1).
CONSTANTS = (sp.pi, sp.E)


def _constant_part(e):
    """The product of the powers of π and e that divide every term's coefficient."""
    coeffs = [_num_part(t).as_powers_dict() for t in terms_of(e)]
    part = sp.Integer(1)
    for k in CONSTANTS:
        low = sp.sympify(min((d.get(k, 0) for d in coeffs), default=0))
        if low.is_Integer and low > 0:
            part *= k**low
    return part


def _content(e):
    """(rational, root or constant content, primitive part)."""
    k = _constant_part(e)
    if k != 1:
        c, prim = _content(sp.expand(e / k))
        return c * k, prim
    r = _root_content(e)
    if r is not None:
        c, prim = sp.expand(e / r).primitive()
        return c * r, prim
    c, prim = e.primitive()
    return c, prim


def _common_monomial(prim, syms):
    mono = sp.Integer(1)
    powers = []
    terms = terms_of(prim)
    for s in syms:
        if not all(is_poly(t, [s]) for t in terms):
            continue
        k = min(sp.degree(t, s) if t.has(s) else 0 for t in terms)
        if k > 0:
            mono *= s**k
            powers.append((s, int(k)))
    return mono, powers


def _sign(prim, syms, nterms):
    if nterms < 2:
        return 1
    try:
        lc = sp.Poly(prim, *syms).LC() if is_poly(prim, syms) else sp.Integer(1)
    except SYMPY_REFUSES:  # no leading coefficient SymPy can take
        lc = sp.Integer(1)
    return -1 if (lc.is_number and lc < 0) else 1


def _cf_latex(cf):
    s = L(cf)
    if cf.is_Add:
        s = "\\left(" + s + "\\right)"
    return s


def _common_step(out, e, cf, rest, shown):
    quotients = [sp.expand(t / cf) for t in shown]
    bracket = Lsum(quotients)
    disp = getattr(out, "disp", None)
    if disp is None:
        disp = {}
        out.disp = disp
    if len(quotients) == len(terms_of(rest)):
        disp[sp.expand(rest)] = bracket
    cfl = _cf_latex(cf)
    head = "-" if cf == -1 else cfl
    middle = None
    if len(quotients) <= MAX_MIDDLE and cf != -1:
        mid = "\\left(" + cfl + "\\right)" if cfl.startswith("-") else cfl
        middle = join_signed([(is_neg(q), mid + "\\cdot " + pr(-q if is_neg(q) else q))
                              for q in quotients])
    out.s(T.COMMON.format(cf=cfl),
          chain(Lsum(shown), middle, head + "\\left(" + bracket + "\\right)"))


def take_common_factor(out, e, order=None):
    """Take the common factor out of e, writing the step.

    Returns (constant, factors, rest, symbols): rest is the bracket left to factor with the
    symbols of e, or None when nothing is left.
    """
    e = sp.expand(e)
    if e == 0:
        return sp.Integer(0), [], None, []
    if not e.free_symbols:
        return e, [], None, []
    syms = syms_of(e)
    shown = _display_terms(e, order, syms)
    c, prim = _content(e)
    mono, powers = _common_monomial(prim, syms)
    nterms = len(terms_of(e))
    sign = _sign(prim, syms, nterms)
    cf = c * mono * sign
    rest = sp.expand(e / cf) if cf != 1 else e
    if cf != 1 and nterms > 1:
        _common_step(out, e, cf, rest, shown)
    if cf != 1:
        const, facs = c * sign, list(powers)
    else:
        const, facs = sp.Integer(1), []
    if len(terms_of(rest)) == 1:
        if rest.free_symbols:
            facs.append((rest, 1))
        else:
            const *= rest
        return const, facs, None, syms
    return const, facs, rest, syms
