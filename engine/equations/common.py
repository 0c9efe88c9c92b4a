"""Records and small operations shared by every equation method.

`Sol` is what a solver returns; term lists are the terms of each side as
typed (kept unevaluated so the steps show what the pupil wrote).

    >>> show_eq([x, 2], [5])        # 'x + 2 = 5'
"""
import re

import sympy as sp

from engine.core import EV, Fail, L, Lsum, Out, SYMPY_REFUSES
from . import texts as T

IFF = r" \;\Leftrightarrow\; "
REL_TEX = {"=": "=", "<": "<", ">": ">", "<=": r"\leq", ">=": r"\geq", "!=": r"\neq"}
KINDS = ("set", "none", "all", "allbut", "general")
TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)


class Sol:
    """Solution record: values, kind, answer text, approximation flag."""

    def __init__(self, vals=None, kind="set", text=None, approx=False):
        if kind not in KINDS:
            raise ValueError(kind)
        self.vals = [sp.sympify(v) for v in vals] if vals is not None else []
        self.kind = kind
        self.text = text
        self.approx = approx

    def __bool__(self):
        return True

    def __repr__(self):
        return "Sol(%r, %r)" % (self.vals, self.kind)


def rel_tex(rel):
    return REL_TEX[rel]


def terms_of(e):
    """Terms of a side: SymPy's order when already evaluated, else as typed."""
    if not isinstance(e, sp.Add):
        return [e]
    if EV(e) == e:
        return list(e.as_ordered_terms())
    return list(e.args)


def show_eq(lt, rt, rel="="):
    return Lsum(list(lt)) + " " + REL_TEX[rel] + " " + Lsum(list(rt))


def _same_tex(a, b):
    def norm(s):
        return re.sub(r"\s+", "", s).replace("dfrac", "frac")
    return norm(a) == norm(b)


def iff_join(*parts):
    pieces = []
    for p in parts:
        if not p:
            continue
        for q in p.split(IFF):
            q = q.strip()
            if not q:
                continue
            if pieces and _same_tex(pieces[-1], q):
                continue
            pieces.append(q)
    return IFF.join(pieces)


def _absorb(out, o2):
    """The steps of a scratch recorder into out, with its own check (`_chk`, set by a method
    only after that check ran and passed) and its algebra-system flag."""
    out.steps.extend(o2.steps)
    chk = getattr(o2, "_chk", None)
    if chk:
        out._chk = chk
    out.cas = bool(out.cas or o2.cas)
    return out


def _sol_text(s, x):
    if s.kind == "none" or (s.kind == "set" and not s.vals):
        return T.SOL_NONE
    if s.kind == "all":
        return T.SOL_ALL
    if s.kind == "general" and s.text:
        return "$" + s.text + "$."
    sign = r" \neq " if s.kind == "allbut" else " = "
    return ", ".join("$" + L(x) + sign + L(v) + "$" for v in s.vals) + "."


def scratch(out=None):
    """A fresh recorder for a trial; carries the input over when given."""
    o = Out()
    if out is not None and hasattr(out, "input"):
        o.input = out.input
    return o


def trial(fn, *args, school=False):
    """Runs a solver on a scratch recorder; (sol, recorder) or None.

    None when the solver gives None, refuses with a Fail or meets a form the library
    refuses; with school=True an answer that needed the algebra system is refused too.
    Any other exception is a bug and goes on.
    """
    o = scratch()
    try:
        sol = fn(o, *args)
    except Fail:
        return None  # the trial's way of saying "not this form": the caller goes on
    except SYMPY_REFUSES:
        return None  # a domain or a factoring the library cannot do: not this method
    if sol is None or (school and o.cas):
        return None
    return sol, o


def has_unknown(e, x):
    return isinstance(e, sp.Basic) and e.has(x)


def nodes(e):
    return sp.preorder_traversal(e)


def is_poly(e, x):
    """e is a polynomial in x; False where the library cannot classify the form."""
    try:
        return e.is_polynomial(x)
    except SYMPY_REFUSES:
        return False  # is_polynomial refuses some forms it cannot expand


def var_exponent(e, x):
    """The unknown in an exponent, or e^(...) of it."""
    return any((isinstance(n, sp.Pow) and n.exp.has(x)) or isinstance(n, sp.exp)
               and n.has(x) for n in nodes(e))
