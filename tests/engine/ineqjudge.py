"""Independent judging of inequality answers for the tests: the inequality as a plain Python
predicate, sampled on a grid and at every end of the expected set (and next to it)."""
import json
import math

import sympy as sp

from engine.core import run

GRID = [i / 8 + 0.011 for i in range(-240, 241)]


def solve(text, level="l1"):
    return json.loads(run(json.dumps({"kind": "ineq", "text": text, "level": level})))


def holds(pred, t):
    try:
        v = pred(t)
    except (ZeroDivisionError, ValueError, OverflowError):
        return False
    return bool(v)


def ends(S):
    if isinstance(S, sp.Interval):
        return [p for p in (S.start, S.end) if p.is_finite]
    if isinstance(S, sp.FiniteSet):
        return list(S.args)
    if isinstance(S, (sp.Union, sp.Complement)):
        return [p for a in S.args for p in ends(a)]
    return []


def disagreements(pred, S):
    """Points where the predicate and membership in S differ (the expected set is wrong)."""
    bad = []
    pts = list(GRID)
    for b in ends(S):
        fb = float(b)
        pts += [fb - 1e-6, fb + 1e-6]
    for t in pts:
        if holds(pred, t) != bool(S.contains(sp.Float(t))):
            bad.append(t)
    for b in ends(S):
        # exact ends: a Fraction keeps rational ends exact in the predicate
        pt = _exact(b)
        if pt is not None and holds(pred, pt) != bool(S.contains(b)):
            bad.append(b)
    return bad


def _exact(b):
    from fractions import Fraction
    if b.is_Rational:
        return Fraction(int(b.p), int(b.q))
    return None


def sqrt(v):
    return math.sqrt(v)
