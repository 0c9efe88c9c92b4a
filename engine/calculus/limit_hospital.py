"""L'Hôpital's rule for the forms 0/0 and ∞/∞, and a quotient whose numerator runs away
while its denominator settles.

Its conditions: one of the two forms (from both sides for a two-sided limit), and a limit of
the quotient of the derivatives that exists (finite or infinite); when that one does not
exist the rule says nothing, and this method gives way.

    lim_{x→0} ημx / x  =  lim_{x→0} συνx / 1  =  1
"""
import sympy as sp

from engine.core import L
from . import limit_texts as T
from .limit_values import (_dp, is_dne, is_inf, _lim_dir, _limL,
                           _near_sign, simplified)

MAX_DEPTH = 3
MAX_GROWTH = 6


def _known_basic(n, d, x, a):
    if a != 0 or d != x:
        return False
    return n in (sp.sin(x), sp.exp(x) - 1, sp.tan(x))


def derivative(e, x):
    return simplified(sp.diff(e, x))


def derivatives_quotient(n, d, x, f):
    """The derivatives of n and d and their quotient simplified, or None where the rule does not
    help f: the denominator's derivative is 0, or the quotient grows past f."""
    dn, dd = derivative(n, x), derivative(d, x)
    if dd == 0:
        return None
    g = simplified(dn / dd)
    if sp.count_ops(g) > sp.count_ops(f) + MAX_GROWTH:
        return None     # the derivatives only grow: the rule leads nowhere
    return dn, dd, g


def _zero_side(d, x, q):
    """"0^{+}" or "0^{-}" when d keeps one sign beside the point, else None."""
    signs = _near_sign(d, x, q.a, q.side)
    if not signs:
        return None
    vals = set(signs.values())
    if vals == {1}:
        return "+"
    if vals == {-1}:
        return "-"
    return None


def _lhospital(out, q, ctx):
    f, x, a = q.f, q.x, q.a
    n, d = q.nd
    if not d.has(x):
        return None
    ln, ld = _lim_dir(n, x, a, q.side), _lim_dir(d, x, a, q.side)
    if ln is None or ld is None or is_dne(ln) or is_dne(ld):
        return None
    if ln == 0 and ld == 0:
        form = r"\dfrac{0}{0}"
    elif is_inf(ln) and is_inf(ld):
        form = r"\dfrac{\infty}{\infty}"
    else:
        form = None
    if form is None:
        if not is_inf(ln) or is_inf(ld):
            return None
        if ld == 0:
            z = _zero_side(d, x, q)
            if z is None:
                return None
            s, shown = (1 if z == "+" else -1), "0^{" + z + "}"
            why = (T.HOSP_POS if z == "+" else T.HOSP_NEG).format(a=L(a))
        else:
            s, shown, why = (1 if ld > 0 else -1), _limL(ld), ""
        v = ln if s > 0 else -ln
        out.s(T.HOSP_NO_FORM.format(ln=_limL(ln), ld=shown, why=why, v=_limL(v)))
        return v
    if q.depth > MAX_DEPTH:
        return None
    got = derivatives_quotient(n, d, x, f)
    if got is None:
        return None
    dn, dd, g = got
    text = T.HOSP.format(form=form, n=_dp(n), dn=L(dn), d=_dp(d), dd=L(dd))
    if _known_basic(n, d, x, a):
        text += T.HOSP_KNOWN
    out.s(text, q.head + r" \dfrac{" + L(n) + "}{" + L(d) + "} = " + q.head + r" \dfrac{"
          + L(dn) + "}{" + L(dd) + "}")
    v = ctx.lim(out, q.at(g))
    if v is None or is_dne(v):
        return None
    return v


class Hospital:
    name = "L'Hôpital"

    def __init__(self, finite):
        self.finite = finite

    def applies(self, q):
        return q.finite == self.finite

    def solve(self, out, q, ctx):
        return _lhospital(out, q, ctx)


AT_POINT = Hospital(True)
AT_INFINITY = Hospital(False)
