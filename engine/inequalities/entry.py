"""The door of the kind `ineq`: read the inequality, route it, answer and check.

    solve_ineq("2x - 3 < 5", "gym")    ->  steps ..., final "x < 4", a ✓ check
    solve_ineq("1 < 2x + 1 <= 5", ...) ->  the two halves, their intersection 0 < x <= 2
    solve_ineq("2x - 1 > 3; x <= 5")   ->  a system of inequalities
"""
import sympy as sp

from engine.core import EV, Fail, LR, Out, P, pick_var, split_rel
from engine.core.printer import degrees_as_typed
from engine.equations.verify import tidy_set, where_set
from . import texts as T
from .context import opened
from .dispatch import _ineq_core
from .double import double_ineq
from .judge import judge
from .params import solve_params
from .problem import lost_conditions
from .relations import RLX, SIGNS
from .sets import _ineq_final
from .system import _ineq_system
from .trig_angles import typed_in_degrees
from .trigonometric import Families

LINE_BREAKS = ("\n", ";", "\u037e")


def read(text):
    """(members as typed, signs, unknown) of one inequality or chain."""
    sides, signs = split_rel(text)
    if not signs or any(s not in SIGNS for s in signs):
        raise Fail(T.NOT_INEQ)
    members = [P(s, evaluate=False) for s in sides]
    x = pick_var(*members)
    if x is None:
        typed = set().union(*(m.free_symbols for m in members))
        x = pick_var(sp.Add(*typed)) if typed else None
    if x is None:
        raise Fail(T.NO_UNKNOWN)
    for m in members:
        e = EV(m)
        if e.has(sp.zoo, sp.nan) or (not e.has(x) and e.is_number and e.is_real is False):
            raise Fail(T.UNDEFINED)
    return members, signs, x


def input_tex(members, signs):
    tex = LR(members[0])
    for s, m in zip(signs, members[1:]):
        tex += " " + RLX[s] + " " + LR(m)
    return tex


def _typed_domain(out, ss, members, x):
    """The answer inside where the members exist as typed, when evaluation took an even root
    or a logarithm away ((√x)² < 4 is 0 ≤ x < 4, not x < 4)."""
    lost = lost_conditions(members, x)
    if not lost:
        return ss
    dom = sp.S.Reals
    for b, rel in lost:
        part = where_set(b, rel, x)
        if part is None:
            raise Fail(T.NOT_SOLVED)  # a condition beyond points and intervals: no answer
        dom = sp.Intersection(dom, part)
    dom = tidy_set(dom)
    cut = tidy_set(sp.Intersection(ss, dom))
    if cut != ss:
        out.s(T.DOMAIN_CUT.format(d=LR(x) + r" \in " + LR(dom), s=_ineq_final(cut, x)))
    return cut


def solve_ineq(text, level="gym"):
    if isinstance(text, str) and any(c in text.strip() for c in LINE_BREAKS):
        return _ineq_system(text, level, solve_ineq)
    # angles typed in degrees only: the trigonometric steps and answer in degrees too
    with degrees_as_typed(typed_in_degrees(text)):
        return _solve_one(text, level)


def _solve_one(text, level):
    members, signs, x = read(text)
    out = Out()
    out.input = input_tex(members, signs)
    if len(signs) > 1:
        with opened(_ineq_core):
            return double_ineq(out, members, signs, x, level)
    rl, rr = members
    params = sorted((EV(rl) - EV(rr)).free_symbols - {x}, key=lambda s: s.name)
    if params:
        got = solve_params(out, rl, rr, signs[0], x, level)
        if got is None:
            raise Fail(T.PAR_REFUSED.format(names=", ".join(p.name for p in params), x=LR(x)))
        return got
    ss = _ineq_core(out, rl, rr, signs[0], x, level, families=True)
    if isinstance(ss, Families):
        # checked over several periods by the method itself
        out.final, out.check = ss.tex, ss.check
        out.periodic = True
        return out
    ss = _typed_domain(out, ss, members, x)
    out.final = _ineq_final(ss, x)
    out.check = T.CHECK if judge(out, ss, members, signs, x, params) else None
    if not params:
        # a system takes only lines with numeric coefficients
        out.sset, out.xvar = ss, x
    return out

