"""The restrictions of an expression with letters in its denominators: each denominator is
not zero, solved for the letter where its zeros are a finite set found exactly.

Example: 1/(x − 1) + 1/x, with x ≠ 1 and x ≠ 0.
"""

import sympy as sp

from engine.core import EV, L, SYMPY_REFUSES

from . import texts as T
from .common import is_neg, is_poly, syms_of


def raw_dens(raw):
    """The distinct denominators with letters written in raw (expanded)."""
    dens = []
    for n in sp.preorder_traversal(raw):
        if n.is_Pow and n.exp.is_number and n.exp < 0 and n.base.free_symbols:
            b = sp.expand(sp.fraction(sp.together(EV(n.base)))[0])
            if b.free_symbols and not any(sp.expand(b - d) == 0 for d in dens):
                dens.append(b)
    return dens


MAX_SOLVED_OPS = 6  # beyond it solving a transcendental denominator may take minutes


def _zeros(d, x):
    """The real zeros of one denominator as a finite set, or None when they are not a finite
    set found exactly (ημx vanishes at every κπ)."""
    if d.free_symbols != {x}:
        return None
    if not is_poly(d, [x]) and (sp.count_ops(d) > MAX_SOLVED_OPS
                                or d.has(sp.sin, sp.cos, sp.tan, sp.cot)):
        return None  # trigonometric zeros are never a finite set
    try:
        found = sp.solveset(d, x, sp.S.Reals)
    except SYMPY_REFUSES:  # zeros solveset cannot find
        return None
    if found is sp.S.EmptySet:
        return set()
    return set(found) if isinstance(found, sp.FiniteSet) else None


def restr_list(dens, x, complete=None):
    """The real values of x at which some denominator is zero, sorted; `complete` (a list)
    gets False when some denominator's zeros could not be listed."""
    vals = set()
    for d in dens:
        z = _zeros(d, x) if x is not None else None
        if z is None:
            if complete is not None:
                complete[0] = False
            continue
        vals |= z
    return sorted(vals, key=lambda v: float(v))


def _restrictions(out, raw, x):
    """Write the restrictions of the denominators; returns the excluded values."""
    dens = raw_dens(raw)
    if not dens:
        return []
    complete = [True]
    vals = restr_list(dens, x, complete)
    single = x is not None and all(d.free_symbols == {x} for d in dens)
    if single and complete[0] and not vals:
        out.s(T.RESTRICT_ALL.format(x=L(x)))
        return []
    vt = " και ".join("$" + L(x) + " \\neq " + L(v) + "$" for v in vals)
    linear = single and all(is_poly(d, [x]) and sp.degree(d, x) == 1
                            and sp.Poly(d, x).LC() == 1 for d in dens)
    if linear:
        conds = vt
    else:
        conds = " και ".join("$" + L(d) + " \\neq 0$" for d in dens)
        if vals and complete[0]:
            conds += ", δηλαδή " + vt
        elif not single:
            solved = _solved_letters(dens, x)
            if solved:
                conds += ", δηλαδή " + solved
                out.solved = solved
    out.s(T.RESTRICT.format(conds=conds))
    out.restr = (x, vals)
    return vals if complete[0] else []  # a note "x ≠ 0" alone would leave out ημx ≠ 0


def _solved_letters(dens, x):
    """Denominators in several letters solved for the letter, factor by factor:
    a² − b² ≠ 0 gives a ≠ ±b; None when some factor is not of the first degree."""
    conds = []
    for d in dens:
        if not is_poly(d, syms_of(d)):
            return None
        for f, _ in sp.factor_list(d)[1]:
            v = x if (x is not None and f.has(x)) else syms_of(f)[0]
            if sp.degree(f, v) != 1:
                return None
            root = sp.solve(f, v)[0]
            if (v, root) not in conds:
                conds.append((v, root))
    texts, used = [], set()
    for i, (v, r) in enumerate(conds):
        if i in used:
            continue
        pair = next((j for j, (w, q) in enumerate(conds) if j > i and w == v
                     and sp.expand(q + r) == 0 and r != 0), None)
        if pair is not None:
            used.add(pair)
            r = -r if is_neg(r) else r
            texts.append("$" + L(v) + " \\neq \\pm " + L(r) + "$")
        else:
            texts.append("$" + L(v) + " \\neq " + L(r) + "$")
    return " και ".join(texts) if texts else None


def restrict_note(out, x, vals):
    """The closing remark that the result holds where the exercise is defined."""
    if vals:
        out.note = T.RESTRICT_NOTE.format(
            conds=" και ".join("$" + L(x) + " \\neq " + L(v) + "$" for v in vals))
