"""Levels and kinds, the three kinds of failure, the step recorder `Out` and the formula letters.

A method answers with a recorder, says "does not apply" with None, and raises `Fail` only for
the student's mistake. It catches a library's exception only by name, from the tuples below,
where the library is known to refuse valid input; anything else is a bug and reaches `run`.
"""
import re
from contextvars import ContextVar

from sympy.core.sympify import SympifyError
from sympy.polys.polyerrors import BasePolynomialError

from .switches import switched

LEVELS = {"gym": "Γυμνάσιο", "l1": "Α΄ Λυκείου", "l2": "Β΄ Λυκείου", "l3": "Γ΄ Λυκείου"}
KINDS = {"expr": "παράσταση", "eq": "εξίσωση", "ineq": "ανίσωση", "sys": "σύστημα",
         "lim": "όριο", "der": "παράγωγος", "int": "ολοκλήρωμα", "preview": "προεπισκόπηση"}
Level = tuple(LEVELS)
Kind = tuple(KINDS)


class Fail(Exception):
    """A failure meant for the student: `text` is one Greek sentence, shown as `err`."""

    def __init__(self, text):
        super().__init__(text)
        self.text = text


def first_answer(methods, out, q, ctx):
    """The answer of the first method that applies to q and gives one (None means "does not
    apply" after all); None when no method does."""
    for method in methods:
        if method.applies(q):
            got = method.solve(out, q, ctx)
            if got is not None:
                return got
    return None


# What SymPy raises on valid input it has no way for, read as "this way does not apply":
# PolynomialError, GeneratorsNeeded, CoercionFailed (not a polynomial over the domain),
# NotImplementedError (no algorithm for the form), TypeError (a relation whose truth it cannot
# decide), ValueError (a degree or a generator it refuses), SympifyError (text that is no
# expression).
SYMPY_REFUSES = (BasePolynomialError, NotImplementedError, TypeError, ValueError, SympifyError)
# What a numeric value (complex(), float(), evalf at a point) raises on valid input: no real
# value there, a division by zero, a number beyond a float.
NUMERIC_REFUSES = (TypeError, ValueError, ZeroDivisionError, OverflowError)


# Formula letters: when the exercise itself uses α, β, γ, the engine's own formulas
# (αx² + βx + γ, Δ = β² − 4αγ) print A, B, Γ instead.
_FL = {"α": "A", "β": "B", "γ": "Γ"}
# On for one request whose text uses them: set by `run`, read by each recorder it makes.
_LETTERS = ContextVar("formula_letters", default=False)


def formula_letters(on):
    """The recorders made inside the block print the formula letters A, B, Γ when on."""
    return switched(_LETTERS, bool(on))


def formula_letters_on():
    return _LETTERS.get()

_FL_CUT = re.compile(r"(\\text\{[^}]*\}|\{[αβγ]\})")
_FL_WORD = re.compile(r"(?<![^\s(>])(του|το) ([αβγ])(?=[ ).,:])")
_INLINE = re.compile(r"\$([^$]*)\$")


def _formula_letters(text):
    parts = _FL_CUT.split(text)
    for i in range(0, len(parts), 2):
        parts[i] = parts[i].translate(str.maketrans(_FL))
    return "".join(parts)


def _letters_in_text(t):
    t = _INLINE.sub(lambda m: "$" + _formula_letters(m.group(1)) + "$", t)
    return _FL_WORD.sub(lambda m: m.group(1) + " " + _FL[m.group(2)], t)


class Out:
    """Step recorder of one solution: `s` adds a step, `table` a table step, `dump` the record."""

    def __init__(self):
        self.steps = []
        self.final = None
        self.check = None
        self.note = None
        self.cas = False
        self.letters = _LETTERS.get()

    def s(self, text="", math=None, sub=False):
        text = "" if text is None else text
        if self.letters:
            text = _letters_in_text(text)
            if math:
                math = _formula_letters(math)
        step = {"t": text}
        if math is not None:
            step["m"] = math
        if sub:
            step["sub"] = True
        self.steps.append(step)
        return step

    def table(self, text, head, rows, cls="sign"):
        step = {"t": text, "tab": {"head": head, "rows": rows, "cls": cls}}
        self.steps.append(step)
        return step

    def dump(self, extra=None):
        d = {"ok": True, "steps": self.steps, "final": self.final, "check": self.check,
             "note": self.note, "cas": self.cas}
        if extra:
            d.update(extra)
        return d
