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
from .common import IFF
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
    if len(moving) > 1:
        return False
    p = next(iter(moving)) if moving else None
    sol = sp.cancel(B / A)
    sol = sp.expand(sol) if sol.is_polynomial(*params) else sp.factor(sol)
    # the special values: denominators and zeros of the coefficient
    bad = []
    if den_ps:
        bad = _roots_in(sp.expand(den), p)
        if bad is None:
            return False
    zeros = []
    if A.free_symbols:
        zeros = _roots_in(sp.expand(A), p)
        if zeros is None:
            return False
    zeros = [z for z in zeros if not any(sp.simplify(z - b) == 0 for b in bad)]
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
        div = X + r" = \dfrac{" + L(B) + "}{" + L(A) + "}" + IFF + X + " = " + L(sol)
    else:
        div = X + " = " + L(sol)
    if not zeros and not bad and A == 1:
        out.final = X + " = " + L(sol)
        out.check = T.CHK_ONE if _zero(f.subs(x, sol)) else None
        out.note = None
        return True
    if not zeros and not bad:
        out.s(T.DIV_NUMBER.format(a=L(A)) if not A.free_symbols
              else T.NEVER_ZERO.format(a=L(A), p=L(p)), div)
        ok = _zero(f.subs(x, sol))
        out.final = X + " = " + L(sol)
        out.check = T.CHK_ONE if ok else None
        out.note = None
        return True
    rows, ok = [], bool(_zero(f.subs(x, sol)))
    cond = ", ".join(L(p) + r" \neq " + L(z) for z in _distinct(zeros + bad))
    if zeros:
        out.s(T.DISCUSS.format(a=L(A)))
        out.s(T.CASE_NONZERO.format(a=L(A), conds=cond), div)
    else:
        out.s(T.CASE_ALLOWED.format(conds=cond), div)
    rows.append((X + " = " + L(sol), cond))
    for z in zeros:
        Bz = sp.simplify(B.subs(p, z))
        e = r"0 \cdot " + X + " = " + L(Bz)
        out.s(T.CASE_ZERO.format(p=L(p), r=L(z)))
        fz = sp.expand(sp.simplify(f.subs(p, z)))
        if Bz.free_symbols:
            return _undo(out)
        if Bz == 0:
            out.s(T.ZERO_ALL.format(e=e), None, True)
            rows.append((T.ALL, L(p) + " = " + L(z)))
            ok = ok and fz == 0
        else:
            out.s(T.ZERO_NONE.format(e=e), None, True)
            rows.append((T.NONE, L(p) + " = " + L(z)))
            ok = ok and not fz.has(x) and fz != 0
    for b in bad:
        rows.append((T.NONE, L(p) + " = " + L(b)))
    out.final = (r"\begin{cases} " + r" \\ ".join(a + r", & " + c for a, c in rows)
                 + r" \end{cases}")
    out.check = T.CHK_CASES if ok else None
    out.note = None
    return True


def _undo(out):
    out.steps = []
    return False
