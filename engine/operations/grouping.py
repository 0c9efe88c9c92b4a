"""Grouping: four terms in two pairs, a common factor in each pair, then the common bracket.

Example: ax + ay + bx + by = x(a + b) + y(a + b) = (a + b)(x + y).
"""

import sympy as sp

from engine.core import L

from . import texts as T
from .common import degree_in, is_neg, is_poly, syms_of, terms_of
from .factor_parts import _merge

PAIRINGS = (((0, 1), (2, 3)), ((0, 2), (1, 3)), ((0, 3), (1, 2)))


def _split_common(A):
    """(coefficient, bracket) of an expression whose common factors are taken out."""
    if A.is_Mul:
        sums = [f for f in A.args if f.is_Add]
        if len(sums) != 1:
            return None
        return sp.Mul(*[f for f in A.args if f is not sums[0]]), sums[0]
    if A.is_Add:
        return sp.Integer(1), A
    return None


def _second(cb2):
    """The sign and text of the second group's coefficient."""
    neg = bool(cb2.is_number and cb2 < 0) or (not cb2.is_number and is_neg(cb2))
    c = -cb2 if neg else cb2
    return neg, ("" if c == 1 else L(c))


def _first(ca):
    if ca == 1:
        return ""
    if ca == -1:
        return "-"
    return L(ca)


def _try(q, terms, pairing, v):
    splits = []
    for pair in pairing:
        s = _split_common(sp.factor_terms(terms[pair[0]] + terms[pair[1]]))
        if s is None:
            return None
        splits.append(s)
    (ca, ra), (cb, rb) = splits
    for sign in (1, -1):
        if sp.expand(ra - sign * rb) == 0 and len(terms_of(ra)) > 1:
            cb2 = cb * sign
            return ca, ra, cb2, sp.expand(ca + cb2)
    return None


def _grouping(out, q, v, ctx):
    """Factor four terms by grouping; None when no pairing works. A bracket of degree two or
    more is factored again through ctx."""
    syms = syms_of(q)
    terms = terms_of(sp.expand(q))
    if len(terms) != 4 or not is_poly(q, syms):
        return None
    terms = sorted(terms, key=lambda t: -degree_in(t, v))
    for pairing in PAIRINGS:
        found = _try(q, terms, pairing, v)
        if found is None:
            continue
        ca, ra, cb2, other = found
        group = "\\left(" + L(ra) + "\\right)"
        neg, c2 = _second(cb2)
        middle = _first(ca) + group + (" - " if neg else " + ") + c2 + group
        out.s(T.GROUPING.format(r=L(ra)),
              L(q) + " = " + middle + " = " + group + "\\left(" + L(other) + "\\right)")
        const, facs = sp.Integer(1), []
        for f in (ra, other):
            f = sp.expand(f)
            if degree_in(f, v) >= 2 and len(f.free_symbols) == 1:
                k, fl = ctx.rest(out, f, v, syms_of(f))
                const *= k
                facs += fl
            else:
                facs.append((f, 1))
        return const, _merge(facs)
    return None
