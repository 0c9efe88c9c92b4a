"""Power equations: k·A^n = c with A of first degree, and A^r = c with a rational exponent.

An odd exponent gives one real root, an even one two, one or none by the sign of c. A
rational exponent needs a non-negative base (the school convention), so x^(2/3) = 4 has
the one solution 8 and not -8.

    (x-1)^3 = -8  ->  x - 1 = -2  ->  x = -1
    x^(2/3) = 4   ->  x ≥ 0, (x^(2/3))^(3/2) = 4^(3/2)  ->  x = 8
"""
import sympy as sp

from engine.core import EV, L
from . import abs_root_texts as T
from .common import IFF, Sol, iff_join, is_poly, scratch
from .context import solve_side
from .linear import _sub_solve, lin_chain


def _split(f, x):
    """(k, A, n, c) when f = k·A^n - k·c with one term in x; else None."""
    terms = sp.Add.make_args(f)
    inx = [t for t in terms if t.has(x)]
    if len(inx) != 1:
        return None
    k, rest = sp.S.One, []
    for a in sp.Mul.make_args(inx[0]):
        if a.has(x):
            rest.append(a)
        else:
            k *= a
    if len(rest) != 1:
        return None
    pw = rest[0]
    A, n = (pw.base, pw.exp) if isinstance(pw, sp.Pow) else (pw, sp.S.One)
    if not (n.is_Integer and n >= 2) or not A.is_polynomial(x) or sp.degree(A, x) != 1:
        return None
    if A == x and n == 2:
        return None
    c = -sp.Add(*[t for t in terms if not t.has(x)]) / k
    if c.free_symbols or not (c.is_real and k.is_real):
        return None
    return k, A, int(n), c


def _root_tex(n, body):
    return (r"\sqrt{" if n == 2 else r"\sqrt[" + str(n) + "]{") + body + "}"


def _why(c, r, n):
    if not r.is_Rational:
        return ""
    rt = r"\left(" + L(r) + r"\right)" if r < 0 else L(r)
    return T.WHY.format(c=L(c), r=rt, n=n)


def _solve_base(out, A, v, x):
    """A = v for a first-degree A: the value of x, with a sub-step when A is not x."""
    if A == x:
        return v
    ch = lin_chain(A, v, x)
    s = sp.solve(sp.Eq(A, v), x)[0]
    out.s("$" + (ch or (L(A) + " = " + L(v) + IFF + L(x) + " = " + L(s))) + "$", None, True)
    return s


def power_eq(out, lhs, rhs, x, level):
    got = _split(sp.sympify(lhs) - sp.sympify(rhs), x)
    if got is None:
        return None
    k, A, n, c = got
    P = L(A ** n)
    if not (sp.expand(lhs - A ** n) == 0 and rhs == c):
        out.s(T.ISOLATE_POW, iff_join(L(lhs) + " = " + L(rhs), P + " = " + L(c)))
    if n % 2 and c >= 0:
        r = sp.root(c, n)
        out.s(T.ODD_POS.format(n=n, root=_root_tex(n, "β"), why=_why(c, r, n)),
              iff_join(L(A) + " = " + _root_tex(n, L(c)), L(A) + " = " + L(r)))
        vals = [r]
    elif n % 2:
        r = -sp.root(-c, n)
        out.s(T.ODD_NEG.format(n=n, root=_root_tex(n, "|β|"), why=_why(c, r, n)),
              iff_join(L(A) + " = -" + _root_tex(n, L(-c)), L(A) + " = " + L(r)))
        vals = [r]
    elif c < 0:
        out.s(T.EVEN_NEG.format(c=L(c)))
        return Sol(kind="none")
    elif c == 0:
        out.s(T.EVEN_ZERO, L(A) + " = 0")
        vals = [sp.S.Zero]
    else:
        r = sp.root(c, n)
        out.s(T.EVEN_POS.format(n=n, root=_root_tex(n, "β"), why=_why(c, r, n)),
              L(A) + " = " + L(r) + r" \;\text{ ή }\; " + L(A) + " = " + L(-r))
        vals = [r, -r]
    sols = []
    for v in vals:
        s = sp.radsimp(_solve_base(out, A, v, x))
        if not any(sp.simplify(s - w) == 0 for w in sols):
            sols.append(s)
    return Sol(sorted(sols, key=lambda v: float(sp.N(v, 30))))


def rational_power_eq(out, lhs, rhs, x, level):
    """A^r = c, r a positive rational that is not an integer: A ≥ 0 by convention."""
    if not (isinstance(lhs, sp.Pow) and lhs.exp.is_Rational and not lhs.exp.is_Integer
            and rhs.is_number and rhs.is_real):
        return None
    A, r = lhs.base, lhs.exp
    out.s(T.RAT_RESTRICT.format(a=L(A), p=L(lhs)))
    if rhs < 0:
        out.s(T.RAT_NEG)
        return Sol(kind="none")
    inv = 1 / r
    v = sp.nsimplify(sp.simplify(rhs ** inv))
    out.s(T.RAT_RAISE.format(e=L(inv)),
          iff_join(r"\left(" + L(lhs) + r"\right)^{" + L(inv) + "} = " + L(rhs) + "^{"
                   + L(inv) + "}", L(A) + " = " + L(v)))
    if A == x:
        return Sol([v])
    o = scratch()
    sol = solve_side(o, A, v, x, level)
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)
    if sol.kind != "set":
        return sol if sol.kind == "none" else None
    keep = [s for s in sol.vals if sp.N(A.subs(x, s), 30) >= 0]
    return Sol(keep) if keep else Sol(kind="none")

# --- the dispatcher's rows of this family ------------------------------------------

class PowerOfFirstDegreeBase:
    """(2x - 1)^3 = 27 and every polynomial equation: a power of a first-degree base first;
    None for the later rows otherwise."""
    name = "power of a first-degree base"

    def applies(self, q):
        return not q.others and is_poly(q.f, q.x)

    def solve(self, out, q, ctx):
        return power_eq(out, q.lhs_e, q.rhs_e, q.x, q.level)


class RationalExponent:
    """x^(2/3) = 4: both sides to the inverse power."""
    name = "rational exponent"

    def applies(self, q):
        e = q.lhs_e
        return (isinstance(e, sp.Pow) and e.exp.is_Rational and e.exp > 0
                and not e.exp.is_Integer and e.exp != sp.S.Half and e.base.has(q.x)
                and is_poly(e.base, q.x) and q.rhs_e.is_number and q.rhs_e.is_real
                and not q.others)

    def solve(self, out, q, ctx):
        sol = rational_power_eq(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)
