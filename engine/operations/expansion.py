"""Expansion: the identities of the school book, the distributive property, like terms.

Example: (x + 3)² − x(x − 1) = x² + 2·x·3 + 3² − (x·x − x·1) = x² + 6x + 9 − x² + x = 7x + 9.
"""

import sympy as sp

from engine.core import (EV, L, LR, Lsum, NUMERIC_REFUSES, SYMPY_REFUSES, chain, join_signed, pr,
                         pw)

from . import texts as T
from .common import _depth, by_degree, is_neg, is_poly, same_value, syms_of
from .context import raw_terms
from .restrictions import _restrictions, raw_dens, restrict_note

MAX_PAIRS = 16
MAX_WRITTEN = 4  # a power written out as a product of at most this many brackets


def _flat(t):
    if t.is_Mul:
        return [g for f in t.args for g in _flat(f)]
    return [t]


def _split(t):
    """(numeric coefficient, other factors) of a written term."""
    if t.is_Mul:
        args = _flat(t)
        nums = [f for f in args if f.is_number and not f.has(sp.Add)]
        rest = [f for f in args if not (f.is_number and not f.has(sp.Add))]
        return EV(sp.Mul(*nums)) if nums else sp.Integer(1), rest
    return sp.Integer(1), [t]


def _pair(A):
    """(α, β, sign) of a two-term sum α ± β."""
    if not A.is_Add or len(A.args) != 2:
        return None
    a, b = EV(A.args[0]), EV(A.args[1])
    return (a, -b, "-") if is_neg(b) else (a, b, "+")


def _square_form(a, b, s):
    return (pw(a) + "^2 " + s + " 2\\cdot " + pr(a) + "\\cdot " + pr(b) + " + " + pw(b) + "^2")


def _cube_form(a, b, s):
    return (pw(a) + "^3 " + s + " 3\\cdot " + pw(a) + "^2\\cdot " + pr(b) + " + 3\\cdot " + pr(a)
            + "\\cdot " + pw(b) + "^2 " + s + " " + pw(b) + "^3")


def _identity(F):
    """(identity key, formula text) when the factors F are one of the school identities."""
    if len(F) == 1 and F[0].is_Pow and F[0].exp in (2, 3):
        p = _pair(F[0].base)
        if p:
            a, b, s = p
            if F[0].exp == 2:
                return "sq" + s, _square_form(a, b, s)
            return "cu" + s, _cube_form(a, b, s)
    if len(F) == 2 and all(f.is_Add for f in F):
        A, B = F
        pa, pb = _pair(A), _pair(B)
        if pa and pb:
            (a1, b1, s1), (a2, b2, s2) = pa, pb
            if sp.expand(a1 - a2) == 0 and sp.expand(b1 - b2) == 0 and s1 != s2:
                return "dsq", pw(a1) + "^2 - " + pw(b1) + "^2"
        for X, Y in ((A, B), (B, A)):
            p = _pair(X)
            if p and len(Y.args) == 3:
                a, b, s = p
                other = a**2 - a * b + b**2 if s == "+" else a**2 + a * b + b**2
                if sp.expand(EV(Y) - other) == 0:
                    return ("scu" if s == "+" else "dcu"), pw(a) + "^3 " + s + " " + pw(b) + "^3"
    return None


def _coef_text(c):
    return "" if c == 1 else ("-" if c == -1 else L(c))


def _distribute(out, t, c, F):
    """The distributive property on one written term."""
    res = sp.expand(EV(t))
    mono = EV(c * sp.Mul(*[f for f in F if not f.has(sp.Add)]))
    groups = [list(f.args) if f.is_Add else [f] for f in F if f.has(sp.Add)]
    if mono != 1:
        groups.insert(0, [mono])
    if c == -1 and len(F) == 1 and F[0].is_Add:
        out.s(T.MINUS_BRACKET, chain(LR(t), L(res)))
        return res
    if len(groups) == 2 and len(groups[0]) * len(groups[1]) <= MAX_PAIRS:
        pieces, prods = [], []
        for a in groups[0]:
            for b in groups[1]:
                a, b = EV(a), EV(b)
                na, nb = is_neg(a), is_neg(b)
                pieces.append((na != nb, pr(-a if na else a) + "\\cdot " + pr(-b if nb else b)))
                prods.append(sp.expand(a * b))
        text = T.DISTRIBUTE if all(len(g) > 1 for g in groups) else T.DISTRIBUTE_ONE
        out.s(text, chain(LR(t), join_signed(pieces), Lsum(prods), L(res)))
        return res
    if len(F) == 1 and F[0].is_Pow and F[0].exp.is_Integer and 1 < F[0].exp <= MAX_WRITTEN:
        base = "\\left(" + LR(F[0].base) + "\\right)"
        out.s(T.POWER_OUT, chain(LR(t), _coef_text(c) + base * int(F[0].exp), L(res)))
        return res
    out.s(T.DISTRIBUTE_ONE, chain(LR(t), L(res)))
    return res


def _ordered(e):
    """e expanded, kept as a sum written by falling degree."""
    e = sp.expand(e)
    return sp.Add(*by_degree(e), evaluate=False) if e.is_Add else e


def _product_of_brackets(out, t, c, F):
    """Three or more brackets multiplied two at a time, an identity pair first."""
    sums = [f for f in F if f.is_Add]
    if len(sums) < 3 or len(sums) != len(F):
        return None
    while len(sums) > 2:
        pair = next(((i, j) for i in range(len(sums)) for j in range(i + 1, len(sums))
                     if _identity([sums[i], sums[j]])), (0, 1))
        i, j = pair
        rest = [s for k, s in enumerate(sums) if k not in pair]
        ident = _identity([sums[i], sums[j]])
        if ident:
            key, form = ident
            name, rule = T.IDENTITY_NAMES[key]
            done = _ordered(EV(sums[i] * sums[j]))
            brackets = lambda fs: "".join("\\left(" + LR(f) + "\\right)" for f in fs)
            out.s(T.IDENTITY.format(name=name, form=rule),
                  chain(_coef_text(c) + brackets(sums),
                        _coef_text(c) + "\\left(" + form + "\\right)" + brackets(rest),
                        _coef_text(c) + brackets([done] + rest)))
        else:
            pair_t = sp.Mul(sums[i], sums[j], evaluate=False)
            done = _ordered(_distribute(out, pair_t, sp.Integer(1), [sums[i], sums[j]]))
        sums = [done] + rest
    last = sp.Mul(*sums, evaluate=False)
    return _expand_term(out, sp.Mul(c, last, evaluate=False) if c != 1 else last)


def _expand_term(out, t):
    """Expand one written term, writing its step; returns the expanded term."""
    c, F = _split(t)
    res = sp.expand(EV(t))
    if t.is_Add:
        return res
    if not any(f.has(sp.Add) for f in F):
        if LR(t).replace(" ", "") != L(res).replace(" ", "") and (t.is_Mul or t.is_Pow):
            out.s(T.POWERS, chain(LR(t), L(res)))
        return res
    if len(F) >= 3:
        done = _product_of_brackets(out, t, c, F)
        if done is not None:
            return done
    ident = _identity(F)
    if ident:
        key, form = ident
        name, rule = T.IDENTITY_NAMES[key]
        core = sp.expand(EV(sp.Mul(*F)))
        ct = _coef_text(c)
        if c == 1:
            parts = (LR(t), form, L(core))
        else:
            parts = (LR(t), ct + "\\left(" + form + "\\right)",
                     ct + "\\left(" + L(core) + "\\right)", L(res))
        out.s(T.IDENTITY.format(name=name, form=rule), chain(*parts))
        return res
    return _distribute(out, t, c, F)


MAX_SHOWN_VALUE = 10**12  # a value the check line shows at a sample point


def _sample_check(e, res, syms=None):
    """A check line: both forms at one point, when they really agree."""
    syms = syms or syms_of(e)
    if not syms or not same_value(e, res, syms):
        return None
    if _depth(sp.sympify(e))[1] >= 2:
        return T.CHECK_POINTS  # x^x^x at a whole number has no digits to show
    for vals in ([2, 3, 5], [3, 5, 7], [-1, 2, 4]):
        pt = dict(zip(syms, map(sp.Integer, vals)))
        try:
            # numerically first: x^x^x at 2 has some twenty thousand digits
            if any(abs(complex(sp.sympify(f).evalf(20, subs=pt))) > MAX_SHOWN_VALUE
                   for f in (e, res)):
                continue
            a, b = sp.sympify(e).subs(pt), sp.sympify(res).subs(pt)
        except NUMERIC_REFUSES:  # no value at this point
            continue
        if a.is_Rational and b.is_Rational and a == b:
            where = ", ".join(L(s) + " = " + L(v) for s, v in pt.items())
            return T.CHECK_SAMPLE.format(pt=where, v=L(a))
    return T.CHECK_POINTS


def _expand_steps(out, raw, e, x=None):
    """Expand and collect like terms, with the identities named."""
    terms = raw_terms(raw)
    pieces, changed = [], False
    for t in terms:
        before = len(out.steps)
        res = _expand_term(out, t)
        changed = changed or len(out.steps) > before or LR(t) != L(res)
        pieces += [EV(t)] if res == 0 and len(terms) > 1 else by_degree(res)
    result = sp.expand(EV(e))
    uncollected = Lsum([p for p in pieces if p != 0]) if pieces else "0"
    if changed and len(terms) > 1:
        out.s(T.EXPANDED, chain(LR(raw), uncollected))
    if uncollected.replace(" ", "") != L(result).replace(" ", ""):
        out.s(T.COLLECT, chain(uncollected, L(result)))
    if not out.steps:
        _nothing_or_tidy(out, raw, result)
    out.final = L(result)
    out.check = _sample_check(EV(raw), result, syms_of(raw))
    return out


def _nothing_or_tidy(out, raw, result):
    """"Already simplest" only when the result reads as the exercise was typed."""
    if LR(raw).replace(" ", "") == L(result).replace(" ", ""):
        out.s(T.NOTHING_TO_DO)
    else:
        out.s(T.TIDY_UP, chain(LR(raw), L(result)))


def _has_identity_terms(raw):
    """raw holds a square or cube of a sum, or a product of sums."""
    for n in sp.preorder_traversal(raw):
        if n.is_Pow and n.base.is_Add and n.exp in (2, 3):
            return True
        if n.is_Mul and sum(1 for f in n.args if f.is_Add) >= 2:
            return True
    return False


def _cancelling_letters(out, ctx):
    """Letters that cancel: x − x has no unknown left, but is worked out as letters."""
    raw = ctx.raw
    syms = syms_of(raw)
    if not all(is_poly(EV(t), syms) for t in raw_terms(raw)):
        return None
    try:
        return _expand_steps(out, raw, ctx.e)
    except SYMPY_REFUSES:  # a product SymPy cannot expand or compare
        return None


class CancellingLetters:
    """Letters that cancel: x − x has no unknown left, but is worked out as letters."""
    name = "cancelling letters"

    def applies(self, q):
        # x/x is 1 only where x ≠ 0: fractions go on to their restrictions
        raw = q.raw
        return not (q.x is not None or not raw.free_symbols or raw_dens(raw))

    def solve(self, out, q, ctx):
        return _cancelling_letters(out, q)


def _expand(out, ctx):
    """Expansion route: asked for, or a polynomial written without fractions of letters."""
    e, x = ctx.e, ctx.letter
    if ctx.op != "expand":
        if ctx.op != "auto":
            return None
        den = sp.fraction(sp.together(e))[1]
        if den.has(x) or not is_poly(e, syms_of(e)) or raw_dens(ctx.raw):
            return None
    return _expand_steps(out, ctx.raw, e, x)


class Expansion:
    """Expansion route: asked for, or a polynomial written without fractions of letters."""
    name = "expansion"

    def applies(self, q):
        return not q.numeric

    def solve(self, out, q, ctx):
        return _expand(out, q)


def _identities(out, ctx):
    """Identities in an expression with fractions: restrictions first, then expansion."""
    e = ctx.e
    try:
        simple = sp.factor(sp.cancel(e))
    except SYMPY_REFUSES:  # no form SymPy can factor or cancel
        return None
    if sp.count_ops(sp.expand(e)) > sp.count_ops(simple) + 4:
        return None
    vals = _restrictions(out, ctx.raw, ctx.letter)
    _expand_steps(out, ctx.raw, e, ctx.letter)
    restrict_note(out, ctx.letter, vals)
    return out


class Identities:
    """Identities in an expression with fractions: restrictions first, then expansion."""
    name = "identities with fractions"

    def applies(self, q):
        return not q.numeric and q.op == "auto" and _has_identity_terms(q.raw)

    def solve(self, out, q, ctx):
        return _identities(out, q)
