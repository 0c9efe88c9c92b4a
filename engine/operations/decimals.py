"""Decimals worked out as decimals, in the order of operations.

Example: 0,5 + 1,25·2 = 0,5 + 2,5 = 3.
"""

import sympy as sp

from engine.core import EV, chain

from . import texts as T
from .context import DECIMAL

MAX_PASSES = 20


def _terminating(r):
    d = int(sp.fraction(r)[1])
    for p in (2, 5):
        while d % p == 0:
            d //= p
    return d == 1


def dec_tex(r):
    """A rational as a decimal with a comma, or as a fraction when it does not terminate."""
    r = sp.Rational(r)
    if not _terminating(r):
        s = "\\dfrac{" + str(abs(r.p)) + "}{" + str(r.q) + "}"
        return "-" + s if r < 0 else s
    sign, r = ("-" if r < 0 else ""), abs(r)
    whole, frac = divmod(r.p, r.q)
    if frac == 0:
        return sign + str(whole)
    digits = ""
    for _ in range(40):
        if frac == 0:
            break
        frac *= 10
        digits += str(frac // r.q)
        frac %= r.q
    return sign + str(whole) + "{,}" + digits


def _neg_number(e):
    return (e.is_Number and e < 0) or (e.is_Mul and e.args[0] == -1)


def _factor_tex(f):
    s = _tex(f)
    if f.is_Add or _neg_number(f):
        return "\\left(" + s + "\\right)"
    return s


def _tex(e):
    """An unevaluated numeric form written with decimals."""
    if e.is_Number:
        return dec_tex(e)
    if e.is_Add:
        out = ""
        for i, t in enumerate(e.args):
            if t.is_Number and t < 0:
                neg, body = True, dec_tex(-t)
            elif t.is_Mul and t.args[0] == -1:
                rest = t.args[1:]
                inner = rest[0] if len(rest) == 1 else sp.Mul(*rest, evaluate=False)
                neg, body = True, _factor_tex(inner)
            else:
                neg, body = False, _tex(t)
            out += (("-" if neg else "") if i == 0 else (" - " if neg else " + ")) + body
        return out
    if e.is_Mul:
        args = list(e.args)
        if args[0] == -1:
            rest = args[1:]
            inner = rest[0] if len(rest) == 1 else sp.Mul(*rest, evaluate=False)
            return "-" + _factor_tex(inner)
        s = ""
        for i, f in enumerate(args):
            if f.is_Pow and f.exp == -1:
                s += (" : " if i else "1 : ") + _factor_tex(f.base)
            else:
                s += ("" if i == 0 else " \\cdot ") + _factor_tex(f)
        return s
    if e.is_Pow:
        if e.exp == sp.S.Half:
            return "\\sqrt{" + _tex(e.base) + "}"
        if e.exp == -1:
            return "1 : " + _factor_tex(e.base)
        b = e.base
        bs = _tex(b)
        if not (b.is_Number and b >= 0 and b.is_Integer):
            bs = "\\left(" + bs + "\\right)"
        return bs + "^{" + str(e.exp) + "}"
    raise ValueError("not a decimal form")


def _dec_pass(e):
    if e.is_Number or not e.args:
        return e
    if all(a.is_Number for a in e.args):
        v = EV(e)
        if not v.is_Rational:
            raise ValueError("not rational")
        return v
    return e.func(*[_dec_pass(a) for a in e.args], evaluate=False)


def _allowed(raw):
    for n in sp.preorder_traversal(raw):
        if n.is_Number or n.is_Add or n.is_Mul:
            continue
        if n.is_Pow and n.exp.is_Integer:
            continue
        if n.is_Pow and n.exp == sp.S.Half and EV(n).is_Rational:
            continue  # √0,25 = 0,5
        return False
    return True


def _dec_steps(out, text, raw, e):
    """Decimals route; None when the exercise is not a decimal calculation."""
    if (not DECIMAL.search(text) or "/" in text or raw.free_symbols or not e.is_Rational
            or not _allowed(raw)):
        return None
    try:
        forms, cur = [raw], raw
        for _ in range(MAX_PASSES):
            if cur.is_Rational:
                break
            nxt = _dec_pass(cur)
            if nxt == cur:
                return None
            forms.append(nxt)
            cur = nxt
        if EV(forms[-1]) != e:
            return None
        texts = [_tex(f) for f in forms]
    except (ValueError, TypeError):
        return None
    shown = chain(*texts)
    out.input = texts[0]
    n = len(shown.split(" = "))
    if n >= 2:
        text_ = T.COMPUTE if (n == 2 and not raw.is_Add) else T.DEC_IN_ORDER
        out.s(text_, shown)
    fin = texts[-1]
    if not _terminating(e):
        from .common import n6
        fin += " \\approx " + n6(e)
    out.final = fin
    out.check = T.EXACT
    return out
