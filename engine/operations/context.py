"""What every expression route is given: the text, the operation and the reading."""

import re

import sympy as sp

from engine.core import EV, Fail, LR, Out, P, SYMPY_REFUSES, lg, logb, pick_var
from engine.core import texts as core_texts

from . import texts as T
from .common import undefined_value

TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)
_NUM = r"\d+(?:[.,]\d+)?"
# A fraction of two numbers written next to a division sign is one number: 2/3 : 4/9 is
# (2/3) : (4/9), not ((2/3) : 4) / 9.
_FRAC_BEFORE = re.compile(r"(?<![\w.,)^/])(%s\s*/\s*%s)(?=\s*[:\uff1a÷])" % (_NUM, _NUM))
_FRAC_AFTER = re.compile(r"(?<=[:\uff1a÷])(\s*)(%s\s*/\s*%s)(?![\w.,(^/])" % (_NUM, _NUM))


# Terms of the expanded expression beyond which no solution is worth printing: (x + 1)^999.
MAX_EXPANDED_TERMS = 200


def expanded_terms(e, cap=10**6):
    """An upper estimate of the number of terms of e expanded (at most `cap`): the smaller of
    the multinomial count and the count of monomials of e's degree."""
    by_count = _by_count(e, cap)
    syms = len(e.free_symbols) if isinstance(e, sp.Basic) else 0
    d = _degree(e, cap)
    if syms and d is not None:
        return min(by_count, _binomial_capped(d + syms, syms, cap))
    return by_count


def _degree(e, cap):
    """The total degree of e read from its tree, or None when e is no polynomial."""
    if not e.free_symbols:
        return 0
    if e.is_Symbol:
        return 1
    if e.is_Add:
        ds = [_degree(a, cap) for a in e.args]
        return None if None in ds else max(ds)
    if e.is_Mul:
        ds = [_degree(a, cap) for a in e.args]
        return None if None in ds else min(cap, sum(ds))
    if e.is_Pow and e.exp.is_Integer and e.exp > 0:
        d = _degree(e.base, cap)
        return None if d is None else min(cap, d * int(e.exp))
    return None


def _by_count(e, cap):
    if not isinstance(e, sp.Basic) or not e.free_symbols:
        return 1
    if e.is_Add:
        return min(cap, sum(_by_count(a, cap) for a in e.args))
    if e.is_Mul:
        n = 1
        for a in e.args:
            n = min(cap, n * _by_count(a, cap))
        return n
    if e.is_Pow and e.exp.is_Integer and e.exp > 1:
        t = _by_count(e.base, cap)
        if t == 1:
            return 1
        n = int(e.exp)
        if t > cap or n > cap:
            return cap
        return min(cap, _binomial_capped(n + t - 1, t - 1, cap))
    return 1


def _binomial_capped(n, k, cap):
    k = min(k, n - k)
    r = 1
    for i in range(1, k + 1):
        r = r * (n - k + i) // i
        if r > cap:
            return cap
    return r


def fractions_by_division(text):
    """Bracket the number fractions that stand beside a division sign."""
    text = _FRAC_BEFORE.sub(r"(\1)", text)
    return _FRAC_AFTER.sub(r"\1(\2)", text)
DECIMAL = re.compile(r"\d\s*[.,]\s*\d")
DIVISION = re.compile("[:\uff1a÷]")


class RouteCtx:
    """What an expression route may call back: the level and a new recorder with the
    exercise's input (`out()`), for a route that tries a way on a recorder of its own."""

    def __init__(self, q):
        self.level = q.level
        self.out = q.out


class Ctx:
    """The exercise as read: raw (as written), e (evaluated), x (the unknown or None)."""

    def __init__(self, text, op, level):
        self.text, self.op, self.level = text, op or "auto", level
        self.raw, self.division = _read(text)
        if self.raw.atoms(sp.Tuple) or self.raw.has(sp.Tuple):
            raise Fail(core_texts.COMMA)
        self.e = EV(self.raw)
        if expanded_terms(self.e) > MAX_EXPANDED_TERMS:
            raise Fail(T.TOO_LARGE)
        self.x = pick_var(self.e)
        self.letter = self.x or _written_letter(self.raw)
        self.input = LR(self.raw)
        if self.division:
            self.input = " : ".join(side_tex(s) for s in self.division)

    def out(self):
        """A new recorder with the exercise's input."""
        o = Out()
        o.input = self.input
        return o

    @property
    def numeric(self):
        """No unknown and no letters at all: a calculation with numbers."""
        return self.x is None and not self.raw.free_symbols

    def has_trig(self, funcs=TRIG):
        return any(self.raw.has(f) for f in funcs)

    def has_decimal(self):
        return bool(DECIMAL.search(self.text))


def _read(text):
    """(reading as written, the two sides of a division or None); with letters, A : B is
    the quotient of the two sides."""
    sides = DIVISION.split(text)
    if len(sides) == 2 and all(s.strip() for s in sides):
        a, b = (P(s, evaluate=False) for s in sides)
        if a.free_symbols or b.free_symbols:
            return sp.Mul(a, sp.Pow(b, -1, evaluate=False), evaluate=False), (a, b)
    return P(fractions_by_division(text), evaluate=False), None


def side_tex(s):
    """One side of a division, in brackets when it is a sum."""
    t = LR(s)
    # bracketed when written as a sum too: ln x : (x²/2 − x²), whatever it evaluates to
    return "\\left(" + t + "\\right)" if (s.is_Add or EV(s).is_Add) else t


def _written_letter(raw):
    """The letter of the exercise as written, even when it cancels out (x − x)."""
    names = {s.name: s for s in raw.free_symbols}
    for n in ("x", "t", "y", "z"):
        if n in names:
            return names[n]
    return names[sorted(names)[0]] if names else None


def raw_terms(raw):
    """The terms of an expression as written (its own one term when not a sum)."""
    return list(raw.args) if raw.is_Add else [raw]


def _outside_domain(node):
    """A logarithm of a number that is not positive, or to a base that is not allowed."""
    if isinstance(node, logb):
        b, a = (EV(x) for x in node.args)
        return ((a.is_number and a.is_extended_positive is False)
                or (b.is_number and (b.is_extended_positive is False or b == 1)))
    if isinstance(node, lg):
        a = EV(node.args[0])
        return a.is_number and a.is_extended_positive is False
    return False


def _zero_to_zero(node):
    """0⁰, which school books leave undefined (SymPy makes it 1)."""
    if not node.is_Pow:
        return False
    b, x = EV(node.base), EV(node.exp)
    return b.is_number and x.is_number and b.is_zero is True and x.is_zero is True


def undefined_somewhere(raw):
    """Some part of the expression, worked out, is infinite, not a number or not real."""
    for node in sp.preorder_traversal(raw):
        if _outside_domain(node) or (isinstance(node, sp.Basic) and _zero_to_zero(node)):
            return True
        if not isinstance(node, sp.Basic) or node.is_Atom and node not in (sp.zoo, sp.nan):
            continue
        try:
            v = EV(node)
        # a node SymPy cannot evaluate says nothing of the value
        except SYMPY_REFUSES + (ZeroDivisionError,):
            continue
        if v.free_symbols:
            if v.has(sp.zoo, sp.nan):
                return True
            continue
        if undefined_value(v):
            return True
    return False
