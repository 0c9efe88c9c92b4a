"""Derivatives (kind "der"): rule by rule, of order 1 to 4, with the value at a point and
the tangent line there.

    f(x) = x³ − 2x:  (x³ − 2x)' = (x³)' − (2x)' = 3x² − 2

Shape: `Der.d` tries the rules of `derivatives_rules.RULES` in order on a `DerQ`; the
atoms (table of basic derivatives, chain rules) are `derivatives_atoms.ATOMS`. A rule calls
back only through the `DerCtx` it is given. Every result is compared with the library's
derivative at the end and replaced by it when they differ.
"""
import re

import sympy as sp

from engine.core import (EV, LR, Fail, L, Out, P, chain, first_answer, pick_var, subs_show, sym,
                         to_ln)
from engine.core.budget import limit
from . import derivatives_texts as T
from .derivatives_atoms import ATOMS
from .derivatives_common import (LIMIT_SECONDS, bounded, is_poly, lp, nicest, no_sign, plain,
                                 real_number, real_somewhere, same, simplified)
from .derivatives_rules import RULES

PRIMES = {1: "'", 2: "''", 3: "'''"}
# Orders worked out one by one; a polynomial reaches 0 and any order beyond is 0.
MAX_ORDER = 10


def mark(k):
    """The prime marks of the derivative of order k: ', '', then ^{(k)}."""
    return PRIMES.get(k, "^{(%d)}" % k)


# A part nested deeper than this is differentiated by the library in one step.
MAX_DEPTH = 12
RULES_SECONDS = 3.0


class DerQ:
    """One expression to differentiate at a depth; `quiet` for the silent atom test."""

    def __init__(self, e, x, depth, quiet=False):
        self.e, self.x, self.depth, self.quiet = e, x, depth, quiet

    def at(self, e, depth, quiet=False):
        return DerQ(e, self.x, depth, quiet)


class DerCtx:
    """What a rule may call back: `d(out, e, depth)` the derivative of a part with its
    steps, `atom(out, q)` an elementary function or power (None when it is none)."""

    def __init__(self, level, x):
        self.level = level
        self.x = x

    def d(self, out, e, depth):
        q = DerQ(e, self.x, depth)
        got = first_answer(RULES if depth <= MAX_DEPTH else RULES[-1:], out, q, self)
        if got is None:
            raise AssertionError("the library rule always answers")
        return got

    def atom(self, out, q):
        return first_answer(ATOMS, out, q, self)


class Der:
    """The rule engine on a recorder: `d(e)` the derivative with steps, `d_atom(e, depth,
    quiet)` one elementary function or power (None when e is none of them)."""

    def __init__(self, out, x, level="l3"):
        self.out = out
        self.ctx = DerCtx(level, x)

    def d(self, e, depth=0):
        return self.ctx.d(self.out, e, depth)

    def d_atom(self, e, depth=0, quiet=False):
        return self.ctx.atom(self.out, DerQ(e, self.ctx.x, depth, quiet))


def read_order(order):
    if order in ("", None):
        return 1
    if isinstance(order, bool):
        raise Fail(T.BAD_ORDER)
    if isinstance(order, str):
        if not re.fullmatch(r"\s*[+-]?\d{1,6}\s*", order):
            raise Fail(T.BAD_ORDER)
        order = int(order)
    if isinstance(order, float) and order.is_integer():
        order = int(order)
    if not isinstance(order, int):
        raise Fail(T.BAD_ORDER)
    return max(order, 1)


def read_point(at):
    if at in ("", None):
        return None
    if not isinstance(at, str):
        raise Fail(T.POINT)
    a = EV(P(at))
    if a.free_symbols or not a.is_number or real_number(a) is None:
        raise Fail(T.POINT)
    return a


def read_function(text):
    raw = P(text, evaluate=False)
    f = EV(raw)
    if f.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
        raise Fail(T.UNDEFINED)
    x = pick_var(f) or sym("x")
    if not (f.free_symbols - {x}) and not real_somewhere(f, x):
        raise Fail(T.NOWHERE)
    return raw, f


def _tail(step):
    """The last formula of a step: its displayed one, else the last inline one."""
    if step.get("m"):
        return step["m"]
    found = re.findall(r"\$([^$]*)\$", step.get("t", ""))
    return found[-1] if found else ""


def _norm(t):
    t = re.sub(r"\s+", "", t).replace("dfrac", "frac")
    return re.sub(r"\^\{(\w)\}", r"^\1", t)


def _ends_in(out, tex):
    if not out.steps:
        return False
    return _norm(_tail(out.steps[-1])).endswith("=" + _norm(tex))


def reference(cur, x):
    return no_sign(sp.diff(to_ln(cur), x))


def one_order(out, ctx, cur, x, mark):
    """One derivative of cur with its steps; (its simplest form, verified)."""
    scratch = Out()
    r = None
    with limit(RULES_SECONDS):
        r = no_sign(ctx.d(scratch, cur, 0))
    if r is None:
        # the rules took too long: the library's derivative in one step
        r = reference(cur, x)
        scratch = Out()
        scratch.s(T.LIBRARY.format(lp=lp(cur), r=L(r)))
        out.cas = True
    out.steps.extend(scratch.steps)
    simp = sp.expand(r) if is_poly(r, x) else nicest(r)
    if simp.has(sp.Piecewise):
        simp = r
    lhs = "f%s(%s)" % (mark, L(x))
    if _norm(L(simp)) != _norm(L(r)):
        out.s(T.SIMPLIFY, chain(lhs, L(r), L(simp)))
    elif not _ends_in(out, L(simp)):
        has_formula = bool(out.steps and out.steps[-1].get("m"))
        out.s(T.WORK if has_formula else T.SO, lhs + " = " + L(simp))
    ref = reference(cur, x)
    if not same(simp, ref, x):
        simp = nicest(ref)
        out.s(T.CORRECTION, lhs + " = " + L(simp))
    return simp


def defined_value(e, x, a):
    """e at a, simplified, when it is a finite real number; else None."""
    v = bounded(LIMIT_SECONDS, lambda: simplified(to_ln(e).subs(x, a)))
    return real_number(v)


def _limit_value(der, x, a):
    """The shared finite limit of f' from both sides, or None."""
    def both():
        lm = sp.limit(to_ln(der), x, a, "-")
        rm = sp.limit(to_ln(der), x, a, "+")
        return lm if lm == rm else None
    return real_number(bounded(LIMIT_SECONDS, both))


def at_point(out, f, der, x, a, order):
    """The value of the derivative at a (and the tangent for the first): (text for the
    final, note) ; a function undefined at a fails."""
    m = mark(order)
    if f.free_symbols - {x}:
        raise Fail(T.PARAMETERS)
    fa = defined_value(f, x, a)
    if fa is None:
        raise Fail(T.NOT_AT.format(x=x.name, a=plain(a)))
    v = defined_value(der, x, a)
    if v is None:
        v = _limit_value(der, x, a)
        if v is None:
            out.s(T.NO_DER_AT.format(mark=m, x=L(x), a=L(a)))
            return "", None
        out.s(T.AT_LIMIT.format(mark=m, x=L(x), a=L(a)),
              "f%s(%s) = %s" % (m, L(a), L(v)))
    else:
        try:
            shown = subs_show(der, x, a)
        except (TypeError, ValueError):   # a form the printer cannot take apart
            shown = None
        out.s(T.AT.format(x=L(x), a=L(a)), chain("f%s(%s)" % (m, L(a)), shown, L(v)))
    final = r", \qquad f%s(%s) = %s" % (m, L(a), L(v))
    note = None
    if order == 1:
        line = sp.expand(v * (x - a) + fa)
        note = T.TANGENT.format(a=L(a), fa=L(fa), x=L(x), line=L(line))
    return final, note


def solve_der(text, at="", order=1, level="gym"):
    """The derivative of the typed function, of the order asked, rule by rule."""
    raw, f = read_function(text)
    k_max = read_order(order)
    a = read_point(at)
    x = pick_var(f) or sym("x")
    out = Out()
    out.input = "f(%s) = %s" % (L(x), LR(raw))
    if not f.has(x):
        out.s(T.CONSTANT)
        out.final = "f'(%s) = 0" % L(x)
        out.check = T.CHK_CONSTANT
        return out
    if k_max > MAX_ORDER and not (is_poly(f, x) and sp.degree(f, x) < MAX_ORDER):
        raise Fail(T.BAD_ORDER)
    ctx = DerCtx(level, x)
    cur = f
    for k in range(1, k_max + 1):
        if cur == 0:
            out.s(T.ZERO_ON.format(mark=mark(k - 1), k=k_max))
            break
        if k_max > 1:
            out.s(T.HEAD_FIRST if k == 1 else T.HEAD_NEXT.format(k=k, mark=mark(k - 1)))
        cur = one_order(out, ctx, cur, x, mark(k))
    out.final = "f%s(%s) = %s" % (mark(k_max), L(x), L(cur))
    if a is not None:
        extra, note = at_point(out, f, cur, x, a, k_max)
        out.final += extra
        out.note = note
    out.check = T.CHK_SAME
    return out
