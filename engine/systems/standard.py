"""Bringing each typed equation to the standard form a·x + b·y (+ c·z) = d.

    x/2 + y/3 = 2  ->  "πολλαπλασιάζω ... με το ΕΚΠ των παρονομαστών, 6":
    x/2 + y/3 = 2 ⇔ 6·x/2 + 6·y/3 = 6·2 ⇔ 3x + 2y = 12
"""
import re

import sympy as sp

from engine.core import EV, L, LR, Lsum, join_signed, oterms, pr
from engine.equations import _has_par, iff_join, terms_of
from . import texts as T
from .common import cases, ilcm_dens, ordinal, rows, std_line


def _blank(s):
    return re.sub(r"\s+", "", s)


def _coef_dens(e, vars_):
    dens = []
    for t in oterms(sp.expand(e)):
        c = t.as_independent(*vars_)[0] if vars_ else t
        if c.is_Rational:
            dens.append(c)
    return dens


def _times(Ld, terms):
    pieces = []
    for t in terms:
        e = EV(t)
        neg = e.could_extract_minus_sign()
        pieces.append((neg, L(Ld) + r"\cdot " + pr(-e if neg else e)))
    return join_signed(pieces)


def std_chain(a, b, vars_, std):
    start = LR(a) + " = " + LR(b)
    if _blank(start) == _blank(std):
        return None
    ae, be = sp.expand(EV(a)), sp.expand(EV(b))
    Ld = ilcm_dens(_coef_dens(ae, vars_) + _coef_dens(be, vars_))
    par = any(_has_par(t) for t in terms_of(a) + terms_of(b))
    if Ld == 1 and not par:
        # the terms as typed: nothing to multiply out, and their order kept
        lt = [EV(t) for t in terms_of(a) if EV(t) != 0]
        rt = [EV(t) for t in terms_of(b) if EV(t) != 0]
    else:
        lt = [t for t in oterms(sp.expand(Ld * ae)) if t != 0]
        rt = [t for t in oterms(sp.expand(Ld * be)) if t != 0]
    words = []
    if Ld != 1:
        words.append(T.W_LCM.format(m=L(Ld)))
    if par:
        words.append(T.W_PAR)
    forms = [start]
    if Ld != 1:
        forms.append(_times(Ld, terms_of(a)) + " = " + _times(Ld, terms_of(b)))
    if Ld != 1 or par:
        forms.append(Lsum(lt) + " = " + Lsum(rt))
    has = lambda t: bool(t.free_symbols & set(vars_))
    unk = [t for t in lt if has(t)] + [-t for t in rt if has(t)]
    kn = [t for t in rt if not has(t)] + [-t for t in lt if not has(t)]
    sep = Lsum(unk) + " = " + Lsum(kn)
    if _blank(sep) != _blank(forms[-1]):
        forms.append(sep)
        words.append(T.W_SEP)
    monomials = {t.as_independent(*vars_)[1] for t in unk}
    if len(unk) > len(monomials) or len(kn) > 1:
        red = L(sp.Add(*unk)) + " = " + L(sp.Add(*kn))
        if _blank(red) != _blank(forms[-1]):
            forms.append(red)
            words.append(T.W_COLLECT)
    if _blank(std) != _blank(forms[-1]):
        forms.append(std)
    return (", ".join(words) if words else T.W_ORDER), iff_join(*forms)


def std_steps(out, eqs, vars_, stds):
    for i, ((a, b), std) in enumerate(zip(eqs, stds)):
        got = std_chain(a, b, vars_, std)
        if got:
            words, ch = got
            out.s(T.STD_ONE.format(ord=ordinal(i + 1), words=words), ch, True)


def typed_line(a, b):
    return LR(a) + " = " + LR(b)


def needs_rearranging(eqs, stds):
    return any(_blank(typed_line(a, b)) != _blank(s) for (a, b), s in zip(eqs, stds))


def standard_form(out, q, heading, bare=None):
    """The rows of a linear system in standard form. Where the typed equations are not in it,
    the steps that bring them there, under `heading`; with no typed equations, the standard
    form under `bare` (when given)."""
    rs = rows(q.F, q.order)
    stds = [std_line(r, q.order) for r in rs]
    if q.eqs is not None and needs_rearranging(q.eqs, stds):
        out.s(heading)
        std_steps(out, q.eqs, q.order, stds)
        out.s(T.BECOMES, cases(stds))
    elif q.eqs is None and bare is not None:
        out.s(bare, cases(stds))
    return rs
