"""Exponential inequalities: powers of one base compared by monotonicity, logarithms against
a number, one exponential isolated, t = b^x > 0 for a polynomial in b^x, and a positive
factor (an exponential, or a polynomial positive on a logarithm's domain) divided out.

    2^(x+1) > 8          ->  2^(x+1) > 2^3, the base 2 > 1 keeps the sign  ->  x > 2
    (1/2)^x >= 4         ->  (1/2)^x >= (1/2)^(-2), the base is below 1     ->  x <= -2
    4^x - 3*2^x + 2 < 0  ->  t = 2^x > 0: t^2 - 3t + 2 < 0, 1 < t < 2        ->  0 < x < 1
    (x - 1)e^x > 0       ->  e^x > 0 is divided out                          ->  x > 1
"""
from fractions import Fraction
import math

import sympy as sp

from engine.core import L, sym
from engine.core.wrap import _wrap
from engine.equations.common import IFF, iff_join
from . import texts as T
from .attempt import attempt, bounded, keep
from .chains import ineq_chain
from .problem import copy_sub
from .relations import FLIP, RLX, holds
from .sets import _ineq_final, _simp_set, pt_tex

MAX_POWER = 12          # t^k beyond this is no school substitution


def is_exp(n, x):
    """e to a power, or a positive number to a power, with x in the exponent."""
    if isinstance(n, sp.exp):
        return n.args[0].has(x)
    return (isinstance(n, sp.Pow) and n.base.is_number and n.base.is_positive is True
            and n.exp.has(x))


def exps_of(f, x):
    """The distinct exponentials of f, none that lies inside another."""
    found = []
    for n in sp.preorder_traversal(f):
        if is_exp(n, x) and n not in found:
            found.append(n)
    return [n for n in found if not any(m != n and m.has(n) for m in found)]


def base_exp(a):
    """(base, exponent) of an exponential: e for e^u."""
    if isinstance(a, sp.exp):
        return sp.E, a.args[0]
    return a.base, a.exp


def _ln(r):
    # math.log takes integers of any size; float() of a huge rational would overflow
    return math.log(int(r.p)) - math.log(int(r.q))


def ratio(b, c):
    """k rational with c^k = b for positive numbers, small denominators; else None."""
    if b == c:
        return sp.Integer(1)
    if b == 1:
        return sp.Integer(0)
    if c == sp.E:
        return sp.Integer(1) if b == sp.E else None
    if not (b.is_Rational and c.is_Rational) or c == 1:
        return None
    guess = Fraction(_ln(b) / _ln(c)).limit_denominator(12)
    k = sp.Rational(guess.numerator, guess.denominator)
    return k if c ** k == b else None


def _root_base(b):
    """The smallest integer root of a rational base: 8 -> 2, 1/9 -> 1/3, 6 -> 6."""
    if not b.is_Rational or b <= 0 or b == 1:
        return b
    p, q = int(b.p), int(b.q)
    for n in range(12, 1, -1):
        (rp, ep), (rq, eq) = sp.integer_nthroot(p, n), sp.integer_nthroot(q, n)
        if ep and eq:
            return sp.Rational(rp, rq)
    return b


def _exp_base(lhs, rhs, x):
    """The base both members can be written in: e when e^u occurs, the one numeric base when
    all powers share it, else a base every power is a rational power of; None otherwise."""
    bases = []
    for a in exps_of(lhs - rhs, x) + exps_of(lhs, x) + exps_of(rhs, x):
        b = base_exp(a)[0]
        if b not in bases:
            bases.append(b)
    if not bases:
        return None
    if sp.E in bases:
        return sp.E if len(bases) == 1 else None
    if len(bases) == 1:
        return bases[0]
    for c in sorted({_root_base(b) for b in bases}, key=lambda v: float(sp.N(sp.log(v), 15))):
        if all(ratio(b, c) is not None for b in bases):
            return c
    return None


def _exp_side(side, base, x):
    """The exponent of a side written as a power of base (a number such as 1 is the power
    0), or None."""
    side = sp.sympify(side)
    if side == 1:
        return sp.Integer(0)
    if isinstance(side, sp.exp) or side == sp.E:
        return (side.args[0] if side != sp.E else sp.Integer(1)) if base == sp.E else None
    if isinstance(side, sp.Pow) and side.base.is_number and side.base.is_positive:
        k = ratio(side.base, base)
        return None if k is None else sp.expand(k * side.exp)
    if isinstance(side, sp.Mul):
        parts = [_exp_side(m, base, x) for m in side.args]
        return None if any(p is None for p in parts) else sp.expand(sum(parts))
    if side.is_Rational and side > 0:
        return ratio(side, base)
    return None


def _bL(base):
    if base.is_Rational and not base.is_Integer:
        return r"\left(" + L(base) + r"\right)"
    return L(base)


def _bx(B, x):
    return "e^{" + L(x) + "}" if B == sp.E else _bL(B) + "^{" + L(x) + "}"


def ray(op, r):
    return {"<": sp.Interval.open(-sp.oo, r), "<=": sp.Interval(-sp.oo, r),
            ">": sp.Interval.open(r, sp.oo), ">=": sp.Interval(r, sp.oo)}[op]


def _positive_number(v):
    return v.is_number and v.is_positive is True and v.is_finite is True


# --- same base, or logarithms against a number -----------------------------------------------

def exp_compare(out, lhs, rhs, op, x, ctx):
    """lhs op rhs with single-term members and exponentials; None when no shared base."""
    base = _exp_base(lhs, rhs, x)
    if base is None:
        return None
    if is_exp(rhs, x) and _positive_number(lhs) and not is_exp(lhs, x):
        lhs, rhs, op = rhs, lhs, FLIP[op]
    R = RLX[op]
    if is_exp(lhs, x) and _positive_number(rhs) and _exp_side(rhs, base, x) is None:
        bb, ex = base_exp(lhs)
        left = _wrap(ex) + r" \ln " + L(bb) if bb != sp.E else L(ex)
        out.s(T.EXP_LN, iff_join(r"\ln " + L(lhs) + " " + R + r" \ln " + L(rhs),
                                 left + " " + R + r" \ln " + L(rhs)))
        S, o = ctx.sub(sp.expand(ex * sp.log(bb)), sp.log(rhs), op, x)
        keep(out, o)
        return S
    el, er = _exp_side(lhs, base, x), _exp_side(rhs, base, x)
    if el is None or er is None:
        return None
    B = _bL(base)
    one = T.EXP_ONE.format(b=B) if lhs == 1 or rhs == 1 else ""
    out.s(T.EXP_SAME.format(b=B) + one + ":",
          B + "^{" + L(el) + "} " + R + " " + B + "^{" + L(er) + "}")
    if base > 1:
        new = op
        out.s(T.EXP_UP.format(b=L(base), B=B, x=L(x)), L(el) + " " + RLX[new] + " " + L(er))
    else:
        new = FLIP[op]
        out.s(T.EXP_DOWN.format(b=L(base), B=B, x=L(x)), L(el) + " " + RLX[new] + " " + L(er))
    S, o = ctx.sub(el, er, new, x)
    keep(out, o)
    return S


class ExpSame:
    name = "exponential: one base"

    def applies(self, q):
        return (not q.others and bool(exps_of(q.f, q.x)) and not q.lhs.is_Add
                and not q.rhs.is_Add)

    def solve(self, out, q, ctx):
        return attempt(out, exp_compare, q.lhs, q.rhs, q.op, q.x, ctx)


# --- one exponential isolated ----------------------------------------------------------------

def _isolate(out, q, ctx):
    x, op = q.x, q.op
    g = sp.expand(q.f)
    found = exps_of(g, x)
    if len(found) != 1:
        return None
    a = found[0]
    xi = sp.Dummy("ξ")
    h = g.xreplace({a: xi})
    if h.has(x) or not h.is_polynomial(xi) or sp.degree(h, xi) != 1:
        return None
    kc, c0 = h.coeff(xi, 1), h.coeff(xi, 0)
    if not (kc.is_number and c0.is_number):
        return None
    c = sp.radsimp(-c0 / kc)
    new = op if kc > 0 else FLIP[op]
    alone = q.lhs == a and q.rhs == c
    if alone and c > 0:
        return None
    if not alone:
        # nothing to isolate when it stands alone against a number that is not positive
        shown = sp.Symbol("ξ")
        ch = ineq_chain(q.lhs.xreplace({a: shown}), q.rhs.xreplace({a: shown}), op, shown)
        if ch:
            ch = ch.replace("ξ", L(a))
        else:
            ch = L(a) + " " + RLX[new] + " " + L(c)
        out.s(T.EXP_ISOLATE + (T.DIV_NEG_TURN if kc < 0 else "") + ":", ch)
    if c <= 0:
        if new in (">", ">="):
            out.s(T.EXP_ALWAYS.format(a=L(a), x=L(x), c=L(c)))
            return sp.S.Reals
        out.s(T.EXP_NEVER.format(a=L(a), x=L(x), r=RLX[new], c=L(c)))
        return sp.S.EmptySet
    return exp_compare(out, a, c, new, x, ctx)


class ExpIsolate:
    name = "exponential: isolated"

    def applies(self, q):
        return not q.others and bool(exps_of(q.f, q.x))

    def solve(self, out, q, ctx):
        return attempt(out, _isolate, q, ctx)


# --- t = b^x ---------------------------------------------------------------------------------

def _exponent_of(v, B):
    """x with B^x = v for v > 0."""
    k = ratio(v, B) if v.is_Rational else None
    if k is not None:
        return k
    if B == sp.E:
        return sp.log(v)
    got = bounded(sp.simplify, sp.log(v) / sp.log(B))
    return got if got is not None else sp.log(v) / sp.log(B)


def _substitute(out, q, ctx):
    x, op = q.x, q.op
    g = sp.expand(q.f)
    found = exps_of(g, x)
    if not found:
        return None
    info = []
    for a in found:
        b, e = base_exp(a)
        k = sp.cancel(e / x)
        if k.has(x) or not k.is_Rational:
            return None
        info.append((a, b, k))
    B = min((b for _a, b, _k in info), key=lambda v: float(sp.N(sp.log(v), 15)))
    if not B > 1:
        return None
    t = sym("ω") if x.name == "t" else sym("t")
    repl, powers = {}, {}
    for a, b, k in info:
        m = ratio(b, B)
        if m is None:
            return None
        p = m * k
        if not p.is_Integer or p == 0 or abs(p) > MAX_POWER:
            return None
        repl[a], powers[a] = t ** p, p
    h = g.xreplace(repl)
    if h.has(x):
        return None
    mn = min(0, min(powers.values()))
    hm = sp.expand(h * t ** (-mn)) if mn < 0 else h
    if not hm.is_polynomial(t) or sp.degree(hm, t) < 2:
        return None
    Bx = _bx(B, x)
    notes = []
    for a, p in powers.items():
        if p == 1 and base_exp(a)[1] == x:
            continue
        if p == -1:
            mid = r"\dfrac{1}{" + Bx + "} = "
        else:
            mid = r"\left(" + Bx + r"\right)^{" + L(p) + "} = "
        notes.append("$" + L(a) + " = " + mid + L(t ** p) + "$")
    R = " " + RLX[op] + " 0"
    text = T.SUB_SET.format(t=L(t), bx=Bx)
    if notes:
        text += T.SUB_THEN + ", ".join(notes)
    out.s(text + T.SUB_BECOMES, L(h) + R)
    if mn < 0:
        out.s(T.SUB_MULT.format(m=L(t ** (-mn))), L(hm) + R)
    St, o = ctx.sub(hm, 0, op, t)
    copy_sub(out, o)
    out.s(T.SUB_IN_T.format(t=L(t)), _ineq_final(St, t))
    pos = sp.Interval.open(0, sp.oo)
    kept = _simp_set(sp.Intersection(St, pos))
    out.s(T.SUB_KEEP.format(t=L(t)), _ineq_final(kept, t) if kept != sp.S.EmptySet
          else r"\text{καμία τιμή}")
    if kept == sp.S.EmptySet:
        return sp.S.EmptySet
    if kept == pos:
        out.s(T.SUB_ALL.format(x=L(x)))
        return sp.S.Reals
    theta = r"\ln θ" if B == sp.E else r"\log_{" + L(B) + "} θ"
    out.s(T.SUB_BACK.format(x=L(x), t=L(t), bx=Bx, B=_bL(B) if B != sp.E else "e",
                            th=theta))
    pieces = kept.args if isinstance(kept, sp.Union) else (kept,)
    total = []
    for pc in pieces:
        if isinstance(pc, sp.FiniteSet):
            for v in pc.args:
                ev = _exponent_of(v, B)
                out.s("", Bx + " = " + L(v) + IFF + L(x) + " = " + pt_tex(ev), sub=True)
                total.append(sp.FiniteSet(ev))
            continue
        if not isinstance(pc, sp.Interval):
            return None
        a, b = pc.start, pc.end
        lo = sp.S.NegativeInfinity if a == 0 else _exponent_of(a, B)
        hi = sp.oo if b is sp.oo else _exponent_of(b, B)
        lop, rop = (a == 0) or pc.left_open, (b is sp.oo) or pc.right_open
        ls, rs = ("<" if pc.left_open else r"\leq"), ("<" if pc.right_open else r"\leq")
        if a == 0:
            m = Bx + " " + rs + " " + L(b) + IFF + L(x) + " " + rs + " " + pt_tex(hi)
        elif b is sp.oo:
            g1 = ">" if pc.left_open else r"\geq"
            m = Bx + " " + g1 + " " + L(a) + IFF + L(x) + " " + g1 + " " + pt_tex(lo)
        else:
            m = (L(a) + " " + ls + " " + Bx + " " + rs + " " + L(b) + IFF + pt_tex(lo) + " "
                 + ls + " " + L(x) + " " + rs + " " + pt_tex(hi))
        out.s("", m, sub=True)
        total.append(sp.Interval(lo, hi, lop, rop))
    return sp.Union(*total)


class ExpSub:
    name = "exponential: t = b^x"

    def applies(self, q):
        return not q.others and bool(exps_of(q.f, q.x))

    def solve(self, out, q, ctx):
        return attempt(out, _substitute, q, ctx)


# --- a positive factor divided out ----------------------------------------------------------

def log_args(f, x):
    """The arguments with x of the logarithms (natural, decimal, to a base) of f."""
    from engine.core import lg, logb
    args = []
    for n in sp.preorder_traversal(f):
        a = None
        if isinstance(n, (sp.log, lg)):
            a = n.args[0]
        elif isinstance(n, logb):
            a = n.args[1]
        if a is not None and a.has(x) and a not in args:
            args.append(a)
    return args


def log_domain(f, x):
    """Where every logarithm's argument is positive; None when that has no closed form."""
    D = sp.S.Reals
    for a in log_args(f, x):
        S = bounded(sp.solveset, a > 0, x, sp.S.Reals)
        if S is None or S.has(sp.ConditionSet):
            return None
        D = sp.Intersection(D, S)
    return D


def has_log(e):
    from engine.core import lg, logb
    return e.has(sp.log, lg, logb)


def _factors(e, x):
    """(factor, multiplicity) of a product; a number stays a factor of its own."""
    out = []
    for m in sp.Mul.make_args(e):
        if isinstance(m, sp.Pow) and m.exp.is_Integer and m.exp > 0:
            out.append((m.base, int(m.exp)))
        else:
            out.append((m, 1))
    return out


def _positive_on(p, x, D):
    S = bounded(sp.solveset, p <= 0, x, D)
    return S is not None and S == sp.S.EmptySet


def _dollars(fs):
    return ", ".join("$" + L(f) + "$" for f in fs)


def _posfac(out, q, ctx):
    x, op = q.x, q.op
    num, den = sp.fraction(sp.factor(sp.together(q.f)))
    D = log_domain(q.f, x)
    if D is None:
        return None
    logs = has_log(q.f)
    expf, posd, rest = [], [], []
    for fac, m in _factors(num, x):
        if is_exp(fac, x):
            expf.append(fac ** m)
        elif (logs and fac.has(x) and fac.is_polynomial(x) and not has_log(fac)
              and _positive_on(fac, x, D)):
            posd.append(fac ** m)
        else:
            rest.append(fac ** m)
    rest_e = sp.Mul(*rest) / den
    factored = L(sp.Mul(*(expf + posd)) * rest_e)
    R = " " + RLX[op] + " 0"
    already = q.rhs == 0 and isinstance(q.lhs, sp.Mul)
    if posd and not expf and has_log(rest_e) and rest_e.has(x):
        if not already:
            out.s(T.POS_PRODUCT, factored + R)
        out.s(T.POS_DOMAIN.format(d=_ineq_final(D, x))
              + (T.POS_FACTOR_ONE if len(posd) == 1 else T.POS_FACTOR_MANY) + _dollars(posd)
              + (T.POS_IS_ONE if len(posd) == 1 else T.POS_IS_MANY) + T.POS_DIVIDE,
              L(rest_e) + R)
        S, o = ctx.sub(rest_e, 0, op, x)
        keep(out, o)
        return _simp_set(sp.Intersection(S, D))
    rest_e = rest_e * sp.Mul(*posd)
    if not expf or not rest_e.is_rational_function(x):
        return None
    if not already:
        first = L(sp.expand(q.f)) + R if q.rhs != 0 else None
        out.s(T.POS_COMMON_MOVE if q.rhs != 0 else T.POS_COMMON,
              iff_join(first, factored + R))
    out.s((T.POS_FACTOR_ONE if len(expf) == 1 else T.POS_FACTOR_MANY).capitalize()
          + _dollars(expf) + (T.POS_IS_ONE if len(expf) == 1 else T.POS_IS_MANY)
          + T.POS_EXP.format(x=L(x)), L(rest_e) + R)
    if not rest_e.has(x):
        true = holds(op, rest_e, 0)
        out.s(T.POS_ALWAYS.format(x=L(x)) if true else T.POS_NEVER)
        return sp.S.Reals if true else sp.S.EmptySet
    S, o = ctx.sub(rest_e, 0, op, x)
    keep(out, o)
    return S


class PosFactor:
    name = "positive factor divided out"

    def applies(self, q):
        return not q.others and q.f.has(q.x)

    def solve(self, out, q, ctx):
        return attempt(out, _posfac, q, ctx)


SAME = ExpSame()
ISOLATE = ExpIsolate()
SUBST = ExpSub()
POSFAC = PosFactor()
