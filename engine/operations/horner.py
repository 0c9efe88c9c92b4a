"""Rational root among the divisors, divided out with Horner's scheme.

Example: x³ − 6x² + 11x − 6: P(1) = 0, the scheme gives the bottom row 1, −5, 6, 0, so
x³ − 6x² + 11x − 6 = (x − 1)(x² − 5x + 6), and the trinomial is factored on.
"""

import sympy as sp

from engine.core import L, subs_show

from . import texts as T
from .common import factor_list, ilcm
from .factor_parts import _merge, _show

MAX_SHOWN = 8


def _int_coeffs(p):
    coeffs = sp.Poly(p).all_coeffs() if not isinstance(p, sp.Poly) else p.all_coeffs()
    d = ilcm(*[sp.fraction(sp.Rational(c))[1] for c in coeffs])
    return [int(sp.Rational(c) * d) for c in coeffs]


def _cands(p):
    """Candidate rational roots ±n/d and whether they are all integers."""
    coeffs = _int_coeffs(p)
    a0, an = coeffs[-1], coeffs[0]
    if a0 == 0:
        return [sp.Integer(0)], True
    nums = sp.divisors(abs(a0))
    dens = sp.divisors(abs(an))
    seen, out = set(), []
    for n in nums:
        for d in dens:
            r = sp.Rational(n, d)
            if r not in seen:
                seen.add(r)
                out.append(r)
    out.sort()
    cands = []
    for r in out:
        cands += [r, -r]
    return cands, abs(an) == 1


NAMES = ("P", "Q", "R", "S", "T")


def _scheme(coeffs, r):
    """(middle row, bottom row) of Horner's scheme for the root r."""
    bottom, middle = [coeffs[0]], []
    for c in coeffs[1:]:
        m = r * bottom[-1]
        middle.append(m)
        bottom.append(c + m)
    return middle, bottom


def _no_root(out, q):
    c, fl = factor_list(q)
    if len(fl) > 1 or any(k > 1 for _, k in fl):
        out.s(T.HORNER_NONE_CAS, L(q) + " = " + _show(c, fl))
        out.cas = True
        return c, fl
    out.s(T.HORNER_NONE)
    return sp.Integer(1), [(q, 1)]


def _factor_horner(out, q, v, ctx):
    """Factor a polynomial of degree three or more with rational coefficients; the quotient
    is factored again through ctx."""
    poly = sp.Poly(q, v)
    cands, integer = _cands(poly)
    root = next((r for r in cands if poly.eval(r) == 0), None)
    if root is None:
        return _no_root(out, q)
    positive = [r for r in cands if r > 0][:MAX_SHOWN]
    # the polynomial of the exercise is P; a quotient factored on gets a name of its own
    quotients = getattr(out, "quotients", None)
    if quotients is None:
        quotients = out.quotients = []
    done = next((i + 1 for i, g in enumerate(quotients) if sp.expand(g - q) == 0), 0)
    name = NAMES[min(done, len(NAMES) - 1)]
    text = "" if done == 0 else T.HORNER_QUOTIENT.format(name=name, v=L(v), q=L(q))
    text += (T.HORNER_INT if integer else T.HORNER_RAT) + T.HORNER_TRY.format(
        shown=", ".join(L(r) for r in positive), more=", …" if len(cands) > 2 * MAX_SHOWN else "",
        r=L(root), subs=subs_show(q, v, root), f=L(v - root), name=name)
    out.s(text)
    coeffs = poly.all_coeffs()
    middle, bottom = _scheme(coeffs, root)
    head = [L(c) for c in coeffs] + [L(root)]
    rows = [[""] + [L(m) for m in middle] + [""], [L(b) for b in bottom] + [""]]
    out.table(T.HORNER_TABLE, head, rows, "horner")
    quot = sp.expand(sum(c * v**k for k, c in enumerate(reversed(bottom[:-1]))))
    quotients.append(quot)
    out.s(T.SO, L(q) + " = " + "\\left(" + L(v - root) + "\\right)\\left(" + L(quot) + "\\right)")
    const, facs = sp.Integer(1), [(v - root, 1)]
    if sp.degree(quot, v) >= 2:
        k, more = ctx.rest(out, quot, v, [v])
        const *= k
        facs += more
    else:
        c, prim = quot.primitive() if quot.is_Add else (quot.as_coeff_Mul())
        const *= c
        facs.append((prim, 1))
    return const, _merge(facs)
