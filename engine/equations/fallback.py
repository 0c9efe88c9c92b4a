"""The last resort: the algebra system, an obvious root, numerical roots.

School-style arguments are tried first (a product of factors, an extremum,
an obvious root with monotonicity); otherwise the answer is marked `cas`.

    x^x = 27  ->  x > 0, x = 3: 3^3 = 27, unique since x^x grows for x > 1
    e^x = 3 - x  ->  numerical root x ≈ 0.79205996 (approx)
"""
import sympy as sp

from engine.core import EV, NUMERIC_REFUSES, SYMPY_REFUSES, Fail, L, chain, subs_show, to_ln
from engine.core.budget import check, limit
from . import texts as T
from .common import Sol, _absorb, trial
from .final import dec
from .mixed import _extremum_eq, _mono_root, _prod_eq
from .simplest import simplest
from .verify import EVAL_REFUSES, as_number, defined_at, maybe_real, real_solutions

NSOLVE_STARTS = (-5, -2, -1, -0.3, 0.5, 1, 2, 5)
NSOLVE_SECONDS = 0.3   # one start of Newton's method
NROOTS_SECONDS = 2.0   # all of them
SIMPLIFY_SECONDS = 0.5
SOLVE_SECONDS = 1.5    # the algebra system's solve of an equation with parameters
XX_MAX = 7
SCAN_MAX = 12


def fall_back(out, q):
    """The algebra system's turn for an equation no school method answered."""
    return generic_eq(out, q.lhs_e, q.rhs_e, q.x, raw=(q.lhs, q.rhs))


def generic_eq(out, lhs, rhs, x, raw=None):
    """raw: the sides as typed, whose denominators count even when they cancel."""
    f = to_ln(lhs) - to_ln(rhs)
    for fn, args in ((_prod_eq, (lhs - rhs, x, lhs, rhs)), (_extremum_eq, (f, x))):
        got = trial(fn, *args, school=True)
        if got:
            _absorb(out, got[1])
            return got[0]
    out.cas = True
    if f.free_symbols - {x}:
        return _with_params(out, f, x)
    sides = tuple(to_ln(e) for e in (raw or (lhs, rhs)))
    s = real_solutions(f, x, sides)
    k = _xx_root(lhs, rhs, x)
    if k is not None:
        out.cas = False
        X, n = L(x), int(rhs)
        out.s(T.XX_RESTRICT.format(x=X))
        out.s(T.XX_TRIAL, "%s = %d: \\quad %d^{%d} = %d \\;\\checkmark" % (X, k, k, k, n))
        out.s(T.XX_UNIQUE.format(x=X, n=n))
        return Sol([sp.Integer(k)])
    if s is None or s.has(sp.ConditionSet):
        got = trial(_mono_root, f, x, lhs, rhs)
        if got:
            _absorb(out, got[1])
            out.cas = False   # an obvious root shown unique by monotonicity
            return got[0]
        return _numeric(out, f, x, lhs, sides)
    out.s(T.CAS_SOLVE)
    return _from_set(s, x)


def _with_params(out, f, x):
    out.s(T.CAS_PARAMS.format(x=L(x)))
    sols = None
    with limit(SOLVE_SECONDS):
        try:
            sols = sp.solve(f, x)
        except NotImplementedError:
            sols = None
    if sols is None:
        raise Fail(T.NOT_SOLVED)
    vals = []
    for v in sols:
        with limit(SIMPLIFY_SECONDS):
            v = sp.simplify(v, ratio=1.2)
        if v.has(sp.Piecewise, sp.nan):
            raise Fail(T.NOT_SOLVED)  # a value that holds only under conditions
        if maybe_real(v) and not any(sp.simplify(v - w) == 0 for w in vals):
            vals.append(v)
    if _wrong_somewhere(vals, f, x):
        raise Fail(T.NOT_SOLVED)
    period = _period(f, x)
    if period is None and any(isinstance(n, (sp.sin, sp.cos, sp.tan, sp.cot)) and n.has(x)
                              for n in sp.preorder_traversal(f)):
        raise Fail(T.NOT_SOLVED)  # ημ(ax) = 0: a period with letters, solve gives {0, π/a}
    if not vals and period is None and _missed_somewhere(vals, f, x):
        # "impossible" although real roots exist at some values (the note covers values
        # missed beside others found, not an answer of none)
        raise Fail(T.NOT_SOLVED)
    if vals and period is not None:
        # solve gives the values of one period; the answer is their families
        k = _kappa()
        fams = [v + period * k for v in vals]
        text = r" \;\text{ ή }\; ".join(L(x) + " = " + L(v) for v in fams)
        return Sol(fams, kind="general", text=text + r", \quad κ \in \mathbb{Z}")
    return Sol(vals) if vals else Sol(kind="none")


def _period(f, x):
    if not f.has(sp.sin, sp.cos, sp.tan, sp.cot):
        return None
    try:
        p = sp.periodicity(f, x)
    except SYMPY_REFUSES:
        return None  # periodicity refuses the form: no period
    return p if p is not None and p.is_number and p.is_positive else None


PARAM_TRIES = (2, sp.Rational(1, 3), -3, sp.Rational(5, 2), -1)


def _wrong_somewhere(vals, f, x):
    """At some sample values of the parameters a value is real and in the domain
    but is no root (as √x = a gives x = a² also for a < 0)."""
    params = sorted(f.free_symbols - {x}, key=lambda s: s.name)
    for i in range(len(PARAM_TRIES)):
        sub = {p: PARAM_TRIES[(i + j) % len(PARAM_TRIES)] for j, p in enumerate(params)}
        g = f.subs(sub)
        for v in vals:
            w = v.subs(sub)
            if w.has(sp.zoo, sp.nan) or not maybe_real(w) or not defined_at(g, x, w):
                continue
            try:
                d = complex(sp.N(g.subs(x, w), 30))
            except (TypeError, ValueError):
                continue
            if abs(d) > 1e-8:
                return True
    return False


MISSED_SECONDS = 0.4   # the real roots at one sample value of the parameters


def _missed_somewhere(vals, f, x):
    """At some sample values of the parameters the equation has a real root that none of
    the values gives (|x| + √x = a, where solve finds nothing)."""
    params = sorted(f.free_symbols - {x}, key=lambda s: s.name)
    for i in range(len(PARAM_TRIES)):
        sub = {p: PARAM_TRIES[(i + j) % len(PARAM_TRIES)] for j, p in enumerate(params)}
        s = None
        with limit(MISSED_SECONDS):
            s = sp.solveset(f.subs(sub), x, sp.S.Reals)
        if s is None or s == sp.S.EmptySet or s.has(sp.ConditionSet):
            continue  # no roots there, or the library cannot tell
        if not isinstance(s, sp.FiniteSet):
            return True  # whole intervals of roots, the values are points
        have = []
        for v in vals:
            try:
                w = complex(sp.N(v.subs(sub), 30))
            except EVAL_REFUSES:
                continue  # undefined at this value of the parameters
            if abs(w.imag) < 1e-12:
                have.append(w.real)
        for r in s:
            try:
                r = complex(sp.N(r, 30))
            except EVAL_REFUSES:
                return True
            if abs(r.imag) < 1e-12 and not any(abs(r.real - w) < 1e-8 * max(1, abs(w))
                                                for w in have):
                return True
    return False


def _xx_root(lhs, rhs, x):
    if not (lhs == x ** x and rhs.is_Integer and rhs > 1):
        return None
    for k in range(2, XX_MAX + 1):
        if k ** k == rhs:
            return k
    return None


def _kappa():
    return sp.Symbol("κ", integer=True)


def _from_set(s, x):
    X = L(x)
    if isinstance(s, sp.FiniteSet):
        vals = sorted((simplest(as_number(v)) for v in s), key=lambda v: float(sp.re(sp.N(v))))
        if any(v.has(sp.CRootOf, sp.Float) for v in vals):
            return Sol([sp.Float(sp.N(v, 12), 8) if v.has(sp.CRootOf, sp.Float) else v
                        for v in vals], approx=True)
        return Sol(vals) if vals else Sol(kind="none")
    if s == sp.S.EmptySet:
        return Sol(kind="none")
    if s == sp.S.Reals:
        return Sol(kind="all")
    gaps = None
    parts = s.args if isinstance(s, sp.Union) else (s,)
    if all(isinstance(p, sp.Interval) for p in parts):
        try:
            gaps = sp.Complement(sp.S.Reals, s)
        except SYMPY_REFUSES:
            gaps = None  # a union the library cannot complement: no gaps
    if isinstance(gaps, sp.FiniteSet) and all(v.is_real for v in gaps):
        return Sol(sorted(gaps, key=lambda v: float(sp.N(v))), kind="allbut")
    fams = _families(s)
    if fams:
        text = r" \;\text{ ή }\; ".join(X + " = " + L(v) for v in fams)
        return Sol(fams, kind="general", text=text + r", \quad κ \in \mathbb{Z}")
    if s.has(sp.I, sp.ImageSet, sp.ConditionSet):
        # families left in complex form (ℝ ∩ {−i(i(2nπ + …)) + ln …}): no answer to show
        raise Fail(T.NOT_SOLVED)
    return Sol(_samples(s), kind="general", text=X + r" \in " + L(s))


def _families(s):
    parts = s.args if isinstance(s, sp.Union) else (s,)
    k, fams = _kappa(), []
    for p in parts:
        if not (isinstance(p, sp.ImageSet) and p.base_sets == (sp.S.Integers,)):
            return None
        lam = p.lamda
        if len(lam.variables) != 1:
            return None
        fams.append(lam.expr.subs(lam.variables[0], k))
    return fams


def _samples(s, limit=6):
    """A few points of a real set, for the check by sampling."""
    pts = []
    parts = s.args if isinstance(s, sp.Union) else (s,)
    for p in parts:
        if isinstance(p, sp.Interval):
            a, b = p.start, p.end
            if a.is_finite and b.is_finite:
                pts.append((a + b) / 2)
            elif a.is_finite:
                pts.append(a + 1)
            elif b.is_finite:
                pts.append(b - 1)
            else:
                pts.append(sp.S.Zero)
            if not p.left_open and a.is_finite:
                pts.append(a)
            if not p.right_open and b.is_finite:
                pts.append(b)
        elif isinstance(p, sp.FiniteSet):
            pts.extend(p.args)
    return pts[:limit]


def _scan_starts(f, x):
    """Brackets of sign changes of f on a wide grid: roots the fixed starts may miss."""
    try:
        fn = sp.lambdify(x, f, "mpmath")
    except SYMPY_REFUSES:
        return []  # an expression lambdify cannot print: no scan
    mags = [10 ** (k / 8) for k in range(-24, 25)]
    grid = sorted([-m for m in mags] + [0.0] + mags)
    starts, prev = [], None
    for g in grid:
        check()
        try:
            v = complex(fn(g))
        except NUMERIC_REFUSES:
            prev = None  # no value at this grid point: the scan goes on
            continue
        if abs(v.imag) > 1e-9 * max(1.0, abs(v.real)):
            prev = None
            continue
        if prev is not None and (prev[1] < 0) != (v.real < 0):
            starts.append((prev[0], g))
        prev = (g, v.real)
    return starts[:SCAN_MAX]


def _nroots(f, x, sides):
    found = []
    with limit(NROOTS_SECONDS):
        for g in list(NSOLVE_STARTS) + _scan_starts(f, x):
            _nroot(f, x, sides, g, found)
    return _cluster(found)


def _nroot(f, x, sides, g, found):
    """The root Newton finds from g, if any, into found (each start gets a little time)."""
    r = None
    with limit(NSOLVE_SECONDS):
        try:
            r = sp.nsolve(f, x, g, solver="illinois") if isinstance(g, tuple) \
                else sp.nsolve(f, x, g)
        except EVAL_REFUSES:
            r = None  # Newton's method fails from this start
    if r is None:
        return
    r = sp.N(r, 20)
    re_, im_ = r.as_real_imag()
    if abs(float(im_)) >= 1e-12:
        return
    v = round(float(re_), 10)
    if not defined_at(sides + (f,), x, sp.Float(v, 15)):
        return
    try:
        size = abs(complex(sp.N(f.subs(x, sp.Float(v, 15)))))
        # small only beside its own terms: 3^x + 4^x - 6^x is tiny at x = -40, yet no root
        scale = sum(abs(complex(sp.N(t.subs(x, sp.Float(v, 15))))) for t in f.args) \
            if isinstance(f, sp.Add) else float("inf")
    except EVAL_REFUSES:
        return  # no value at the root found: dropped
    if size <= 1e-6 * scale:
        found.append((v, size))


def _cluster(found):
    """Roots closer than 1e-3 (relative) are one root: a flat function such as
    x - sin x makes Newton stop all around its triple root."""
    roots, group = [], []
    for v, size in sorted(found):
        if group and v - group[-1][0] > 1e-3 * max(1.0, abs(v)):
            roots.append(min(group, key=lambda p: p[1])[0])
            group = []
        group.append((v, size))
    if group:
        roots.append(min(group, key=lambda p: p[1])[0])
    return roots


def _numeric(out, f, x, lhs, sides):
    roots = _nroots(f, x, sides)
    if not roots:
        raise Fail(T.NOT_SOLVED)
    exact = []
    fs = f
    with limit(SIMPLIFY_SECONDS):
        fs = sp.simplify(f)
    for r in roots:
        exact.append(_exact_root(fs, x, r))
    out.note = (out.note + " " if getattr(out, "note", None) else "") + T.NUM_NOTE
    X = L(x)
    no_method = _no_method(f, x)
    if all(q is not None for q in exact):
        lines = []
        for q in exact:
            val = EV(lhs.subs(x, q))
            with limit(SIMPLIFY_SECONDS):
                val = sp.simplify(val)
            lines.append(X + " = " + L(q) + r": \;\; " + chain(subs_show(lhs, x, q), L(val)))
        out.s(T.NUM_EXACT if no_method else T.NUM_EXACT_SEARCH, r", \quad ".join(lines))
        return _partial(Sol(exact))
    vals = [q if q is not None else sp.Float(_polish(f, x, r), 8) for q, r in zip(exact, roots)]
    out.s(T.NUM_APPROX if no_method else T.NUM_APPROX_SEARCH, r", \quad ".join(
        X + (r" \approx " + dec(v, 8) if v.has(sp.Float) else " = " + L(v)) for v in vals))
    return _partial(Sol(vals, approx=True))


def _partial(sol):
    """Roots found by a numerical search: there may be others, so the check gets no ✓."""
    sol.partial = True
    return sol


_TRANSCENDENTAL = (sp.exp, sp.log, sp.sin, sp.cos, sp.tan, sp.cot)


def _kind_of(n, x):
    if isinstance(n, sp.Pow) and n.exp.has(x):
        return sp.exp
    for k in _TRANSCENDENTAL:
        if isinstance(n, k):
            return sp.sin if k in (sp.sin, sp.cos, sp.tan, sp.cot) else k
    return None


def _no_method(f, x):
    """The unknown stands both inside a transcendental function and outside it (e^x = 3 - x),
    or inside functions of two kinds (ln x = e^-x): no algebraic method solves that. An
    equation whose unknown is only inside logarithms, or a polynomial, has one."""
    kinds, tops = set(), {}
    for n in sp.preorder_traversal(f):
        k = _kind_of(n, x) if isinstance(n, sp.Expr) and n.has(x) else None
        if k is not None:
            kinds.add(k)
            tops[n] = sp.Dummy()
    if not kinds:
        return False
    return len(kinds) > 1 or f.xreplace(tops).has(x)


def _exact_root(fs, x, r):
    """The simple fraction at r when it is an exact root, else None. Newton stops
    early at a double root (e^x = x + 1 near 0), so the tolerance is loose: the
    exact test decides."""
    for tol in (1e-9, 1e-6):
        q = sp.nsimplify(sp.Float(r, 15), tolerance=tol, rational=True)
        if not (q.is_Rational and q.q <= 12):
            continue
        try:
            d = fs.subs(x, q)
            n = sp.N(d, 50)
            if n.is_number and abs(complex(n)) > 1e-30:
                continue  # not even close: no simplification needed
            zero = False
            with limit(SIMPLIFY_SECONDS):
                zero = sp.simplify(d) == 0
            if zero:
                return q
        except EVAL_REFUSES:
            continue  # no exact value of this candidate: the next one
    return None


def _polish(f, x, r):
    """r refined at 30 digits (Newton with multiplicity), kept when it is better."""
    import mpmath
    try:
        fn = sp.lambdify(x, f, "mpmath")
        with mpmath.workdps(30):
            best, size = mpmath.mpf(r), abs(fn(mpmath.mpf(r)))
            for solver in ("mnewton", "secant"):
                try:
                    s = mpmath.findroot(fn, mpmath.mpf(r), solver=solver)
                except NUMERIC_REFUSES:
                    continue  # this refinement does not converge: the other one
                if abs(mpmath.im(s)) < 1e-20 and abs(fn(mpmath.re(s))) < size:
                    best, size = mpmath.re(s), abs(fn(mpmath.re(s)))
            return sp.Float(best, 30)
    except EVAL_REFUSES:
        return r  # no refinement: the root as found


# --- the dispatcher's rows handed straight to the algebra system ---------------------

class VariableBaseAndExponent:
    """x^x = 27: the unknown in a base and its exponent; an obvious root or the algebra
    system."""
    name = "variable base and exponent"

    def applies(self, q):
        return any(isinstance(n, sp.Pow) and n.base.has(q.x) and n.exp.has(q.x)
                   for n in sp.preorder_traversal(q.f))

    def solve(self, out, q, ctx):
        return ctx.fallback(out, q)


class NotRational:
    """a x = 3 beyond the parameter methods, or a side that is no rational function."""
    name = "not rational"

    def applies(self, q):
        return bool(q.others) or not q.f.is_rational_function(q.x)

    def solve(self, out, q, ctx):
        return ctx.fallback(out, q)
