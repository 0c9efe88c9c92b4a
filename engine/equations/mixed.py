"""Equations that mix kinds, answered by an argument instead of algebra.

`_extremum_eq`: φ(x) = 0 is impossible when φ has a total minimum above 0 (or a
total maximum below 0) on its real domain, one interval that holds the critical
point. A domain of several intervals (ln|x| + x) is not settled this way.

    e^x = x  ->  φ(x) = e^x - x, φ'(x) = e^x - 1 = 0 at 0, φ(0) = 1 > 0: impossible
"""
import sympy as sp

from engine.core import NUMERIC_REFUSES, SYMPY_REFUSES, L, lg
from engine.core.budget import limit
from . import mixed_texts as T
from .common import Sol, _absorb, is_poly, trial

H = sp.Rational(1, 1000)
SECONDS = 1.5
SAMPLES = 160


def _domain(f, x):
    dom = None
    with limit(SECONDS):
        dom = sp.calculus.util.continuous_domain(f, x, sp.S.Reals)
    return dom


def _sign_at(e, x, v):
    n = sp.N(e.subs(x, v), 30)
    if not n.is_real:
        return None
    return 1 if n > 0 else (-1 if n < 0 else 0)


def _sampled(f, x, dom, sign):
    """φ keeps its sign at hundreds of points of the domain."""
    pts = [sp.Float(0.01 * 1.07 ** k) for k in range(SAMPLES)]
    pts += [-p for p in pts]
    seen = 0
    for p in pts:
        if not dom.contains(p) == sp.true:
            continue
        try:
            v = complex(sp.N(f.subs(x, p), 20))
        except (TypeError, ValueError, OverflowError, ZeroDivisionError):
            continue
        if abs(v.imag) > 1e-12 or v.real * sign <= 0:
            return False
        seen += 1
    return seen > 0


def _extremum_eq(out, f, x):
    """f = 0 shown impossible by the extremum of f; None when the argument does not apply."""
    if f.free_symbols != {x} or not f.has(sp.exp, sp.log) and not any(
            isinstance(n, sp.Pow) and n.exp.has(x) for n in sp.preorder_traversal(f)):
        return None
    dom = _domain(f, x)
    if not isinstance(dom, sp.Interval):
        return None  # several intervals: a minimum on one says nothing of the others
    d = None
    with limit(SECONDS):
        d = sp.simplify(sp.diff(f, x))
    if d is None:
        return None
    zs = None
    with limit(SECONDS):
        zs = sp.solveset(d, x, dom)
    if not isinstance(zs, sp.FiniteSet) or len(zs) != 1:
        return None
    z0 = next(iter(zs))
    v = sp.simplify(f.subs(x, z0))
    if not (v.is_real and v != 0):
        return None
    left, right = _sign_at(d, x, z0 - H), _sign_at(d, x, z0 + H)
    if (left, right) == (-1, 1) and v > 0:
        kind, sign = "min", 1
    elif (left, right) == (1, -1) and v < 0:
        kind, sign = "max", -1
    else:
        return None
    X = L(x)
    where = T.IN_LOG if f.has(sp.log) else T.IN_EXP
    out.s(T.STUDY.format(where=where), "φ(" + X + ") = " + L(f) + r", \quad " + X + r" \in "
          + L(dom))
    out.s(T.DERIVE, "φ'(" + X + ") = " + L(d) + r", \qquad φ'(" + X + r") = 0 \Leftrightarrow "
          + X + " = " + L(z0))
    rel = ">" if sign > 0 else "<"
    out.s((T.MIN if kind == "min" else T.MAX).format(x=X, z=L(z0)),
          "φ(" + L(z0) + ") = " + L(v) + " " + rel + " 0")
    out.s(T.IMPOSSIBLE.format(x=X, rel=rel))
    if _sampled(f, x, dom, sign):
        out._chk = T.CHK
    return Sol(kind="none")


# --- an obvious root and monotonicity ----------------------------------------------

CANDIDATES = (0, 1, -1, 2, -2, 3, -3, sp.Rational(1, 2), sp.Rational(-1, 2), 4, -4, 5, 10)
MONO_SAMPLES = 120


def _exact_zero(e):
    n = sp.N(e, 40)
    if not n.is_number or abs(complex(n)) > 1e-30:
        return False
    z = False
    with limit(SECONDS):
        z = sp.simplify(e) == 0
    return bool(z)


def _direction(t, x, dom):
    """+1 when the term t is strictly increasing on the interval dom, -1 when strictly
    decreasing, None when that is not shown."""
    d = None
    with limit(SECONDS):
        d = sp.simplify(sp.diff(t, x))
    if d is None or d == 0:
        return None
    # the open interval: (-∞, +∞) or (a, +∞)
    inner = sp.Interval(dom.start, dom.end, True, True)
    e = d.subs(x, inner.start + sp.Dummy("y", positive=True)) if inner.start.is_finite else d
    if e.is_positive:
        return 1
    if e.is_negative:
        return -1
    if e.is_nonnegative or e.is_nonpositive:
        # zero only at isolated points (3x² of x³): still strictly monotone
        zs = None
        with limit(SECONDS):
            zs = sp.solveset(d, x, inner)
        if isinstance(zs, sp.FiniteSet):
            return 1 if e.is_nonnegative else -1
    return None


def _monotone_sampled(g, x, dom, sign):
    """g keeps growing (or falling) at the sample points of dom, and changes sign once."""
    lo = float(dom.start) if dom.start.is_finite else -30.0
    hi = float(dom.end) if dom.end.is_finite else 30.0
    pts = [lo + (hi - lo) * (k + 0.5) / MONO_SAMPLES for k in range(MONO_SAMPLES)]
    try:
        fn = sp.lambdify(x, g, "mpmath")
    except SYMPY_REFUSES:
        return False  # a form lambdify cannot print: not shown monotone
    prev = None
    for p in pts:
        try:
            v = complex(fn(p))
        except NUMERIC_REFUSES:
            continue  # outside the domain at this point
        if abs(v.imag) > 1e-12:
            return False
        if prev is not None and (v.real - prev) * sign < 0:
            return False
        prev = v.real
    return prev is not None


def _trig_bound(f, x):
    """f' = c + Σ kᵢ·ημ(uᵢ) or συν(uᵢ), uᵢ of first degree in x, with Σ|kᵢ| ≤ |c|: f' keeps
    the sign of c and, when the sum is |c|, is 0 only where the first term reaches its
    bound, isolated points. (sign, f', strict, LaTeX of where f' = 0), or None."""
    d = sp.expand(sp.diff(f, x))
    c, ks, first = sp.S.Zero, sp.S.Zero, None
    for t in sp.Add.make_args(d):
        if not t.has(x):
            if not t.is_number:
                return None
            c += t
            continue
        k, rest = t.as_independent(x, as_Add=False)
        if not (k.is_number and k.is_real and isinstance(rest, (sp.sin, sp.cos))):
            return None
        u = rest.args[0]
        if not (u.is_polynomial(x) and sp.degree(u, x) == 1 and u.coeff(x, 1).is_number):
            return None
        ks += abs(k)
        if first is None:
            first = (k, rest)
    if first is None or not c.is_real or c == 0:
        return None
    gap = abs(c) - ks
    if d.has(sp.Float) or not (gap.is_number and gap.is_nonnegative):
        return None
    sign = 1 if c > 0 else -1
    k, rest = first
    # f' = 0 needs k·T = −|k|·sign: T at −1 or at 1
    at = -1 if (k > 0) == (sign > 0) else 1
    return sign, d, bool(gap.is_positive), L(rest) + " = " + L(sp.S(at))


def _mono_root(out, f, x, lhs, rhs):
    """An obvious root found by trials, unique because f is strictly monotone on its one
    interval of definition; None when no small value works or monotonicity is not shown."""
    if f.free_symbols != {x}:
        return None
    dom = _domain(f, x)
    if not isinstance(dom, sp.Interval) and dom != sp.S.Reals:
        return None
    if dom == sp.S.Reals:
        dom = sp.Interval(-sp.oo, sp.oo)
    if not (dom.end == sp.oo and (dom.start == -sp.oo or dom.start.is_Rational)):
        return None
    g = sp.expand(lhs - rhs)
    root = None
    for c in CANDIDATES:
        if not dom.contains(c) == sp.true:
            continue
        try:
            if _exact_zero(g.subs(x, c)):
                root = sp.S(c)
                break
        except (TypeError, ValueError, ZeroDivisionError):
            continue
    if root is None:
        return None
    # the proof and the sampling on f, where every logarithm is a natural one
    terms = [t for t in sp.Add.make_args(sp.expand(f)) if t.has(x)]
    dirs = {_direction(t, x, dom) for t in terms}
    bound = None
    if len(dirs) != 1 or None in dirs:
        # ημx + x: the terms are not all monotone, the derivative 1 + συνx ≥ 0 is
        bound = _trig_bound(f, x) if dom.start == -sp.oo else None
        if bound is not None:
            dirs = {bound[0]}
    divided = None
    if len(dirs) != 1 or None in dirs:
        # 3^x + 4^x = 5^x: divided by 5^x every term falls
        divided = _divided(lhs, rhs, x)
        if divided is None:
            return None
        dirs = {divided[3]}
    sign = dirs.pop()
    if not _monotone_sampled(f if divided is None else sp.expand(divided[4]), x, dom, sign):
        return None
    from engine.core import EV, chain, subs_show
    X = L(x)
    shown = []
    for side in (lhs, rhs):
        val = EV(side.subs(x, root))
        with limit(SECONDS):
            val = sp.simplify(val)
        shown.append(chain(subs_show(side, x, root), L(val)) if side.has(x) else L(side))
    both = shown[0] if not rhs.has(x) else shown[0] + r" \quad\text{και}\quad " + shown[1]
    out.s(T.MONO_TRIAL, X + " = " + L(root) + r": \quad " + both + r" \;\checkmark")
    word = T.INC if sign > 0 else T.DEC
    if divided is not None:
        B0, dl, dr, _sign, g = divided
        out.s(T.MONO_DIVIDE.format(d=L(sp.Pow(B0, x, evaluate=False))), L(dl) + " = " + L(dr))
    if bound is not None:
        _sgn, d, strict, where = bound
        rel = (">" if strict else r"\geq") if sign > 0 else ("<" if strict else r"\leq")
        text = T.MONO_DERIV.format(x=X, g=L(g), d=L(d), rel=rel)
        if not strict:
            text += T.MONO_ISOLATED.format(where=where)
        out.s(text + T.MONO_DERIV_END.format(word=word))
    else:
        out.s(T.MONO_UNIQUE.format(x=X, g=L(g), word=word,
                                   why=T.WHY_INC if sign > 0 else T.WHY_DEC))
    out.s(T.MONO_ONCE.format(x=X, r=L(root)))
    return Sol([root])


def _exp_term(t, x):
    """(k, B) with t = k·B^x for numbers k and B > 0 (B = 1 for a constant); None when t
    is no such term."""
    k, rest = t.as_independent(x, as_Add=False)
    if not rest.has(x):
        return t, sp.S.One
    if isinstance(rest, sp.exp):
        b, e = sp.E, rest.args[0]
    elif isinstance(rest, sp.Pow) and rest.base.is_number and rest.base.is_positive:
        b, e = rest.base, rest.exp
    else:
        return None
    e = sp.expand(e)
    if not (k.is_number and k.is_real and e.is_polynomial(x) and sp.degree(e, x) == 1):
        return None
    a1, a0 = e.coeff(x, 1), e.coeff(x, 0)
    if not (a1.is_number and a0.is_number):
        return None
    return k * b ** a0, b ** a1


def _divided(lhs, rhs, x):
    """Sums of exponentials of number bases divided by one of them, B0^x, so that every
    term is monotone the same way: (B0, new lhs, new rhs, +1 or -1); None when no
    division does it."""
    sides = [[_exp_term(t, x) for t in sp.Add.make_args(sp.expand(e))] for e in (lhs, rhs)]
    if any(t is None for side in sides for t in side):
        return None
    bases = [B for side in sides for _k, B in side if B != 1]
    for B0 in list(dict.fromkeys(reversed(bases))):
        new, dirs = [], set()
        for i, side in enumerate(sides):
            terms = []
            for k, B in side:
                q = sp.simplify(B / B0)
                if q == 1:
                    terms.append(k)
                    continue
                terms.append(k * sp.Pow(q, x, evaluate=False))
                # k·q^x grows when k and ln q have the same sign (the right side's terms
                # count with the opposite sign)
                d = sp.sign(k) * sp.sign(sp.N(sp.log(q), 30)) * (1 if i == 0 else -1)
                dirs.add(int(d))
            new.append(terms)
        if len(dirs) == 1 and 0 not in dirs:
            # f = the left side minus the right, term by term, the constants last
            g = new[0] + [sp.Mul(-1, t, evaluate=False) if t.has(x) else -t for t in new[1]]
            g = [t for t in g if t.has(x)] + [sp.Add(*[t for t in g if not t.has(x)])]
            g = sp.Add(*[t for t in g if t != 0], evaluate=False)
            return B0, sp.Add(*new[0]), sp.Add(*new[1]), dirs.pop(), g
    return None


# --- products of factors of different kinds -----------------------------------------

SUB_LEVEL = "l3"
FACTOR_SECONDS = 1.0


def _always_pos(a, x):
    """a > 0 for every real x: an exponential, a power of a positive number, a polynomial
    with no real root and a positive leading coefficient, and products of these."""
    a = sp.sympify(a)
    if a.is_number:
        return bool(a.is_positive)
    if isinstance(a, sp.exp):
        return bool(a.args[0].is_real) or a.args[0].free_symbols <= {x}
    if isinstance(a, sp.Pow):
        if a.base.is_number and a.base.is_positive:
            return True
        if a.exp.is_Integer and a.exp.is_even and _never_zero(a.base, x):
            return True
        if a.exp.is_Integer:
            return _always_pos(a.base, x)
        return False
    if isinstance(a, sp.Mul):
        return all(_always_pos(f, x) for f in a.args)
    if a.is_positive:
        return True
    try:
        if a.is_polynomial(x) and a.free_symbols == {x}:
            p = sp.Poly(a, x)
            if all(c.is_Rational for c in p.all_coeffs()):
                return p.LC() > 0 and p.count_roots() == 0
    except sp.PolynomialError:
        return False
    return False


def _never_zero(b, x):
    try:
        if b.is_polynomial(x) and b.free_symbols == {x}:
            p = sp.Poly(b, x)
            return all(c.is_Rational for c in p.all_coeffs()) and p.count_roots() == 0
    except sp.PolynomialError:
        return False
    return False


def _conditions(f, x):
    """(reason, condition LaTeX) for every logarithm, even root and denominator."""
    from engine.core import lg
    from .verify import _denominators
    out = []
    for n in sp.preorder_traversal(f):
        if isinstance(n, (sp.log, lg)) and n.args[0].has(x):
            out.append((T.WHY_LOG, L(n.args[0]) + " > 0"))
        elif isinstance(n, sp.Pow) and n.exp == sp.S.Half and n.base.has(x):
            out.append((T.WHY_ROOT, L(n.base) + r" \geq 0"))
    for d in _denominators(f):
        if d.has(x) and not _always_pos(d, x):
            out.append((T.WHY_DEN, L(d) + r" \neq 0"))
    seen, kept = set(), []
    for why, c in out:
        if c not in seen:
            seen.add(c)
            kept.append((why, c))
    return kept


def _factors(n, x):
    fac = None
    with limit(FACTOR_SECONDS):
        fac = sp.factor(n)
    if fac is None:
        return None, None
    return fac, [a for a in sp.Mul.make_args(fac) if a.has(x)]


def _prod_eq(out, f, x, lhs, rhs):
    """f = 0 as a product (or quotient) of factors, each solved by itself; None when f is
    not such a product or a factor needs the algebra system."""
    from .linear import _sub_solve
    from .verify import defined_at
    if f.free_symbols != {x}:
        return None
    n, d = sp.fraction(sp.together(f))
    fac, facs = _factors(n, x)
    if fac is None or not facs:
        return None
    bases = [a.base if isinstance(a, sp.Pow) and a.exp.is_Integer and a.exp > 0 else a
             for a in facs]
    if len(bases) < 2:
        return None  # not a product: its own family (or the algebra system) answers
    X = L(x)
    conds = _conditions(lhs - rhs, x)
    if conds:
        whys = []
        for why, _c in conds:
            if why not in whys:
                whys.append(why)
        out.s(T.RESTRICT.format(why=", ".join(whys),
                                conds=", ".join("$" + c + "$" for _w, c in conds)))
    shown = L(fac) if not d.has(x) else r"\dfrac{" + L(fac) + "}{" + L(d) + "}"
    out.s(T.AS_PRODUCT, shown + " = 0")
    if d.has(x):
        out.s(T.FRACTION, L(fac) + " = 0")
    if len(bases) > 1:
        out.s(T.PRODUCT)
    vals = []
    for a in bases:
        if _always_pos(a, x):
            txt = T.NEVER_EXP if a.has(sp.exp) or (isinstance(a, sp.Pow) and a.exp.has(x)) \
                else T.NEVER_POS
            out.s(txt.format(a=L(a)), None, True)
            continue
        from engine.core import lg
        if isinstance(a, (sp.log, lg)):
            g = a.args[0]
            out.s(T.LOG_ZERO.format(a=L(a), g=L(g)), None, True)
            sol = Sol([1]) if g == x else _sub_solve(out, g, sp.S.One, x, SUB_LEVEL)
        elif isinstance(a, sp.Pow) and a.exp == sp.S.Half:
            out.s(T.ROOT_ZERO.format(a=L(a), g=L(a.base)), None, True)
            sol = Sol([0]) if a.base == x else _sub_solve(out, a.base, sp.S.Zero, x, SUB_LEVEL)
        else:
            sol = _sub_solve(out, a, sp.S.Zero, x, SUB_LEVEL)
        if out.cas:
            return None  # a factor the school methods do not solve
        if sol.kind != "set":
            return None
        for v in sol.vals:
            if not any(sp.simplify(v - w) == 0 for w in vals):
                vals.append(v)
    vals.sort(key=lambda v: float(sp.N(v, 30)))
    sides = (lhs, rhs)
    kept = [v for v in vals if defined_at(sides, x, v)]
    bad = [v for v in vals if v not in kept]
    if conds and vals:
        txt = ""
        if bad:
            txt += ", ".join("$" + X + " = " + L(v) + "$" for v in bad)
            txt += T.REJECTED_ONE if len(bad) == 1 else T.REJECTED_MANY
        if kept:
            txt += (" " if bad else "") + ", ".join("$" + X + " = " + L(v) + "$" for v in kept)
            txt += T.KEPT_ONE if len(kept) == 1 else T.KEPT_MANY
        out.s(T.CHECK_RESTR.format(vals=txt))
    if not kept:
        out.s(T.NONE_LEFT)
        return Sol(kind="none")
    return Sol(kept)

# --- the dispatcher's rows of this family ------------------------------------------

def _mixed(f, x):
    """f = 0 mixes logarithms or powers of x with other factors, or is a + ln x = c x."""
    if f.has(sp.sin, sp.cos, sp.tan, sp.Abs) or f.free_symbols != {x}:
        return False
    nodes = list(sp.preorder_traversal(f))
    logs = [n for n in nodes if isinstance(n, (sp.log, lg))]
    exps = [n for n in nodes if isinstance(n, sp.exp)
            or (isinstance(n, sp.Pow) and n.exp.has(x))]
    if not logs and not exps:
        return False
    W = sp.Dummy("W")
    g = f.xreplace({n: W for n in logs + exps})
    num = sp.fraction(sp.together(f))[0]
    facs = [b for b, _ in sp.factor_list(num)[1] if b.has(x)] if is_poly(num, x) else \
        [a for a in sp.Mul.make_args(sp.factor(num)) if a.has(x)]
    k = len(facs)
    if g.has(x):
        gn, gd = sp.fraction(sp.together(g))
        return k > 1 or gd.has(x) or any(_always_pos(a, x) for a in sp.Mul.make_args(gn))
    return (len(logs) == 1 and not exps and g.is_polynomial(W) and sp.degree(g, W) == 1
            and logs[0].args[0] == x and isinstance(f, sp.Add) and len(f.args) == 2)


class MixedProduct:
    """x e^x = 0: factors of different kinds, each set to zero; None when the product
    needs the algebra system."""
    name = "mixed product"

    def applies(self, q):
        try:
            return _mixed(q.f, q.x)
        except SYMPY_REFUSES:
            return False  # a numerator the library cannot factor: no product to split

    def solve(self, out, q, ctx):
        got = trial(_prod_eq, q.f, q.x, q.lhs_e, q.rhs_e, school=True)
        if not got:
            return None
        _absorb(out, got[1])
        return got[0]
