"""Equations with parameters: a first-degree equation in the unknown discussed by the
values of the parameter that make its coefficient zero.

    (m - 1)x = m² - 1  ->  m ≠ 1: x = m + 1;  m = 1: 0x = 0, ταυτότητα
    x/a = 3            ->  a ≠ 0 (a denominator): x = 3a;  a = 0: αδύνατη

The answer carries its check only when the solution was verified for every value of the
parameter and each special value was solved on its own.
"""
import sympy as sp

from engine.core import EV, L, LR
from engine.core.budget import limit
from . import param_texts as T
from .common import IFF, iff_join
from .abs_root_texts import ABS_ISOLATE, ABS_NEG
from .radical import _linear_in, _roots
from .verify import _real_roots_poly

CHECK_SECONDS = 1.0


def _key(v):
    return float(sp.N(v, 30))


def _distinct(vals):
    kept = []
    for v in vals:
        if not any(sp.simplify(v - w) == 0 for w in kept):
            kept.append(v)
    return sorted(kept, key=_key)


def _roots_in(e, p):
    """Real values of p at which the polynomial e is 0; None when they cannot be found."""
    if not e.is_polynomial(p):
        return None
    try:
        rs = _real_roots_poly(e, p)
    except ValueError:
        return None
    return _distinct(rs) if rs is not None else None


def _zero(e):
    got = None
    with limit(CHECK_SECONDS):
        got = sp.simplify(e) == 0
    return got


def _coefficient_zeros(A, params):
    """The values that make the coefficient A zero, as (parameter, value) pairs: the real
    roots when A holds one parameter, else q = value when A is one factor of first degree
    in some parameter q (a - b = 0 is a = b); None when they cannot be written so."""
    syms = sorted(A.free_symbols & set(params), key=lambda s: s.name)
    if not syms:
        return []
    if len(syms) == 1:
        rs = _roots_in(sp.expand(A), syms[0])
        return None if rs is None else [(syms[0], r) for r in rs]
    _c, facs = sp.factor_list(A)
    facs = [e for e, _m in facs if e.free_symbols]
    # several factors (a·b): one row for each factor's zero, each row leaving out the
    # zeros of the rows before it (b = 0, a ≠ 0), so that no two overlap
    got = [_solved_for(e, sorted(e.free_symbols & set(params), key=lambda s: s.name))
           for e in facs]
    return None if not got or None in got else got


def _solved_for(e, syms):
    """(q, value) with e = 0 ⇔ q = value, for the first q of syms in which e is of first
    degree with a number as coefficient; None when there is none."""
    e = sp.expand(e)
    for q in syms:
        k = e.coeff(q, 1)
        if e.is_polynomial(q) and sp.degree(e, q) == 1 and k.is_number:
            return q, sp.expand(-(e - k * q) / k)
    return None


def _split_rows(Bz, params):
    """0·x = Bz with Bz holding other parameters: (value of a parameter at which Bz = 0)
    pairs, [] when Bz is never 0, None when they cannot be written."""
    syms = sorted(Bz.free_symbols & set(params), key=lambda s: s.name)
    if len(syms) == 1:
        rs = _roots_in(sp.expand(Bz), syms[0])
        return None if rs is None else [(syms[0], r) for r in rs]
    got = _solved_for(Bz, syms)
    return [got] if got else None


def param_linear(out, rl, rr, x, params):
    f = sp.together(EV(rl) - EV(rr))
    num, den = sp.fraction(f)
    if den.has(x):
        return False
    num = sp.expand(num)
    if not num.is_polynomial(x) or sp.degree(num, x) != 1:
        return False
    A = sp.factor(num.coeff(x, 1))
    B = sp.factor(-num.coeff(x, 0))
    if not (A.is_polynomial(*params) and B.is_polynomial(*params)):
        return False
    den_ps = den.free_symbols & set(params)
    moving = (A.free_symbols | den_ps) & set(params)
    if len(moving) > 1 and den_ps:
        return False
    p = next(iter(moving)) if len(moving) == 1 else None
    sol = sp.cancel(B / A)
    sol = sp.expand(sol) if sol.is_polynomial(*params) else sp.factor(sol)
    # the special values: denominators and zeros of the coefficient
    bad = []
    if den_ps:
        bad = _roots_in(sp.expand(den), p)
        if bad is None:
            return False
    zeros = _coefficient_zeros(A, params)
    if zeros is None:
        return False
    zeros = [(q, z) for q, z in zeros if not any(sp.simplify(z - b) == 0 for b in bad)]
    X, names = L(x), ", ".join(L(q) for q in params)
    out.s((T.INTRO_ONE if len(params) == 1 else T.INTRO_MANY).format(p=names, x=X))
    if bad:
        out.s(T.DEN_RESTRICT.format(conds=", ".join("$" + L(p) + r" \neq " + L(b) + "$" for b in bad),
                                    vals=", ".join("$" + L(p) + " = " + L(b) + "$" for b in bad)))
    moved = L(sp.expand(A * x)) + " = " + L(sp.expand(B))
    if den != 1:
        out.s(T.MULTIPLY.format(d=L(den)), moved)
    else:
        out.s(T.MOVE.format(x=X), moved)
    if len(sp.Add.make_args(sp.expand(A * x))) > 1:
        out.s(T.FACTOR.format(x=X), L(A * x) + " = " + L(B))
    if A != 1:
        out.s(T.FORM, r"Α = " + L(A) + r", \quad Β = " + L(B))
        div = iff_join(X + r" = \dfrac{" + L(B) + "}{" + L(A) + "}", X + " = " + L(sol))
    else:
        div = X + " = " + L(sol)
    # each row: answer LaTeX, condition LaTeX, and for the check the answer's kind or
    # value with the expressions that are 0 and those that are not 0 on the row
    main = (("set", sol), [], [q - z for q, z in zeros] + [p - b for b in bad] +
            ([A] if not zeros and A.free_symbols else []))
    if not zeros and not bad:
        if A == 1:
            pass
        else:
            out.s(T.DIV_NUMBER.format(a=L(A)) if not A.free_symbols
                  else T.NEVER_ZERO.format(a=L(A), p=L(p) if p is not None else names), div)
        ok = _zero(f.subs(x, sol)) and _sampled_rows(f, x, params, [main])
        out.final = X + " = " + L(sol)
        out.check = T.CHK_ONE if ok else None
        out.note = None
        return True
    rows, checks = [], [main]
    ok = bool(_zero(f.subs(x, sol)))
    cond = ", ".join(L(q) + r" \neq " + L(z) for q, z in
                     _distinct_pairs(zeros + [(p, b) for b in bad]))
    if zeros:
        out.s(T.DISCUSS.format(a=L(A)))
        same = cond == L(A) + r" \neq 0"   # λx = 2: "λ ≠ 0, δηλαδή λ ≠ 0" says it twice
        out.s((T.CASE_NONZERO_BARE if same else T.CASE_NONZERO).format(a=L(A), conds=cond), div)
    else:
        out.s(T.CASE_ALLOWED.format(conds=cond), div)
    rows.append((X + " = " + L(sol), cond))
    for i, (q, z) in enumerate(zeros):
        Bz = sp.factor(sp.simplify(B.subs(q, z)))
        e = r"0 \cdot " + X + " = " + L(Bz)
        # a·b·x = 1: the row b = 0 leaves out a = 0, a row of its own already
        before = [(q2, z2) for q2, z2 in zeros[:i] if q2 != q or not (z.is_number and z2.is_number)]
        excl = "".join(", " + L(q2) + r" \neq " + L(z2) for q2, z2 in before)
        here = L(q) + " = " + L(z) + excl
        out.s(T.CASE_ZERO.format(p=L(q), r=L(z) + excl))
        fz = sp.expand(sp.simplify(f.subs(q, z)))
        outside = [q2 - z2 for q2, z2 in before]
        if Bz.free_symbols:
            split = _split_rows(Bz, params)
            if split is None:
                return _undo(out)
            # the zeros of Bz left out of this row already (b = 0, a ≠ 0 with Bz = a)
            split = [(s_, v) for s_, v in split
                     if not any(s_ == q2 and _zero(v - z2) for q2, z2 in before)]
            if split:
                nz = ", ".join(L(s_) + r" \neq " + L(v) for s_, v in split)
                zs = [L(s_) + " = " + L(v) for s_, v in split]
                out.s(T.ZERO_SPLIT.format(e=e, nz=nz, z=" ή ".join("$" + c + "$" for c in zs)),
                      None, True)
                rows.append((T.NONE, here + ", " + nz))
                checks.append((("none",), [q - z], [s_ - v for s_, v in split] + outside))
                for (s_, v), c in zip(split, zs):
                    rows.append((T.ALL, here + ", " + c))
                    checks.append((("all",), [q - z, s_ - v], outside))
                continue
            # never 0 (as b² + 1): impossible for every value of the others
            out.s(T.ZERO_NONE.format(e=e), None, True)
            rows.append((T.NONE, here))
            checks.append((("none",), [q - z], outside))
            continue
        if Bz == 0:
            out.s(T.ZERO_ALL.format(e=e), None, True)
            rows.append((T.ALL, here))
            checks.append((("all",), [q - z], outside))
            ok = ok and fz == 0
        else:
            out.s(T.ZERO_NONE.format(e=e), None, True)
            rows.append((T.NONE, here))
            checks.append((("none",), [q - z], outside))
            ok = ok and not fz.has(x) and fz != 0
    for b in bad:
        rows.append((T.NONE, L(p) + " = " + L(b)))
        checks.append((("none",), [p - b], []))
    ok = ok and _sampled_rows(f, x, params, checks)
    out.final = _cases(rows)
    out.check = T.CHK_CASES if ok else None
    out.note = None
    return True


def _distinct_pairs(pairs):
    kept = []
    for q, v in pairs:
        if not any(q == q2 and sp.simplify(v - v2) == 0 for q2, v2 in kept):
            kept.append((q, v))
    return sorted(kept, key=lambda qv: (qv[0].name, _key(qv[1]) if qv[1].is_number else 0))


SAMPLE_VALUES = (2, sp.Rational(1, 3), -3, sp.Rational(5, 2), -1, 0, 1, 4)
ROW_SAMPLES = 3
SAMPLE_SECONDS = 2.0


def _row_points(params, zero, nonzero):
    """Up to ROW_SAMPLES values of the parameters at which every expression of zero is 0
    and none of nonzero is: the others run over SAMPLE_VALUES, each zero expression fixes
    one parameter."""
    pts = []
    n = len(SAMPLE_VALUES)
    for i in range(n):
        sub = {q: sp.S(SAMPLE_VALUES[(i + 3 * j) % n]) for j, q in enumerate(params)}
        fixed = set()
        good = True
        for e in zero:
            free = sorted(e.free_symbols - fixed, key=lambda s: s.name)
            if not free:
                good = good and sp.simplify(e.subs(sub)) == 0
                continue
            q = free[-1] if len(free) > 1 else free[0]
            rest = {s_: sub[s_] for s_ in e.free_symbols if s_ != q}
            rs = _roots_in(sp.expand(e.subs(rest)), q)
            if not rs:
                good = False
                break
            sub[q] = rs[0]
            fixed.add(q)
        if not good:
            continue
        if any(sp.simplify(e.subs(sub)) != 0 for e in zero):
            continue
        if any(sp.simplify(e.subs(sub)) == 0 for e in nonzero):
            continue
        if sub not in pts:
            pts.append(sub)
        if len(pts) >= ROW_SAMPLES:
            break
    return pts


def _sampled_rows(f, x, params, checks):
    """Every row against the algebra system's real solutions at values of the parameters
    on that row; False when a row gets no value or one disagrees."""
    done = False
    with limit(SAMPLE_SECONDS):
        for ans, zero, nonzero in checks:
            pts = _row_points(params, zero, nonzero)
            if not pts:
                return False
            for sub in pts:
                g = f.subs(sub)
                if g.has(sp.zoo, sp.nan):
                    want = sp.S.EmptySet
                else:
                    want = sp.solveset(sp.together(g), x, sp.S.Reals)
                if ans[0] == "none":
                    good = want == sp.S.EmptySet
                elif ans[0] == "all":
                    good = want == sp.S.Reals
                else:
                    v = sp.simplify(ans[1].subs(sub))
                    good = isinstance(want, sp.FiniteSet) and len(want) == 1 and \
                        sp.simplify(next(iter(want)) - v) == 0
                if not good:
                    return False
        done = True
    return done


def _undo(out):
    out.steps = []
    return False


OR = r" \;\text{ ή }\; "
AND = r" \;\text{ και }\; "
ROW_SEP = r" \\[4pt] "


def _cond_tex(p, lo, hi, at=None):
    """The condition of one row: p = at, or lo < p < hi (an end None is infinite)."""
    P_ = L(p)
    if at is not None:
        return P_ + " = " + L(at)
    if lo is None and hi is None:
        return P_ + r" \in \mathbb{R}"
    if lo is None:
        return P_ + " < " + L(hi)
    if hi is None:
        return P_ + " > " + L(lo)
    return L(lo) + " < " + P_ + " < " + L(hi)


def _pieces(pts):
    """The open intervals between sorted points, with a test point inside each."""
    b = [None] + pts + [None]
    out = []
    for lo, hi in zip(b, b[1:]):
        t = (sp.S.Zero if lo is None and hi is None else hi - 1 if lo is None
             else lo + 1 if hi is None else (lo + hi) / 2)
        out.append((lo, hi, t))
    return out


def _real_count(f, x, p, v):
    """The number of real solutions of f = 0 at p = v, by the algebra system (None: unknown)."""
    g = sp.expand(f.subs(p, v))
    if g == 0:
        return "all"
    s = None
    with limit(CHECK_SECONDS):
        s = sp.solveset(g, x, sp.S.Reals)
    if not isinstance(s, sp.FiniteSet):
        return None if s != sp.S.EmptySet else 0
    return len(s)


def param_quad(out, rl, rr, x, params):
    f = sp.together(EV(rl) - EV(rr))
    num, den = sp.fraction(f)
    if den.has(x) or den.free_symbols:
        return False
    num = sp.expand(num)
    if len(params) != 1 or not num.is_polynomial(x) or sp.degree(num, x) != 2:
        return False
    p = params[0]
    a, b, c = (sp.factor(num.coeff(x, k)) for k in (2, 1, 0))
    if not all(e.is_polynomial(p) for e in (a, b, c)):
        return False
    X, P_ = L(x), L(p)
    out.s(T.Q_INTRO.format(p=P_, x=X),
          "α = " + L(a) + r", \quad β = " + L(b) + r", \quad γ = " + L(c))
    rows, checks = [], []
    lead = _roots_in(sp.expand(a), p) if a.free_symbols else []
    if lead is None:
        return _undo(out)
    for z in lead:
        out.s(T.Q_LEAD_ZERO.format(p=P_, r=L(z), x=X))
        bz, cz = sp.simplify(b.subs(p, z)), sp.simplify(c.subs(p, z))
        if bz == 0:
            ans = T.ALL if cz == 0 else T.NONE
            out.s("$" + L(bz * x + cz) + " = 0$" + (", άρα αληθεύει για κάθε $" + X + "$."
                                                  if cz == 0 else ", που είναι αδύνατο."), None, True)
        else:
            r0 = sp.simplify(-cz / bz)
            out.s("$" + L(bz * x + cz) + " = 0" + IFF + X + " = " + L(r0) + "$", None, True)
            ans = X + " = " + L(r0)
        rows.append((_cond_tex(p, None, None, z), ans))
        checks.append((z, ans))
    if lead:
        out.s(T.Q_LEAD_NONZERO.format(cond=", ".join("$" + P_ + r" \neq " + L(z) + "$"
                                                     for z in lead)))
    D = sp.factor(sp.expand(b ** 2 - 4 * a * c))
    bt = L(b) if not isinstance(b, sp.Add) and not (b.could_extract_minus_sign()) else \
        r"\left(" + L(b) + r"\right)"
    out.s(T.Q_DELTA, r"Δ = β^2 - 4αγ = " + bt + "^2 - 4" + r"\cdot " + _par(a) + r"\cdot "
          + _par(c) + " = " + L(D))
    zs = _roots_in(sp.expand(D), p) if D.free_symbols else []
    if zs is None:
        return _undo(out)
    out.s(T.Q_DELTA_CONST.format(p=P_) if not D.free_symbols else T.Q_DELTA_SIGN.format(p=P_))
    if D == 0:
        v = sp.simplify(-b / (2 * a))
        out.s(T.Q_ZERO.format(cond="$Δ = 0$"), X + r" = -\dfrac{β}{2α} = " + L(v))
        rows.append((None, X + " = " + L(v) + r" \text{ (διπλή)}"))
        ok = _zero(num.subs(x, v))
        out.final = rows[0][1] if len(rows) == 1 else None
        if out.final is None:
            return _undo(out)
        out.check = T.Q_CHK if ok else None
        out.note = None
        return True
    sq = _sqrt_of(D, p)
    r1 = sp.simplify((-b - sq) / (2 * a))
    r2 = sp.simplify((-b + sq) / (2 * a))
    dbl = sp.simplify(-b / (2 * a))
    def excl(cond, lo, hi):
        inside = [z for z in lead if (lo is None or _key(z) > _key(lo))
                  and (hi is None or _key(z) < _key(hi))]
        if inside and lo is None and hi is None:
            return AND.join(P_ + r" \neq " + L(z) for z in inside)
        return cond + "".join(AND + P_ + r" \neq " + L(z) for z in inside)

    segs = []
    for lo, hi, t in _pieces(zs):
        for k in range(1, 8):
            if not any(sp.simplify(t - z) == 0 for z in lead):
                break
            t = (sp.S(k) if lo is None and hi is None else hi - k - 1 if lo is None
                 else lo + k + 1 if hi is None else lo + (hi - lo) / (k + 2))
        segs.append(("piece", lo, hi, t))
    segs = sorted(segs + [("point", z, z, z) for z in zs],
                  key=lambda s: (_key(s[3]) if s[3] is not None else 0))
    for kind, lo, hi, t in segs:
        cond = _cond_tex(p, lo, hi, t if kind == "point" else None)
        if kind == "point" and any(sp.simplify(t - z) == 0 for z in lead):
            continue
        sign = sp.sign(sp.N(D.subs(p, t), 30)) if kind == "piece" else 0
        if kind == "point":
            v = sp.simplify(dbl.subs(p, t))
            out.s(T.Q_ZERO.format(cond="$" + cond + "$"),
                  X + r" = -\dfrac{β}{2α} = " + L(v))
            ans = X + " = " + L(v) + r" \text{ (διπλή)}"
            checks.append((t, ans))
        elif sign < 0:
            out.s(T.Q_NEG.format(cond="$" + excl(cond, lo, hi) + "$"))
            ans = T.Q_NONE_R
            checks.append((t, ans))
        else:
            out.s(T.Q_POS.format(cond="$" + excl(cond, lo, hi) + "$"),
                  X + r"_{1,2} = \dfrac{-β \pm \sqrt{Δ}}{2α} = " + L(r1) + OR + L(r2))
            ans = X + " = " + L(r1) + OR + X + " = " + L(r2)
            checks.append((t, ans))
        rows.append((excl(cond, lo, hi) if kind == "piece" else cond, ans))
    # the check: the root formulas identically, and the count of roots at a value of
    # every row against the algebra system
    ok = all(_zero(num.subs(x, r)) for r in (r1, r2)) if D.free_symbols or D != 0 else True
    for t, ans in checks:
        want = _real_count(num, x, p, t)
        have = ("all" if ans == T.ALL else 0 if ans in (T.NONE, T.Q_NONE_R)
                else 1 if "διπλή" in ans or OR not in ans else 2)
        ok = ok and want == have
    return _array_final(out, rows, ok)


def _par(e):
    return r"\left(" + L(e) + r"\right)" if isinstance(e, sp.Add) or e.could_extract_minus_sign() else L(e)


def _sqrt_of(D, p):
    """√Δ with the square factors taken out: ±√Δ is all the roots need, so a square g²
    gives g (not |g|)."""
    k, facs = sp.factor_list(D)
    out, inside = sp.S.One, sp.sympify(k)
    for base, e in facs:
        out *= base ** (e // 2)
        inside *= base ** (e % 2)
    if inside.is_number and inside < 0:
        return sp.sqrt(D)
    return out * sp.sqrt(inside)


def param_abs(out, rl, rr, x, params):
    """|A| = c with A of first degree in the unknown alone and c a polynomial in one
    parameter: no solution where c < 0, one where c = 0, two where c > 0."""
    lhs, rhs = EV(rl), EV(rr)
    if len(params) != 1:
        return False
    p = params[0]
    nodes = list(dict.fromkeys(n for n in sp.preorder_traversal(lhs - rhs)
                               if isinstance(n, sp.Abs) and n.has(x)))
    if len(nodes) != 1:
        return False
    W = sp.Dummy("W")
    g = sp.expand((lhs - rhs).xreplace({nodes[0]: W}))
    if g.has(x) or not g.is_polynomial(W) or sp.degree(g, W) != 1:
        return False
    kw = g.coeff(W, 1)
    if not (kw.is_number and kw != 0):
        return False
    # |A| = c, the absolute value alone on the left
    A, c = nodes[0].args[0], sp.expand(-g.coeff(W, 0) / kw)
    if not A.is_polynomial(x) or sp.degree(A, x) != 1 or not A.coeff(x, 1).is_number:
        return False
    if not A.free_symbols <= {x, p} or not c.is_polynomial(p) or c == 0:
        return False
    zs = _roots_in(c, p) if c.free_symbols else []
    if zs is None:
        return False
    X, P_ = L(x), L(p)
    out.s(T.A_INTRO.format(p=P_, x=X))
    if not (lhs == nodes[0] and sp.expand(rhs - c) == 0):
        out.s(ABS_ISOLATE, L(lhs) + " = " + L(rhs) + IFF + L(nodes[0]) + " = " + L(c))
    if not c.free_symbols and c < 0:
        out.s(ABS_NEG)
        out.final, out.note = T.NONE_ANY, None
        out.check = T.Q_CHK if _real_count(lhs - rhs, x, p, sp.S(2)) == 0 else None
        return True
    out.s(T.A_SIGN.format(c=L(c)))
    k, b = A.coeff(x, 1), A.coeff(x, 0)
    plus, minus = sp.expand((c - b) / k), sp.expand((-c - b) / k)
    rows, checks = [], []
    segs = [("piece", lo, hi, t) for lo, hi, t in _pieces(zs)] + [("point", z, z, z) for z in zs]
    segs.sort(key=lambda s: _key(s[3]))
    for kind, lo, hi, t in segs:
        cond = _cond_tex(p, lo, hi, t if kind == "point" else None)
        if kind == "point":
            v = sp.simplify((-b / k).subs(p, t))
            out.s(T.A_ZERO.format(cond="$" + cond + "$"), L(A) + " = 0" + IFF + X + " = " + L(v))
            ans, count = X + " = " + L(v), 1
        elif sp.N(c.subs(p, t), 30) < 0:
            out.s(T.A_NEG.format(cond="$" + cond + "$"))
            ans, count = T.NONE, 0
        else:
            out.s(T.A_POS.format(cond="$" + cond + "$"),
                  L(A) + " = " + L(c) + OR + L(A) + " = " + L(-c))
            out.s(T.A_EACH.format(x=X), X + " = " + L(plus) + OR + X + " = " + L(minus), True)
            ans, count = X + " = " + L(minus) + OR + X + " = " + L(plus), 2
        rows.append((cond, ans))
        checks.append((t, count))
    f = lhs - rhs
    ok = bool(_zero(sp.expand(A.subs(x, plus) - c)) and _zero(sp.expand(A.subs(x, minus) + c)))
    if not zs:
        # c a positive number or positive for every p: the one row, at several values
        checks = [(t, 0 if sp.N(c.subs(p, t), 30) < 0 else 2) for t in SAMPLE_VALUES[:4]]
    if len(rows) == 1 and rows[0][1] == T.NONE:
        rows = [(None, T.NONE_ANY)]
    for t, count in checks:
        ok = ok and _real_count(f, x, p, t) == count
    return _array_final(out, rows, ok)


def _ge_tex(p, lo, lo_in, hi, hi_in):
    """The condition of a row that may hold its ends: p ≥ lo, lo ≤ p < hi and the like."""
    P_ = L(p)
    if lo is None and hi is None:
        return P_ + r" \in \mathbb{R}"
    if lo is not None and hi is not None and lo == hi:
        return P_ + " = " + L(lo)
    left = "" if lo is None else L(lo) + (r" \leq " if lo_in else " < ")
    right = "" if hi is None else (r" \leq " if hi_in else " < ") + L(hi)
    if lo is None:
        return P_ + right
    if hi is None:
        return P_ + (r" \geq " if lo_in else " > ") + L(lo)
    return left + P_ + right


def param_sqrt(out, rl, rr, x, params):
    """√A = c with a parameter in c: the discussion by the sign of c."""
    return bool(_param_root(out, EV(rl), EV(rr), x, params))


def _param_root(out, lhs, rhs, x, params):
    """√A = c with A of first degree in the unknown and c an expression of the parameters:
    no solution where c < 0, A = c² where c ≥ 0. None when the equation is not of this
    form."""
    f = lhs - rhs
    rads = _roots(f, x)
    if len(rads) != 1:
        return None
    R = rads[0]
    A = R.base
    if not A.is_polynomial(x) or sp.degree(A, x) != 1 or not A.coeff(x, 1).is_number:
        return None
    got = _linear_in(f, R)
    if got is None or got[1].has(x):
        return None
    kappa, rest = got
    c = sp.expand(-rest / kappa)
    if not c.is_polynomial(*params):
        return None
    c = _shorter(c, sp.factor(c))
    groups = _sign_groups(c, params)
    if groups is None:
        return None
    k, b = A.coeff(x, 1), A.coeff(x, 0)
    sol = _shorter(sp.expand((c ** 2 - b) / k), sp.factor((c ** 2 - b) / k))
    X = L(x)
    names = ", ".join(L(q) for q in params)
    out.s((T.INTRO_ONE if len(params) == 1 else T.INTRO_MANY).format(p=names, x=X))
    if not (lhs == R and sp.expand(rhs - c) == 0):
        out.s(T.R_ISOLATE, L(lhs) + " = " + L(rhs) + IFF + L(R) + " = " + L(c))
    square = iff_join(L(A) + " = " + _sq_tex(c), X + " = " + L(sol))
    if A == x and (c.is_Atom or sp.expand(c ** 2) == sol):
        square = X + " = " + L(sol)
    if len(groups) == 1 and not groups[0][1]:
        out.s(T.R_NEG_ALL.format(c=L(c)))
    elif len(groups) > 1:
        out.s(T.R_SIGN.format(c=L(c)))
    rows, ok = [], True
    for cond, good, subs in groups:
        if good:
            out.s(T.R_SQUARE.format(cond="$" + cond + "$") if len(groups) > 1 else
                  T.R_SQUARE_ALL.format(c=L(c)), square)
            # a row of one value of the parameter (a = 0 of √x = -a²) gives one number
            at = subs[0] if len(params) == 1 and len(subs) == 1 and cond and \
                cond.startswith(L(params[0]) + " = ") else {}
            ans = X + " = " + L(sp.simplify(sol.subs(at)) if at else sol)
        else:
            if cond:
                out.s(T.A_NEG.format(cond="$" + cond + "$"))
            ans = T.NONE
        rows.append((cond, ans))
        for sub in subs:
            ok = ok and _root_row_holds(f, x, sub, sol if good else None)
    ok = ok and bool(_zero(sp.expand(A.subs(x, sol) - c ** 2)))
    if len(rows) == 1 and rows[0][1] == T.NONE:
        rows = [(None, T.NONE_ANY)]
    return _array_final(out, rows, ok)


def _cases(rows):
    """The rows (answer, condition) as one brace of cases."""
    return r"\begin{cases} " + r" \\ ".join(a + r", & " + c for a, c in rows) + r" \end{cases}"


def _array_final(out, rows, ok):
    """The rows "condition: answer" as the final (one row alone bare), with the check of
    the sampled values when they all agreed."""
    out.final = rows[0][1] if len(rows) == 1 else (
        r"\begin{array}{l}" + ROW_SEP.join(cnd + r": \; " + ans for cnd, ans in rows)
        + r"\end{array}")
    out.check = T.Q_CHK if ok else None
    out.note = None
    return True


def _shorter(a, b):
    """The factored form b unless it is still a sum (then the expanded a)."""
    return b if not isinstance(b, sp.Add) else a


def _samples_of(params, fixed):
    """Two sets of values of the parameters, with those of fixed (a dict of expressions in
    the others) worked out."""
    out = []
    free = [q for q in params if q not in fixed]
    for i in range(2 if free else 1):
        sub = {q: sp.S(SAMPLE_VALUES[(i + 2 * j) % len(SAMPLE_VALUES)]) for j, q in enumerate(free)}
        for q, e in fixed.items():
            sub[q] = sp.sympify(e).subs(sub)
        out.append(sub)
    return out


def _sign_groups(c, params):
    """The rows of a discussion by the sign of c, in the order of the line: (condition LaTeX
    or None, c ≥ 0 there, sample values of the parameters on the row); a zero of c joins the
    intervals beside it where c ≥ 0. None when the sign cannot be told."""
    cps = sorted(c.free_symbols & set(params), key=lambda s: s.name)
    if not cps:
        n = sp.N(c, 30)
        return [(None, bool(n >= 0), _samples_of(params, {}))]
    if len(cps) == 1:
        p = cps[0]
        zs = _roots_in(c, p)
        if zs is None:
            return None
        segs = []
        for i, (lo, hi, t) in enumerate(_pieces(zs)):
            segs.append((lo, hi, t, False))
            if i < len(zs):
                segs.append((zs[i], zs[i], zs[i], True))
        runs = []
        for lo, hi, t, point in segs:
            good = bool(sp.N(c.subs(p, t), 30) >= 0)
            if runs and runs[-1]["good"] == good:
                runs[-1].update(hi=hi, hi_in=point)
                runs[-1]["ts"].append(t)
            else:
                runs.append({"good": good, "lo": lo, "lo_in": point, "hi": hi, "hi_in": point,
                             "ts": [t]})
        groups = []
        for r in runs:
            cond = _ge_tex(p, r["lo"], r["lo_in"], r["hi"], r["hi_in"])
            subs = [{**s_, p: t} for t in r["ts"]
                    for s_ in _samples_of([q for q in params if q != p], {})]
            groups.append((cond, r["good"], subs))
        return groups
    # several parameters: c of first degree in one of them, with a number as coefficient
    got = _solved_for(c, cps)
    if got:
        q, r = got
        up = sp.expand(c).coeff(q, 1) > 0
        neg = L(q) + (" < " if up else " > ") + L(r)
        pos = L(q) + (r" \geq " if up else r" \leq ") + L(r)
        def at(d):
            return _samples_of(params, {q: r + d})
        return [(neg, False, at(-1 if up else 1)), (pos, True, at(0) + at(1 if up else -1))]
    return None


def _sq_tex(c):
    if c.is_Atom and not c.could_extract_minus_sign():
        return L(c) + "^2"
    return r"\left(" + L(c) + r"\right)^2"


def _root_row_holds(f, x, sub, sol):
    """At these values of the parameters the algebra system finds the one solution sol, or
    none when sol is None."""
    want = None
    with limit(CHECK_SECONDS):
        want = sp.solveset(f.subs(sub), x, sp.S.Reals)
    if want is None:
        return False
    if sol is None:
        return want == sp.S.EmptySet
    return (isinstance(want, sp.FiniteSet) and len(want) == 1
            and sp.simplify(next(iter(want)) - sol.subs(sub)) == 0)


def param_frac(out, rl, rr, x, params, level):
    """The unknown in a denominator, first degree once the denominators are cleared: the
    solution holds except where it hits a forbidden value or the coefficient is zero."""
    f = sp.together(EV(rl) - EV(rr))
    num, den = sp.fraction(f)
    num, den = sp.expand(num), sp.expand(den)
    if not den.has(x) or len(params) != 1:
        return False
    p = params[0]
    if not (num.is_polynomial(x, p) and den.is_polynomial(x, p)) or sp.degree(num, x) > 1:
        return False
    forbidden = sp.solve(den, x)
    if not forbidden or any(not r.is_polynomial(p) for r in forbidden):
        return False
    A, B = sp.factor(num.coeff(x, 1)), sp.factor(-num.coeff(x, 0))
    if A == 0:
        return _frac_no_unknown(out, rl, rr, x, p, B, den, forbidden)
    zeros = _roots_in(sp.expand(A), p) if A.free_symbols else []
    if zeros is None:
        return False
    # at a zero of A that is a zero of B too, every allowed x solves it
    whole = [z for z in zeros if sp.simplify(B.subs(p, z)) == 0]
    zeros = [z for z in zeros if z not in whole]
    s = sp.factor(sp.cancel(B / A))
    s = sp.expand(s) if s.is_polynomial(p) else s
    clash = []
    for r in forbidden:
        vals = _roots_in(sp.expand(sp.numer(sp.together(s - r))), p)
        if vals is None:
            return False
        clash += vals
    special = [v for v in _distinct(zeros + clash) if not any(v == w for w in whole)]
    X, P_ = L(x), L(p)
    out.s(T.INTRO_ONE.format(p=P_, x=X))
    out.s(T.F_RESTRICT.format(conds=", ".join("$" + X + r" \neq " + L(r) + "$" for r in forbidden)))
    out.s(T.F_CLEAR.format(d=L(sp.factor(den))), L(sp.expand(A * x)) + " = " + L(sp.expand(B)))
    if A != 1:
        out.s(T.F_SOLVE.format(x=X, a=L(A)), X + " = " + L(s))
    if clash:
        out.s(T.F_CLASH.format(x=X, s=L(s), when=", ".join("$" + P_ + " = " + L(v) + "$"
                                                          for v in _distinct(clash)),
                               conds=", ".join("$" + P_ + r" \neq " + L(v) + "$"
                                               for v in _distinct(clash))))
    for v in special:
        out.s(T.F_SPECIAL.format(p=P_, v=L(v)))
    ok = bool(_zero(num.subs(x, s))) and not _zero(den.subs(x, s))
    for v in special:
        ok = ok and _real_count_rational(f, x, p, v) == 0
    rows_all = []
    for z in whole:
        row, good = _frac_whole_row(out, rl, rr, x, p, z, forbidden, den)
        rows_all.append((row, P_ + " = " + L(z)))
        ok = ok and good
    if not special and not whole:
        out.final = X + " = " + L(s)
        out.check = T.F_CHK if ok else None
    else:
        cond = ", ".join(P_ + r" \neq " + L(v) for v in _distinct(special + whole))
        rows = ([(X + " = " + L(s), cond)] + [(T.NONE, P_ + " = " + L(v)) for v in special]
                + rows_all)
        out.final = _cases(rows)
        out.check = T.CHK_CASES if ok else None
    out.note = None
    return True


FRAC_PROBES = (sp.Rational(-7, 3), sp.Rational(-1, 2), sp.Rational(3, 5), sp.Rational(9, 4),
               sp.Rational(31, 7))


def _frac_whole_row(out, rl, rr, x, p, z, forbidden, den):
    """The row of a value z of the parameter at which the cleared equation is 0 = 0:
    every x but the forbidden ones. (final row, checked) with the check by putting
    sample values of x into the typed equation at p = z."""
    X = L(x)
    bad = _distinct([sp.simplify(r.subs(p, z)) for r in forbidden])
    out.s(T.F_WHOLE.format(p=L(p), v=L(z), x=X,
                           conds=", ".join("$" + X + r" \neq " + L(b) + "$" for b in bad)))
    row = T.ALL_BUT + X + r" \neq " + ", ".join(L(b) for b in bad)
    g = EV(rl).subs(p, z) - EV(rr).subs(p, z)
    good = True
    for t in FRAC_PROBES:
        if any(t == b for b in bad):
            continue
        v = sp.simplify(g.subs(x, t))
        good = good and v == 0
    for b in bad:
        good = good and sp.simplify(den.subs({p: z, x: b})) == 0
    return row, good


def _frac_no_unknown(out, rl, rr, x, p, B, den, forbidden):
    """The cleared equation is 0·x = B: impossible where B ≠ 0, every allowed x where
    B = 0."""
    zb = _roots_in(sp.expand(B), p) if B.free_symbols else []
    if zb is None or B == 0:
        return False
    X, P_ = L(x), L(p)
    out.s(T.INTRO_ONE.format(p=P_, x=X))
    out.s(T.F_RESTRICT.format(conds=", ".join("$" + X + r" \neq " + L(r) + "$" for r in forbidden)))
    out.s(T.F_CLEAR.format(d=L(sp.factor(den))), r"0 \cdot " + X + " = " + L(B))
    if not zb:
        out.s(T.F_NONE_ALL.format(b=L(B)))
        out.final = T.NONE_ANY
        f = sp.together(EV(rl) - EV(rr))
        out.check = T.F_CHK if all(_real_count_rational(f, x, p, v) == 0
                                   for v in SAMPLE_VALUES[:4]) else None
        out.note = None
        return True
    ok = True
    out.s(T.F_NONE_BUT.format(conds=", ".join("$" + P_ + r" \neq " + L(z) + "$" for z in zb)))
    rows = [(T.NONE, ", ".join(P_ + r" \neq " + L(z) for z in zb))]
    for z in zb:
        row, good = _frac_whole_row(out, rl, rr, x, p, z, forbidden, den)
        rows.append((row, P_ + " = " + L(z)))
        ok = ok and good
    f = sp.together(EV(rl) - EV(rr))
    for v in SAMPLE_VALUES[:4]:
        if not any(v == z for z in zb):
            ok = ok and _real_count_rational(f, x, p, v) == 0
    out.final = _cases(rows)
    out.check = T.CHK_CASES if ok else None
    out.note = None
    return True


def _real_count_rational(f, x, p, v):
    g = sp.together(f.subs(p, v))
    s = None
    with limit(CHECK_SECONDS):
        s = sp.solveset(g, x, sp.S.Reals)
    if s is None:
        return None
    return 0 if s == sp.S.EmptySet else len(s) if isinstance(s, sp.FiniteSet) else None
