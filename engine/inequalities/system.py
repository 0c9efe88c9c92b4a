"""A system of inequalities, one per line (or separated by ";"): each line alone, conditions
with ≠ by their own rule, then the intersection.

    2x - 1 > 3; x <= 5; x != 3  ->  x > 2, x <= 5, x ≠ 3  ->  (2, 3) ∪ (3, 5]
"""
import re

import sympy as sp

from engine.core import EV, Fail, L, LR, Out, P, pick_var, split_rel, to_ln
from engine.equations.common import IFF
from . import texts as T
from .problem import show_lines
from .sets import _ineq_final, set_tex
from .verify import clauses_of, verdict

MAX_LINES = 10
_SPLIT = re.compile("[\n;\u037e]+")


def _condition(line):
    """A line a ≠ b: a recorder with input, final, sset and xvar."""
    text = line.replace("≠", "!=")
    parts = text.split("!=")
    if len(parts) != 2 or not all(p.strip() for p in parts):
        raise Fail(T.COND_FORM)
    a, b = (P(p, evaluate=False) for p in parts)
    x = pick_var(a, b)
    if x is None:
        raise Fail(T.COND_NO_UNKNOWN)
    if (EV(a) - EV(b)).free_symbols - {x}:
        raise Fail(T.SYS_ONLY)
    roots = sp.solveset(sp.Eq(to_ln(EV(a)), to_ln(EV(b))), x, sp.S.Reals)
    if not isinstance(roots, sp.FiniteSet) and roots != sp.S.EmptySet:
        raise Fail(T.COND_HARD)
    pts = sorted(roots.args if roots != sp.S.EmptySet else (),
                 key=lambda v: float(sp.N(v, 20)))
    if any(p.free_symbols for p in pts):
        raise Fail(T.COND_HARD)
    o = Out()
    o.input = LR(a) + r" \neq " + LR(b)
    X = L(x)
    o.final = (X + r" \neq " + ", ".join(L(p) for p in pts)) if pts else T.COND_ALL + X
    if not (a == x and EV(b).is_number):
        math = None
        if pts:
            math = (LR(a) + " = " + LR(b) + IFF
                    + T.OR.join(X + " = " + L(p) for p in pts))
        o.s(T.COND_EQ, math)
    o.sset = sp.Complement(sp.S.Reals, sp.FiniteSet(*pts)) if pts else sp.S.Reals
    o.xvar = x
    o.clauses = clauses_of([a, b], ["!="], x)
    o.check = True
    return o


def _line(line, level, solve_line):
    if "≠" in line or "!=" in line:
        return _condition(line)
    o = solve_line(line, level)
    if getattr(o, "periodic", False):
        # families with κ do not meet the other lines' sets here
        raise Fail(T.PERIODIC_SYSTEM)
    if getattr(o, "sset", None) is not None:
        sides, signs = split_rel(line)
        o.clauses = clauses_of([P(s, evaluate=False) for s in sides], signs, o.xvar)
    return o


def _piece(S):
    t = set_tex(S)
    return r"\left[" + t + r"\right]" if r"\cup" in t else t


def _ineq_system(text, level, solve_line):
    """The lines of text, each solved by solve_line (the entry's one inequality), and the
    common part of their sets."""
    lines = [ln.strip() for ln in _SPLIT.split(text) if ln.strip()]
    if not lines:
        raise Fail(T.SYS_EMPTY)
    if len(lines) > MAX_LINES:
        raise Fail(T.SYS_LONG.format(n=MAX_LINES))
    from .trig_system import trig_system
    got = trig_system(text, lines, level, solve_line, lambda ln: _line(ln, level, solve_line))
    if got is not None:
        # a trigonometric line: families, or their pieces in a bounded set
        return got
    results = [_line(ln, level, solve_line) for ln in lines]
    for r in results:
        if getattr(r, "sset", None) is None:
            raise Fail(T.SYS_ONLY)
    names = []
    for r in results:
        if r.xvar not in names:
            names.append(r.xvar)
    if len(names) > 1:
        raise Fail(T.SYS_VARS.format(names=", ".join(v.name for v in names)))
    x = names[0]
    out = Out()
    show_lines(out, results)
    ss = sp.Intersection(*[r.sset for r in results]) if len(results) > 1 else results[0].sset
    out.s(T.SYS_MEET, r" \cap ".join(_piece(r.sset) for r in results) + " = " + set_tex(ss))
    out.final = _ineq_final(ss, x)
    clauses = [c for r in results for c in r.clauses]
    passed = all(bool(r.check) for r in results)
    out.check = T.CHECK if passed and _judged(out, ss, clauses, x) else None
    return out


def _judged(out, ss, clauses, x):
    ok = verdict(ss, clauses, x, exact=not getattr(out, "cas_set", False))
    if ok is False:
        raise Fail(T.NOT_SOLVED)
    return ok is True
