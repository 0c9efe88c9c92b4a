"""The door of the kind `eq`: read one equation, solve it, answer and check.

    solve_eq("3(x-2) = x/2 + 4", "gym")  ->  steps ..., final "x = 4", a ✓ check
    solve_eq("2 + 3 = 5", "gym")          ->  "Δεν υπάρχει άγνωστος. Η ισότητα ισχύει."
"""
import sympy as sp

from engine.core import (EV, SYMPY_REFUSES, Fail, L, LR, Out, P, lg, log_value, logb, pick_var,
                         split_rel, to_ln)
from engine.core.budget import limit
from engine.core.degrees import typed_in_degrees
from engine.core.printer import degrees_as_typed
from . import texts as T
from .common import Sol, scratch
from .context import opened
from .dispatch import new_ctx, solve_eq_core
from .fallback import _samples, generic_eq
from .final import _final_eq, refuted
from .parameters import param_abs, param_frac, param_linear, param_quad, param_sqrt
from .trigonometric import _trig_shift
from .verify import _bad_points, defined_at, domain_set, is_real_value

INEQ = ("<", ">", "<=", ">=")
REFUTE_SECONDS = 1.5   # the search for a wrong answer by sampling
ZERO_SECONDS = 1.0     # the proof that an equality of numbers holds
# after the first-degree discussion, each on its own recorder
PARAM_TRIES = ((param_quad, False), (param_frac, True), (param_sqrt, False), (param_abs, False))


def solve_eq(text, level="gym"):
    # one context for the request: the side equations of every method solved by the rows;
    # angles typed in degrees only: the trigonometric steps and answer in degrees too
    with opened(new_ctx(level)), degrees_as_typed(typed_in_degrees(text)):
        return _solve_eq(text, level)


def _solve_eq(text, level):
    sides, rels = split_rel(text)
    if rels != ["="]:
        if any(r in INEQ for r in rels):
            raise Fail(T.NOT_EQ_INEQ)
        raise Fail(T.NOT_EQ_ONE)
    left = P(sides[0], evaluate=False)
    right = P(sides[1], evaluate=False)
    x = pick_var(left, right)
    if x is None:
        # the letters may cancel, as in 3(x - 1) - 3x = -3: still an equation in x
        typed = left.free_symbols | right.free_symbols
        x = pick_var(sp.Add(*typed)) if typed else None
    out = Out()
    out.input = LR(left) + " = " + LR(right)
    if x is None:
        return _no_unknown(out, EV(left), EV(right))
    left, right = _number_logs(out, left, right, x)
    le, re_ = EV(left), EV(right)
    for side in (le, re_):
        if side.has(sp.zoo, sp.nan) or (not side.has(x) and not is_real_value(side)):
            raise Fail(T.UNDEFINED)
    params = sorted((le - re_).free_symbols - {x}, key=lambda s: s.name)
    if params:
        note = T.PARAM_NOTE if len(params) == 1 else T.PARAMS_NOTE
        out.note = note.format(names=", ".join(p.name for p in params), x=LR(x))
        done = _param_solvers(out, left, right, x, params, level)
        if done is not None:
            return done
        # no solver of parameters took it: an answer without the discussion of the cases
        out.note += " " + (T.NO_CASES if len(params) == 1 else T.NO_CASES_MANY)
    try:
        sol = _trig_shift(out, left, right, x, level)
        if sol is None:
            sol = solve_eq_core(out, left, right, x, level, raw=(left, right))
    except SYMPY_REFUSES:
        # a school method meets a relation of the parameters the library cannot decide
        if not params:
            raise
        out.steps = []
        out.cas = False
        sol = generic_eq(out, le, re_, x)
    if sol.kind == "set" and any(sp.sympify(v).has(x) for v in sol.vals):
        raise Fail(T.NOT_EXACT)
    sol = _domain_guard(out, sol, x, (left, right))
    _worked_out_logs(sol)
    out.final, out.check = _final_eq(sol, x, le, re_, raw=(left, right))
    wrong = False
    with limit(REFUTE_SECONDS):
        wrong = refuted(sol, x, le, re_, raw=(left, right))
    if wrong:
        raise Fail(T.NOT_SOLVED)
    if not out.check:
        # a method's own check, set only when it ran and passed (the extremum's sampling)
        out.check = getattr(out, "_chk", None)
    return out


def _number_logs(out, left, right, x):
    """Logarithms of numbers worked out first: log2 + log5 = x is x = 1. Each side's terms
    free of the unknown that hold logarithms are one group; a group with a rational value
    is replaced by it, in the place of its first term."""
    sides, shown = [], []
    for side in (left, right):
        terms = list(side.args) if isinstance(side, sp.Add) else [side]
        group = [t for t in terms if not t.has(x) and t.has(sp.log, lg, logb)]
        value = log_value(sp.Add(*[EV(t) for t in group])) if group else None
        if value is None:
            sides.append(side)
            continue
        shown.append(LR(sp.Add(*group, evaluate=False)) + " = " + L(value))
        first = terms.index(group[0])
        rest = [value if i == first else t for i, t in enumerate(terms)
                if i == first or t not in group]
        sides.append(rest[0] if len(rest) == 1 else sp.Add(*rest, evaluate=False))
    if shown:
        out.s(T.NUMBER_LOGS, r", \qquad ".join(shown))
    return sides[0], sides[1]


def _worked_out_logs(sol):
    """Values that are numbers written with logarithms, such as 3 ln 10/(ln 2 + ln 5), by
    their rational value when they have one."""
    if sol.kind != "set":
        return
    for i, v in enumerate(sol.vals):
        if not v.free_symbols and v.has(sp.log, lg, logb):
            value = log_value(v)
            if value is not None:
                sol.vals[i] = value


def _domain_guard(out, sol, x, raw):
    """Keeps the answer inside the domain of the sides as typed."""
    sides = tuple(to_ln(e) for e in raw)
    if sol.kind == "set":
        bad = [v for v in sol.vals if not v.free_symbols and not defined_at(sides, x, v)]
        for v in bad:
            out.s(T.GUARD_REJECT.format(x=L(x), v=L(v)))
        if bad:
            keep = [v for v in sol.vals if v not in bad]
            new = Sol(keep, approx=sol.approx) if keep else Sol(kind="none")
            new.partial = getattr(sol, "partial", False)
            return new
        return sol
    if sol.kind in ("all", "allbut"):
        region = _region(out, sol, x, sides)
        if region is not None:
            return region
        pts = _bad_points(sides, x) or set()
        new = sorted((p for p in pts if p not in sol.vals), key=lambda v: float(sp.N(v)))
        if not new:
            return sol
        out.s(T.GUARD_ALLBUT.format(x=L(x), vals=", ".join("$" + L(x) + " = " + L(p) + "$"
                                                          for p in new)))
        vals = sorted(list(sol.vals) + new, key=lambda v: float(sp.N(v)))
        return Sol(vals, kind="allbut")
    return sol


def _region(out, sol, x, sides):
    """An identity whose sides exist only on intervals (ln(x^2) = 2 ln x) holds
    there only: the answer becomes that set. None when the gaps are points."""
    dom = domain_set(sides, x)
    if dom is None or dom == sp.S.Reals:
        return None
    try:
        gaps = sp.Complement(sp.S.Reals, dom)
    except SYMPY_REFUSES:
        return None  # a set the library cannot complement: no region
    if isinstance(gaps, sp.FiniteSet) or gaps == sp.S.EmptySet:
        return None
    where = sp.Complement(dom, sp.FiniteSet(*sol.vals)) if sol.vals else dom
    out.s(T.GUARD_DOMAIN.format(x=L(x), dom=L(dom)))
    return Sol(_samples(where), kind="general", text=L(x) + r" \in " + L(where))


def _no_unknown(out, le, re_):
    if not (is_real_value(le) and is_real_value(re_)):
        raise Fail(T.UNDEFINED)
    d = le - re_
    value = log_value(d)
    if value is not None:
        holds = value == 0
    else:
        holds = _zero(d)
        if holds is None:
            raise Fail(T.NOT_SOLVED)
    out.s(T.NO_UNKNOWN_TRUE if holds else T.NO_UNKNOWN_FALSE)
    out.final = T.FINAL_TRUE if holds else T.FINAL_FALSE
    out.check = T.EXACT
    return out


def _zero(d):
    """Whether the number d is 0: a difference at 50 digits says no; yes needs the algebra
    system's proof (None when neither is found in time)."""
    n = sp.N(d, 50)
    if n.is_number and abs(complex(n)) > 1e-40:
        return False
    with limit(ZERO_SECONDS):
        d = sp.simplify(d)
        if d == 0 or d.equals(0) is True:
            return True
    return None


def _param_solvers(out, left, right, x, params, level):
    if param_linear(out, left, right, x, params):
        return out
    for fn, with_level in PARAM_TRIES:
        o = scratch(out)
        try:
            args = (o, left, right, x, params) + ((level,) if with_level else ())
            if fn(*args):
                return o
        except SYMPY_REFUSES:
            continue  # a relation of the parameters the library cannot decide: the next one
    return None
