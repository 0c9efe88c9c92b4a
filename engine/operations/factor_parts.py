"""What the factoring methods share: the problem they are given, the context they call back
through, and the factored form's merging and printing.

A factored form is (constant, [(factor, power), ...]).
"""

import re

import sympy as sp

from engine.core import L, SYMPY_REFUSES

from .common import degree_in, is_poly, syms_of, terms_of


class Problem:
    """What a factoring method is given: the polynomial, its variable and symbols."""

    def __init__(self, q, x, syms):
        self.q = sp.expand(q)
        self.syms = list(syms) if syms else syms_of(self.q)
        self.v = x if (x is not None and self.q.has(x)) else (syms_of(self.q) or [None])[0]
        self.deg = degree_in(self.q, self.v) if self.v is not None else 0
        self.single = len(self.q.free_symbols) == 1
        self.rational = False
        if self.single and is_poly(self.q, [self.v]):
            try:
                self.rational = all(c.is_Rational for c in sp.Poly(self.q, self.v).all_coeffs())
            except SYMPY_REFUSES:  # coefficients SymPy cannot read
                self.rational = False


class FactorCtx:
    """What a factoring method may call back: `rest(out, q, x, syms)` factors a bracket it
    leaves by the first method that applies."""

    def __init__(self, rest):
        self.rest = rest


def _merge(facs):
    """Expand each factor, drop numbers, join equal factors by adding their powers."""
    merged = []
    for f, k in facs:
        f = sp.expand(f)
        if f.is_number:
            continue
        for i, (g, m) in enumerate(merged):
            if sp.expand(g - f) == 0:
                merged[i] = (g, m + k)
                break
        else:
            merged.append((f, k))
    return merged


def _show(consts, facs, disp=None):
    """LaTeX of a factored form."""
    consts = sp.sympify(consts)
    if not facs:
        return L(consts)
    alone = consts == 1 and len(facs) == 1 and facs[0][1] == 1
    parts = []
    for f, k in facs:
        s = disp.get(sp.expand(f)) if disp else None
        s = s if s is not None else L(f)
        if len(terms_of(sp.expand(f))) > 1 and not alone:
            s = "\\left(" + s + "\\right)"
        if k != 1:
            s += "^{" + str(k) + "}"
        parts.append(s)
    head = "-" if consts == -1 else ("" if consts == 1 else L(consts))
    if head[-1:].isalpha() and parts[0][:1].isalpha():
        head += " "  # the constant e before a letter: e x, not ex
    return join_factors([head] + parts)


_COMMAND_END = re.compile(r"\\[a-zA-Z]+$")


def join_factors(parts):
    """Printed factors side by side: a space after a command such as \\pi before a letter
    (\\pi t, not \\pit), a dot before a digit (x\\cdot 2), nothing otherwise (2x(x + 1))."""
    tex = ""
    for p in parts:
        if not p:
            continue
        if tex and tex != "-":
            if p[0].isdigit():
                tex += "\\cdot "
            elif p[0].isalpha() and _COMMAND_END.search(tex):
                tex += " "
        tex += p
    return tex
