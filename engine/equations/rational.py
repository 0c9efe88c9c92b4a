"""Equations with the unknown in a denominator, by the school method.

Factor the denominators, state the restrictions (from every denominator in the
expression, inner ones too), multiply every term by the ΕΚΠ, simplify, solve
the polynomial equation left, and reject the restricted values.

    1/(x-1) + 1/(x+1) = 2/(x^2-1)  ->  x ≠ ±1  ->  (x+1) + (x-1) = 2  ->  x = 1, rejected
    1/(1 + 1/x) = 0                ->  x ≠ -1, x ≠ 0  ->  x = 0, rejected: impossible
"""
import sympy as sp

from engine.core import EV, Fail, L, tidy
from engine.operations import explain_factor
from . import poly_texts as T
from . import texts as TE
from .common import Sol, show_eq
from .linear import _has_par, _open_par, _typed, split_coef
from .polynomial import poly_eq
from .verify import _denominators, _real_roots_poly


class RationalProblem:
    """The term lists with the denominators each term brings to one fraction."""

    def __init__(self, lt, rt, x, level):
        self.lt, self.rt, self.x, self.level = list(lt), list(rt), x, level
        self.terms = self.lt + self.rt
        self.dens = []       # denominators of the terms as one fraction, with the unknown
        self.all_dens = []   # every denominator of a term, numbers included
        for t in self.terms:
            d = sp.fraction(sp.together(EV(t)))[1]
            self.all_dens.append(d)
            if d.has(x):
                self.dens.append(d)
        # every denominator inside the typed terms: 1/(1 + 1/x) is undefined at 0 too
        self.inner = []
        for t in self.terms:
            for d in _denominators(tidy(t)):
                if d.has(x):
                    self.inner.append(d)


def _zeros(d, x):
    """Real values at which the expression d is 0."""
    n = sp.fraction(sp.together(EV(d)))[0]
    try:
        rs = _real_roots_poly(sp.expand(n), x)
    except ValueError:
        raise Fail(TE.NOT_SOLVED)
    return list(rs or [])


def _restrictions(p):
    vals = []
    for d in p.dens + p.inner:
        for r in _zeros(d, p.x):
            if not any(sp.simplify(r - v) == 0 for v in vals):
                vals.append(r)
    # numbers in order; values with a parameter after them, in a fixed order
    return sorted(vals, key=lambda v: (0, float(sp.N(v, 30)), "") if v.is_number
                  else (1, 0.0, sp.srepr(v)))


def _factored(d):
    return sp.factor(d)


def _shown_times(E, ts):
    """Each term of a side shown multiplied by E: E·term with the sign in front."""
    Et = L(E)
    if isinstance(E, sp.Add):
        Et = r"\left(" + Et + r"\right)"
    txt = ""
    for i, t in enumerate(ts):
        c, body = split_coef(t)
        neg = bool(c.is_number and c < 0)
        a = -c if neg else c
        if body == 1:
            bt = L(a)
        else:
            bt = _typed(body) if a == 1 else L(a) + r"\cdot " + _typed(body)
            if a == 1 and isinstance(body, sp.Add):
                bt = r"\left(" + bt + r"\right)"
        piece = Et + r"\cdot " + bt
        if i == 0:
            txt = ("-" if neg else "") + piece
        else:
            txt += (" - " if neg else " + ") + piece
    return txt or "0"


def _shown_new(ts):
    many = len(ts) > 1
    txt = ""
    for i, t in enumerate(ts):
        neg = t.could_extract_minus_sign()
        a = -t if neg else t
        s = L(a)
        if isinstance(a, sp.Add) and (many or neg):
            s = r"\left(" + s + r"\right)"
        if i == 0:
            txt = ("-" if neg else "") + s
        else:
            txt += (" - " if neg else " + ") + s
    return txt or "0"


def _flat(ts):
    out = []
    for t in ts:
        if isinstance(t, sp.Add):
            out.extend(t.as_ordered_terms())
        else:
            out.append(t)
    return out or [sp.S.Zero]


def _same(a, b):
    return sp.simplify(a - b) == 0


def rational_eq(out, lt, rt, x, level):
    """Solves an equation with the unknown in a denominator, given as term lists."""
    p = RationalProblem(lt, rt, x, level)
    X = L(x)
    dens = p.dens
    if (any(_factored(d) != d for d in dens)
            and any(len([a for a in sp.Mul.make_args(_factored(d)) if a.has(x)]) > 1
                    or isinstance(_factored(d), sp.Pow) for d in dens)):
        explain_factor(out, dens, x, T.FACTOR_DENS)
    restr = _restrictions(p)
    if restr:
        out.s(T.RESTRICT.format(list=", ".join("$" + X + r" \neq " + L(r) + "$" for r in restr)))
    E = sp.factor(sp.lcm_list([sp.factor(d) for d in p.all_dens]))
    out.s(T.LCM.format(e=L(E)), _shown_times(E, p.lt) + " = " + _shown_times(E, p.rt))
    nl = [sp.factor(sp.cancel(EV(t) * E)) for t in p.lt]
    nr = [sp.factor(sp.cancel(EV(t) * E)) for t in p.rt]
    out.s(T.SIMPLIFY, _shown_new(nl) + " = " + _shown_new(nr))
    if any(isinstance(t, sp.Add) for t in nl + nr) and not any(_has_par(t) for t in nl + nr):
        nl, nr = _flat(nl), _flat(nr)
        out.s(T.OPEN, show_eq(nl, nr))
    nl, nr = _open_par(out, nl, nr)
    sol = poly_eq(out, nl, nr, x, level)
    if sol.kind == "set":
        bad = [v for v in sol.vals if any(_same(v, r) for r in restr)]
        good = [v for v in sol.vals if v not in bad]
        if bad:
            out.s(T.REJECT.format(list=", ".join("η $" + X + " = " + L(v) + "$" for v in bad)))
        elif good:
            out.s(T.ACCEPT)
        if not good:
            return Sol(kind="none")
        kept = Sol(good, approx=sol.approx)
        if getattr(sol, "partial", False):
            kept.partial = True
        return kept
    if sol.kind == "all":
        out.s(T.ALLBUT.format(x=X))
        return Sol(restr, kind="allbut") if restr else Sol(kind="all")
    return sol

# --- the dispatcher's rows of this family ------------------------------------------

class Rational:
    """1/x = 2: the unknown in a denominator (typed, even when it cancels, as in x^2/x)."""
    name = "rational"

    def applies(self, q):
        for t in q.lt + q.rt:
            if sp.fraction(sp.together(EV(t)))[1].has(q.x):
                return True
            if any(d.has(q.x) for d in _denominators(tidy(t))):
                return True
        return False

    def solve(self, out, q, ctx):
        sol = rational_eq(out, q.lt, q.rt, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)
