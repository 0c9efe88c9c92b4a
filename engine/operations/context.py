"""What every expression route is given: the text, the operation and the reading."""

import re

import sympy as sp

from engine.core import EV, LR, Fail, Out, P, lg, logb, pick_var
from engine.core import texts as core_texts

from .common import undefined_value

TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)
_NUM = r"\d+(?:[.,]\d+)?"
# A fraction of two numbers written next to a division sign is one number: 2/3 : 4/9 is
# (2/3) : (4/9), not ((2/3) : 4) / 9.
_FRAC_BEFORE = re.compile(r"(?<![\w.,)^/])(%s\s*/\s*%s)(?=\s*[:\uff1a÷])" % (_NUM, _NUM))
_FRAC_AFTER = re.compile(r"(?<=[:\uff1a÷])(\s*)(%s\s*/\s*%s)(?![\w.,(^/])" % (_NUM, _NUM))


def fractions_by_division(text):
    """Bracket the number fractions that stand beside a division sign."""
    text = _FRAC_BEFORE.sub(r"(\1)", text)
    return _FRAC_AFTER.sub(r"\1(\2)", text)
DECIMAL = re.compile(r"\d\s*[.,]\s*\d")
DIVISION = re.compile("[:\uff1a÷]")


class Ctx:
    """The exercise as read: raw (as written), e (evaluated), x (the unknown or None)."""

    def __init__(self, text, op, level):
        self.text, self.op, self.level = text, op or "auto", level
        self.raw, self.division = _read(text)
        if self.raw.atoms(sp.Tuple) or self.raw.has(sp.Tuple):
            raise Fail(core_texts.COMMA)
        self.e = EV(self.raw)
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
        except Exception:
            continue
        if v.free_symbols:
            if v.has(sp.zoo, sp.nan):
                return True
            continue
        if undefined_value(v):
            return True
    return False
