"""Radical equations by the school method: isolate a root, square, and keep only the
values the restrictions (or, after squaring twice, the equation itself) accept.

    √(x + 3) = x - 3       ->  x + 3 ≥ 0, x - 3 ≥ 0, x + 3 = (x - 3)²  ->  x = 6 (1 rejected)
    √(x + 7) - √x = 1      ->  √(x + 7) = 1 + √x  ->  x + 7 = 1 + 2√x + x  ->  √x = 3  ->  x = 9
"""
import sympy as sp

from engine.core import L
from engine.core.budget import limit
from . import abs_root_texts as T
from .common import IFF, Sol, scratch
from .context import solve_side
from .final import dec

CHECK_SECONDS = 1.0


def _roots(e, x):
    return list(dict.fromkeys(n for n in sp.preorder_traversal(e)
                              if isinstance(n, sp.Pow) and n.exp == sp.S.Half and n.has(x)))


def _linear_in(f, R):
    """(k, rest) with f = k·R + rest, k a non-zero number, R only there; else None."""
    W = sp.Dummy("W")
    g = sp.expand(f.xreplace({R: W}))
    if g.has(R) or not g.is_polynomial(W) or sp.degree(g, W) != 1:
        return None
    k = g.coeff(W, 1)
    if not k.is_number or k == 0:
        return None
    return k, g.coeff(W, 0)


def _solve(out, f, g, x, level):
    """f = g by the dispatcher, its steps shown as sub-steps."""
    o = scratch()
    s = solve_side(o, f, g, x, level)
    for st in o.steps:
        st["sub"] = True
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)
    return s


def new_unknown(x):
    """ω for a substitution, or t when the unknown is itself named ω."""
    return sp.Symbol("t" if x.name == "ω" else "ω", real=True)


def w_equation(step, lw, rw, w, level):
    """(recorder, Sol, real roots) of the equation lw = rw in the new unknown, introduced by
    the step text; None when its answer is not a finite set of real values."""
    o = scratch()
    o.s(step, L(lw) + " = " + L(rw))
    s = _solve(o, lw, rw, w, level)
    if s.kind not in ("none", "set"):
        return None
    vals = s.vals if s.kind == "set" else []
    if any(not sp.N(v, 30).is_real for v in vals):
        return None
    return o, s, vals


def value_tex(v):
    """A value of the new unknown: exact as it is, a decimal one at 5 significant digits."""
    return dec(v, 5) if v.has(sp.Float) else L(v)


def approx_step(text, v, first=False):
    """A step about a decimal value says ≈ where it says = (only the first = with first:
    the rest of the text is exact)."""
    if not v.has(sp.Float):
        return text
    return text.replace(" = ", r" \approx ", 1 if first else -1)


def adopt(out, o):
    """The steps of a finished scratch recorder joined to out."""
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)


def _nonneg(e, x, v):
    n = sp.N(e.subs(x, v), 30)
    return n.is_real and n >= 0


def _vals_tex(x, vals):
    return ", ".join("$" + L(x) + " = " + L(v) + "$" for v in vals)


def sqrt_eq(out, lhs, rhs, x, level):
    lhs, rhs = sp.sympify(lhs), sp.sympify(rhs)
    f = lhs - rhs
    if f.free_symbols - {x}:
        return None  # the restrictions would be signs of the other letters: not decided here
    roots = _roots(f, x)
    sub = _sqrt_sub(out, lhs, rhs, x, level)
    if sub is not None:
        return sub
    if len(roots) == 1:
        sol = _one_root(out, lhs, rhs, roots[0], x, level)
        return sol if sol is not None else _sqrt_poly(out, lhs, rhs, roots[0], x, level)
    if len(roots) == 2:
        return _sqrt2_eq(out, lhs, rhs, roots, x, level)
    return None


def _half_powers(e, x):
    """The powers of x in e, as exponents; None when x stands anywhere else."""
    exps = set()
    for n in sp.preorder_traversal(e):
        if n == x:
            exps.add(sp.S.One)
        elif isinstance(n, sp.Pow) and n.base == x:
            exps.add(n.exp)
        elif isinstance(n, sp.Pow) and n.base.has(x) and not n.exp.is_Integer:
            return None
    return exps


def _sqrt_sub(out, lhs, rhs, x, level):
    """√x together with x: ω = √x ≥ 0 and x = ω² give an equation in ω alone."""
    if rhs == 0 and isinstance(lhs, sp.Mul) and sum(a.has(x) for a in lhs.args) > 1:
        return None  # a product equal to 0: factor by factor
    exps = _half_powers(lhs - rhs, x)
    if not exps or not any(e.is_Rational and e.q == 2 for e in exps):
        return None
    if not all(e.is_Rational and e.q in (1, 2) and e > 0 for e in exps):
        return None
    w = new_unknown(x)
    wp = sp.Dummy("w", positive=True)
    sides = []
    for e in (lhs, rhs):
        g = sp.expand(sp.expand(e).subs(x, wp ** 2))
        if g.has(x) or not g.is_polynomial(wp):
            return None
        sides.append(g.subs(wp, w))
    lw, rw = sides
    if sp.degree(sp.expand(lw - rw), w) < 2:
        return None
    X, Wt, R = L(x), L(w), L(sp.sqrt(x))
    got = w_equation(T.SQ_SUB.format(x=X, r=R, w=Wt), lw, rw, w, level)
    if got is None:
        return None
    o, s, vals = got
    kept = []
    for v in vals:
        if sp.N(v, 30) < 0:
            o.s(approx_step(T.SQ_SUB_NEG.format(w=Wt, v=value_tex(v), r=R), v, first=True))
            continue
        sq = sp.expand(v ** 2)
        vt = L(v) if v.is_Integer and v >= 0 else r"\left(" + value_tex(v) + r"\right)"
        o.s(approx_step(T.SQ_SUB_POS.format(w=Wt, v=value_tex(v), r=R, x=X, vt=vt,
                                            sq=value_tex(sq)), v))
        if not any(sp.simplify(sq - k) == 0 for k in kept):
            kept.append(sq)
    adopt(out, o)
    kept.sort(key=lambda v: float(sp.N(v, 30)))
    return Sol(kept, approx=any(v.has(sp.Float) for v in kept)) if kept else Sol(kind="none")


def _one_root(out, lhs, rhs, R, x, level):
    A = R.base
    if A.has(sp.Abs) or any(isinstance(n, sp.Pow) and n.exp.is_Rational and not n.exp.is_Integer
                            for n in sp.preorder_traversal(A)):
        return None
    got = _linear_in(lhs - rhs, R)
    if got is None:
        return None
    k, rest = got
    c = sp.expand(-rest / k)
    if c.has(sp.Pow) and any(n.exp.is_Rational and not n.exp.is_Integer
                             for n in sp.preorder_traversal(c) if isinstance(n, sp.Pow)):
        return None
    if not (lhs == R and rhs == c):
        out.s(T.SQ_ISOLATE, L(lhs) + " = " + L(rhs) + IFF + L(R) + " = " + L(c))
    out.s(T.SQ_RESTRICT.format(f=L(A), c=L(c)))
    if not c.has(x) and c < 0:
        out.s(T.SQ_NEG)
        return Sol(kind="none")
    sq = sp.expand(c ** 2)
    ct = L(c) if not isinstance(c, sp.Add) else r"\left(" + L(c) + r"\right)"
    out.s(T.SQ_SQUARE, r"\left(" + L(R) + r"\right)^2 = " + ct + "^2" + IFF + L(A) + " = " + L(sq))
    if sp.expand(A - sq) == 0:
        return _square_of(out, c, x)
    s = _solve(out, A, sq, x, level)
    if s.kind == "none":
        return s
    if s.kind != "set":
        return None
    good = [v for v in s.vals if _nonneg(A, x, v) and _nonneg(c, x, v)]
    bad = [v for v in s.vals if v not in good]
    if bad:
        out.s(T.SQ_REJECT.format(vals=_vals_tex(x, bad)))
    if len(good) == 1:
        out.s(T.SQ_KEEP_ONE.format(v=_vals_tex(x, good)))
    elif good:
        out.s(T.SQ_KEEP_MANY.format(vals=_vals_tex(x, good)))
    return Sol(good, approx=any(v.has(sp.Float) for v in good)) if good else Sol(kind="none")


def _square_of(out, c, x):
    """√(c²) = c: the squared equation holds for every x, so the answer is where the
    restriction c ≥ 0 holds (√(c²) = |c|)."""
    from engine.inequalities.sets import set_tex
    from .fallback import _samples
    S = None
    with limit(CHECK_SECONDS):
        S = sp.solveset(c >= 0, x, sp.S.Reals)
    if S is None or not isinstance(S, (sp.Interval, sp.Union, sp.FiniteSet)) and \
            S not in (sp.S.Reals, sp.S.EmptySet):
        return None
    out.s(T.SQ_ALL.format(x=L(x), c=L(c)), L(c) + r" \geq 0" + IFF + L(x) + r" \in " + set_tex(S))
    if S == sp.S.EmptySet:
        return Sol(kind="none")
    if isinstance(S, sp.FiniteSet):
        return Sol(sorted(S, key=lambda v: float(sp.N(v, 30))))
    if S == sp.S.Reals:
        return Sol(kind="all")
    return Sol(_samples(S), kind="general", text=L(x) + r" \in " + set_tex(S))


POLY_LEVEL = "l3"
MARGIN = sp.Float("1e-15")


def _at_least_zero(e, x, v):
    """e(v) ≥ 0 at 30 digits, with a margin for values found numerically."""
    try:
        n = sp.N(e.subs(x, v), 30)
    except (TypeError, ValueError, ZeroDivisionError):
        return False
    return bool(n.is_real and n >= -MARGIN)


def _common_real_root(a, b, x):
    g = sp.gcd(sp.Poly(a, x), sp.Poly(b, x))
    return g.degree() > 0 and g.count_roots() > 0


def _sqrt_poly(out, lhs, rhs, R, x, level):
    """k·√A + r = 0 with k and r polynomials (or fractions) in x: √A = q, A ≥ 0, q ≥ 0,
    A = q², and each value tested against both restrictions."""
    A = R.base
    if not A.is_polynomial(x) or A.free_symbols != {x}:
        return None
    W = sp.Dummy("W")
    g = sp.together(sp.expand(lhs - rhs).xreplace({R: W}))
    n, d = sp.fraction(g)
    n = sp.expand(n)
    if n.has(R) or not n.is_polynomial(x, W) or sp.degree(n, W) != 1 or not d.is_polynomial(x):
        return None
    k, r = n.coeff(W, 1), n.coeff(W, 0)
    if not ((k.has(x) or d.has(x)) and k.is_polynomial(x) and r.is_polynomial(x)) or \
            _common_real_root(k, r, x):
        return None
    q = sp.cancel(-r / k)
    sq = sp.numer(sp.together(A - q ** 2))
    sq = sp.expand(sq)
    if sq == 0 or not sq.has(x):
        return None
    if sp.Poly(sq, x).LC() < 0:
        sq = -sq
    X = L(x)
    out.s(T.SQ_ISOLATE, L(lhs) + " = " + L(rhs) + IFF + L(R) + " = " + L(q))
    out.s(T.SP_RESTRICT.format(a=L(A), q=L(q)))
    qt = L(q) if q.is_Atom and not q.could_extract_minus_sign() else \
        r"\left(" + L(q) + r"\right)"
    out.s(T.SP_SQUARE, L(A) + " = " + qt + "^2" + IFF + L(sq) + " = 0")
    s = _solve(out, sq, sp.S.Zero, x, POLY_LEVEL)
    if s.kind == "none":
        return s
    if s.kind != "set":
        return None
    good, bad = [], []
    for v in s.vals:
        ok = _at_least_zero(A, x, v) and _at_least_zero(q, x, v) and d.subs(x, v) != 0
        (good if ok else bad).append(v)
    txt = ""
    if bad:
        txt += _vals_tex(x, bad) + (T.SP_REJECTED_ONE if len(bad) == 1 else T.SP_REJECTED_MANY)
    if good:
        txt += (" " if bad else "") + _vals_tex(x, good) + (T.SP_KEPT_ONE if len(good) == 1
                                                           else T.SP_KEPT_MANY)
    if txt:
        out.s(T.SP_CHECK.format(vals=txt))
    return Sol(good, approx=any(v.has(sp.Float) for v in good)) if good else Sol(kind="none")


def _sqrt2_eq(out, lhs, rhs, roots, x, level):
    R1, R2 = roots
    A, B = R1.base, R2.base
    if any(_roots(e, x) for e in (A, B)):
        return None
    f = lhs - rhs
    W1, W2 = sp.Dummy("W1"), sp.Dummy("W2")
    g = sp.expand(f.xreplace({R1: W1, R2: W2}))
    if g.has(R1, R2) or not g.is_polynomial(W1, W2) or sp.Poly(g, W1, W2).total_degree() != 1:
        return None
    a, b = g.coeff(W1, 1).coeff(W2, 0), g.coeff(W2, 1).coeff(W1, 0)
    r = g.subs({W1: 0, W2: 0})
    if not (a.is_number and b.is_number) or a == 0 or b == 0 or r.has(sp.Pow) and _roots(r, x):
        return None
    X = L(x)
    out.s(T.SQ2_RESTRICT.format(a=L(A), b=L(B)),
          L(A) + r" \geq 0 \;\text{ και }\; " + L(B) + r" \geq 0")
    # √A = c1 + c2·√B
    c1, c2 = sp.expand(-r / a), -b / a
    right = c1 + c2 * R2
    out.s(T.SQ2_ALONE, L(R1) + " = " + L(right))
    sq = sp.expand(right ** 2)
    text = T.SQ2_SQUARE + (T.SQ2_IDENT if c1 != 0 else "")
    out.s(text, L(A) + " = " + L(sq))
    if not sp.expand(A - sq).has(R2):
        # no root left after the first squaring
        s = _solve(out, A, sq, x, level)
    else:
        got = _linear_in(A - sq, R2)
        if got is None:
            return None
        k, rest = got
        c = sp.expand(-rest / k)
        out.s(T.SQ2_AGAIN, L(R2) + " = " + L(c) + IFF + L(B) + " = " + L(sp.expand(c ** 2)))
        s = _solve(out, B, sp.expand(c ** 2), x, level)
    if s.kind == "none":
        return s
    if s.kind != "set":
        return None
    out.s(T.SQ2_CHECK)
    good = []
    for v in s.vals:
        if not (_nonneg(A, x, v) and _nonneg(B, x, v)):
            out.s(T.SQ2_OUT.format(x=X, v=L(v)), None, True)
            continue
        lv, rv = sp.radsimp(sp.sqrtdenest(lhs.subs(x, v))), sp.radsimp(sp.sqrtdenest(rhs.subs(x, v)))
        same = False
        with limit(CHECK_SECONDS):
            same = sp.simplify(lv - rv) == 0
        with sp.evaluate(False):
            shown = lhs.subs(x, v)
        at = T.SQ2_AT.format(x=X, v=L(v), l=L(shown), lv=L(lv), rv=L(rv))
        out.s(at + (T.SQ2_EQUAL if same else T.SQ2_UNEQUAL), None, True)
        if same:
            good.append(v)
    return Sol(good) if good else Sol(kind="none")

# --- the dispatcher's rows of this family ------------------------------------------

class SquareRoot:
    """√(x + 3) = x - 3: the conditions, squaring, the check."""
    name = "square root"

    def applies(self, q):
        return any(isinstance(n, sp.Pow) and n.exp == sp.S.Half and n.has(q.x)
                   for n in sp.preorder_traversal(q.f))

    def solve(self, out, q, ctx):
        sol = sqrt_eq(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)
