"""One-line chains of equivalences for a linear inequality and a linear double inequality.

    ineq_chain(1, 2x + 1, "<", x)   ->  1 < 2x + 1  <=>  2x + 1 > 1  <=>  2x > 0  <=>  x > 0
    dbl_chain(-2, x - 1, 2, "<=", x) ->  -2 <= x - 1 <= 2  <=>  -1 <= x <= 3
"""
import sympy as sp

from engine.core import EV, L
from engine.equations.common import IFF
from . import texts as T
from .relations import FLIP, RLX


def _linear(f, x):
    """(a, b) of f = a·x − b when f is of first degree in x with numeric a and b, else None."""
    f = sp.expand(f)
    if not f.is_polynomial(x) or sp.degree(f, x) != 1:
        return None
    a = f.coeff(x, 1)
    b = sp.expand(a * x - f)
    if a.free_symbols or b.free_symbols:
        return None
    return a, b


def ineq_chain(lhs, rhs, op, x):
    """The LaTeX of a linear inequality solved in one line of equivalences, or None."""
    lhs, rhs = EV(sp.sympify(lhs)), EV(sp.sympify(rhs))
    items = [L(lhs) + " " + RLX[op] + " " + L(rhs)]
    if not lhs.has(x) and rhs.has(x):
        lhs, rhs, op = rhs, lhs, FLIP[op]
        items.append(L(lhs) + " " + RLX[op] + " " + L(rhs))
    got = _linear(lhs - rhs, x)
    if got is None:
        return None
    a, b = got
    items.append(L(a * x) + " " + RLX[op] + " " + L(b))
    new = op if a > 0 else FLIP[op]
    items.append(L(x) + " " + RLX[new] + " " + L(sp.radsimp(b / a)))
    kept = []
    for it in items:
        if not kept or kept[-1] != it:
            kept.append(it)
    return IFF.join(kept)


def dbl_chain(lo, g, hi, op, x):
    """(text, chain) of lo op g op hi with g of first degree, or None."""
    g = sp.expand(EV(sp.sympify(g)))
    lo, hi = EV(sp.sympify(lo)), EV(sp.sympify(hi))
    if not g.is_polynomial(x) or sp.degree(g, x) != 1:
        return None
    b0 = g.subs(x, 0)
    a = g.coeff(x, 1)
    if a.free_symbols or b0.free_symbols or lo.free_symbols or hi.free_symbols:
        return None
    R = " " + RLX[op] + " "
    items = [L(lo) + R + L(g) + R + L(hi)]
    words = []
    if b0 != 0:
        s = " - " if b0 > 0 else " + "
        ab = L(abs(b0))
        items.append(L(lo) + s + ab + R + L(g) + s + ab + R + L(hi) + s + ab)
        items.append(L(lo - b0) + R + L(a * x) + R + L(hi - b0))
        words.append((T.DBL_SUB if b0 > 0 else T.DBL_ADD).format(b=ab))
    if a != 1 and a > 0:
        if a.is_Integer and (lo - b0).is_Integer and (hi - b0).is_Integer:
            items.append(r"\dfrac{" + L(lo - b0) + "}{" + L(a) + "}" + R + r"\dfrac{"
                         + L(a * x) + "}{" + L(a) + "}" + R + r"\dfrac{" + L(hi - b0) + "}{"
                         + L(a) + "}")
        items.append(L((lo - b0) / a) + R + L(x) + R + L((hi - b0) / a))
        words.append(T.DBL_DIV_POS.format(a=L(a)))
    if a < 0:
        items.append(L((hi - b0) / a) + R + L(x) + R + L((lo - b0) / a))
        words.append(T.DBL_DIV_NEG.format(a=L(a)))
    if len(items) == 1:
        return None
    return T.DBL_SOLVE + T.DBL_AND.join(words) + ":", IFF.join(items)
