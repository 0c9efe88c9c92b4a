"""Logarithms of numbers worked out by their properties: the coefficients become powers, a
sum of logarithms of one base becomes the logarithm of a product, and a logarithm whose
number is a power of its base is that exponent.

Examples: 3log2 + log125 = log2³ + log125 = log8 + log125 = log(8·125) = log1000 = 3;
log₂3·log₃8 = (ln3/ln2)·(ln8/ln3) = ln8/ln2 = 3ln2/ln2 = 3; 10^(2log3) = 10^(log9) = 9.
"""

import sympy as sp

from engine.core import EV, L, LR, chain, lg, logb, pw

from . import texts as T
from .common import exact_final

LOGS = (sp.log, lg, logb)
MAX_ARG_DIGITS = 60   # a number inside a logarithm worked out to at most this many digits
PRECISION = 60


def _is_log(n):
    return isinstance(n, LOGS)


def _base_arg(n):
    """(base, number) of a logarithm node, both evaluated."""
    if isinstance(n, lg):
        return sp.Integer(10), EV(n.args[0])
    if isinstance(n, logb):
        return EV(n.args[0]), EV(n.args[1])
    return sp.E, EV(n.args[0])


def _make(base, arg):
    """The logarithm of arg to base, unevaluated, of the kind the exercise writes."""
    if base == 10:
        return lg(arg, evaluate=False)
    if base is sp.E:
        return sp.log(arg, evaluate=False)
    return logb(base, arg, evaluate=False)


def _small(v):
    return v.is_Rational and v > 0 and len(str(abs(v.p))) + len(str(v.q)) <= MAX_ARG_DIGITS


def _rebuild(e, fn):
    if not e.args:
        return e
    args = [fn(a) for a in e.args]
    if e.is_Add:
        return sp.Add(*args, evaluate=False)
    if e.is_Mul:
        return sp.Mul(*args, evaluate=False)
    if e.is_Pow:
        return sp.Pow(*args, evaluate=False)
    if _is_log(e):
        return e.func(*args, evaluate=False)
    return e.func(*args)


def _coeff_log(t):
    """(c, logarithm) when t is a rational number c times one logarithm, else None."""
    if _is_log(t):
        return sp.Integer(1), t
    if not t.is_Mul:
        return None
    logs = [f for f in t.args if _is_log(f)]
    rest = [f for f in t.args if not _is_log(f)]
    if len(logs) != 1:
        return None
    c = EV(sp.Mul(*rest, evaluate=False)) if rest else sp.Integer(1)
    return (c, logs[0]) if c.is_Rational else None


def _powers(e):
    """κ·log θ → log θ^κ (a minus stays outside): the coefficients become exponents."""
    found = _coeff_log(e)
    if found is not None:
        c, n = found
        base, arg = _base_arg(n)
        if abs(c) != 1 and c != 0 and arg.is_Rational and arg > 0 and _small(arg ** abs(c)):
            one = _make(base, sp.Pow(arg, abs(c), evaluate=False))
            return sp.Mul(-1, one, evaluate=False) if c < 0 else one
        return e
    return _rebuild(e, _powers)


def _numbers_worked(e):
    """The number inside every logarithm worked out: log2³ → log8, log(8·125) → log1000."""
    if _is_log(e):
        base, arg = _base_arg(e)
        if _small(arg):
            return _make(base, arg)
        return e
    return _rebuild(e, _numbers_worked)


def _signed_log(t):
    """(sign, logarithm) for a term ±log θ, else None."""
    if _is_log(t):
        return 1, t
    if t.is_Mul and len(t.args) == 2 and t.args[0] is sp.S.NegativeOne and _is_log(t.args[1]):
        return -1, t.args[1]
    return None


def _sums(e):
    """log θ₁ ± log θ₂ of one base → log(θ₁θ₂) or log(θ₁/θ₂)."""
    e = _rebuild(e, _sums)
    if not e.is_Add:
        return e
    groups, order = {}, []
    for t in e.args:
        s = _signed_log(t)
        key = _base_arg(s[1])[0] if s else None
        if s and _base_arg(s[1])[1].is_Rational and _base_arg(s[1])[1] > 0:
            if key not in groups:
                groups[key] = []
                order.append(("log", key))
            groups[key].append((s[0], _base_arg(s[1])[1]))
        else:
            order.append(("term", t))
    if not any(len(g) > 1 for g in groups.values()):
        return e
    terms = []
    for kind, item in order:
        if kind == "term":
            terms.append(item)
            continue
        members = groups[item]
        if len(members) == 1:
            sign, arg = members[0]
            one = _make(item, arg)
            terms.append(one if sign > 0 else sp.Mul(-1, one, evaluate=False))
            continue
        ups = [a for s, a in members if s > 0]
        downs = [a for s, a in members if s < 0]
        top = (sp.Mul(*ups, evaluate=False) if len(ups) > 1 else ups[0]) if ups else sp.Integer(1)
        if downs:
            bottom = sp.Mul(*downs, evaluate=False) if len(downs) > 1 else downs[0]
            arg = sp.Mul(top, sp.Pow(bottom, -1, evaluate=False), evaluate=False)
        else:
            arg = top
        if not _small(EV(arg)):
            return e
        terms.append(_make(item, arg))
    return terms[0] if len(terms) == 1 else sp.Add(*terms, evaluate=False)


def _value_of(n):
    """The rational value of a logarithm node, else None."""
    base, arg = _base_arg(n)
    if base is sp.E:
        k = EV(n)
        return k if k.is_Rational else None
    if not (arg.is_Rational and arg > 0) or base == 1:
        return None
    k = EV(_make(base, arg))
    return k if k.is_Rational else None


def _values(e, lines):
    """Every logarithm with a rational value replaced by it; α^(log_α θ) by θ."""
    if _is_log(e):
        k = _value_of(e)
        if k is None:
            return e
        base, arg = _base_arg(e)
        line = (LR(e) + " = " + L(k) if base is sp.E else
                L(arg) + " = " + pw(base) + "^{" + L(k) + "} \\;\\Rightarrow\\; " + LR(e)
                + " = " + L(k))
        if line not in lines:
            lines.append(line)
        return k
    if e.is_Pow and _is_log(e.exp) and _base_arg(e.exp)[0] == EV(e.base):
        return _base_arg(e.exp)[1]
    w = _rebuild(e, lambda a: _values(a, lines))
    if (w.is_Mul and w is not e and w.args[0].is_Number and w.args[0] < 0
            and w.args[0] != -1):
        # −2·log₂4 becomes −2·2, written with its minus in front
        w = sp.Mul(-1, sp.Mul(-w.args[0], *w.args[1:], evaluate=False), evaluate=False)
    return w


def _ln_form(e):
    """Each logarithm to a base written as a quotient of natural logarithms."""
    if isinstance(e, (lg, logb)):
        base, arg = _base_arg(e)
        return sp.Mul(sp.log(arg, evaluate=False),
                      sp.Pow(sp.log(base, evaluate=False), -1, evaluate=False), evaluate=False)
    return _rebuild(e, _ln_form)


def _agrees(form, e):
    try:
        a, b = sp.N(EV(form), PRECISION), sp.N(e, PRECISION)
        return abs(a - b) <= sp.Float(10) ** (-PRECISION + 15) * max(1, abs(b))
    except (TypeError, ValueError):
        return False


def _ln_powers(e):
    """ln 8 → 3·ln 2: the logarithm of a power of an integer, unevaluated."""
    if isinstance(e, sp.log) and e.args[0].is_Integer and e.args[0] > 1:
        found = sp.perfect_power(int(e.args[0]))
        if found:
            b, k = found
            return sp.Mul(k, sp.log(b, evaluate=False), evaluate=False)
        return e
    return _rebuild(e, _ln_powers)


def _change_base(out, cur):
    """log₂3·log₃8 or log8/log2: every logarithm as ln θ / ln α, cancelled; the value or
    None."""
    if not (cur.is_Mul and sum(1 for f in cur.args if _is_log(f)
                               or (f.is_Pow and _is_log(f.base))) > 1):
        return None
    lnf = _ln_form(cur)
    joined = EV(lnf)
    powers = _ln_powers(joined)
    v = EV(powers)
    if not v.is_Rational:
        return None
    out.s(T.LOG_CHANGE_BASE, chain(LR(cur), LR(lnf), L(joined), LR(powers), L(v)))
    return v


def _num_logs(out, ctx):
    """Route for numbers with logarithms: the properties first, then the values."""
    raw = ctx.raw
    try:
        return _work(ctx, raw)
    except (TypeError, ValueError, ZeroDivisionError):
        return None


class NumericLogs:
    """Route for numbers with logarithms: the properties first, then the values."""
    name = "numbers with logarithms"

    def applies(self, q):
        raw = q.raw
        return q.numeric and any(_is_log(n) for n in sp.preorder_traversal(raw))

    def solve(self, out, q, ctx):
        return _num_logs(out, q)


def _values_step(out, cur):
    lines = []
    w = _values(cur, lines)
    if lines:
        out.s(T.LOG_DEF, ", \\qquad ".join(lines))
    elif LR(w) != LR(cur):
        out.s(T.LOG_POWER_BACK, chain(LR(cur), LR(w)))  # 2^(log₂5) = 5
    return w, bool(lines)


def _work(ctx, raw):
    out = ctx.out()
    cur, valued = _values_step(out, raw)
    if valued and LR(cur) != LR(raw):
        out.s(T.SUBSTITUTE, chain(LR(raw), LR(cur)))
    p = _powers(cur)
    if LR(p) != LR(cur):
        q = _numbers_worked(p)
        out.s(T.LOG_POWER, chain(LR(cur), LR(p), LR(q)))
        cur = q
    s = _sums(cur)
    if LR(s) != LR(cur):
        q = _numbers_worked(s)
        out.s(T.LOG_PRODUCT, chain(LR(cur), LR(s), LR(q)))
        cur = q
    lines = []
    w = _values(cur, lines)
    if lines:
        out.s(T.LOG_DEF, ", \\qquad ".join(lines))
    if LR(w) != LR(cur):
        if not lines:
            out.s(T.LOG_POWER_BACK, chain(LR(cur), LR(w)))
        cur = w
    v = EV(cur)
    changed = None
    if not v.is_Rational:
        changed = _change_base(out, cur)
        if changed is not None:
            v = changed
    if not out.steps or not _agrees(v, ctx.e):
        return None
    if changed is None and LR(cur) != L(v):
        out.s(T.SUBSTITUTE if (lines or valued) else T.COMPUTE, chain(LR(cur), L(v)))
    _join_substitutions(out)
    return exact_final(out, raw, v)


def _join_substitutions(out):
    """A step that only goes on working out the last form of the step before joins its chain:
    ln e³ + log100 = 3 + 2 = 5, 3^(log₃7) + 1 = 7 + 1 = 8."""
    steps = out.steps
    i = 1
    while i < len(steps):
        a, b = steps[i - 1], steps[i]
        if (b.get("t") in (T.SUBSTITUTE, T.COMPUTE) and a.get("m") and b.get("m")
                and a["m"].split(" = ")[-1] == b["m"].split(" = ")[0]
                and a.get("t") in (T.SUBSTITUTE, T.LOG_POWER_BACK)):
            a["m"] = chain(*(a["m"].split(" = ") + b["m"].split(" = ")))
            del steps[i]
            continue
        i += 1
