"""A 2×2 linear system whose determinant is 0: impossible or indeterminate.

    x + y = 2; x + y = 3    ->  D = 0, D_x ≠ 0: impossible
    x + y = 2; 2x + 2y = 4  ->  D = D_x = D_y = 0: y = 2 - x, x free in the reals
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .common import Ln, inconsistent, satisfies


def free_form(F, order):
    """The indeterminate answer with the last unknowns bound and the first ones free:
    {y: 2 - x} and [x] for x + y = 2. None when the system has no solution."""
    if inconsistent(F, order):
        return None
    bound = {}
    for f in F:
        g = sp.expand(f.subs(bound))
        live = [v for v in order if g.coeff(v) != 0]
        if not live:
            continue
        v = live[-1]
        val = sp.expand(-(g - g.coeff(v) * v) / g.coeff(v))
        bound = {w: sp.expand(e.subs(v, val)) for w, e in bound.items()}
        bound[v] = val
    free = [v for v in order if v not in bound]
    return bound, free


def indefinite_text(order, bound, free, head=T.FIN_INDEF_WITH):
    parts = [L(v) + " = " + Ln(bound[v]) for v in order if v in bound]
    text = head + ", ".join(parts)
    if free:
        text += (", " if parts else "") + ", ".join(L(v) for v in free) + r" \in \mathbb{R}"
    return text


def degenerate(out, D, Dx, Dy, F, order, quiet=False):
    x, y = order
    if Dx != 0 or Dy != 0:
        out.s(T.DEG_IMPOSSIBLE.format(x=L(x), y=L(y)))
        out.final = T.FIN_IMPOSSIBLE
        out.check = T.CHK_NONE if inconsistent(F, order) else None
        return out
    if not quiet:
        out.s(T.DEG_ZERO.format(x=L(x), y=L(y)))
    return not_unique(out, F, order)


def not_unique(out, F, order, none=T.FIN_NONE, none_check=T.CHK_NONE, many_check=T.CHK_INFINITE):
    """The answer of a linear system with no single solution: `none` with `none_check` when
    it has none (the check only when its equations really contradict each other), else the
    indeterminate answer with `many_check` when some unknown is free and the formulas hold."""
    got = free_form(F, order)
    if got is None:
        out.final = none
        out.check = none_check if inconsistent(F, order) else None
        return out
    bound, free = got
    out.final = indefinite_text(order, bound, free)
    out.check = many_check if free and satisfies(F, bound) else None
    return out
