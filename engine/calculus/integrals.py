"""Integrals (kind "int"): an antiderivative with "+ c", or a definite integral by the
fundamental theorem, rule by rule after the library's step-by-step integrator.

    ∫ x eˣ dx = x eˣ − ∫ eˣ dx = x eˣ − eˣ + c

Shape: `solve_int` reads the exercise into an `IntQ`, tries the definite-only methods of
`DEFINITE` (the absolute values by pieces), then finds the antiderivative by the first of
`ROUTES` that answers (parts with a logarithm, expanding, the rule tree); each is a method
object calling back only through `IntCtx`. The library answers when no route does (marked
`cas`). Every answer is checked by differentiating back, and a definite value against a
numeric quadrature as well.
"""
import sympy as sp

from engine.core import EV, LR, Fail, L, Out, P, chain, pick_var, subs_show, sym, to_ln
from engine.core.budget import limit
from . import integrals_texts as T
from .derivatives_common import (SIMPLIFY_SECONDS, bounded, is_poly, is_real, nicest, no_sign,
                                 real_number, real_somewhere, same, simplified, value_at,
                                 wrap)
from .integrals_abs import AbsolutePieces
from .integrals_parts_log import PartsWithLog
from .integrals_rewrite import rewrite
from .integrals_rules import PRESENTATIONS
from .integrals_values import (approx_tex, approx_text, check_interval, close, library_definite,
                               quad, read_limit)
from .integrals_walk import Integ, WalkFailed, as_school, first_choice, rule_tree

INTEGRATE_SECONDS = 3.0
WALK_SECONDS = 3.0
NOT_SCHOOL = (sp.Si, sp.Ci, sp.Shi, sp.Chi, sp.Ei, sp.li, sp.erf, sp.erfi, sp.erfc,
              sp.fresnels, sp.fresnelc, sp.uppergamma, sp.lowergamma, sp.expint, sp.polylog,
              sp.elliptic_e, sp.elliptic_f)


class IntQ:
    """The integrand f (as read `raw`) in x; the limits a, b for a definite integral."""

    def __init__(self, raw, f, x, a=None, b=None):
        self.raw, self.f, self.x, self.a, self.b = raw, f, x, a, b

    @property
    def definite(self):
        return self.a is not None


class IntCtx:
    """What a route may call back: `walker(out, f)` the rule walker on a recorder, `out()`
    a fresh recorder; `level` is the student's level (not used by the routes yet)."""

    def __init__(self, level, x):
        self.level, self.x = level, x

    def out(self):
        return Out()

    def walker(self, out, f):
        return Integ(out, self.x, f, PRESENTATIONS, self.level)


def _walk(out, ctx, f, x, shown=None):
    """The steps of the rule tree of ∫f dx written into out; its antiderivative, or None
    (nothing written) when there is no tree, a rule the walk cannot write, or no time."""
    tree = rule_tree(f, x)
    if tree is None or tree.contains_dont_know():
        return None
    scratch = ctx.out()
    got = None
    with limit(WALK_SECONDS):
        try:
            got = ctx.walker(scratch, f).go(tree, 0, shown)
        except WalkFailed:
            got = None
    if got is not None:
        out.steps.extend(scratch.steps)
    return got


def _simple_term(t, x):
    c, rest = t.as_independent(x, as_Add=False)
    return rest == 1 or rest == x or (rest.is_Pow and rest.base == x and rest.exp.is_number)


def _starts_with_substitution(f, x):
    """The library's tree begins with a substitution of a curve (u = x² + 1 beside 2x)."""
    from sympy.integrals.manualintegrate import ConstantTimesRule, URule
    tree = rule_tree(f, x)
    rule = first_choice(tree) if tree is not None else None
    if isinstance(rule, ConstantTimesRule):
        rule = first_choice(rule.substep)
    return (isinstance(rule, URule) and is_poly(rule.u_func, x)
            and sp.degree(rule.u_func, x) >= 2)


class Expanding:
    name = "expanding first"

    def applies(self, q):
        f, x = q.f, q.x
        if f.is_Add or f.atoms(sp.Function):
            return False
        g = sp.expand(f)
        if not g.is_Add or not all(_simple_term(t, x) for t in g.args):
            return False
        if sp.fraction(sp.together(f))[1].is_Add:
            return False
        return not _starts_with_substitution(f, x)

    def solve(self, out, q, ctx):
        g = sp.expand(q.f)
        typed = q.raw if (q.raw.is_Pow or q.raw.is_Mul) else None
        scratch = ctx.out()
        rewrite(scratch, ctx.walker(scratch, q.f), q.f, g, q.x, False, typed)
        got = _walk(scratch, ctx, g, q.x)
        if got is None:
            return None
        out.steps.extend(scratch.steps)
        return got


class RuleTree:
    name = "the rule tree"

    def applies(self, q):
        return True

    def solve(self, out, q, ctx):
        scratch = ctx.out()
        f = q.f
        g = _cancelled(f, q.x)
        if g is not None:
            rewrite(scratch, ctx.walker(scratch, f), f, g, q.x, False)
            f = g
        got = _walk(scratch, ctx, f, q.x)
        if got is None:
            return None
        out.steps.extend(scratch.steps)
        return got


def _cancelled(f, x):
    """A fraction of polynomials with a common factor, cancelled (the library's integrator
    is much slower on the uncancelled form); None when there is nothing to cancel."""
    try:
        if not f.is_rational_function(x) or is_poly(f, x):
            return None
    except (TypeError, ValueError):   # SymPy cannot decide on some compositions
        return None
    n, d = sp.fraction(sp.together(f))
    g = bounded(SIMPLIFY_SECONDS, sp.gcd, n, d)
    if g is None or not sp.sympify(g).has(x):
        return None
    return bounded(SIMPLIFY_SECONDS, sp.cancel, f)


DEFINITE = [AbsolutePieces()]
ROUTES = [PartsWithLog(), Expanding(), RuleTree()]


def read(text, lo, hi):
    raw = P(text, evaluate=False)
    f = EV(raw)
    if f.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
        raise Fail(T.UNDEFINED)
    f = to_ln(f)
    lo = "" if lo is None else lo
    hi = "" if hi is None else hi
    if not (isinstance(lo, str) and isinstance(hi, str)):
        raise Fail(T.LIMIT_NUMBER)
    if bool(lo.strip()) != bool(hi.strip()):
        raise Fail(T.ONE_LIMIT)
    x = pick_var(f) or sym("x")
    if not (f.free_symbols - {x}) and not real_somewhere(f, x):
        raise Fail(T.NOWHERE)
    if not lo.strip():
        return IntQ(raw, f, x)
    if f.free_symbols - {x}:
        raise Fail(T.PARAMETERS)
    return IntQ(raw, f, x, read_limit(lo), read_limit(hi))


def _input(q):
    body = LR(q.raw)
    if q.f.is_Add:
        body = r"\left(" + body + r"\right)"
    head = r"\int " if not q.definite else r"\int_{%s}^{%s} " % (L(q.a), L(q.b))
    return head + body + r"\,d" + L(q.x)


def _tidy(F, x):
    """The antiderivative in its shortest written form."""
    F = as_school(F.rewrite(sp.log) if F.has(sp.asinh, sp.acosh, sp.atanh) else F)
    forms = [F, bounded(SIMPLIFY_SECONDS, sp.expand, F)]
    if is_poly(F, x):
        return min(forms, key=lambda g: (sp.count_ops(g), len(L(g))))
    if not F.has(sp.log):
        forms.append(nicest(F))
    forms = [g for g in forms if g is not None and not g.has(sp.Piecewise)]
    return min(forms, key=lambda g: (sp.count_ops(g), len(L(g))))


def _derivative_back(F, f, x):
    return same(no_sign(sp.diff(F, x)), to_ln(f), x)


def _library(f, x):
    got = bounded(INTEGRATE_SECONDS, sp.integrate, to_ln(f), x)
    if got is None or got.has(sp.Integral):
        return None
    return got


def _not_school(F):
    return F is not None and F.has(*NOT_SCHOOL)


def antiderivative(out, q, ctx):
    """(F, by_library): the steps that find an antiderivative, written into out."""
    F = None
    for route in ROUTES:
        if route.applies(q):
            F = route.solve(out, q, ctx)
            if F is not None:
                break
    if F is not None and (F.has(sp.Integral) or F.has(sp.Piecewise)):
        F = None
    if F is None:
        F = _library(q.f, q.x)
        if F is None or F.has(sp.Piecewise):
            if _not_school(F):
                return F, True
            raise Fail(T.NO_CLOSED)
        out.cas = True
        out.s(T.BY_COMPUTER, r"\int %s\,d%s = %s" % (L(q.f), L(q.x), L(F)))
        return F, True
    return F, False


def _not_elementary(out, q, F, keep):
    """F holds a function outside school: the library's own integral, or the failure."""
    F2 = _library(q.f, q.x)
    if F2 is None or _not_school(F2):
        text = T.NOT_ELEMENTARY
        if q.definite:
            v = quad(q.f, q.x, q.a, q.b)
            if v is not None:
                text += T.NUMERIC.format(v=approx_text(v))
        raise Fail(text)
    F = simplified(F2)
    del out.steps[keep:]
    dF = simplified(sp.diff(F, q.x))
    n, d = sp.fraction(sp.together(F))
    what = T.OF_QUOTIENT if d.has(q.x) else T.OF_PRODUCT
    out.s(T.DERIVATIVE_OF.format(what=what, F=L(F)), r"\left(%s\right)' = %s" % (L(F), L(dF)))
    return F


def indefinite(out, q, F, inp):
    if F.is_Add:
        # a number added to an antiderivative goes into c
        F = sp.Add(*[t for t in F.args if t.has(q.x) or not t.is_number]) if F.has(q.x) else F
    out.s(T.PLUS_C, inp + " = " + L(F) + " + c")
    out.final = inp + " = " + L(F) + " + c"
    if _derivative_back(F, q.f, q.x):
        out.check = T.CHK_INDEFINITE


def _shown_at(F, x, p):
    try:
        return subs_show(F, x, p)
    except (TypeError, ValueError):   # a form the printer cannot take apart
        return None


def _bars_off(F, x, a, b):
    """|u| in F as u or −u where u keeps one sign on the interval."""
    for ab in F.atoms(sp.Abs):
        u = ab.args[0]
        pts = [a + (b - a) * sp.Rational(k, 8) for k in range(9)]
        vals = [value_at(u, x, p) for p in pts]
        if not all(is_real(v) and v.real != 0 for v in vals):
            continue
        if all(v.real > 0 for v in vals):
            F = F.subs(ab, u)
        elif all(v.real < 0 for v in vals):
            F = F.subs(ab, -u)
    return F


def definite(out, q, F, inp):
    x, a, b = q.x, q.a, q.b
    F = _bars_off(F, x, a, b)
    v = simplified(F.subs(x, b) - F.subs(x, a))
    v = sp.nsimplify(v) if v.has(sp.Float) else v
    num = quad(q.f, x, a, b)
    if real_number(v) is None or (num is not None and not close(float(v), num)):
        lib = library_definite(q.f, x, a, b)
        if lib is None or num is None or not close(float(lib), num):
            raise Fail(T.NO_CLOSED)
        v = lib
        out.cas = True
        out.s(T.CORRECTED, inp + " = " + L(v))
    else:
        fb, fa = _shown_at(F, x, b), _shown_at(F, x, a)
        if fa is not None and (F.is_Add or fa.startswith("-")):
            fa = r"\left(" + fa + r"\right)"
        middle = None if fa is None or fb is None else fb + " - " + fa
        out.s(T.FUNDAMENTAL.format(x=L(x), F=L(F)),
              chain(inp, r"\Big[%s\Big]_{%s}^{%s}" % (L(F), L(a), L(b)), middle,
                    "%s - %s" % (wrap(F.subs(x, b)), wrap(F.subs(x, a))), L(v)))
    finish_definite(out, q, v, inp, num)


def finish_definite(out, q, v, inp, num=None):
    out.final = inp + " = " + L(v)
    if not v.is_Rational:
        out.final += r" \approx " + approx_tex(float(v))
    num = quad(q.f, q.x, q.a, q.b) if num is None else num
    lib = library_definite(q.f, q.x, q.a, q.b)
    ref = float(lib) if lib is not None else num
    if ref is not None and close(float(v), ref):
        out.check = T.CHK_DEFINITE


def solve_int(text, lo="", hi="", level="gym"):
    """The integral of the typed function, indefinite or between the limits given."""
    q = read(text, lo, hi)
    inp = _input(q)
    ctx = IntCtx(level, q.x)
    if q.definite:
        check_interval(q.f, q.x, q.a, q.b)
        for method in DEFINITE:
            if method.applies(q):
                out = ctx.out()
                out.input = inp
                v = method.solve(out, q, ctx)
                if v is not None:
                    finish_definite(out, q, v, inp)
                    return out
    out = ctx.out()
    out.input = inp
    keep = 0
    if q.definite:
        out.s(T.FIRST.format(f=L(q.f)))
        keep = 1
    F, by_library = antiderivative(out, q, ctx)
    F = no_sign(F)
    if _not_school(F):
        F = _not_elementary(out, q, F, keep)
    F = _tidy(F, q.x)
    if not by_library and not _derivative_back(F, q.f, q.x):
        lib = _library(q.f, q.x)
        if lib is not None and _derivative_back(lib, q.f, q.x):
            F = _tidy(lib, q.x)
            out.cas = True
            out.s(T.BY_COMPUTER, r"\int %s\,d%s = %s" % (L(q.f), L(q.x), L(F)))
    if q.definite:
        definite(out, q, F, inp)
    else:
        indefinite(out, q, F, inp)
    return out
