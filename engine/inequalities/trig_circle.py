"""The unit circle for trigonometric inequalities: one function of one linear argument,
its arcs on one turn, the families with κ and their checks by sampling.

    T(u) in a set of values  ->  arcs of u on one turn  ->  + κ·period  ->  x by `_dbl_solve`

Every answer is sampled over several periods, negative x and the family ends included,
before it is returned; a failed check gives None.
"""

import math

import sympy as sp

from engine.core import EV, Fail, L, to_ln
from . import texts as T
from . import trig_texts as TT
from .problem import copy_sub
from .relations import FLIP, RLX
from .trig_angles import A, degrees, fn_tex, is_degrees, tx, unit

FUNCS = (sp.sin, sp.cos, sp.tan, sp.cot)
NAME = {sp.sin: r"\text{ημ}", sp.cos: r"\text{συν}", sp.tan: r"\text{εφ}",
        sp.cot: r"\text{σφ}"}
KAPPA = "κ"
EVAL_ERRORS = (ValueError, ZeroDivisionError, OverflowError, TypeError)
MIN_COUNTED = 100


class Families:
    """The answer of a periodic inequality: its text and the check that passed."""

    def __init__(self, tex, check):
        self.tex, self.check = tex, check


def kappa():
    return sp.Symbol(KAPPA, integer=True)


def _one_function(members, x, any_g=False):
    """(T, u, g, t): the members (as typed) minus each other are g(T(u)), g a polynomial in
    t (with `any_g` any expression in t alone: |t|, 1/t), u linear in x as typed
    (ημ(π/5 − x) keeps its argument); else None."""
    atoms = {n for m in members for n in sp.preorder_traversal(m)
             if isinstance(n, FUNCS) and n.has(x)}
    pairs = {(type(n), EV(n.args[0])) for n in atoms}
    if len(pairs) != 1:
        return None
    ((fn, u),) = pairs
    if not (u.is_polynomial(x) and sp.degree(u, x) == 1):
        return None
    a = sp.expand(u).coeff(x, 1)
    if not (a.is_number and a.is_real and a != 0):
        return None
    # t stands for T(u); w when the unknown itself is t
    t = sp.Dummy("w" if x.name == "t" else "t", real=True)
    swap = {n: t for n in atoms}
    parts = [EV(sp.sympify(m).xreplace(swap)) for m in members]
    g = sp.expand(parts[0] - parts[1]) if len(parts) == 2 else parts[0]
    if g.has(x) or not g.has(t) or g.free_symbols - {t}:
        return None
    if not g.is_polynomial(t):
        return (fn, u, g, t) if any_g and not g.has(*FUNCS) else None
    if any(not c.is_real for c in sp.Poly(g, t).all_coeffs()):
        return None
    return fn, u, g, t


def _angle(fn, c):
    """The angle of the one turn whose fn is c: arcsine in [−π/2, π/2], arccosine in [0, π],
    arctangent in (−π/2, π/2), arccotangent in (0, π)."""
    c = sp.nsimplify(c) if c.is_Float else c
    if fn is sp.cot:
        th = sp.pi / 2 if c == 0 else sp.acot(c)
        return th + sp.pi if (th < 0) == True else th  # noqa: E712
    return {sp.sin: sp.asin, sp.cos: sp.acos, sp.tan: sp.atan}[fn](c)


def _arcs(fn, lo, lo_in, hi, hi_in):
    """Arcs of u on one turn with fn(u) in the interval (lo, hi) of values (ends in or not):
    a list of (p1, closed, p2, closed); None for 'every u'."""
    pi = sp.pi
    if fn in (sp.sin, sp.cos):
        bottom = lo == -1 and lo_in
        top = hi == 1 and hi_in
        if bottom and top:
            return None
        if fn is sp.sin:
            if bottom:
                b = _angle(fn, hi)
                return [(pi - b, hi_in, 2 * pi + b, hi_in)]
            if top:
                a = _angle(fn, lo)
                return [(a, lo_in, pi - a, lo_in)]
            a, b = _angle(fn, lo), _angle(fn, hi)
            return [(a, lo_in, b, hi_in), (pi - b, hi_in, pi - a, lo_in)]
        if bottom:
            b = _angle(fn, hi)
            return [(b, hi_in, 2 * pi - b, hi_in)]
        if top:
            a = _angle(fn, lo)
            return [(-a, lo_in, a, lo_in)]
        a, b = _angle(fn, lo), _angle(fn, hi)
        return [(b, hi_in, a, lo_in), (-a, lo_in, -b, hi_in)]
    if lo == -sp.oo and hi == sp.oo:
        return None
    if fn is sp.tan:
        p1 = -pi / 2 if lo == -sp.oo else _angle(fn, lo)
        p2 = pi / 2 if hi == sp.oo else _angle(fn, hi)
        return [(p1, lo_in and lo != -sp.oo, p2, hi_in and hi != sp.oo)]
    p1 = 0 if hi == sp.oo else _angle(fn, hi)
    p2 = pi if lo == -sp.oo else _angle(fn, lo)
    return [(p1, hi_in and hi != sp.oo, p2, lo_in and lo != -sp.oo)]


def _period(fn):
    return sp.pi if fn in (sp.tan, sp.cot) else 2 * sp.pi


def _sign(closed):
    return r"\leq" if closed else "<"


def _arc_tex(arc, u):
    p1, s1, p2, s2 = arc
    if p1 == p2:
        return A(u) + " = " + A(p1)
    return A(p1) + " " + _sign(s1) + " " + A(u) + " " + _sign(s2) + " " + A(p2)


def _fam_tex(X1, s1, X2, s2, x, period):
    if X1 == X2:
        return L(x) + " = " + A(X1)
    if not s1 and not s2 and sp.simplify(X2 - X1 - period) == 0:
        # one point missing per period
        return L(x) + r" \neq " + A(X1)
    return A(X1) + " " + _sign(s1) + " " + L(x) + " " + _sign(s2) + " " + A(X2)


def _dbl_solve(out, fam, u, x):
    """LO lop u hip HI solved for x with u = a·x + b; a negative a swaps ends and signs."""
    LO, s1, HI, s2 = fam
    a = sp.expand(u).coeff(x, 1)
    b = sp.expand(u - a * x)
    items, words = [], []
    if b != 0:
        items.append(A(sp.expand(LO - b)) + " " + _sign(s1) + " " + A(a * x) + " "
                     + _sign(s2) + " " + A(sp.expand(HI - b)))
        words.append(T.TRIG_SUB.format(b=A(b)) if b.is_positive else
                     T.TRIG_ADD.format(b=A(-b)))
    X1, X2 = sp.expand((LO - b) / a), sp.expand((HI - b) / a)
    if a != 1:
        if a.is_negative:
            X1, X2, s1, s2 = X2, X1, s2, s1
            words.append(T.TRIG_DIV_NEG.format(a=L(a)))
        else:
            words.append(T.TRIG_DIV_POS.format(a=L(a)))
        items.append(A(X1) + " " + _sign(s1) + " " + L(x) + " " + _sign(s2) + " " + A(X2))
    k = kappa()
    if (X1.coeff(k) < 0) == True:  # noqa: E712
        # κ runs over all integers: −κ reads better as κ
        X1, X2 = sp.expand(X1.subs(k, -k)), sp.expand(X2.subs(k, -k))
        words[-1] += T.TRIG_MINUS_K
        items.append(A(X1) + " " + _sign(s1) + " " + L(x) + " " + _sign(s2) + " " + A(X2))
    step = X1.coeff(k)
    if items and step.is_positive:
        # a whole period in the lower end: κ·360° − 360° is (κ − 1)·360°, written κ·360°
        m = -sp.floor(X1.subs(k, 0) / step)
        if m != 0 and abs(X1.subs(k, 0)) >= step:
            X1, X2 = sp.expand(X1.subs(k, k + m)), sp.expand(X2.subs(k, k + m))
            words[-1] += TT.SHIFT_K.format(km=L(k + m))
            items.append(A(X1) + " " + _sign(s1) + " " + L(x) + " " + _sign(s2) + " "
                         + A(X2))
    if items:
        out.s(T.TRIG_SOLVE_X.format(x=L(x)) + " και ".join(words) + ":",
              r" \;\Leftrightarrow\; ".join(items))
    return X1, s1, X2, s2


def _point_angles(fn, v):
    """The angles of one turn where fn equals v (one or two)."""
    th = _angle(fn, v)
    if fn is sp.sin:
        other = sp.pi - th
    elif fn is sp.cos:
        other = -th
    else:
        return [th]
    same = sp.simplify((other - th) / (2 * sp.pi)).is_integer
    return [th] if same else [th, other]


def _point_solve(out, fam, u, x):
    """u = X solved for x: the family of single points."""
    a = sp.expand(u).coeff(x, 1)
    b = sp.expand(u - a * x)
    X = sp.expand((fam[0] - b) / a)
    out.s(T.TRIG_SOLVE_X.format(x=L(x)).rstrip(": ") + ":",
          A(u) + " = " + A(fam[0]) + r" \;\Leftrightarrow\; " + L(x) + " = " + A(X))
    return X, True, X, True


def _truth_at(clauses, x, p):
    """Every clause holds at the exact point p (to 30 digits); False where one is undefined."""
    for f, op in clauses:
        try:
            v = sp.N(to_ln(f).subs(x, p), 30)
        except EVAL_ERRORS:
            return False
        if v.has(sp.zoo, sp.nan, sp.oo, -sp.oo) or not v.is_number or v.is_real is False:
            return False
        v = sp.re(v)
        if abs(v) < 1e-20:
            if op in ("<", ">", "!="):
                return False
        elif not _holds(op, v):
            return False
    return True


def _points_hold(clauses, x, fams):
    """At every end of every family (κ = −2 … 2) the inequality holds exactly when the answer
    keeps that end: a closed end, a point inside another family, or its closed end."""
    k = kappa()
    ends = []
    for X1, s1, X2, s2 in fams:
        for j in range(-2, 3):
            ends.append((X1.subs(k, j), s1))
            ends.append((X2.subs(k, j), s2))
    try:
        spans = [(float(X1.subs(k, j)), s1, float(X2.subs(k, j)), s2)
                 for X1, s1, X2, s2 in fams for j in range(-6, 7)]
    except (TypeError, ValueError):
        return False
    for e, closed in ends:
        fe = float(e)
        kept = closed or any(a + 1e-12 < fe < b - 1e-12 or (c1 and abs(fe - a) <= 1e-12)
                             or (c2 and abs(fe - b) <= 1e-12) for a, c1, b, c2 in spans)
        if _truth_at(clauses, x, e) != kept:
            return False
    return True


def _holds(op, v):
    return {"<": v < 0, ">": v > 0, "<=": v <= 0, ">=": v >= 0, "!=": v != 0}[op]


def _members(fams, p, near):
    """p lies in some family (in, at an end, out): 'in', 'end' or 'out'; `near` is the
    distance that counts as at an end."""
    for X1, s1, X2, s2, lo_f, hi_f, ks in fams:
        for k in ks:
            a, b = lo_f(k), hi_f(k)
            if abs(p - a) < near or abs(p - b) < near:
                return "end"
            if a < p < b:
                return "in"
    return "out"


def _fam_check(clauses, x, fams, P, every=None):
    """Sampling over six periods of x around 0 and next to every family end: the truth of
    every clause f op 0 together must agree with membership. `every` is True/False for the
    always/never answers."""
    k = kappa()
    if any(X.has(sp.CRootOf) for fam in fams for X in (fam[0], fam[2])):
        # an end with no closed form: not an answer to show
        return False
    fxs = [(sp.lambdify(x, to_ln(f), modules="math"), op) for f, op in clauses]
    span = 3 * P
    K = int(span / P) + 4
    prepared, pts = [], [-span + (2 * span) * (i + 0.37) / 720 for i in range(720)]
    for X1, s1, X2, s2 in fams:
        lo_f = sp.lambdify(k, X1, modules="math")
        hi_f = sp.lambdify(k, X2, modules="math")
        ks = range(-K, K + 1)
        prepared.append((X1, s1, X2, s2, lo_f, hi_f, ks))
        for j in range(-3, 4):
            for e in (lo_f(j), hi_f(j)):
                pts += [e - 1e-4 * P, e + 1e-4 * P]
    counted = 0
    for p in pts:
        try:
            vals = [(float(fx(p)), op) for fx, op in fxs]
        except EVAL_ERRORS:
            continue
        if any(math.isnan(v) or abs(v) < 1e-9 for v, _ in vals):
            continue
        want = every if every is not None else _members(prepared, p, 1e-6 * min(P, 1.0))
        if want == "end":
            continue
        if all(_holds(op, v) for v, op in vals) != (want is True or want == "in"):
            return False
        counted += 1
    return counted >= MIN_COUNTED


# a sine or cosine against ±1 that holds nowhere or everywhere
BOUND = {(1, ">"), (-1, "<"), (-1, ">="), (1, "<=")}


def _paren(v):
    return r"\left(" + A(v) + r"\right)" if v.is_negative else A(v)


def _circle_text(Tf, c, nop, Tu):
    """(known angle step, circle step) of a basic inequality T(u) nop c, in the shown units."""
    U = unit()
    th = _angle(Tf, c) * U
    more = nop in (">", ">=")
    first = tx(T.TRIG_EQ).format(tu=Tu, c=L(c), name=NAME[Tf], th=_paren(th))
    pi = sp.pi * U
    if Tf is sp.sin:
        head = tx(T.TRIG_SIN).format(c=L(c), th=A(th), thp=_paren(th), other=A(pi - th))
        tail = (tx(T.TRIG_SIN_MORE).format(c=L(c)) if more else
                tx(T.TRIG_SIN_LESS).format(c=L(c), other=A(pi - th), th=A(th),
                                           end=A(2 * pi + th)))
        return first, head + tail
    if Tf is sp.cos:
        head = tx(T.TRIG_COS).format(c=L(c), th=A(th), thp=_paren(th))
        tail = (tx(T.TRIG_COS_MORE).format(c=L(c)) if more else
                tx(T.TRIG_COS_LESS).format(c=L(c), th=A(th), thp=_paren(th),
                                           end=A(2 * pi - th)))
        return first, head + tail
    which = T.TRIG_MORE_F if more else T.TRIG_LESS_F
    return first, tx(T.TRIG_TAN if Tf is sp.tan else T.TRIG_COT).format(which=which, c=L(c))


def tu_tex(Tf, u, x):
    """ημ\\,x, ημ\\,\\left(2x + \\frac{π}{3}\\right), or in degrees ημ\\,\\left(x + 30°\\right)."""
    if degrees():
        return fn_tex(NAME[Tf], sp.expand(u * unit()), x)
    return L(Tf(u, evaluate=False))


def _solve(o, clauses, lhs, rhs, op, x, ctx, Tf, u, g, t):
    """g(T(u)) op 0: a basic inequality by the circle, else t = T(u) solved and back to x."""
    Tu = tu_tex(Tf, u, x)
    basic = g.is_polynomial(t) and sp.degree(g, t) == 1
    if basic:
        lead = sp.Poly(g, t).LC()
        c = sp.nsimplify(-g.subs(t, 0) / lead)
        nop = op if lead > 0 else FLIP[op]
        if not (lhs == Tf(u) and rhs == c):
            o.s(T.TRIG_ISOLATE.format(tu=Tu) + (T.TRIG_NEG if lead < 0 else "") + ":",
                Tu + " " + RLX[nop] + " " + L(c))
        S = {"<": sp.Interval.open(-sp.oo, c), "<=": sp.Interval(-sp.oo, c),
             ">": sp.Interval.open(c, sp.oo), ">=": sp.Interval(c, sp.oo)}[nop]
    else:
        c = nop = None
        poly = g.is_polynomial(t)
        o.s((T.TRIG_POLY if poly else TT.TRIG_ONE).format(tu=Tu, t=L(t))
            + ("" if Tf in (sp.tan, sp.cot) else T.TRIG_RANGE.format(t=L(t)))
            + (T.TRIG_POLY_END if poly else TT.TRIG_ONE_END), L(g) + " " + RLX[op] + " 0")
        try:
            S, so = ctx.sub(g, sp.Integer(0), op, t)
        except Fail:
            # the inequality in t is one the solvers refuse
            return None
        copy_sub(o, so)
        if not isinstance(S, sp.Set) or S.has(sp.ConditionSet):
            return None
        S = _radicals(S, g, t)
    return _answer(o, clauses, x, Tf, u, S, (c, nop) if basic else None)


def _radicals(S, g, t):
    """S with the roots the algebra system left as CRootOf written with radicals where the
    quartic formula gives them (8t⁴ − 8t² + 1 of ημ⁴x + συν⁴x)."""
    if not S.has(sp.CRootOf):
        return S
    num = sp.fraction(sp.together(g))[0]
    try:
        exact = [r for r in sp.roots(sp.Poly(num, t)) if abs(sp.im(sp.N(r, 30))) < 1e-25]
    except (sp.PolynomialError, NotImplementedError):
        return S
    swap = {}
    for c in S.atoms(sp.CRootOf):
        near = [r for r in exact if abs(sp.N(sp.re(r) - c, 40)) < 1e-30]
        if len(near) != 1:
            return S
        swap[c] = sp.re(near[0])
    return S.xreplace(swap)


def _answer(o, clauses, x, Tf, u, S, basic):
    """From the set S of values of t = T(u) to the families of x, checked; `basic` is
    (c, sign) of T(u) sign c. Angles are worked in the shown units (degrees or radians)."""
    c, nop = basic if basic else (None, None)
    U = unit()
    Tu = tu_tex(Tf, u, x)
    period = _period(Tf) * U
    u = sp.expand(u * U)
    a = sp.expand(u).coeff(x, 1)
    P = float(abs(period / a))
    rng = sp.Interval(-1, 1) if Tf in (sp.sin, sp.cos) else sp.S.Reals
    S = sp.Intersection(S, rng)
    pieces = list(S.args) if isinstance(S, sp.Union) else [S]
    if S is sp.S.EmptySet:
        pieces = []
    points = []
    for p in list(pieces):
        if isinstance(p, sp.FiniteSet):
            points += list(p.args)
            pieces.remove(p)
        elif isinstance(p, sp.Interval) and p.measure == 0:
            points.append(p.start)
            pieces.remove(p)
    if any(not isinstance(p, sp.Interval) for p in pieces):
        return None
    if points and not all(v.is_number and v.is_real for v in points):
        return None
    if any(e.has(sp.Float) for p in pieces for e in (p.start, p.end)) or any(
            v.has(sp.Float) for v in points):
        # roots known only in decimals: no exact family to write
        return None
    k = kappa()
    bound = basic and Tf in (sp.sin, sp.cos) and (c < -1 or c > 1 or (c, nop) in BOUND)
    if bound:
        never = not pieces
        o.s((T.TRIG_BOUND_NEVER if never else T.TRIG_BOUND_ALL).format(
            tu=Tu, x=L(x), r=RLX[nop], c=L(c)))
        if not _fam_check(clauses, x, [], P, every=not never):
            return None
        return Families(T.FIN_NONE if never else T.FIN_ALL + L(x) + r" \in \mathbb{R}",
                        T.TRIG_BOUND_CHECK)
    if not pieces and not points:
        o.s(T.TRIG_NEVER.format(tu=Tu))
        if not _fam_check(clauses, x, [], P, every=False):
            return None
        return Families(T.FIN_NONE, T.TRIG_CHECK)
    arcs = []
    for p in pieces:
        got = _arcs(Tf, p.start, not p.left_open and p.start.is_finite, p.end,
                    not p.right_open and p.end.is_finite)
        if got is None:
            o.s(T.TRIG_ALWAYS.format(tu=Tu, x=L(x)))
            if not _fam_check(clauses, x, [], P, every=True):
                return None
            tail = r"\text{ όπου ορίζεται}" if Tf in (sp.tan, sp.cot) else ""
            return Families(T.FIN_ALL + L(x) + r" \in \mathbb{R}" + tail, T.TRIG_CHECK)
        arcs += got
    for v in points:
        for th in _point_angles(Tf, v):
            arcs.append((th, True, th, True))
    arcs.sort(key=lambda a_: float(a_[0]))
    if any(isinstance(v, sp.Expr) and v.has(sp.asin, sp.acos, sp.atan, sp.acot)
           and not v.is_number for a_ in arcs for v in (a_[0], a_[2])):
        return None
    arcs = [(sp.expand(p1 * U), s1, sp.expand(p2 * U), s2) for p1, s1, p2, s2 in arcs]
    if degrees() and not all(is_degrees(v) for a_ in arcs for v in (a_[0], a_[2])):
        # τοξημ(1/3) is no whole or decimal number of degrees
        raise Fail(TT.DEG_ANGLE)
    circle = _circle_text(Tf, c, nop, Tu) if basic and not points else None
    if circle:
        o.s(circle[0])
    o.s(circle[1] if circle else T.TRIG_ARCS.format(tu=Tu),
        r" \;\text{ ή }\; ".join(_arc_tex(arc, u) for arc in arcs))
    ufams = [(sp.expand(p1 + k * period), s1, sp.expand(p2 + k * period), s2)
             for p1, s1, p2, s2 in arcs]
    o.s(T.TRIG_PERIOD.format(p=A(period), kp=A(k * period)),
        r" \;\text{ ή }\; ".join(_arc_tex(fam, u) for fam in ufams))
    xfams = [fam if u == x else _point_solve(o, fam, u, x) if fam[0] == fam[2]
             else _dbl_solve(o, fam, u, x) for fam in ufams]
    if not _fam_check(clauses, x, xfams, P) or not _points_hold(clauses, x, xfams):
        return None
    if len(xfams) > 1:
        o.s(T.TRIG_UNION)
    got = Families(families_tex(xfams, x, abs(period / a)), T.TRIG_CHECK)
    got.fams, got.period = xfams, abs(period / a)
    return got


def families_tex(xfams, x, period):
    tex = r" \;\text{ ή }\; ".join(_fam_tex(X1, s1, X2, s2, x, period)
                                   for X1, s1, X2, s2 in xfams)
    return tex + r", \quad κ \in \mathbb{Z}"
