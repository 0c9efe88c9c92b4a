"""An absolute value against a number.

    |x - 1| <= 2  ->  -2 <= x - 1 <= 2  ->  -1 <= x <= 3
    |x - 1| > 2   ->  x - 1 < -2  or  x - 1 > 2  ->  x < -1  or  x > 3
    |2x - 1| < -3 ->  impossible: an absolute value is never negative
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .chains import dbl_chain, ineq_chain
from .problem import join_marks
from .relations import FLIP, RLX
from .sets import _ineq_final


def _number(e):
    return e.is_number and e.is_real is True and e.is_finite is True


def _isolated(q):
    """(g, op, c) with the inequality |g| op c, or None; 2 <= |x| is read as |x| >= 2."""
    if q.others:
        return None
    lhs, op, rhs = q.lhs, q.op, q.rhs
    if _number(lhs) and not _number(rhs):
        lhs, op, rhs = rhs, FLIP[op], lhs
    if not _number(rhs):
        return None
    if isinstance(lhs, sp.Abs):
        return lhs.args[0], op, rhs
    abss = [a for a in sp.Add.make_args(lhs) if a.has(sp.Abs)]
    if len(abss) != 1:
        return None
    rest = lhs - abss[0]
    k, body = abss[0].as_coeff_Mul()
    if not isinstance(body, sp.Abs) or rest.has(q.x) or not _number(rest) or k == 0:
        return None
    return body.args[0], (op if k > 0 else FLIP[op]), (rhs - rest) / k


class AbsValue:
    name = "absolute value against a number"

    def applies(self, q):
        return _isolated(q) is not None

    def solve(self, out, q, ctx):
        x = q.x
        g, op, c = _isolated(q)
        if not (isinstance(q.lhs, sp.Abs) and _number(q.rhs)):
            out.s(T.ABS_ISOLATE, L(sp.Abs(g)) + " " + RLX[op] + " " + L(c))
        if c < 0 or (c == 0 and op == "<"):
            if op in ("<", "<="):
                out.s(T.ABS_NEVER_NEG)
                return sp.S.EmptySet
            out.s(T.ABS_ALWAYS.format(x=L(x)))
            return sp.S.Reals
        R = RLX[op]
        if op in ("<", "<="):
            out.s(T.ABS_LESS.format(r=R), L(-c) + " " + R + " " + L(g) + " " + R + " " + L(c))
            s1, o1 = ctx.sub(-c, g, op, x)
            s2, o2 = ctx.sub(g, c, op, x)
            join_marks(join_marks(out, o1), o2)
            S = sp.Intersection(s1, s2)
            got = dbl_chain(-c, g, c, op, x)
            if got:
                out.s(*got)
            else:
                out.s(T.ABS_DOUBLE, _ineq_final(S, x))
            return S
        F = FLIP[op]
        out.s(T.ABS_MORE.format(r=R, f=RLX[F]),
              L(g) + " " + RLX[F] + " " + L(-c) + T.OR + L(g) + " " + R + " " + L(c))
        s1, o1 = ctx.sub(g, -c, F, x)
        s2, o2 = ctx.sub(g, c, op, x)
        join_marks(join_marks(out, o1), o2)
        c1, c2 = ineq_chain(g, -c, F, x), ineq_chain(g, c, op, x)
        if c1 and c2:
            out.s(T.ABS_EACH)
            out.s("$" + c1 + "$", sub=True)
            out.s("$" + c2 + "$", sub=True)
        else:
            out.s(T.ABS_EACH, _ineq_final(s1, x) + T.OR + _ineq_final(s2, x))
        out.s(T.ABS_UNION)
        return sp.Union(s1, s2)


METHOD = AbsValue()
