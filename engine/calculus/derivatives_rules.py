"""The rules of differentiation, in the teacher's order: the first that applies answers.

    (x/(x + 1))' = ((x)'(x + 1) − x(x + 1)')/(x + 1)²        (quotient rule)

Each rule is a method object (`name`, `applies(q)`, `solve(out, q, ctx)`); q is a `DerQ`
(expression `e`, variable `x`, `depth`); ctx gives `d(out, e, depth)` (the derivative of a
part, with its steps) and `atom(out, q)` (the table of basic derivatives). Steps below
depth 0 are sub-steps. `solve` returns the derivative (not simplified), or None.
"""
import sympy as sp

from engine.core import L, chain, oterms, pr
from . import derivatives_texts as T
from .derivatives_common import is_poly, lp, no_sign, simplified, wrap


def _sub(q):
    return q.depth > 0


class AtSight:
    """A derivative known at sight (0 of a constant, 1 of the variable): `test(q)` says whether
    it applies, `text(q)` is its step, said only inside a larger derivative."""

    def __init__(self, name, test, text, value):
        self.name, self._test, self._text, self._value = name, test, text, value

    def applies(self, q):
        return self._test(q)

    def solve(self, out, q, ctx):
        if q.depth > 0:
            out.s(self._text(q), sub=True)
        return self._value


CONSTANT = AtSight("constant", lambda q: not q.e.has(q.x),
                   lambda q: T.CONST_SUB.format(lp=lp(q.e)), sp.S.Zero)
VARIABLE = AtSight("the variable", lambda q: q.e == q.x,
                   lambda q: T.VAR_SUB.format(x=L(q.x)), sp.S.One)


class Polynomial:
    """At depth 0 only a first-degree polynomial: a longer one goes term by term."""
    name = "polynomial"

    def applies(self, q):
        if not is_poly(q.e, q.x):
            return False
        return q.depth > 0 or sp.degree(q.e, q.x) <= 1

    def solve(self, out, q, ctx):
        e, x = q.e, q.x
        r = sp.expand(sp.diff(e, x))
        note = ""
        if sp.degree(e, x) > 1:
            note = T.NOTE_TERMS if sp.expand(e).is_Add else T.NOTE_POWER
        c, rest = e.as_independent(x, as_Add=False)
        if not e.is_Add and c != 1 and rest != x:
            dr = sp.expand(sp.diff(rest, x))
            text = "$" + chain(lp(e), r"%s\cdot %s" % (L(c), lp(rest)),
                               r"%s\cdot %s" % (L(c), pr(dr)), L(r)) + "$" + note
        else:
            text = "$%s = %s$" % (lp(e), L(r)) + note
        out.s(text, sub=_sub(q))
        return r


class Sum:
    name = "sum"

    def applies(self, q):
        return q.e.is_Add

    def solve(self, out, q, ctx):
        terms = oterms(q.e)
        shown = ""
        for i, t in enumerate(terms):
            if t.could_extract_minus_sign():
                shown += " - " + lp(-t)
            else:
                shown += (" + " if i else "") + lp(t)
        out.s(T.SUM_SUB if q.depth > 0 else T.SUM, lp(q.e) + " = " + shown.strip(),
              sub=_sub(q))
        total = sp.S.Zero
        for t in terms:
            if t.could_extract_minus_sign():
                total -= ctx.d(out, -t, q.depth + 1)
            else:
                total += ctx.d(out, t, q.depth + 1)
        return total


class ConstantFactor:
    name = "constant factor"

    def applies(self, q):
        if not q.e.is_Mul:
            return False
        c, rest = q.e.as_independent(q.x, as_Add=False)
        return c != 1 and rest != 1

    def solve(self, out, q, ctx):
        c, rest = q.e.as_independent(q.x, as_Add=False)
        dr = ctx.atom(out, q.at(rest, q.depth, quiet=True))
        if dr is not None:
            r = c * dr
            if is_poly(r, q.x):
                r = sp.expand(r)
            out.s("$" + chain(lp(q.e), r"%s\cdot %s" % (L(c), lp(rest)),
                              r"%s\cdot %s" % (L(c), wrap(dr)), L(r)) + "$", sub=_sub(q))
            return c * dr
        out.s(T.CONST_FACTOR.format(lp=lp(q.e), c=L(c), lpr=lp(rest)), sub=_sub(q))
        dr = ctx.d(out, rest, q.depth + 1)
        out.s(T.SO, chain(lp(q.e), r"%s\cdot %s" % (L(c), wrap(dr)), L(c * dr)), sub=_sub(q))
        return c * dr


class Always:
    """A rule that applies to anything: the last resorts."""

    def applies(self, q):
        return True


class Atom(Always):
    name = "basic derivative"

    def solve(self, out, q, ctx):
        return ctx.atom(out, q)


def split_fraction(e):
    """(numerator, denominator) of a product: the factors with a negative number as
    exponent go below; exponentials stay above (e^(−x) is no fraction)."""
    num, den = [], []
    for f in sp.Mul.make_args(e):
        if f.is_Pow and f.exp.is_Number and f.exp.is_negative:
            den.append(f.base ** -f.exp)
        elif f.is_Rational and f.q != 1:
            num.append(sp.Integer(f.p))
            den.append(sp.Integer(f.q))
        else:
            num.append(f)
    return sp.Mul(*num), sp.Mul(*den)


def _two_parts(out, q, ctx, f, g):
    """The derivatives of the two parts of a product or a quotient, with their steps."""
    return ctx.d(out, f, q.depth + 1), ctx.d(out, g, q.depth + 1)


class WithDenominator:
    """A fraction with the variable in its denominator; `numeric` says whether its numerator
    is a number (the constant over a denominator) or not (the quotient rule)."""
    numeric = False

    def applies(self, q):
        if not q.e.is_Mul:
            return False
        n, g = split_fraction(q.e)
        return g.has(q.x) and n.is_number == self.numeric


def _square(g):
    if g.is_Pow or isinstance(g, sp.exp):
        return r"\left(%s\right)^2" % L(g)
    return wrap(g) + "^2"


class Quotient(WithDenominator):
    name = "quotient"

    def solve(self, out, q, ctx):
        x = q.x
        n, g = split_fraction(q.e)
        out.s(T.QUOTIENT.format(n=L(n), d=L(g)), sub=_sub(q))
        fd, gd = _two_parts(out, q, ctx, n, g)
        a, b = sp.expand(fd * g), sp.expand(n * gd)
        sq = _square(g)
        mid1 = mid2 = None
        if is_poly(a, x) and is_poly(b, x):
            bt = L(b)
            if b.is_Add or bt.startswith("-"):
                bt = r"\left(%s\right)" % bt
            mid1 = r"\dfrac{%s - %s}{%s}" % (L(a), bt, sq)
            mid2 = r"\dfrac{%s}{%s}" % (L(sp.expand(a - b)), sq)
        out.s(T.APPLY_WORK if mid1 else T.APPLY,
              chain(r"\left(\dfrac{%s}{%s}\right)'" % (L(n), L(g)),
                    r"\dfrac{%s\cdot %s - %s\cdot %s}{%s}" % (wrap(fd), wrap(g), wrap(n),
                                                              wrap(gd), sq),
                    mid1, mid2), sub=_sub(q))
        return (fd * g - n * gd) / g ** 2


class ConstantOver(WithDenominator):
    name = "constant over a denominator"
    numeric = True

    def solve(self, out, q, ctx):
        n, g = split_fraction(q.e)
        with_x = [f for f in sp.Mul.make_args(g) if f.has(q.x)]
        if len(with_x) < 2:
            return ctx.d(out, n * g ** -1, q.depth)
        out.s(T.CONST_OVER.format(n=L(n), d=L(g)), sub=_sub(q))
        gd = ctx.d(out, g, q.depth + 1)
        r = simplified(no_sign(-n * gd / g ** 2))
        middle = None
        if n > 0:
            middle = r"-\dfrac{%s \cdot %s}{\left(%s\right)^2}" % (L(n), wrap(gd), L(g))
        out.s(T.APPLY_SIMPLIFY, chain(r"\left(\dfrac{%s}{%s}\right)'" % (L(n), L(g)), middle,
                                      L(r)), sub=_sub(q))
        return r


class Product:
    name = "product"

    def applies(self, q):
        return q.e.is_Mul

    def solve(self, out, q, ctx):
        factors = list(q.e.as_ordered_factors())
        f, g = factors[0], sp.Mul(*factors[1:])
        out.s(T.PRODUCT.format(f=L(f), g=L(g)), sub=_sub(q))
        fd, gd = _two_parts(out, q, ctx, f, g)
        out.s(T.APPLY, r"%s = %s\cdot %s + %s\cdot %s" % (lp(q.e), wrap(fd), wrap(g), wrap(f),
                                                          wrap(gd)), sub=_sub(q))
        return fd * g + f * gd


class Library(Always):
    name = "by the library"

    def solve(self, out, q, ctx):
        r = no_sign(sp.diff(q.e, q.x))
        out.s(T.LIBRARY.format(lp=lp(q.e), r=L(r)), sub=_sub(q))
        return r


# The teacher's order; the atoms (table, chain rules) sit after the constant factor.
RULES = [CONSTANT, VARIABLE, Polynomial(), Sum(), ConstantFactor(), Atom(), Quotient(),
         ConstantOver(), Product(), Library()]
