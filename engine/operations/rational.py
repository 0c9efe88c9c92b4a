"""Rational expressions: restrictions, like fractions by the least common multiple of the
denominators, factoring and cancelling the common factors.

Example: (x² − 4)/(x² + 4x + 4), with x ≠ −2: = (x − 2)(x + 2)/(x + 2)² = (x − 2)/(x + 2).
"""

import sympy as sp

from engine.core import EV, L, LR, Lsum, Out, chain, join_signed, pr

from . import texts as T
from .common import bounded_simplify, by_degree, is_neg, is_poly, syms_of
from .context import raw_terms
from .expansion import _expand_steps, _nothing_or_tidy, _sample_check
from .factoring import _show, explain_factor, factor_full
from .restrictions import _restrictions, raw_dens, restrict_note


def _fac(q, x):
    """LaTeX of q factored completely (the steps are shown elsewhere)."""
    q = sp.expand(q)
    if not q.free_symbols or not is_poly(q, syms_of(q)):
        return L(q)
    c, f = factor_full(Out(), q, x)
    if not all(k.is_Rational for g, _ in f for k in sp.Poly(g, *syms_of(g)).coeffs()):
        return L(q)
    return _show(c, f)


def _frac(n, d, x):
    if is_neg(n):
        return "-" + _frac(-n, d, x)
    if d == 1:
        return _fac(n, x)
    return "\\dfrac{" + _fac(n, x) + "}{" + _fac(d, x) + "}"


def _add_fractions(out, raw, x):
    """Sum of fractions: like denominators; returns (numerator, denominator)."""
    parts = []
    for t in raw_terms(raw):
        n, d = sp.fraction(sp.together(EV(t)))
        neg = is_neg(n)
        parts.append((neg, sp.expand(-n if neg else n), sp.expand(d)))
    dens = [d for _, _, d in parts]
    explain_factor(out, [sp.factor(d) for d in dens if d.free_symbols], x, T.DEN_FACTOR)
    lcd = sp.lcm_list(dens)
    pieces, total, spread = [], sp.Integer(0), []
    for neg, n, d in parts:
        extra = sp.cancel(lcd / d)
        text = pr(n) if extra == 1 else pr(n) + "\\cdot " + _fac_br(extra, x)
        pieces.append((neg, text))
        total += (-1 if neg else 1) * n * extra
        spread += by_degree(sp.expand((-1 if neg else 1) * n * extra))
    lcd_t = _fac(lcd, x)
    out.s(T.LCD.format(lcd=lcd_t),
          chain(LR(raw), "\\dfrac{" + join_signed(pieces) + "}{" + lcd_t + "}"))
    num = sp.expand(total)
    out.s(T.ADD_NUMS, chain("\\dfrac{" + Lsum(spread) + "}{" + lcd_t + "}",
                            "\\dfrac{" + L(num) + "}{" + lcd_t + "}"))
    return num, sp.expand(lcd)


def _fac_br(q, x):
    """A factor after a dot: bracketed when a sum or negative, 2·(−1) and 3·(x + 1)."""
    s = _fac(q, x)
    if (sp.expand(q).is_Add and not s.startswith("\\left(")) or s.startswith("-"):
        return "\\left(" + s + "\\right)"
    return s


def _is_sum_of_fractions(raw, x):
    terms = raw_terms(raw)
    if len(terms) < 2:
        return False
    return any(sp.fraction(sp.together(EV(t)))[1].has(x) for t in terms)


def _cancel(out, num, den, x, shown=False):
    if num == 0:
        return sp.Integer(0), "0"
    explain_factor(out, [num] if shown else [num, den], x, T.DEN_FACTOR)
    g = sp.gcd(num, den)
    res = sp.cancel(num / den)
    rn, rd = sp.fraction(res)
    if g.free_symbols or (g.is_number and g != 1):
        out.s(T.CANCEL, chain(_frac(num, den, x), _frac(rn, rd, x)))
    else:
        out.s(T.NO_CANCEL)
    return res, _frac(rn, rd, x)


def _written_fraction(raw, e):
    """(numerator, denominator) of one fraction as written, before SymPy cancels anything:
    (x² + x)/x keeps its common factor x; None when raw is not one fraction of polynomials."""
    if raw.is_Add:
        return None
    num, den = sp.Integer(1), sp.Integer(1)
    for f in sp.Mul.make_args(raw):
        if f.is_Pow and f.exp.is_number and f.exp.is_negative:
            den *= EV(f.base) ** EV(-f.exp)
        else:
            num *= EV(f)
    num, den = sp.expand(num), sp.expand(den)
    if den == 1 or not all(is_poly(p, syms_of(p)) for p in (num, den)):
        return None
    if sp.cancel(num / den - e) != 0:
        return None
    return num, den


def _simplify_steps(out, raw, e, x):
    """Simplify a rational expression; a last resort for the others."""
    e = EV(e)
    restr = _restrictions(out, raw, x)
    num, den = _written_fraction(raw, e) or sp.fraction(sp.together(e))
    rational = all(is_poly(p, syms_of(p)) for p in (num, den))
    if rational and (den.has(x) or raw_dens(raw)):
        added = _is_sum_of_fractions(raw, x)
        if added:
            num, den = _add_fractions(out, raw, x)
        res, tex = _cancel(out, sp.expand(num), sp.expand(den), x, added)
        if sp.cancel(res - e) != 0:
            res = sp.factor(sp.cancel(e))
            out.s(T.CAS_SIMPLIFY, L(e) + " = " + L(res))
            out.cas = True
            tex = L(res)
    elif rational and is_poly(e, syms_of(e)):
        return _expand_steps(out, raw, e, x)
    else:
        res = bounded_simplify(e)
        if res != e and sp.count_ops(res) < sp.count_ops(e):
            out.s(T.CAS_SIMPLIFY, L(e) + " = " + L(res))
            out.cas = True
        else:
            res = e
            if not out.steps:
                _nothing_or_tidy(out, raw, e)
        tex = L(res)
    out.final = tex
    out.check = _sample_check(EV(raw), res, syms_of(raw))
    restrict_note(out, x, restr)
    if not out.note and getattr(out, "solved", None):
        out.note = T.RESTRICT_NOTE.format(conds=out.solved)
    return out


def _simplify(out, ctx):
    """The last route: simplification, which always gives an answer."""
    from .context import side_tex

    if ctx.division:
        a, b = ctx.division
        n, d = sp.fraction(sp.together(EV(b)))
        if d != 1 and n != 0:
            recip = "\\dfrac{" + L(d) + "}{" + L(n) + "}"
            out.s(T.FRAC_DIVIDE, chain(ctx.input, side_tex(a) + "\\cdot " + recip))
    return _simplify_steps(out, ctx.raw, ctx.e, ctx.letter)


class Simplification:
    """The last route: simplification, which always gives an answer."""
    name = "simplification"

    def applies(self, q):
        from .context import side_tex
        return not q.numeric

    def solve(self, out, q, ctx):
        return _simplify(out, q)
