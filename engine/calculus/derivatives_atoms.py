"""One elementary function or power: the table of basic derivatives and its chain rules.

    (ημ 2x)' = συν 2x · (2x)' = 2 συν 2x        (chain rule with the table formula)

Each atom is a method object (`name`, `applies(q)`, `solve(out, q, ctx)`); q is a
`DerQ` with `quiet` set when only the plain forms of x itself may answer, silently.
`solve` returns the derivative, or None when the atom does not apply.
"""
import sympy as sp

from engine.core import L, chain, lg, pr, pw
from . import derivatives_texts as T
from .derivatives_common import is_poly, lp, no_sign, wrap

HALF = sp.Rational(1, 2)

# function -> (derivative of f(u) with respect to u, the formula text)
BASIC = {
    sp.sin: (sp.cos, T.F_SIN),
    sp.cos: (lambda u: -sp.sin(u), T.F_COS),
    sp.tan: (lambda u: 1 / sp.cos(u) ** 2, T.F_TAN),
    sp.cot: (lambda u: -1 / sp.sin(u) ** 2, T.F_COT),
    sp.exp: (sp.exp, T.F_EXP),
    sp.log: (lambda u: 1 / u, T.F_LN),
    lg: (lambda u: 1 / (u * sp.log(10)), T.F_LG),
    sp.asin: (lambda u: 1 / sp.sqrt(1 - u ** 2), T.F_ASIN),
    sp.acos: (lambda u: -1 / sp.sqrt(1 - u ** 2), T.F_ACOS),
    sp.atan: (lambda u: 1 / (1 + u ** 2), T.F_ATAN),
}


def inner_derivative(out, u, q, ctx):
    """u' for a chain rule: expanded for a polynomial (no steps), else with its own steps."""
    if is_poly(u, q.x):
        return sp.expand(sp.diff(u, q.x))
    return ctx.d(out, u, q.depth + 1)


class PowerOfX:
    name = "power of x"

    def applies(self, q):
        e = q.e
        return e.is_Pow and e.base == q.x and not e.exp.has(q.x)

    def solve(self, out, q, ctx):
        n = q.e.exp
        r = n * q.x ** (n - 1)
        if not q.quiet:
            formula = T.FORMULA_ROOT if n == HALF else T.FORMULA_POWER
            out.s(T.WITH_FORMULA.format(lp=lp(q.e), r=L(r), formula=formula), sub=q.depth > 0)
        return r


class ChainPower:
    name = "chain rule for a power"

    def applies(self, q):
        e = q.e
        return (not q.quiet and e.is_Pow and e.base.has(q.x) and e.base != q.x
                and not e.exp.has(q.x))

    def solve(self, out, q, ctx):
        b, n = q.e.base, q.e.exp
        du = inner_derivative(out, b, q, ctx)
        r = n * b ** (n - 1) * du
        if n == HALF:
            middle = r"\dfrac{%s}{2\sqrt{%s}}" % (L(du), L(b))
            head = T.CHAIN_ROOT
        else:
            middle = None
            if n.is_Rational and n > 0:
                middle = r"%s\cdot %s^{%s}\cdot %s" % (L(n), pw(b), L(n - 1), pr(du))
            head = T.CHAIN_POWER
        out.s(head + T.CHAIN_WITH.format(u=L(b), du=L(du)), chain(lp(q.e), middle, L(r)),
              sub=q.depth > 0)
        return r


class ExponentialBase:
    name = "a^u"

    def applies(self, q):
        e = q.e
        return not q.quiet and e.is_Pow and not e.base.has(q.x) and e.exp.has(q.x)

    def solve(self, out, q, ctx):
        b, u = q.e.base, q.e.exp
        r = q.e * sp.log(b) * sp.diff(u, q.x)
        text = T.EXP_BASE + (T.EXP_WITH.format(u=L(u)) if u != q.x else "") + ":"
        out.s(text, lp(q.e) + " = " + L(r), sub=q.depth > 0)
        return r


class BaseAndExponent:
    name = "x in base and exponent"

    def applies(self, q):
        e = q.e
        return not q.quiet and e.is_Pow and e.base.has(q.x) and e.exp.has(q.x)

    def solve(self, out, q, ctx):
        b, n = q.e.base, q.e.exp
        out.s(T.BASE_AND_EXP.format(e=L(q.e), n=L(n), b=wrap(b)), sub=q.depth > 0)
        r = no_sign(sp.diff(q.e, q.x))
        out.s(T.SO, lp(q.e) + " = " + L(r), sub=q.depth > 0)
        return r


class LnAbs:
    name = "ln|u|"

    def applies(self, q):
        e = q.e
        return isinstance(e, sp.log) and isinstance(e.args[0], sp.Abs)

    def solve(self, out, q, ctx):
        v = q.e.args[0].args[0]
        if v == q.x:
            r = 1 / q.x
            if not q.quiet:
                out.s(T.LN_ABS_X.format(lp=lp(q.e), r=L(r)), sub=q.depth > 0)
            return r
        if q.quiet:
            return None
        dv = inner_derivative(out, v, q, ctx)
        r = dv / v
        out.s(T.LN_ABS.format(u=L(v), du=L(dv)), lp(q.e) + " = " + L(r), sub=q.depth > 0)
        return r


class TableFunction:
    name = "table of basic derivatives"

    def applies(self, q):
        return q.e.func in BASIC and len(q.e.args) == 1

    def solve(self, out, q, ctx):
        fd, formula = BASIC[q.e.func]
        u = q.e.args[0]
        if u == q.x:
            r = fd(u)
            if not q.quiet:
                out.s(T.WITH_FORMULA.format(lp=lp(q.e), r=L(r), formula=formula),
                      sub=q.depth > 0)
            return r
        if q.quiet or not u.has(q.x):
            return None
        head = T.CHAIN_TABLE.format(u=L(u))
        if is_poly(u, q.x):
            du = sp.expand(sp.diff(u, q.x))
            head += T.CHAIN_TABLE_DU.format(du=L(du)) + T.CHAIN_TABLE_END.format(formula=formula)
        else:
            out.s(head + T.CHAIN_TABLE_END.format(formula=formula), sub=q.depth > 0)
            du = ctx.d(out, u, q.depth + 1)
            head = T.SO
        fu = fd(u)
        r = fu * du
        out.s(head, chain(lp(q.e), r"%s\cdot %s" % (L(fu), wrap(du)), L(r)), sub=q.depth > 0)
        return r


class AbsoluteValue:
    name = "|u|"

    def applies(self, q):
        return not q.quiet and isinstance(q.e, sp.Abs)

    def solve(self, out, q, ctx):
        u = q.e.args[0]
        r = no_sign(sp.diff(q.e, q.x))
        out.s(T.ABS.format(u=L(u), lp=lp(q.e), r=L(r)), sub=q.depth > 0)
        return r


ATOMS = [PowerOfX(), ChainPower(), ExponentialBase(), BaseAndExponent(), LnAbs(),
         TableFunction(), AbsoluteValue()]
