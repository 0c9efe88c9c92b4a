"""Checks of an answer: an exact comparison with the algebra system's own set, and sampling.

A clause is (members, signs), the members evaluated and written with natural logarithms:
1 < 2x + 1 <= 5 is ([1, 2x + 1, 5], ["<", "<="]); a condition x != 3 is ([x, 3], ["!="]).
`verdict` is True when the answer passed, False when it is refuted, None when it could not be
decided.
"""
import math

import sympy as sp
from sympy.solvers.inequalities import reduce_rational_inequalities

from engine.core import EV, to_ln
from engine.core.budget import limit
from .problem import lost_conditions, typed_denominators
from .relations import REL
from .sets import _simp_set, boundary_points

TOL = 1e-12
ZERO = sp.Float("1e-20")
GRID = tuple(i / 7 + 0.0137 for i in range(-210, 211))
FAR = (-1000.0, -100.0, -40.0, 40.0, 100.0, 1000.0)
MIN_DECIDED = 100       # fewer decided points than this prove nothing
MAX_ABS = 3             # absolute values beyond which the exact reference is not asked for
NEAR = 1e-4
CLOSE_GRID = tuple(sp.Rational(i, 7) + sp.Rational(1, 1000) for i in range(-140, 141))
REFERENCE_SECONDS = 1.5   # beyond this the algebra system's own set is not waited for
CLOSE_FAR = tuple(sp.Integer(v) for v in (-1000, -100, -25, 25, 100, 1000))


def clauses_of(raws, ops, x=None):
    """The clauses of a chain as typed; a denominator that evaluation cancels (x^2/x) stays
    as a condition of its own."""
    raws = [sp.sympify(r) for r in raws]
    out = [([to_ln(EV(r)) for r in raws], list(ops))]
    if x is not None:
        for r in raws:
            for d in typed_denominators(r, x):
                out.append(([d, sp.S.Zero], ["!="]))
        for b, rel in lost_conditions(raws, x):
            out.append(([b, sp.S.Zero], [rel]))
    return out


# --- the reference set ----------------------------------------------------------------------

def _relation_set(a, op, b, x):
    if op == "!=":
        roots = sp.solveset(sp.Eq(a, b), x, sp.S.Reals)
        return sp.Complement(sp.S.Reals, roots)
    d = a - b
    if d.has(sp.Abs):
        S = _abs_reference(d, op, x)
        if S is not None:
            return S
    if d.free_symbols <= {x} and d.is_rational_function(x):
        polys = [sp.Poly(p, x) for p in sp.fraction(sp.together(d))]
        if all(c.is_Rational for p in polys for c in p.all_coeffs()):
            # root isolation of its own: exact, and CRootOf where a root has no radical form
            return reduce_rational_inequalities([[REL[op](d, 0)]], x, relational=False)
        if max(p.degree() for p in polys) > 2:
            return None     # irrational coefficients beyond the quadratic: sampling decides
    if len({n for n in sp.preorder_traversal(d) if isinstance(n, sp.Abs)}) > MAX_ABS:
        return None         # solveset splits every absolute value in two: sampling decides
    return sp.solveset(REL[op](a, b), x, sp.S.Reals)


def _abs_reference(d, op, x):
    """d op 0 with absolute values of polynomials: on each stretch between the zeros of the
    inner parts every absolute value has one sign, and the rest is a rational inequality."""
    from .sign_table import real_roots
    abss = [n for n in sp.preorder_traversal(d) if isinstance(n, sp.Abs)]
    inner = [a.args[0] for a in abss]
    if d.free_symbols != {x} or any(g.has(sp.Abs) or not g.is_polynomial(x) for g in inner):
        return None
    cuts = []
    for g in inner:
        if g.has(x):
            for r in real_roots(sp.expand(g), x):
                if not any(r == c for c in cuts):
                    cuts.append(r)
    cuts.sort(key=lambda v: float(sp.N(v, 20)))
    edges = [sp.S.NegativeInfinity] + cuts + [sp.oo]
    parts = []
    for lo, hi in zip(edges, edges[1:]):
        region = sp.Interval(lo, hi, True, True) if lo is sp.S.NegativeInfinity else \
            sp.Interval(lo, hi, False, True)
        t = (lo + hi) / 2 if lo.is_finite and hi.is_finite else (
            hi - 1 if lo is sp.S.NegativeInfinity and hi.is_finite else
            lo + 1 if lo.is_finite else sp.Integer(0))
        rep = {a: (a.args[0] if sp.N(a.args[0].subs(x, t)) >= 0 else -a.args[0])
               for a in abss}
        e = d.xreplace(rep)
        if not e.is_rational_function(x):
            return None
        if not e.has(x):
            inside = bool(REL[op](e, 0))
            parts.append(region if inside else sp.S.EmptySet)
            continue
        S = reduce_rational_inequalities([[REL[op](e, 0)]], x, relational=False)
        parts.append(sp.Intersection(S, region))
    return sp.Union(*parts)


def reference_set(clauses, x):
    """The algebra system's set of all clauses, or None when it has no closed form."""
    sets = []
    for members, ops in clauses:
        for a, op, b in zip(members, ops, members[1:]):
            S = None
            with limit(REFERENCE_SECONDS):
                try:
                    S = _relation_set(a, op, b, x)
                except (NotImplementedError, ValueError, TypeError):
                    # solveset refuses some valid inequalities with these
                    return None
            if S is None or S.has(sp.ConditionSet) or S.has(sp.ImageSet):
                return None
            if S.has(sp.log):
                # ends such as -log(4)/log(2) compare with -2 only once simplified
                S = _simp_set(S)
            sets.append(S)
    return sp.Intersection(*sets) if len(sets) > 1 else sets[0]


# --- membership ------------------------------------------------------------------------------

def _float_parts(S):
    """(intervals, points, removed points) as floats, or None for a set of another shape."""
    f = lambda v: float(sp.N(v, 20))  # noqa: E731
    if S == sp.S.EmptySet:
        return [], [], []
    if S == sp.S.Reals:
        return [(-math.inf, math.inf, True, True)], [], []
    if isinstance(S, sp.Interval):
        return [(f(S.start), f(S.end), S.left_open, S.right_open)], [], []
    if isinstance(S, sp.FiniteSet):
        return [], [f(p) for p in S.args], []
    if isinstance(S, sp.Union):
        ivs, pts, rem = [], [], []
        for a in S.args:
            got = _float_parts(a)
            if got is None or got[2]:
                return None
            ivs += got[0]
            pts += got[1]
        return ivs, pts, rem
    if isinstance(S, sp.Complement) and isinstance(S.args[1], sp.FiniteSet):
        got = _float_parts(S.args[0])
        if got is None or got[2]:
            return None
        return got[0], got[1], [f(p) for p in S.args[1].args]
    return None


def _float_member(S):
    parts = _float_parts(S)
    if parts is None:
        return lambda t: _exact_member(S, sp.Float(t)) is True
    ivs, pts, rem = parts

    def member(t):
        if any(abs(t - r) <= TOL for r in rem):
            return False
        if any(abs(t - p) <= TOL for p in pts):
            return True
        for lo, hi, lopen, ropen in ivs:
            if (lo < t or (not lopen and lo == t)) and (t < hi or (not ropen and t == hi)):
                return True
        return False
    return member


def _exact_member(S, p):
    got = S.contains(p)
    if got == sp.true:
        return True
    if got == sp.false:
        return False
    return None


# --- truth of the clauses at a point --------------------------------------------------------

def _float_holds(a, op, b):
    if op == "<":
        return a < b
    if op == ">":
        return a > b
    if op == "<=":
        return a <= b + TOL
    if op == ">=":
        return a >= b - TOL
    return abs(a - b) > TOL


def _truth_at_float(funcs, t):
    """True/False at t; None when a value overflows or two values are too close to compare
    (the point says nothing)."""
    for fs, ops in funcs:
        vals = []
        for fn in fs:
            try:
                v = fn(t)
            except (ValueError, ZeroDivisionError, TypeError):
                return False
            except (OverflowError, NameError):
                # too big for a float, or a function the math module lacks: no verdict here
                return None
            if isinstance(v, complex):
                if abs(v.imag) > TOL:
                    return False
                v = v.real
            try:
                v = float(v)
            except OverflowError:
                # a constant member beyond floats (10^400): no verdict here
                return None
            if math.isnan(v):
                return False
            vals.append(v)
        pairs = list(zip(vals, ops, vals[1:]))
        if any(abs(a - b) <= TOL * (1 + abs(a) + abs(b)) for a, _op, b in pairs):
            # too close to call in floating point (next to a root of high order)
            return None
        if not all(_float_holds(a, op, b) for a, op, b in pairs):
            return False
    return True


def _exact_value(e, x, p):
    v = e.subs(x, p)
    if v.has(sp.zoo, sp.nan, sp.oo, sp.S.NegativeInfinity):
        return None
    n = sp.N(v, 30)
    if not n.is_number:
        return None
    re_, im = n.as_real_imag()
    if abs(im) > ZERO:
        return None
    return re_


def _truth_at_exact(clauses, x, p):
    for members, ops in clauses:
        vals = [_exact_value(e, x, p) for e in members]
        if any(v is None for v in vals):
            return False
        for a, op, b in zip(vals, ops, vals[1:]):
            d = a - b
            if abs(d) < ZERO:
                d = 0
            if op == "!=":
                ok = d != 0
            else:
                ok = bool(REL[op](d, 0))
            if not ok:
                return False
    return True


def _lambdas(clauses, x):
    funcs = []
    for members, ops in clauses:
        if any(e.free_symbols - {x} for e in members):
            return None
        fs = [sp.lambdify(x, e, "math") for e in members]
        funcs.append((fs, ops))
    return funcs


def _ineq_sample(ss, clauses, x, extra=()):
    """Sampling: the truth of the clauses at many points, and exactly at every end of the
    answer (and of `extra`), must agree with membership in the answer."""
    funcs = _lambdas(clauses, x)
    if funcs is None:
        return None
    member = _float_member(ss)
    ends = boundary_points(ss)
    for p in extra:
        if not any(p == q for q in ends):
            ends.append(p)
    pts = list(GRID) + list(FAR)
    for b in ends:
        fb = float(sp.N(b, 20))
        pts += [fb - NEAR, fb + NEAR]
    decided = 0
    for t in pts:
        truth = _truth_at_float(funcs, t)
        if truth is None:
            continue
        decided += 1
        if truth != member(t):
            return False
    if decided < MIN_DECIDED:
        return None
    approx = [float(sp.N(p, 20)) for p in boundary_points(ss) if p.has(sp.Float)]
    for b in ends:
        inside = _exact_member(ss, b)
        if inside is None or b.has(sp.Float):
            # a float end is not the root itself: only its neighbours say something
            continue
        if any(abs(float(sp.N(b, 20)) - a) <= NEAR * 1e-3 for a in approx):
            # an exact end next to an approximate end of the answer: the same root, written
            # two ways; membership there says nothing
            continue
        if _truth_at_exact(clauses, x, b) != inside:
            return False
    return True


# --- comparing two sets ---------------------------------------------------------------------

def _decided(D):
    """Whether a set is plainly intervals and points with numeric ends."""
    if D == sp.S.EmptySet or isinstance(D, sp.FiniteSet):
        return all(p.is_number for p in getattr(D, "args", ()))
    if isinstance(D, sp.Interval):
        return D.start.is_number and D.end.is_number
    if isinstance(D, sp.Union):
        return all(_decided(a) for a in D.args)
    return False


def _thin(D):
    """An interval so narrow that it may only be two writings of one number."""
    pieces = D.args if isinstance(D, sp.Union) else (D,)
    for a in pieces:
        if isinstance(a, sp.Interval) and a.start.is_finite and a.end.is_finite:
            if float(sp.N(a.end - a.start, 30)) < 1e-9:
                return True
    return False


def _symdiff(A, B):
    return sp.Union(sp.Complement(A, B), sp.Complement(B, A))


def _sets_close(A, B):
    """Equal sets. False as soon as the exact difference is decided and not empty; sampling
    (every end and isolated point of both sets, and points beyond +-20) only when the
    difference cannot be decided."""
    try:
        if A == B or _symdiff(A, B) == sp.S.EmptySet:
            return True
        A, B = _simp_set(A), _simp_set(B)
        if A == B:
            return True
        D = _symdiff(A, B)
        if D == sp.S.EmptySet:
            return True
        if _decided(D) and not _thin(D):
            return False
    except TypeError:
        # SymPy cannot order two symbolic ends (sqrt(log 4) against log 10): sample instead
        pass
    fa, fb = _float_member(A), _float_member(B)
    for p in CLOSE_GRID + CLOSE_FAR:
        t = float(p)
        if fa(t) != fb(t):
            return False
    for p in boundary_points(A) + boundary_points(B):
        if p.has(sp.Float):
            continue        # an approximate end: its neighbours were sampled above
        a, b = _exact_member(A, p), _exact_member(B, p)
        if a is None or b is None or a != b:
            return False
    return True


# --- the verdict -----------------------------------------------------------------------------

def verdict(ss, clauses, x, exact=True):
    """True: the answer passed; False: it is refuted; None: undecided."""
    ref = reference_set(clauses, x) if exact else None
    extra = boundary_points(ref) if ref is not None else ()
    sampled = _ineq_sample(ss, clauses, x, extra)
    if sampled is False:
        return False
    if ref is None:
        return sampled
    if _sets_close(ss, ref):
        return True
    if sampled and _ineq_sample(ref, clauses, x, boundary_points(ss)) is False:
        # the algebra system's own set is refuted by sampling (it has such faults, as
        # ||x| - 1| < 2 solved as every x); the sampled answer stands
        return True
    if _plainly_apart(ss, ref) and _ineq_sample(ref, clauses, x, boundary_points(ss)) is not False:
        # an exact reference, not refuted, that differs by whole intervals or points: the
        # answer is wrong even where sampling could not tell (ends near 10^200)
        return False
    return None


def _plainly_apart(A, B):
    """A and B differ by intervals or points with numeric ends, A has no approximate end."""
    if A.has(sp.Float) or B.has(sp.Float):
        return False
    try:
        D = _symdiff(_simp_set(A), _simp_set(B))
        return D != sp.S.EmptySet and _decided(D) and not _thin(D)
    except TypeError:
        # SymPy cannot order the ends: nothing is plain
        return False


def _ineq_check(ss, raws, ops, x):
    """The check of one inequality or chain as typed: True when it passed."""
    return verdict(ss, clauses_of(raws, ops), x) is True
