"""How each rule of the library's integrator is written, in Greek, one method object per
rule kind (`name`, `applies(q)`, `solve(out, q, ctx)`); q is a walk `Node`, ctx the
walker `Integ`. `solve` writes the steps and returns the antiderivative in the rule's
variable.

    ∫ 2x(x² + 1)³ dx = ∫ u³ du  (u = x² + 1)  = u⁴/4 = (x² + 1)⁴/4
"""
import sympy as sp
from sympy.integrals.manualintegrate import (AddRule, ArcsinRule, ArctanRule, ConstantRule,
                                             ConstantTimesRule, CosRule,
                                             Csc2Rule, CyclicPartsRule, ExpRule, PartsRule,
                                             PowerRule, ReciprocalRule, RewriteRule, Sec2Rule,
                                             SinRule, URule)

from engine.core import L, Lsum, chain
from . import integrals_texts as T
from .derivatives_common import LIBRARY_ERRORS, is_poly, wrap
from .integrals_cyclic import cyclic
from .integrals_rewrite import rewrite
from .integrals_walk import first_choice


def ln_abs(b):
    """ln|b|, the bars left out where b is positive."""
    return sp.log(b) if b.is_positive else sp.log(sp.Abs(b))


def _expanded(e, x):
    return sp.expand(e) if is_poly(e, x) else e


class Constant:
    name = "constant"

    def applies(self, q):
        return isinstance(q.rule, ConstantRule)

    def solve(self, out, q, ctx):
        r = q.rule.integrand * q.rule.variable
        out.s(T.CONSTANT.format(i=ctx.I(q.shown, q.rule.variable), r=ctx.LL(r)), sub=q.sub)
        return r


class Power:
    name = "power"

    def applies(self, q):
        return isinstance(q.rule, (PowerRule, ReciprocalRule))

    def solve(self, out, q, ctx):
        rule = q.rule
        i = ctx.I(q.shown, rule.variable)
        if isinstance(rule, ReciprocalRule) or rule.exp == -1:
            ctx.recip.append(rule.base)
            out.s(T.RECIPROCAL.format(i=i, b=ctx.LL(rule.base)), sub=q.sub)
            return ln_abs(rule.base)
        r = rule.base ** (rule.exp + 1) / (rule.exp + 1)
        out.s(T.POWER.format(i=i, r=ctx.LL(r)), sub=q.sub)
        return r


def _nested_inverse(rule):
    """c·∫(u-substitution of (1/c)·g): the substitution written on the whole integrand."""
    inner = first_choice(rule.substep)
    if not isinstance(inner, URule):
        return None
    below = first_choice(inner.substep)
    if isinstance(below, ConstantTimesRule) and sp.simplify(rule.constant * below.constant) == 1:
        return inner, below.substep
    return None


class ConstantTimes:
    name = "constant factor"

    def applies(self, q):
        return isinstance(q.rule, ConstantTimesRule)

    def solve(self, out, q, ctx):
        rule = q.rule
        inner = first_choice(rule.substep)
        if isinstance(inner, ConstantTimesRule) and sp.simplify(rule.constant
                                                                * inner.constant) == 1:
            return ctx.go(inner.substep, q.depth, q.shown)
        nested = _nested_inverse(rule)
        if nested is not None:
            u_rule, body = nested
            return Substitution().write(out, q, ctx, u_rule, body)
        c, v = rule.constant, rule.variable
        i = ctx.I(q.shown, v)
        lead = T.SIGN_OUT if c == -1 else T.CONST_OUT
        cs = "-" if c == -1 else wrap(ctx.D(c)) + r"\cdot "
        out.s(lead + "$%s = %s%s$" % (i, cs, ctx.I(rule.other, v)), sub=q.sub)
        g = ctx.go(rule.substep, q.depth + 1, rule.other)
        total = _expanded(c * g, v)
        inner_t = "-" + wrap(ctx.D(g)) if c == -1 else r"%s\cdot %s" % (ctx.LL(c), wrap(ctx.D(g)))
        out.s(T.SO, chain(i, inner_t, ctx.LL(total)), sub=q.sub)
        return c * g


class Add:
    name = "sum"

    def applies(self, q):
        return isinstance(q.rule, AddRule)

    def solve(self, out, q, ctx):
        rule, v = q.rule, q.rule.variable
        i = ctx.I(q.shown, v)
        out.s(T.ADD, i + " = " + " + ".join(ctx.I(s.integrand, v) for s in rule.substeps),
              sub=q.sub)
        parts = [ctx.go(s, q.depth + 1) for s in rule.substeps]
        total = sp.Add(*parts)
        out.s(T.ADD_UP, chain(i, Lsum([ctx.LL(p) for p in parts]), ctx.LL(_expanded(total, v))),
              sub=q.sub)
        return total


def _how(ctx, n, u, x, rest_has_x):
    """How dn and dx are written for n = u(x)."""
    N, X = L(n), ctx.LL(x)
    du = sp.diff(u, x)
    how = T.HOW_ANY.format(n=N, du=wrap(ctx.D(du)), x=X, u=ctx.LL(u))
    try:
        if du == 1:
            how = T.HOW_ONE.format(n=N, x=X)
            if rest_has_x:
                xs = sp.solve(sp.Eq(n, u), x)
                if len(xs) == 1:
                    how += T.HOW_ONE_X.format(x=X, xs=L(xs[0]))
        elif du.is_number:
            inv = 1 / du
            if du.is_Integer:
                dx = r"\dfrac{1}{%s}\,d%s" % (L(du), N)
            elif inv.is_Rational:
                dx = L(inv) + r"\,d" + N
            else:
                dx = r"\dfrac{d%s}{%s}" % (N, L(du))
            how = T.HOW_NUMBER.format(n=N, du=L(du), x=X, dx=dx)
        elif u.is_Pow and u.exp == sp.Rational(1, 2) and is_poly(u.base, x) \
                and sp.degree(u.base, x) == 1:
            xs = sp.solve(sp.Eq(n ** 2, u.base), x)[0]
            how = T.HOW_ROOT.format(n=N, r=ctx.LL(u.base), x=X, xn=L(xs), u=ctx.LL(u),
                                    dxn=wrap(sp.diff(xs, n)))
    except LIBRARY_ERRORS:   # the solve of the substitution gave up: keep the form built
        pass
    return how


class Substitution:
    name = "substitution"

    def applies(self, q):
        return isinstance(q.rule, URule)

    def solve(self, out, q, ctx):
        return self.write(out, q, ctx, q.rule, q.rule.substep)

    def write(self, out, q, ctx, rule, body):
        x, u, uv = rule.variable, rule.u_func, rule.u_var
        i = ctx.I(q.shown, x)
        u_shown = ctx.LL(u)
        n = ctx.new_name(uv)
        rest = sp.cancel(q.shown / u) if u != x else q.shown
        how = _how(ctx, n, ctx.D(u), ctx.D(x) if x in ctx.names else x,
                   sp.sympify(rest).has(x))
        saved = ctx.names.get(uv)
        ctx.names[uv] = n
        out.s(T.SUBST.format(n=L(n), u=u_shown, how=how),
              i + " = " + ctx.I(body.integrand, uv), sub=q.sub)
        g = ctx.go(body, q.depth + 1)
        shown_g = ctx.LL(g)
        if saved is None:
            del ctx.names[uv]
        else:
            ctx.names[uv] = saved
        back = g.subs(uv, u)
        text = T.BACK.format(x=ctx.LL(x), n=L(n), u=u_shown)
        if g.has(sp.Abs) and not back.has(sp.Abs):
            text += T.BACK_POSITIVE.format(u=u_shown)
        out.s(text, chain(shown_g, ctx.LL(back)), sub=q.sub)
        return back


class Parts:
    name = "integration by parts"

    def applies(self, q):
        return isinstance(q.rule, PartsRule) and q.rule.second_step is not None

    def solve(self, out, q, ctx):
        rule, x = q.rule, q.rule.variable
        u, dv = rule.u, rule.dv
        v = ctx.value(rule.v_step)
        du = sp.diff(u, x)
        i = ctx.I(q.shown, x)
        out.s(T.PARTS.format(u=ctx.LL(u), dv=ctx.LL(dv), du=ctx.LL(du), v=ctx.LL(v)),
              r"%s = %s\cdot %s - %s" % (i, wrap(ctx.D(u)), wrap(ctx.D(v)),
                                         ctx.I(sp.expand(du * v), x)), sub=q.sub)
        g = ctx.go(rule.second_step, q.depth + 1, sp.expand(du * v))
        total = u * v - g
        out.s(T.SO, chain(i, r"%s\cdot %s - %s" % (wrap(ctx.D(u)), wrap(ctx.D(v)),
                                                     wrap(ctx.D(g))),
                          ctx.LL(sp.expand(total))), sub=q.sub)
        return total


class CyclicParts:
    name = "cyclic integration by parts"

    def applies(self, q):
        return isinstance(q.rule, CyclicPartsRule)

    def solve(self, out, q, ctx):
        r = ctx.value(q.rule)
        if not cyclic(out, q, ctx, r):
            out.s(T.CYCLIC_PLAIN, ctx.I(q.shown, q.rule.variable) + " = " + ctx.LL(r),
                  sub=q.sub)
        return r


# rule kind -> the formula text shown beside its result
FORMULAS = {SinRule: T.F_SIN, CosRule: T.F_COS, Sec2Rule: T.F_SEC2, Csc2Rule: T.F_CSC2,
            ArctanRule: T.F_ATAN, ArcsinRule: T.F_ASIN}


class Table:
    name = "table of basic integrals"

    def applies(self, q):
        return type(q.rule) in FORMULAS or isinstance(q.rule, ExpRule)

    def solve(self, out, q, ctx):
        rule = q.rule
        r = ctx.value(rule)
        if isinstance(rule, ExpRule):
            formula = T.F_EXP if rule.base == sp.E else T.F_EXP_BASE
        else:
            formula = FORMULAS[type(rule)]
        out.s("$%s = %s$" % (ctx.I(q.shown, rule.variable), ctx.LL(r))
              + T.WITH_FORMULA.format(f=formula), sub=q.sub)
        return r


class Rewrite:
    name = "rewriting"

    def applies(self, q):
        return isinstance(q.rule, RewriteRule)

    def solve(self, out, q, ctx):
        rule = q.rule
        rewrite(out, ctx, q.shown, rule.rewritten, rule.variable, q.sub)
        return ctx.go(rule.substep, q.depth + 1)


class Other:
    name = "any other rule"

    def applies(self, q):
        return True

    def solve(self, out, q, ctx):
        r = ctx.value(q.rule)
        out.s("$%s = %s$" % (ctx.I(q.shown, q.rule.variable), ctx.LL(r)), sub=q.sub)
        return r


PRESENTATIONS = [Constant(), Power(), ConstantTimes(), Add(), Substitution(), Parts(),
                 CyclicParts(), Table(), Rewrite(), Other()]
