"""The door of the kind `lim`: read the function, the point and the side, find where the
function lives near the point, work the limit out with school steps and check it.

    solve_lim("(x^2-4)/(x-2)", "2")   ->  0/0, factor, cancel, substitute: 4
    solve_lim("√x", "0")              ->  defined only to the right: the right limit, 0
    solve_lim("1/x", "0")             ->  −∞ from the left, +∞ from the right: no limit

The algebra system's limit is the reference, taken from both sides at a finite point. It
fills in when no school method gets through (marked `cas`) and it decides when the school
route finds another value. "Could not compute" is no "does not exist": it is a failure.
"""
import sympy as sp
from sympy.calculus.accumulationbounds import AccumBounds
from sympy.calculus.util import continuous_domain

from engine.core import EV, LR, L, Out, P, Fail, pick_var, sym, to_ln
from engine.core.budget import limit
from . import limit_texts as T
from .limit_context import LimCtx, LimQ, copy_steps
from .limit_driver import _lim_steps
from .limit_values import (LIBRARY_ERRORS, both_sides, finite_point,
                           head_of, is_dne, is_inf, joined, lib_limit, _lim_eq, numeric,
                           same_value, _sided, _wrap)

SIDES = ("", "-", "+")
DOMAIN_SECONDS = 1.5
SCHOOL_SECONDS = 3.0   # the school route; past it the algebra system's limit answers
NEAR = sp.Rational(1, 10 ** 6)
PROBES = (sp.Rational(1, 10 ** 3), sp.Rational(1, 10 ** 5), sp.Rational(1, 10 ** 7))
FAR_PROBES = (sp.Integer(10 ** 3), sp.Integer(10 ** 5), sp.Integer(10 ** 7))
IMAG = 1e-12


# --- reading -----------------------------------------------------------------------------

def read_function(text):
    raw = P(text, evaluate=False)
    if not isinstance(raw, sp.Expr):
        raise Fail(T.NOT_FUNCTION)
    f = EV(raw)
    if not isinstance(f, sp.Expr) or f.has(sp.zoo, sp.nan) or f.is_infinite:
        raise Fail(T.UNDEFINED)
    x = pick_var(raw) or pick_var(f) or sym("x")
    others = sorted(s.name for s in f.free_symbols - {x})
    if others:
        raise Fail(T.ONE_VARIABLE.format(names=", ".join(others)))
    return raw, f, x


def read_point(at):
    if isinstance(at, bool) or not isinstance(at, (str, int)):
        raise Fail(T.POINT)
    at = str(at).strip()
    if not at:
        return sp.S.Zero
    a = EV(P(at))
    if not isinstance(a, sp.Expr) or a.free_symbols or a.has(sp.zoo, sp.nan):
        raise Fail(T.POINT)
    if a in (sp.oo, -sp.oo):
        return a
    if not a.is_number or a.has(sp.oo, -sp.oo) or a.is_extended_real is not True:
        raise Fail(T.POINT)
    return a


def read_side(side):
    if side is None:
        return ""
    if not isinstance(side, str) or side.strip() not in SIDES:
        raise Fail(T.SIDE)
    return side.strip()


# --- where the function lives near the point ---------------------------------------------

def _domain(f, x):
    got = None
    with limit(DOMAIN_SECONDS):
        try:
            got = continuous_domain(f, x, sp.S.Reals)
        except LIBRARY_ERRORS:   # SymPy cannot find the domain of every function
            got = None
    return got if isinstance(got, sp.Set) else None


def _meets(dom, lo, hi):
    """True/False when the domain surely meets/misses the open interval, None undecided."""
    got = None
    with limit(DOMAIN_SECONDS):
        try:
            part = dom.intersect(sp.Interval.open(lo, hi))
            m = sp.sympify(part.measure)
            got = bool(m > 0) if m.is_number else None
        except LIBRARY_ERRORS:   # a set SymPy cannot measure
            got = None
    return got


def _probe(f, x, points):
    for p in points:
        v = numeric(f, x, p)
        if v is None or abs(v.imag) > IMAG:
            return False
    return True


def _defined_side(f, x, a):
    """(left, right): whether f is defined just left and just right of a; the domain."""
    dom = _domain(f, x)
    got = []
    for s in (-1, 1):
        lo, hi = (a - NEAR, a) if s < 0 else (a, a + NEAR)
        known = _meets(dom, lo, hi) if dom is not None else None
        if known is None:
            known = _probe(f, x, [a + s * p for p in PROBES])
        got.append(known)
    return got[0], got[1], dom


def defined_far(f, x, a):
    dom = _domain(f, x)
    s = 1 if a is sp.oo else -1
    known = None
    if dom is not None:
        lo, hi = (sp.Integer(10 ** 6), sp.oo) if s > 0 else (-sp.oo, -sp.Integer(10 ** 6))
        known = _meets(dom, lo, hi)
    if known is None:
        known = _probe(f, x, [s * p for p in FAR_PROBES])
    return known


# --- the numeric check -------------------------------------------------------------------

def numeric_check(f, x, a, side, v):
    """True when f's values nearer and nearer the point approach v, False when they surely
    do not, None when the numbers do not tell."""
    if finite_point(a):
        runs = [[a + (1 if s == "+" else -1) * p for p in PROBES] for s in (side and [side]
                                                                             or ["-", "+"])]
    else:
        runs = [[(1 if a is sp.oo else -1) * p for p in FAR_PROBES]]
    verdicts = []
    for pts in runs:
        vals = [numeric(f, x, p) for p in pts]
        if any(u is None or abs(u.imag) > IMAG * max(1.0, abs(u.real)) for u in vals):
            return None
        r = [u.real for u in vals]
        if is_inf(v):
            s = 1 if v is sp.oo else -1
            shrinking = abs(r[2]) <= abs(r[1]) <= abs(r[0]) and abs(r[2]) < 1e3
            if (s * r[-1] < 0 and abs(r[-1]) > 1) or shrinking:
                verdicts.append(False)
            elif all(s * u > 0 for u in r[1:]) and abs(r[2]) > abs(r[1]) > abs(r[0]):
                verdicts.append(True)
            else:
                verdicts.append(None)
            continue
        try:
            c = complex(sp.N(v, 30)).real
        except LIBRARY_ERRORS:   # no number after all
            return None
        scale = max(1.0, abs(c))
        errs = [abs(u - c) for u in r]
        if errs[-1] <= 1e-3 * scale and errs[-1] <= errs[0] + 1e-12:
            verdicts.append(True)
        elif errs[-1] > 0.1 * scale and errs[-1] >= 0.5 * errs[0]:
            verdicts.append(False)
        else:
            verdicts.append(None)
    if False in verdicts:
        return False
    return True if verdicts and all(verdicts) else None


# --- the entry ---------------------------------------------------------------------------

def _input(head, raw, f):
    body = LR(raw)
    return head + " " + (r"\left(" + body + r"\right)" if f.is_Add else body)


def _check(out, v, source, refs, fl, x, a, side, narrowed):
    if is_dne(v):
        if any(isinstance(r, AccumBounds) for r in refs):
            if any(r == AccumBounds(-1, 1) for r in refs) and getattr(out, "osc", False):
                return T.CHK_OSC
            return None
        if len(refs) == 2 and None not in refs and not same_value(*refs):
            return T.CHK_SIDES
        return None
    num = numeric_check(fl, x, a, side, v)
    if num is False:
        return None
    if source == "school" and refs and same_value(joined(*refs) if len(refs) == 2
                                                  else refs[0], v):
        tail = T.CHK_SIDE.format(side=T.FROM_RIGHT if narrowed == "+" else T.FROM_LEFT) \
            if narrowed else ""
        return T.CHK_SAME + tail
    if num is True:
        return T.CHK_SAME if source == "cas" else T.CHK_NUMERIC
    return None


def _refuted(f, x, a, side, v):
    return not is_dne(v) and numeric_check(f, x, a, side, v) is False


def solve_lim(text, at="0", side="", level="gym"):
    """The limit of the function typed, at the point `at`, from `side`; the recorder."""
    raw, f, x = read_function(text)
    a = read_point(at)
    side = read_side(side)
    if not finite_point(a):
        side = ""
    head = head_of(x, a, side)
    out = Out()
    out.osc = False
    out.input = _input(head, raw, f)
    fl = to_ln(f)
    narrowed = None
    if finite_point(a):
        left, right, dom = _defined_side(fl, x, a)
        if (side == "-" and not left) or (side == "+" and not right) or not (left or right):
            raise Fail(T.NOT_DEFINED)
        if not side and left != right:
            narrowed = "+" if right else "-"
            dtext = T.DOMAIN.format(d=L(dom)) if dom is not None else ""
            out.s(T.ONLY_SIDE.format(where=T.RIGHT_WORD if right else T.LEFT_WORD, x=L(x),
                                     a=L(a), dom=dtext,
                                     side=T.FROM_RIGHT if right else T.FROM_LEFT),
                  head + " " + _wrap(f) + " = " + head_of(x, a, narrowed) + " " + _wrap(f))
            side = narrowed
    elif not defined_far(fl, x, a):
        raise Fail(T.NOT_DEFINED)
    now = head_of(x, a, side)
    if side or not finite_point(a):
        refs = [_sided(fl, x, a, side) if side else lib_limit(fl, x, a)]
        ref = refs[0]
    else:
        refs = list(both_sides(fl, x, a))
        ref = joined(*refs)
    ctx = LimCtx(level, _lim_steps)
    school = ctx.out()
    v = None
    with limit(SCHOOL_SECONDS):
        v = _lim_steps(school, LimQ(f, x, a, side, now, 0), ctx)
    if v is not None:
        copy_steps(out, school)
    source = "school"
    if v is None:
        if ref is None or _refuted(fl, x, a, side, ref):
            raise Fail(T.NOT_COMPUTED)
        v, source = ref, "cas"
        out.cas = True
        out.s(T.BY_COMPUTER, _lim_eq(now + " " + _wrap(f), v))
    elif ref is not None and not same_value(v, ref):
        if _refuted(fl, x, a, side, ref):
            # the library's own limit is refuted by the numbers: the school value stands
            # when they do not refute it too
            if _refuted(fl, x, a, side, v):
                raise Fail(T.NOT_COMPUTED)
            source = "numbers"
        else:
            v, source = ref, "corrected"
            out.cas = True
            out.s(T.CORRECTED, _lim_eq(now + " " + _wrap(f), v))
    out.final = _lim_eq(out.input, v)
    out.check = _check(out, v, source, refs, fl, x, a, side, narrowed)
    return out
