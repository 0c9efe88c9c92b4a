"""One square root, by the conditions of the school method.

    sqrt(x + 3) < x + 1   ->  x + 3 >= 0, x + 1 > 0, x + 3 < (x + 1)^2  ->  x > 1
    sqrt(x + 3) > x + 1   ->  case x + 1 < 0 (where the root is defined), case x + 1 >= 0
                              squared  ->  -3 <= x < 1
    sqrt(x) < -1          ->  impossible;  sqrt(x - 2) >= -5  ->  wherever defined: x >= 2
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .attempt import attempt
from .problem import copy_sub
from .relations import FLIP, RLX
from .sets import _ineq_final, _simp_set


def _roots_of(f, x):
    out = []
    for n in sp.preorder_traversal(f):
        if isinstance(n, sp.Pow) and n.exp == sp.S.Half and n.base.has(x) and n not in out:
            out.append(n)
    return out


def _setup(q):
    x = q.x
    rs = _roots_of(q.f, x)
    if q.others or len(rs) != 1:
        return None
    root = rs[0]
    T_ = sp.Dummy("T")
    h = sp.expand(q.f).xreplace({root: T_})
    F = sp.expand(root.base)
    if h.has(root) or not h.is_polynomial(x, T_) or sp.degree(h, T_) != 1:
        return None
    if not F.is_polynomial(x):
        return None
    k, rest = h.coeff(T_, 1), h.coeff(T_, 0)
    if k.has(x) or not k.is_number or k == 0:
        return None
    G = sp.expand(-rest / k)
    return root, F, G, (q.op if k > 0 else FLIP[q.op]), k


def _cond(out, ctx, title, a, op, b, x, show=None):
    """A sub-solve with its title, its steps as sub-steps and the sub-step of its answer."""
    out.s(title, show or (L(a) + " " + RLX[op] + " " + L(b)))
    S, o = ctx.sub(a, b, op, x)
    copy_sub(out, o)
    out.s(T.SQ_SOL, _ineq_final(S, x), sub=True)
    return S


def _sqrt(out, q, ctx):
    x = q.x
    root, F, G, op, k = _setup(q)
    R = RLX[op]
    if not (q.lhs == root and sp.expand(q.rhs - G) == 0):
        out.s(T.SQ_ALONE + (T.DIV_NEG_TURN if k < 0 else "") + ":",
              L(root) + " " + R + " " + L(G))
    LF, LG = L(F), L(G)
    G2 = sp.expand(G ** 2)
    if op in ("<", "<="):
        if not G.has(x):
            if G < 0 or (G == 0 and op == "<"):
                out.s(T.SQ_NEVER)
                return sp.S.EmptySet
            out.s(T.SQ_LESS_NUM, LF + r" \geq 0 \;\text{ και }\; " + LF + " " + R + " " + L(G2))
            s1 = _cond(out, ctx, T.SQ_C1, F, ">=", 0, x)
            s2 = _cond(out, ctx, T.SQ_C2, F, op, G2, x)
            S = sp.Intersection(s1, s2)
        else:
            strict = op == "<"
            g_op = ">" if strict else ">="
            out.s(T.SQ_LESS_X.format(w=T.SQ_POS if strict else T.SQ_NONNEG),
                  LF + r" \geq 0, \qquad " + LG + " " + RLX[g_op] + r" 0, \qquad " + LF + " "
                  + R + r" \left(" + LG + r"\right)^2")
            s1 = _cond(out, ctx, T.SQ_C1, F, ">=", 0, x)
            s2 = _cond(out, ctx, T.SQ_C2G.format(w=T.SQ_POS_W if strict else T.SQ_NONNEG_W),
                       G, g_op, 0, x)
            s3 = _cond(out, ctx, T.SQ_C3.format(m=LF + " " + R + " " + L(G2)), F, op, G2, x,
                       show=LF + " " + R + " " + L(G2))
            S = sp.Intersection(s1, s2, s3)
        S = _simp_set(S)
        out.s(T.SQ_MEET, _ineq_final(S, x))
        return S
    if not G.has(x):
        if G < 0:
            out.s(T.SQ_WHERE, LF + r" \geq 0")
            S, o = ctx.sub(F, 0, ">=", x)
            copy_sub(out, o)
            out.s(T.SQ_RAD, _ineq_final(S, x), sub=True)
            return S
        out.s(T.SQ_MORE_NUM, LF + " " + R + " " + L(G2))
        S, o = ctx.sub(F, G2, op, x)
        copy_sub(out, o)
        D, _o = ctx.sub(F, 0, ">=", x)
        S = _simp_set(sp.Intersection(S, D))
        out.s(T.SQ_SOLVE, _ineq_final(S, x), sub=True)
        return S
    out.s(T.SQ_TWO)
    out.s(T.SQ_CASE_A.format(g=LG, r=">" if op == ">" else "≥"),
          LG + r" < 0 \;\text{ και }\; " + LF + r" \geq 0")
    a1 = _cond(out, ctx, T.SQ_A1, G, "<", 0, x)
    a2 = _cond(out, ctx, T.SQ_RAD, F, ">=", 0, x)
    A = _simp_set(sp.Intersection(a1, a2))
    out.s(T.SQ_A_MEET, _ineq_final(A, x), sub=True)
    out.s(T.SQ_CASE_B.format(g=LG), LG + r" \geq 0 \;\text{ και }\; " + LF + " " + R + " "
          + L(G2))
    b1 = _cond(out, ctx, T.SQ_B1, G, ">=", 0, x)
    b2 = _cond(out, ctx, T.SQ_SQUARED, F, op, G2, x)
    B = _simp_set(sp.Intersection(b1, b2))
    out.s(T.SQ_B_MEET, _ineq_final(B, x), sub=True)
    S = _simp_set(sp.Union(A, B))
    out.s(T.SQ_UNION, _ineq_final(S, x))
    return S


class SquareRoot:
    name = "one square root"

    def applies(self, q):
        return _setup(q) is not None

    def solve(self, out, q, ctx):
        return attempt(out, _sqrt, q, ctx)


METHOD = SquareRoot()
