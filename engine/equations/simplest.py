"""The simplest exact form of a value, as a teacher would accept it.

Candidates are the value itself, its radical-simplified and log-combined forms,
SymPy's simplification, and a rational or radical nsimplify only when proved equal;
the shortest by a fixed measure (operations, then printed length) wins.

    >>> simplest(log(2)/log(4) + 2)     # 5/2
    >>> simplest(-log(3)/(-log(3) + log(2)))   # log(3)/(log(3) - log(2))
"""
import sympy as sp

from engine.core import L
from engine.core.budget import limit

SECONDS = 0.4      # all candidates of one value
PROOF_DIGITS = 60


def _measure(v):
    return (sp.count_ops(v, visual=False), len(L(v)))


def _equal(a, b):
    """a = b proved: numerically close at high precision and simplified to 0."""
    try:
        d = sp.N(a - b, PROOF_DIGITS)
        if not d.is_number or abs(complex(d)) > 1e-40:
            return False
    except (TypeError, ValueError):
        return False
    return sp.simplify(a - b) == 0


def _candidates(v):
    yield sp.radsimp(v)
    yield sp.logcombine(v, force=True)
    yield sp.simplify(v)
    yield sp.factor(sp.together(v))
    n, d = sp.fraction(sp.together(v))
    if d != 1:
        # the signs of a fraction's two terms flipped: −a/(−b + c) = a/(b − c)
        yield sp.Mul(sp.expand(-n), sp.Pow(sp.expand(-d), -1))
    n = sp.nsimplify(sp.N(v, PROOF_DIGITS), [sp.sqrt(2), sp.sqrt(3), sp.sqrt(5)])
    if n.is_number and _equal(n, v):
        yield n


def simplest(v):
    """v, or an equal form that is simpler; never a different number."""
    v = sp.sympify(v)
    if not isinstance(v, sp.Expr) or v.is_Rational or v.has(sp.Float) or v.free_symbols:
        return v
    best, size = v, _measure(v)
    with limit(SECONDS):
        for c in _candidates(v):
            if c is None or c.has(sp.Float, sp.zoo, sp.nan) or c == best:
                continue
            m = _measure(c)
            if m < size and _equal(c, v):
                best, size = c, m
    return best
