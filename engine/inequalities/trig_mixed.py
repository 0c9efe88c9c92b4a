"""Trigonometric inequalities with more than one function or angle, by the school routes:

    ημ²x + συνx > 1      ->  ημ²x = 1 − συν²x: only συνx, then t = συνx
    ημx + συνx > 1       ->  √2·ημ(x + π/4) > 1: one sine, then the circle
    ημ2x > ημx           ->  ημx(2συνx − 1) > 0: the sign over one period [0, 2π), then + 2κπ

Every answer is a set of families with κ, shown only after `_fam_check` sampled it over
several periods; a form no route takes gives None (the refusal of the dispatcher).
"""
import math

import sympy as sp

from engine.core import EV, L, LR, to_ln
from . import texts as T
from . import trig_circle as tr
from . import trig_texts as TT
from .attempt import bounded
from .relations import RLX
from .trig_angles import A, degrees, is_degrees, shown_members, unit

PERIOD_SECONDS = 1.5
MAX_POINTS = 40


def TL(e, x):
    """LaTeX of an expression with its trigonometric arguments in the shown units."""
    if degrees():
        return L(shown_members([e], x)[0])
    return L(e)


def TLR(e, x):
    """TL in the order written (e unevaluated)."""
    if degrees():
        return LR(shown_members([e], x)[0])
    return LR(e)


def _atoms(f, x):
    return {n for n in sp.preorder_traversal(f) if isinstance(n, tr.FUNCS) and n.has(x)}


def _linear(u, x):
    u = sp.expand(u)
    if not (u.is_polynomial(x) and sp.degree(u, x) == 1):
        return None
    a = u.coeff(x, 1)
    return a if a.is_number and a.is_real and a != 0 else None


# ---------------------------------------------------------------- a constant in disguise

def identity(o, q):
    """ημ²x + συν²x > 1, ημ2x ≥ 2ημxσυνx: by the identities the difference is a number."""
    f, x, op = q.f, q.x, q.op
    if len(_atoms(f, x)) < 2:
        return None
    P = common_period([f], x)
    if P is None:
        return None
    fx = _num([f], x)[0]
    vals = []
    for p in (0.3137, 1.1, 2.71, 4.4, 5.9):
        try:
            vals.append(fx(p))
        except (ValueError, ZeroDivisionError, OverflowError):
            continue
    if len(vals) < 3 or max(vals) - min(vals) > 1e-9:
        # not one number: no identity to look for
        return None
    g = bounded(lambda: sp.trigsimp(sp.expand_trig(f)))
    if g is None or g.has(x) or not (g.is_number and g.is_real):
        return None
    holds = {"<": g < 0, ">": g > 0, "<=": g <= 0, ">=": g >= 0}[op]
    o.s(TT.IDENTITY, TL(f, x) + " = " + L(g))
    where = f.has(sp.tan, sp.cot)
    o.s(TT.IDENTITY_ALWAYS.format(g=L(g), r=RLX[op], x=L(x),
                                  where=TT.PER_WHERE if where else "") if holds
        else TT.IDENTITY_NEVER.format(g=L(g), r=RLX[op]))
    # the samples are all (about) g: the identity itself is what is checked
    Pf, n = float(P), 0
    for i in range(60):
        p = -3 * Pf + 6 * Pf * (i + 0.37) / 60
        try:
            v = fx(p)
        except (ValueError, ZeroDivisionError, OverflowError):
            continue
        if abs(v - float(g)) > 1e-9:
            return None
        n += 1
    if n < 40:
        return None
    if not holds:
        return tr.Families(T.FIN_NONE, T.TRIG_CHECK)
    tail = r"\text{ όπου ορίζεται}" if where else ""
    return tr.Families(T.FIN_ALL + L(x) + r" \in \mathbb{R}" + tail, T.TRIG_CHECK)


# ---------------------------------------------------------------- |A| against |B|

def abs_squares(o, q):
    """|ημx| > |συνx|: both members are never negative, so the squares keep the order."""
    if not (isinstance(q.lhs, sp.Abs) and isinstance(q.rhs, sp.Abs)):
        return None
    a, b = q.lhs.args[0], q.rhs.args[0]
    if not (a.is_real is not False and b.is_real is not False):
        return None
    q2 = Q(sp.expand(a ** 2), sp.expand(b ** 2), q.op, q.x, q.ctx)
    o.s(TT.ABS_SQUARES, TL(a ** 2, q.x) + " " + RLX[q.op] + " " + TL(b ** 2, q.x))
    for route in (identity, to_one_function, one_sine, over_one_period):
        o2 = _scratch(o)
        got = route(o2, q2)
        if got is None:
            continue
        fams = getattr(got, "fams", None)
        if fams is None or fams == "all" or fams == []:
            return None
        # the families, checked against the inequality as typed
        if not (tr._fam_check([(q.f, q.op)], q.x, fams, float(got.period))
                and tr._points_hold([(q.f, q.op)], q.x, fams)):
            return None
        o.steps.extend(o2.steps)
        o.cas = bool(o.cas or o2.cas)
        return got
    return None


def _scratch(o):
    return type(o)()


# ---------------------------------------------------------------- one function by identities

def _even_only(f, fn, u):
    """f with every fn(u) in an even power, those powers replaced by (1 − other²)^k; else None."""
    other = sp.cos if fn is sp.sin else sp.sin
    g = f.replace(lambda e: e.is_Pow and e.base == fn(u) and e.exp.is_Integer and e.exp.is_even
                  and e.exp > 0,
                  lambda e: (1 - other(u) ** 2) ** (e.exp // 2))
    return None if g.has(fn(u)) else g


def to_one_function(o, q):
    """ημ² = 1 − συν² (or the other way), σφ = 1/εφ, συν2u by ημu or συνu alone."""
    f, x = q.f, q.x
    atoms = _atoms(f, x)
    args = {EV(n.args[0]) for n in atoms}
    if len(args) > 2:
        return None
    text, g = None, f
    if len(args) == 2:
        a, b = sorted(args, key=lambda v: float(abs(sp.expand(v).coeff(x, 1))))
        if sp.expand(b - 2 * a) != 0 or _linear(a, x) is None:
            return None
        fns = {type(n) for n in atoms if EV(n.args[0]) == a}
        doubles = {type(n) for n in atoms if EV(n.args[0]) == b}
        if doubles != {sp.cos} or len(fns) != 1 or fns - {sp.sin, sp.cos}:
            return None
        (fn,) = fns
        new = 1 - 2 * sp.sin(a) ** 2 if fn is sp.sin else 2 * sp.cos(a) ** 2 - 1
        shown = (sp.Add(1, -2 * sp.sin(a) ** 2, evaluate=False) if fn is sp.sin
                 else sp.Add(2 * sp.cos(a) ** 2, -1, evaluate=False))
        g = f.xreplace({sp.cos(b): new})
        text = TT.TO_ONE_DOUBLE.format(id=TL(sp.cos(b), x) + " = " + TLR(shown, x),
                                       tu=tr.tu_tex(fn, a, x))
    else:
        (u,) = args
        fns = {type(n) for n in atoms}
        if fns == {sp.sin, sp.cos}:
            for fn, keep in ((sp.sin, sp.cos), (sp.cos, sp.sin)):
                h = _even_only(f, fn, u)
                if h is not None:
                    g = h
                    ident = TL(sp.sin(u) ** 2 + sp.cos(u) ** 2, x) + " = 1"
                    text = TT.TO_ONE_SQ.format(id=ident, tu=tr.tu_tex(keep, u, x))
                    break
        elif fns == {sp.tan, sp.cot}:
            g = f.xreplace({sp.cot(u): 1 / sp.tan(u)})
            shown = A(sp.expand(u * unit()))
            text = TT.TO_ONE_COT.format(u=shown if sp.expand(u * unit()) == x
                                        else r"\left(" + shown + r"\right)")
    if text is None:
        return None
    g = sp.expand(EV(g))
    one = tr._one_function((g, sp.Integer(0)), x, any_g=True)
    if one is None:
        return None
    o.s(text, TL(g, x) + " " + RLX[q.op] + " 0")
    return tr._solve(o, [(f, q.op)], g, sp.Integer(0), q.op, x, q.ctx, *one)


# ---------------------------------------------------------------- α·ημu + β·συνu = R·ημ(u + φ)

def one_sine(o, q):
    f, x = sp.expand(q.f), q.x
    atoms = _atoms(f, x)
    args = {EV(n.args[0]) for n in atoms}
    if len(args) != 1 or {type(n) for n in atoms} != {sp.sin, sp.cos}:
        return None
    (u,) = args
    if _linear(u, x) is None:
        return None
    s, c = sp.Dummy("s"), sp.Dummy("c")
    h = sp.expand(f.xreplace({sp.sin(u): s, sp.cos(u): c}))
    if h.has(x) or not h.is_polynomial(s, c) or sp.Poly(h, s, c).total_degree() != 1:
        return None
    al, be = h.coeff(s, 1), h.coeff(c, 1)
    ga = sp.expand(h - al * s - be * c)
    if not all(v.is_number and v.is_real for v in (al, be, ga)) or al == 0 or be == 0:
        return None
    R = sp.sqrt(al ** 2 + be ** 2)
    phi = sp.atan2(be, al)
    if not (phi.is_number and phi.is_real):
        return None
    U = unit()
    if degrees() and not is_degrees(phi * U):
        return None
    w = sp.expand(u + phi)
    o.s(TT.LINCOMB.format(a=L(al), b=L(be), R=L(R), ca=L(sp.radsimp(al / R)),
                          sb=L(sp.radsimp(be / R)), phi=A(phi * U)),
        L(R) + r"\," + tr.tu_tex(sp.sin, w, x) + (" " + ("+ " if ga > 0 else "- ") + L(abs(ga))
                                                   if ga != 0 else "")
        + " " + RLX[q.op] + " 0")
    cval = sp.radsimp(-ga / R)
    Tu = tr.tu_tex(sp.sin, w, x)
    o.s(T.TRIG_ISOLATE.format(tu=Tu) + ":", Tu + " " + RLX[q.op] + " " + L(cval))
    nop = q.op
    S = {"<": sp.Interval.open(-sp.oo, cval), "<=": sp.Interval(-sp.oo, cval),
         ">": sp.Interval.open(cval, sp.oo), ">=": sp.Interval(cval, sp.oo)}[nop]
    return tr._answer(o, [(q.f, q.op)], x, sp.sin, w, S, (cval, nop))


# ---------------------------------------------------------------- the sign over one period

def _base_period(fn, a):
    return (sp.pi if fn in (sp.tan, sp.cot) else 2 * sp.pi) / abs(a)


def _lcm_ratio(rs):
    num = 1
    den = 0
    for r in rs:
        num = sp.ilcm(num, r.p)
        den = sp.igcd(den, r.q)
    return sp.Rational(num, den)


def common_period(fs, x):
    """The common period of expressions in which x enters only through trigonometric
    functions of linear arguments with commensurable coefficients, else None."""
    periods = []
    for f in fs:
        atoms = _atoms(f, x)
        if not atoms:
            continue
        if f.xreplace({n: sp.Dummy() for n in atoms}).has(x):
            return None
        for n in atoms:
            a = _linear(EV(n.args[0]), x)
            if a is None:
                return None
            periods.append(_base_period(type(n), a))
    if not periods:
        return None
    base = periods[0]
    ratios = [sp.nsimplify(p / base) for p in periods]
    if not all(r.is_Rational for r in ratios):
        return None
    return base * _lcm_ratio(ratios)


def _num(fs, x):
    return [sp.lambdify(x, to_ln(f), modules="math") for f in fs]


def _smallest(fs, x, P, marks):
    """The smallest P/n (n up to 12) that every expression repeats after, in numbers, and
    that takes each set of marked points of [0, P) (zeros, poles) onto itself."""
    fxs = _num(fs, x)
    pts = [0.3137 + 0.7713 * i for i in range(12)]
    Pf = float(P)
    for n in range(12, 1, -1):
        Q = Pf / n
        if (all(_same(fx, p, p + Q) for fx in fxs for p in pts)
                and all(_shifted(m, Q, Pf) for m in marks)):
            return P / n
    return P


def _shifted(points, Q, Pf):
    fl = [float(p) % Pf for p in points]
    for p in fl:
        q = (p + Q) % Pf
        if not any(min(abs(q - r), Pf - abs(q - r)) < 1e-9 for r in fl):
            return False
    return True


def _same(fx, p, q):
    try:
        a = fx(p)
    except (ValueError, ZeroDivisionError, OverflowError):
        a = None
    try:
        b = fx(q)
    except (ValueError, ZeroDivisionError, OverflowError):
        b = None
    if a is None or b is None:
        return a is None and b is None
    return abs(a - b) <= 1e-9 * (1 + abs(a))


def _finite(S):
    if S is None or not isinstance(S, sp.FiniteSet):
        return S == sp.S.EmptySet
    return all(v.is_number and v.is_real and len(v.free_symbols) == 0 for v in S.args)


def _points(f, x, P):
    """(zeros, poles) of f in [0, P), exact; None when the algebra system cannot list them."""
    I = sp.Interval.Ropen(0, P)
    Z = bounded(sp.solveset, f, x, I, seconds=PERIOD_SECONDS)
    if not _finite(Z):
        return None
    poles = set()
    for n in _atoms(f, x):
        zero_of = {sp.tan: sp.cos, sp.cot: sp.sin}.get(type(n))
        if zero_of is not None:
            S = bounded(sp.solveset, zero_of(n.args[0]), x, I, seconds=PERIOD_SECONDS)
            if not _finite(S):
                return None
            poles |= set(S)
    den = sp.fraction(sp.together(f))[1]
    if den.has(x):
        S = bounded(sp.solveset, den, x, I, seconds=PERIOD_SECONDS)
        if not _finite(S):
            return None
        poles |= set(S)
    zeros = [z for z in Z if not any(z == p for p in poles)]
    return zeros, sorted(poles, key=float)


def _value(f, x, p):
    """f at p to 30 digits, or None where it is not defined."""
    try:
        v = sp.N(f.subs(x, p), 30)
    except (ValueError, ZeroDivisionError, TypeError):
        return None
    if v.has(sp.zoo, sp.nan, sp.oo, -sp.oo) or not v.is_number or v.is_real is False:
        return None
    v = sp.re(v)
    return v


def _truth(clauses, x, p, poles):
    if any(p == q for q in poles):
        return False
    for f, op in clauses:
        v = _value(f, x, p)
        if v is None:
            return False
        if abs(v) < 1e-25:
            if op in ("<", ">", "!="):
                return False
        elif not {"<": v < 0, ">": v > 0, "<=": v < 0, ">=": v > 0, "!=": True}[op]:
            return False
    return True


def _mid(a, b):
    fa, fb = float(a), float(b)
    m = sp.nsimplify((fa + fb) / 2, rational=True, tolerance=abs(fb - fa) / 100)
    return m


class Period:
    """The truth of clauses over one period [0, P): the elements point, segment, point ..."""

    def __init__(self, clauses, x, P, pts, poles):
        self.x, self.P = x, P
        pts = sorted(set([sp.Integer(0)] + list(pts) + list(poles)), key=float)
        self.pts, self.poles = pts, poles
        ends = pts[1:] + [P]
        self.elems = []
        for p, q in zip(pts, ends):
            self.elems.append(("pt", p, p, _truth(clauses, x, p, poles)))
            self.elems.append(("seg", p, q, _truth(clauses, x, _mid(p, q), poles)))

    def runs(self):
        """'all', [] (never) or the pieces (lo, lo closed, hi, hi closed) of one period,
        a piece across a multiple of P written around it (−π/2 < x < π/2)."""
        tr = [e[3] for e in self.elems]
        if all(tr):
            return "all"
        if not any(tr):
            return []
        n, P = len(self.elems), self.P
        s0 = tr.index(False)
        out, cur = [], None
        for j in range(s0 + 1, s0 + n + 1):
            kind, a, b, ok = self.elems[j % n]
            shift = P * (j // n)
            if ok:
                lo = (a + shift, kind == "pt")
                hi = (b + shift, kind == "pt")
                cur = [lo, hi] if cur is None else [cur[0], hi]
            elif cur is not None:
                out.append(cur)
                cur = None
        if cur is not None:
            out.append(cur)
        pieces = []
        for (lo, lc), (hi, hc) in out:
            # a multiple of P strictly inside: written around 0, else started in [0, P)
            m = math.floor(float(lo / P)) + 1
            if not float(m * P) < float(hi):
                m -= 1
            lo, hi = sp.expand(lo - m * P), sp.expand(hi - m * P)
            pieces.append((sp.nsimplify(lo) if lo.is_Float else lo, lc,
                           sp.nsimplify(hi) if hi.is_Float else hi, hc))
        return sorted(pieces, key=lambda p_: float(p_[0]))


def _piece_tex(piece, x):
    lo, lc, hi, hc = piece
    if lo == hi:
        return L(x) + " = " + A(lo)
    return A(lo) + " " + tr._sign(lc) + " " + L(x) + " " + tr._sign(hc) + " " + A(hi)


def _pieces_tex(pieces, x):
    return r" \;\text{ ή }\; ".join(_piece_tex(p, x) for p in pieces)


def _sym(v):
    if v is None:
        return T.BAR
    if abs(v) < 1e-25:
        return "0"
    return "+" if v > 0 else T.MINUS


def _table(o, factors, f, x, per):
    """The sign of each factor and of the whole on the segments of the period."""
    inner = [p for p in per.pts if p != 0]
    head = [A(sp.Integer(0))] + [A(p) for p in inner] + [A(per.P)]
    segs = [e for e in per.elems if e[0] == "seg"]
    rows = []

    def row(label, g):
        cells = [label]
        for i, (_, a, b, _) in enumerate(segs):
            cells.append(_sym(_value(g, x, _mid(a, b))))
            if i < len(inner):
                v = _value(g, x, inner[i])
                cells.append("" if v is not None and abs(v) >= 1e-25 else _sym(v))
        return cells

    if len(factors) > 1:
        for g in factors:
            lab = TL(g, x)
            rows.append(row(r"\left(" + lab + r"\right)" if g.is_Add else lab, g))
    last = row(T.TOTAL if len(factors) > 1 else TL(f, x), f)
    for i, p in enumerate(inner):
        if any(p == q for q in per.poles):
            last[2 + 2 * i] = T.BAR
    rows.append(last)
    o.table(TT.PER_TABLE, head, rows, "sign")


def _families(pieces, P):
    k = tr.kappa()
    return [(sp.expand(lo + k * P), lc, sp.expand(hi + k * P), hc) for lo, lc, hi, hc in pieces]


def _finish(o, clauses, x, P, pieces, defined_everywhere):
    Pf = float(P)
    if pieces == "all":
        o.s(TT.PER_ALWAYS.format(x=L(x), where="" if defined_everywhere else TT.PER_WHERE))
        if not tr._fam_check(clauses, x, [], Pf, every=True):
            return None
        tail = "" if defined_everywhere else r"\text{ όπου ορίζεται}"
        got = tr.Families(T.FIN_ALL + L(x) + r" \in \mathbb{R}" + tail, T.TRIG_CHECK)
        fams = "all"
    elif not pieces:
        o.s(TT.PER_NEVER)
        if not tr._fam_check(clauses, x, [], Pf, every=False):
            return None
        got, fams = tr.Families(T.FIN_NONE, T.TRIG_CHECK), []
    else:
        fams = _families(pieces, P)
        o.s(TT.PER_ADD.format(kp=A(tr.kappa() * P)),
            r" \;\text{ ή }\; ".join(tr._fam_tex(X1, s1, X2, s2, x, P)
                                     for X1, s1, X2, s2 in fams))
        if not tr._fam_check(clauses, x, fams, Pf) or not tr._points_hold(clauses, x, fams):
            return None
        got = tr.Families(tr.families_tex(fams, x, P), T.TRIG_CHECK)
    # for a system: the families themselves, to meet a bounded set
    got.fams, got.period, got.everywhere = fams, P, defined_everywhere
    return got


def _prepare(clauses, x):
    """(P, per) of clauses over one common period, or None."""
    fs = [f for f, _ in clauses]
    P = common_period(fs, x)
    if P is None:
        return None
    zeros, poles, marks = [], set(), []
    for f in fs:
        got = _points(f, x, P)
        if got is None:
            return None
        zeros += got[0]
        poles |= set(got[1])
        marks += [got[0], got[1]]
    Q = _smallest(fs, x, P, marks)
    if Q != P:
        # one shorter period is enough: its own points only
        P = Q
        zeros = [z for z in zeros if float(z) < float(P) - 1e-12]
        poles = {p for p in poles if float(p) < float(P) - 1e-12}
    if len(zeros) + len(poles) > MAX_POINTS:
        return None
    if degrees() and not all(is_degrees(v) for v in list(zeros) + list(poles) + [P]):
        return None
    return P, Period(clauses, x, P, zeros, sorted(poles, key=float))


def over_one_period(o, q):
    """f op 0 with x only in trigonometric functions of commensurable linear arguments."""
    f, x, op = q.f, q.x, q.op
    got = _prepare([(f, op)], x)
    if got is None:
        return None
    P, per = got
    if q.rhs != 0:
        moved = sp.Add(*(list(sp.Add.make_args(q.lhs)) + [-t for t in sp.Add.make_args(q.rhs)]),
                       evaluate=False)
        o.s(TT.PER_MOVE, TLR(moved, x) + " " + RLX[op] + " 0")
    factors = [f]
    coeffs = [abs(_linear(EV(n.args[0]), x)) for n in _atoms(f, x)]
    small = all((c / min(coeffs)).is_Integer and c / min(coeffs) <= 6 for c in coeffs)
    if small and not f.has(sp.tan, sp.cot):
        # ημ3x is 3ημx − 4ημ³x; ημ(10^9 x) is not expanded
        g = sp.factor(sp.expand_trig(f))
        facs = [m for m in sp.Mul.make_args(g) if m.has(x)]
        if len(facs) > 1:
            o.s(TT.PER_FACTOR, TL(g, x) + " " + RLX[op] + " 0")
            factors = facs
    o.s(TT.PER_PERIOD.format(p=A(P)))
    zeros = [p for p in per.pts if not any(p == q_ for q_ in per.poles)
             and _value(f, x, p) is not None and abs(_value(f, x, p)) < 1e-25]
    text = (TT.PER_POINTS.format(p=A(P), z=", ".join(A(z) for z in zeros)) if zeros
            else TT.PER_NO_POINTS.format(p=A(P)))
    if per.poles:
        text += TT.PER_POLES.format(z=", ".join(A(z) for z in per.poles))
    o.s(text + ".")
    _table(o, factors, f, x, per)
    pieces = per.runs()
    if pieces not in ("all", []):
        o.s(TT.PER_ONE, _pieces_tex(pieces, x))
    return _finish(o, [(f, op)], x, P, pieces, not per.poles)


def periodic_clauses(o, clauses, x, rels):
    """Several relations at once (a chain, a system): each over one common period, then the
    values that satisfy them all, then + κP. `rels` is the LaTeX of each relation."""
    got = _prepare(clauses, x)
    if got is None:
        return None
    P, per = got
    o.s(TT.PER_ALL.format(p=A(P), x=L(x)))
    for (f, op), rel in zip(clauses, rels):
        one = Period([(f, op)], x, P, per.pts, []).runs()
        if one == "all":
            o.s(TT.PER_CLAUSE_ALL.format(rel=rel, x=L(x)), sub=True)
        elif not one:
            o.s(TT.PER_CLAUSE_NONE.format(rel=rel, x=L(x)), sub=True)
        else:
            o.s(TT.PER_CLAUSE.format(rel=rel, sol=_pieces_tex(one, x)), sub=True)
    pieces = per.runs()
    if pieces not in ("all", []):
        o.s(TT.PER_ONE, _pieces_tex(pieces, x))
    return _finish(o, clauses, x, P, pieces, not per.poles)


class Q:
    """One inequality f op 0 as the routes see it: f = lhs − rhs (evaluated)."""

    def __init__(self, lhs, rhs, op, x, ctx):
        self.lhs, self.rhs, self.op, self.x, self.ctx = lhs, rhs, op, x, ctx
        self.f = lhs - rhs


ROUTES = [identity, abs_squares, to_one_function, one_sine, over_one_period]
