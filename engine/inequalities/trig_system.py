"""A system of inequalities with trigonometric lines: never intersected on one period.

    ημx > 0; συνx < 1/2           ->  every line over one common period, then + 2κπ
    ημx > 1/2; 0 <= x <= 2π       ->  the families, then the pieces inside [0, 2π]
    ημx > 1/2; x > 0              ->  refused: infinitely many pieces that no κ writes

Each line is first solved alone (the trigonometric ones as families); the answer is sampled
against every line before its check line is shown.
"""
import math

import sympy as sp

from engine.core import EV, Fail, L, Out, P, pick_var, split_rel, to_ln
from engine.core.budget import limit
from engine.core.printer import degrees_as_typed
from . import texts as T
from . import trig_texts as TT
from .attempt import GIVES_UP, bounded
from .problem import show_lines
from .relations import REL, RLX
from .sets import _ineq_final, points_in_degrees, set_tex
from .trig_angles import DEGREE_SIGNS, degrees, typed_in_degrees, unknown_in_degrees
from .trig_mixed import TL, periodic_clauses

SECONDS = 3.0
MAX_PIECES = 40
FUNCS = (sp.sin, sp.cos, sp.tan, sp.cot, sp.sec, sp.csc)


def _periodic(e, x):
    return any(isinstance(n, FUNCS) and n.has(x) for n in sp.preorder_traversal(e))


def _read(line):
    """(members as typed, signs) of one line; a condition a ≠ b has the sign "!="."""
    t = line.replace("≠", "!=")
    if "!=" in t:
        parts = t.split("!=")
        if len(parts) != 2:
            return None
        return [P(p, evaluate=False) for p in parts], ["!="]
    sides, signs = split_rel(line)
    if not signs:
        return None
    return [P(s, evaluate=False) for s in sides], signs


def trig_system(text, lines, level, solve_line, other_line):
    """The recorder of a system with a trigonometric line, or None when no line has one.
    solve_line solves one trigonometric line (families); other_line any other line."""
    with degrees_as_typed(typed_in_degrees(text)):
        return _system(lines, level, solve_line, other_line)


def _system(lines, level, solve_line, other_line):
    try:
        read = [_read(ln) for ln in lines]
    except Fail:
        # the lines are refused one by one with their own messages
        return None
    if any(r is None for r in read):
        return None
    x = pick_var(*[m for ms, _ in read for m in ms])
    if x is None or not any(_periodic(m, x) for ms, _ in read for m in ms):
        return None
    if any(signs == ["!="] and any(_periodic(m, x) for m in ms) for ms, signs in read):
        # a trigonometric condition keeps the refusal of the conditions
        return None
    if any((EV(m).free_symbols - {x}) for ms, _ in read for m in ms):
        raise Fail(T.SYS_ONLY)
    out = Out()
    results, trig, others = [], [], []
    for ln, (ms, signs) in zip(lines, read):
        if any(_periodic(m, x) for m in ms):
            r = solve_line(ln, level)
            if not getattr(r, "periodic", False):
                raise Fail(T.PERIODIC_SYSTEM)
            members = unknown_in_degrees(ms, x) if degrees() else ms
            if members is None:
                raise Fail(TT.DEG_MIXED)
            M = [EV(sp.sympify(m)) for m in members]
            for a, op, b in zip(M, signs, M[1:]):
                trig.append(((a - b, op), TL(a, x) + " " + RLX[op] + " " + TL(b, x)))
        else:
            if degrees():
                # x is a number of degrees: 0° ≤ x ≤ 360° bounds it by 0 and 360, not 2π
                ln = _without_degree_signs(ln)
                ms = _read(ln)[0]
            r = other_line(ln)
            M = [EV(sp.sympify(m)) for m in ms]
            others.append((r, [(a - b, op) for a, op, b in zip(M, signs, M[1:])]))
        results.append(r)
    show_lines(out, results)
    fam, o = None, Out()
    with limit(SECONDS) as lim:
        try:
            fam = periodic_clauses(o, [c for c, _ in trig], x, [t for _, t in trig])
        except GIVES_UP:
            # the algebra system gave up on a piece of the period
            fam = None
    if lim.expired or fam is None:
        raise Fail(T.PERIODIC_SYSTEM)
    if not others:
        out.steps.extend(o.steps)
        out.final, out.check = fam.tex, fam.check
        out.periodic = True
        return out
    box = sp.Intersection(*[_set_of(r, cs, x) for r, cs in others])
    if box is not sp.S.EmptySet and not (box.inf.is_finite and box.sup.is_finite):
        raise Fail(T.PERIODIC_SYSTEM)
    ss = _inside(fam, box)
    if ss is None:
        raise Fail(T.PERIODIC_SYSTEM)
    out.steps.extend(o.steps)
    with points_in_degrees(degrees()):
        shown = _pieces_tex(ss)
        out.s(TT.SYS_TRIG.format(x=L(x), box=set_tex(box)), shown)
        if not ss:
            out.final = T.FIN_NONE
        elif len(ss) == 1:
            out.final = _ineq_final(ss[0], x)
        else:
            out.final = L(x) + r" \in " + shown
    clauses = [c for c, _ in trig] + [c for _, cs in others for c in cs]
    if not _sampled(ss, clauses, x, box):
        raise Fail(T.NOT_SOLVED)
    out.check = TT.SYS_TRIG_CHECK
    return out


def _without_degree_signs(line):
    """A line without trigonometric functions in an exercise in degrees, as numbers of
    degrees: 0° ≤ x ≤ 360° is 0 ≤ x ≤ 360 (x° ≤ 360° too); minutes of arc are refused."""
    if any(c in line for c in "'′’″\""):
        raise Fail(T.PERIODIC_SYSTEM)
    return "".join(c for c in line if c not in DEGREE_SIGNS)


def _set_of(r, clauses, x):
    """The set of a line without a trigonometric function (a chain carries none of its own)."""
    S = getattr(r, "sset", None)
    if S is not None:
        return S
    parts = []
    for f, op in clauses:
        got = bounded(sp.solveset, REL[op](f, 0), x, sp.S.Reals)
        if not isinstance(got, sp.Set) or got.has(sp.ConditionSet):
            raise Fail(T.PERIODIC_SYSTEM)
        parts.append(got)
    return sp.Intersection(*parts)


def _inside(fam, box):
    """The pieces of the families inside the bounded set box, exactly; None when too many."""
    if box is sp.S.EmptySet or fam.fams == []:
        return []
    if fam.fams == "all":
        return list(box.args) if isinstance(box, sp.Union) else [box] if fam.everywhere else None
    k = sp.Symbol("κ", integer=True)
    lo, hi = float(box.inf), float(box.sup)
    Pf = float(fam.period)
    if (hi - lo) / Pf * len(fam.fams) > MAX_PIECES:
        raise Fail(TT.SYS_TOO_MANY.format(n=MAX_PIECES))
    pieces = []
    for X1, s1, X2, s2 in fam.fams:
        a0, b0 = float(X1.subs(k, 0)), float(X2.subs(k, 0))
        for j in range(math.floor((lo - b0) / Pf) - 1, math.ceil((hi - a0) / Pf) + 2):
            A_, B_ = sp.expand(X1.subs(k, j)), sp.expand(X2.subs(k, j))
            fa, fb = float(A_), float(B_)
            if fb < lo - 1e-9 or fa > hi + 1e-9:
                continue
            piece = (sp.FiniteSet(A_) if A_ == B_ else
                     sp.Interval(A_, B_, left_open=not s1, right_open=not s2))
            # only a piece across an end of the box needs the exact meeting
            inside = lo + 1e-9 < fa and fb < hi - 1e-9 and isinstance(box, sp.Interval)
            got = piece if inside else sp.Intersection(piece, box)
            if got is not sp.S.EmptySet:
                pieces.append(got)
    if len(pieces) > MAX_PIECES:
        raise Fail(TT.SYS_TOO_MANY.format(n=MAX_PIECES))
    # a list, not a Union: the algebra system simplifies a long union very slowly
    return sorted(pieces, key=lambda p_: float(p_.inf))


def _pieces_tex(ss):
    """The pieces joined by ∪, points next to each other in one brace: {−3π/2; π/2}."""
    if not ss:
        return r"\varnothing"
    groups = []
    for p_ in ss:
        if isinstance(p_, sp.FiniteSet) and groups and isinstance(groups[-1], list):
            groups[-1] += list(p_.args)
        else:
            groups.append(list(p_.args) if isinstance(p_, sp.FiniteSet) else p_)
    return r" \cup ".join(set_tex(sp.FiniteSet(*g)) if isinstance(g, list) else set_tex(g)
                           for g in groups)


def _holds(op, v):
    return {"<": v < 0, ">": v > 0, "<=": v <= 0, ">=": v >= 0, "!=": v != 0}[op]


def _sampled(ss, clauses, x, box):
    """Every clause at many points of the box and around it agrees with membership of the
    pieces ss."""
    fxs = [(sp.lambdify(x, to_ln(f), modules="math"), op) for f, op in clauses]
    spans = [sp_ for p_ in ss for sp_ in _spans(p_)]
    lo, hi = float(box.inf) - 1, float(box.sup) + 1
    pts = [lo + (hi - lo) * (i + 0.37) / 900 for i in range(900)]
    ends = [e for p_ in ss for e in _ends(p_)] + _ends(box)
    for e in ends:
        pts += [e - 1e-5, e + 1e-5]
    counted = 0
    for p in pts:
        if any(abs(p - e) < 1e-9 for e in ends):
            continue
        try:
            vals = [(float(fx(p)), op) for fx, op in fxs]
        except (ValueError, ZeroDivisionError, OverflowError, TypeError):
            continue
        if any(math.isnan(v) or abs(v) < 1e-9 for v, _ in vals):
            continue
        if all(_holds(op, v) for v, op in vals) != _member(spans, p):
            return False
        counted += 1
    return counted >= 100


def _spans(S):
    """(lo, hi) in floats of each piece of a finite union of intervals and points."""
    if isinstance(S, sp.Interval):
        return [(float(S.start), float(S.end))]
    if isinstance(S, sp.FiniteSet):
        return [(float(v), float(v)) for v in S.args]
    if isinstance(S, sp.Union):
        return [p for a in S.args for p in _spans(a)]
    return []


def _member(spans, p):
    # the points next to an end are skipped by the caller
    return any(a < p < b for a, b in spans)


def _ends(S):
    if isinstance(S, sp.Interval):
        return [float(v) for v in (S.start, S.end) if v.is_finite]
    if isinstance(S, sp.FiniteSet):
        return [float(v) for v in S.args]
    if isinstance(S, sp.Union):
        return [e for a in S.args for e in _ends(a)]
    return []

