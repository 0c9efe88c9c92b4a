"""Order of operations: brackets first, then powers, then products and quotients, then sums.

Example: 2 + 3·4 − (5 − 2)² = 2 + 12 − 3² = 2 + 12 − 9 = 5; each pass does, everywhere at
once, the innermost operations whose operands are already numbers.
"""

from math import gcd

import sympy as sp

from engine.core import EV, LR, SYMPY_REFUSES

MAX_PASSES = 12


def _num_atom(e):
    """A finished number: a number, 1/n, −(finished number), p·(1/q) in lowest terms."""
    if e.is_Number:
        return True
    if e.is_Pow and e.exp == -1 and e.base.is_Integer:
        return True
    if e.is_Mul and len(e.args) == 2:
        a, b = e.args
        if a == -1 and not (b.is_Number and b < 0) and not (b.is_Mul and b.args[0] == -1):
            return _num_atom(b)
        for p, q in ((a, b), (b, a)):
            if (p.is_Integer and p > 0 and q.is_Pow and q.exp == -1 and q.base.is_Integer
                    and q.base > 1 and gcd(int(p), int(q.base)) == 1):
                return True
    return False


def _num_pass(e, top=True):
    """The next form: the innermost operations on finished numbers done."""
    if _num_atom(e) or not e.args:
        return e
    if all(_num_atom(a) for a in e.args):
        if top and e.is_Add:
            return e
        v = EV(e)
        if not v.is_Rational:
            raise ValueError("not a rational step")
        return v
    return e.func(*[_num_pass(a, False) for a in e.args], evaluate=False)


def _plain_negatives(e):
    """−1·n written as the number −n, as a pass shows it."""
    if not e.args:
        return e
    if e.is_Mul and len(e.args) == 2 and e.args[0] == -1 and e.args[1].is_Number \
            and e.args[1] > 0:
        return -e.args[1]
    return e.func(*[_plain_negatives(a) for a in e.args], evaluate=False)


def _finished(f):
    return _num_atom(f) or f.is_Number or (f.is_Add and all(_num_atom(t) for t in f.args))


def _holds_power(f):
    return any(n.is_Pow and n.exp != -1 for n in sp.preorder_traversal(f))


def _num_passes(raw):
    """The forms of raw, one pass of the order of operations after another, or None."""
    try:
        value = EV(raw)
        if not value.is_Rational or raw.atoms(sp.Function):
            return None
        seq, cur = [raw], raw
        for _ in range(MAX_PASSES):
            nxt = _plain_negatives(_num_pass(cur))
            if nxt == cur:
                break
            same_text = LR(nxt) == LR(cur)
            seq.append(nxt)
            cur = nxt
            if same_text and _finished(nxt):
                break
        last = seq[-1]
        if not _finished(last) or _holds_power(last) or EV(last) != value:
            return None
        return seq
    except SYMPY_REFUSES:  # a step SymPy cannot evaluate: no written order
        return None
