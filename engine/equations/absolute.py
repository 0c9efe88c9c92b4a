"""Absolute-value equations by the school method.

|f| = c by the sign of c, |f| = |g| as f = ±g, one absolute value against an expression
g with g ≥ 0, and otherwise by cases on the intervals the inner zeros make.

    |x - 4| = 2x + 1        ->  2x + 1 ≥ 0, x - 4 = ±(2x + 1)  ->  x = 1 (-5 rejected)
    |x - 1| + |x + 2| = 5   ->  cases x < -2, -2 ≤ x < 1, x ≥ 1  ->  {-3, 2}
"""
import sympy as sp

from engine.core import L
from engine.inequalities.sets import set_tex
from . import abs_root_texts as T
from .common import Sol, scratch
from .fallback import _samples
from .linear import _sub_solve
from .radical import _solve, adopt, approx_step, new_unknown, value_tex, w_equation
from .poly_texts import RESTRICT
from .verify import _bad_points, _real_roots_poly


def _abs_nodes(e, x):
    return [n for n in sp.preorder_traversal(e) if isinstance(n, sp.Abs) and n.has(x)]


def _key(v):
    return float(sp.N(v, 30))


def _union(vals):
    kept = []
    for v in vals:
        if not any(sp.simplify(v - w) == 0 for w in kept):
            kept.append(v)
    return sorted(kept, key=_key)


def _set_of(sols):
    vals = []
    for s in sols:
        if s.kind == "set":
            vals += s.vals
        elif s.kind != "none":
            return None
    vals = _union(vals)
    return Sol(vals) if vals else Sol(kind="none")


def _against_number(out, f, c, x, level, nested):
    """|f| = c with c a number."""
    if c < 0:
        out.s(T.ABS_NEG)
        return Sol(kind="none")
    if c == 0:
        out.s(T.ABS_ZERO, L(f) + " = 0")
        return _sub(out, f, sp.S.Zero, x, level)
    if nested:
        out.s(T.ABS_NESTED, L(f) + " = " + L(c) + r" \;\text{ ή }\; " + L(f) + " = " + L(-c))
        sols = []
        for cc in (c, -c):
            out.s(T.ABS_SOLVE.format(e=L(f) + " = " + L(cc)))
            s = _solve(out, f, cc, x, level)
            if s.kind == "none" or (s.kind == "set" and not s.vals):
                out.s(T.ABS_NO_SOL, None, True)
            sols.append(s)
        return _set_of(sols)
    out.s(T.ABS_POS, L(f) + " = " + L(c) + r" \;\text{ ή }\; " + L(f) + " = " + L(-c))
    return _set_of([_sub(out, f, c, x, level), _sub(out, f, -c, x, level)])


def _sub(out, f, g, x, level):
    return _sub_solve(out, f, g, x, level)


def _isolated(lhs, rhs, x):
    """(A, c) with the equation |A| = c when it holds one absolute value in x, linearly."""
    f = lhs - rhs
    nodes = [n for n in _abs_nodes(f, x)]
    top = [n for n in nodes if not any(m != n and m.has(n) for m in nodes)]
    if len(set(top)) != 1:
        return None
    A = top[0]
    W = sp.Dummy("W")
    g = sp.expand(f.xreplace({A: W}))
    if g.has(A) or not g.is_polynomial(W) or sp.degree(g, W) != 1:
        return None
    k = g.coeff(W, 1)
    if k.has(x) or k == 0:
        return None
    c = sp.expand(-(g.coeff(W, 0)) / k)
    return A, c


def abs_eq(out, lhs, rhs, x, level):
    lhs, rhs = sp.sympify(lhs), sp.sympify(rhs)
    if not _abs_nodes(lhs - rhs, x):
        return None
    # |f| = |g|
    if isinstance(lhs, sp.Abs) and isinstance(rhs, sp.Abs) and not _abs_nodes(
            lhs.args[0] - rhs.args[0], x):
        f, g = lhs.args[0], rhs.args[0]
        out.s(T.ABS_ABS, L(f) + " = " + L(g) + r" \;\text{ ή }\; " + L(f) + " = " + L(-g))
        return _set_of([_sub(out, f, g, x, level), _sub(out, f, sp.expand(-g), x, level)])
    # with other letters only |f| = number: a sign to test would be a guess
    params = (lhs - rhs).free_symbols - {x}
    sub = _abs_sub(out, lhs, rhs, x, level) if not params else None
    if sub is not None:
        return sub
    got = _isolated(lhs, rhs, x)
    if got is not None:
        A, c = got
        f = A.args[0]
        if not (lhs == A and rhs == c):
            out.s(T.ABS_ISOLATE, L(lhs) + " = " + L(rhs) + r" \;\Leftrightarrow\; "
                  + L(A) + " = " + L(c))
        if not c.has(x):
            if not (c.is_number and c.is_real):
                return None
            return _against_number(out, f, c, x, level, bool(_abs_nodes(f, x)))
        if params:
            return None
        if not _abs_nodes(f, x):
            o = scratch()
            o.steps = list(out.steps)
            sol = _against_expr(o, f, c, x, level)
            if sol is not None:
                out.steps, out.cas = o.steps, bool(out.cas or o.cas)
                return sol
            # f = ±c holds on a whole interval: the cases show where
    return _abs_cases_eq(out, lhs, rhs, x, level) if not params else None


def _even_in(side, x, A, w):
    """side with |x| and the even powers of x written in w; None when an odd power of x
    (or anything else in x) is left."""
    g = sp.expand(side.xreplace({A: w}))
    if not g.is_polynomial(x, w):
        return None
    p = sp.Poly(g, x, w)
    if any(m[0] % 2 for m in p.monoms()):
        return None
    return sp.expand(g.subs(x, w))


def _abs_sub(out, lhs, rhs, x, level):
    """x² and |x| together: ω = |x| ≥ 0 turns the equation into one in ω alone."""
    A = sp.Abs(x)
    if set(_abs_nodes(lhs - rhs, x)) != {A}:
        return None
    if not sp.expand((lhs - rhs).xreplace({A: sp.S.Zero})).has(x):
        return None  # |x| alone: the usual rules
    w = new_unknown(x)
    sides = [_even_in(e, x, A, w) for e in (lhs, rhs)]
    if any(e is None for e in sides):
        return None
    lw, rw = sides
    if sp.degree(sp.expand(lw - rw), w) < 2:
        return None
    X, Wt = L(x), L(w)
    got = w_equation(T.ABS_SUB.format(x=X, w=Wt), lw, rw, w, level)
    if got is None:
        return None
    o, s, vals = got
    roots = []
    for r in vals:
        if sp.N(r, 30) < 0:
            o.s(approx_step(T.ABS_SUB_NEG.format(w=Wt, r=value_tex(r), x=X), r, first=True))
        elif r == 0:
            o.s(T.ABS_SUB_ZERO.format(w=Wt, x=X))
            roots.append(sp.S.Zero)
        else:
            o.s(approx_step(T.ABS_SUB_POS.format(w=Wt, r=value_tex(r), x=X, m=value_tex(-r)), r))
            roots += [-r, r]
    adopt(out, o)
    roots = _union(roots)
    return Sol(roots, approx=any(v.has(sp.Float) for v in roots)) if roots else Sol(kind="none")


def _against_expr(out, f, c, x, level):
    out.s(T.ABS_EXPR.format(c=L(c)),
          L(f) + " = " + L(c) + r" \;\text{ ή }\; " + L(f) + " = " + L(-c))
    sols = [_sub(out, f, c, x, level), _sub(out, f, sp.expand(-c), x, level)]
    both = _set_of(sols)
    if both is None:
        return None
    good, bad = [], []
    for v in both.vals:
        (good if sp.N(c.subs(x, v), 30) >= 0 else bad).append(v)
    if bad:
        out.s(T.ABS_REJECT.format(c=L(c), vals=", ".join("$" + L(x) + " = " + L(v) + "$"
                                                         for v in bad)))
    return Sol(good) if good else Sol(kind="none")


def _iv_tex(lo, hi, x):
    X = L(x)
    if lo is None and hi is None:
        return X + r" \in \mathbb{R}"
    if lo is None:
        return X + " < " + L(hi)
    if hi is None:
        return X + r" \geq " + L(lo)
    return L(lo) + r" \leq " + X + " < " + L(hi)


def _interval(lo, hi):
    return sp.Interval(lo if lo is not None else -sp.oo, hi if hi is not None else sp.oo,
                       False, True)


def _inside(v, lo, hi):
    n = sp.N(v, 30)
    return (lo is None or n >= sp.N(lo, 30)) and (hi is None or n < sp.N(hi, 30))


def _abs_cases_eq(out, lhs, rhs, x, level):
    """By cases on the intervals where each inner expression keeps its sign."""
    f = lhs - rhs
    nodes = list(dict.fromkeys(_abs_nodes(f, x)))
    if any(_abs_nodes(n.args[0], x) for n in nodes):
        return None
    zeros = []
    for n in nodes:
        try:
            rs = _real_roots_poly(n.args[0], x) if n.args[0].is_polynomial(x) else None
        except ValueError:
            return None
        if rs is None:
            return None
        zeros += rs
    zeros = _union(zeros)
    X = L(x)
    # the zeros of denominators are no solutions, even where a case turns into an identity
    bad = _bad_points((lhs, rhs), x)
    if bad is None:
        return None
    bad = _union(list(bad))
    if bad:
        out.s(RESTRICT.format(list=", ".join("$" + X + r" \neq " + L(r) + "$" for r in bad)))
    out.s(T.CASES_MANY if len(nodes) > 1 else T.CASES_ONE,
          r", \quad ".join(L(n.args[0]) + r" = 0 \Leftrightarrow " + X + " = " + L(r)
                           for n in nodes for r in _union(_real_roots_poly(n.args[0], x))))
    bounds = [None] + zeros + [None]
    vals, pieces = [], []
    for i in range(len(bounds) - 1):
        lo, hi = bounds[i], bounds[i + 1]
        if lo is None and hi is None:
            t = sp.S.Zero
        elif lo is None:
            t = hi - 1
        elif hi is None:
            t = lo + 1
        else:
            t = (lo + hi) / 2
        rep, signs = {}, []
        for n in nodes:
            g = n.args[0]
            if sp.N(g.subs(x, t), 30) >= 0:
                rep[n] = g
                signs.append(T.SIGN_POS.format(g=L(g), a=L(n)))
            else:
                rep[n] = sp.expand(-g)
                signs.append(T.SIGN_NEG.format(g=L(g), a=L(n), m=L(sp.expand(-g))))
        iv = _iv_tex(lo, hi, x)
        nl, nr = lhs.xreplace(rep), rhs.xreplace(rep)
        out.s(T.CASE.format(n=i + 1, iv=iv, signs=", ".join(signs)), L(nl) + " = " + L(nr))
        d = sp.expand(nl - nr)
        if bad:
            d = sp.cancel(d)
        if d == 0:
            out.s(T.CASE_ALL.format(x=X, iv=iv), None, True)
            pieces.append(_interval(lo, hi))
            continue
        if not d.has(x):
            out.s(T.CASE_NEVER, None, True)
            continue
        s = _sub(out, nl, nr, x, level)
        if s.kind != "set":
            return None
        if not s.vals:
            out.s(T.CASE_NONE, None, True)
        for v in s.vals:
            if any(sp.simplify(v - b) == 0 for b in bad):
                out.s(T.CASE_BAD.format(x=X, v=L(v)), None, True)
            elif _inside(v, lo, hi):
                out.s(T.CASE_IN.format(x=X, v=L(v), iv=iv), None, True)
                vals.append(v)
            else:
                out.s(T.CASE_OUT.format(x=X, v=L(v), iv=iv), None, True)
    if not pieces:
        vals = _union(vals)
        return Sol(vals) if vals else Sol(kind="none")
    out.s(T.CASES_UNION)
    S = sp.Complement(sp.Union(*pieces, sp.FiniteSet(*vals)), sp.FiniteSet(*bad))
    if bad:
        S = sp.simplify(S)
    return Sol(_samples(S), kind="general", text=L(x) + r" \in " + set_tex(S))

# --- the dispatcher's rows of this family ------------------------------------------

class AbsoluteValue:
    """|x - 1| = 2: the cases of the absolute values."""
    name = "absolute value"

    def applies(self, q):
        return q.f.has(sp.Abs)

    def solve(self, out, q, ctx):
        sol = abs_eq(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)
