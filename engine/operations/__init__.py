"""Expressions (kind "expr"): numbers in the order of operations, roots, known angles,
logarithms, factoring, expansion by identities, fractions and trigonometric simplification.

`solve_expr` tries the routes of `ROUTES` in order: each is an object in its own module with
`name`, `applies(q)` (q the exercise as read, `Ctx`) and `solve(out, q, ctx)` (out a new
recorder, ctx a `RouteCtx`); the first that applies and gives a recorder answers, a route
whose form does not fit after all returns None. Factoring takes the common factor, then the
method objects of `FACTOR_METHODS` (factoring.py: `name`, `applies(p)`, `solve(out, p, ctx)`),
which factor a bracket they leave through `ctx.rest`. A student's mistake is a `Fail`; a
library's refusal is caught by name (`SYMPY_REFUSES`); anything else is a bug for the entry.
The angles of an exercise typed in degrees are printed in degrees for this request only
(`degrees_as_typed`).

Other subsystems use the factoring helpers: `factor_full`, `factor_steps`, `explain_factor`,
`_show`, `_merge`, `delta_str`, `_factor_trinomial`, `_cands`.
"""

import re

import sympy as sp

from engine.core import Fail
from engine.core.printer import degrees_as_typed

from . import texts as T
from .angle_sums import AngleSums
from .base_logs import BaseLogs
from .common import ilcm
from .context import Ctx, RouteCtx, undefined_somewhere
from .factoring import (FACTOR_METHODS, _factor_rest, _merge, _show, explain_factor, factor_full,
                        factor_steps)
from .grouping import _grouping, _split_common
from .horner import _cands, _factor_horner
from .known_angles import KnownAngles
from .prime_factors import PrimeFactors
from .rationalise import Rationalise
from .numbers import Numbers, _root_step
from .order_of_operations import _num_atom, _num_pass, _num_passes
from .decimals import _dec_steps
from .division import FractionDivision, FractionProduct
from .trinomial import _factor_trinomial, delta_str
from .expansion import (CancellingLetters, Expansion, Identities, _expand_steps,
                        _has_identity_terms)
from .rational import Simplification, _restrictions, _simplify_steps, raw_dens
from .trig_simp import TrigSimplification, _trig_simp
from .num_trig import NumericTrig, _num_trig
from .poly_div import _poly_div
from .log_rules import LogRules
from .num_logs import NumericLogs
from .factor_route import Factor

# "d/dx x²" or "∫ x dx" as typed: the reader takes d for a letter, so look at the text
_CALCULUS_TEXT = re.compile(r"(?<![a-zA-Z])d\s*/\s*d[a-z](?![a-zA-Z])|∫")


class Calculus:
    """Derivatives and integrals have their own kinds."""
    name = "calculus"

    def applies(self, q):
        return q.e.has(sp.Integral, sp.Derivative)

    def solve(self, out, q, ctx):
        raise Fail(T.NO_CALCULUS)


class Undefined:
    """A value that is infinite, not a number or not real is not a result."""
    name = "undefined"

    def applies(self, q):
        return undefined_somewhere(q.raw)

    def solve(self, out, q, ctx):
        raise Fail(T.UNDEFINED)


# The routes of an expression after it is read, in the teacher's order: the first that
# applies and gives a recorder answers.
ROUTES = [Calculus(), Undefined(), PrimeFactors(), CancellingLetters(), KnownAngles(),
          NumericTrig(), AngleSums(), BaseLogs(), NumericLogs(), FractionDivision(),
          FractionProduct(), Rationalise(), Numbers(), Factor(), TrigSimplification(), LogRules(),
          Expansion(), Identities(), Simplification()]

DIVISION_SIGNS = (":", "\uff1a", "÷")


def solve_expr(text, op="auto", level="gym"):
    """Work out, factor or simplify the expression `text`; returns the recorder."""
    with degrees_as_typed(_in_degrees(text)):
        return _solve_expr(text, op, level)


def _in_degrees(text):
    """Angles typed in degrees only (no π): the solution writes them in degrees too."""
    return (isinstance(text, str) and any(c in text for c in "°º˚")
            and "π" not in text and "pi" not in text)


def _solve_expr(text, op, level):
    if isinstance(text, str) and _CALCULUS_TEXT.search(text):
        raise Fail(T.NO_CALCULUS)
    if any(c in text for c in DIVISION_SIGNS):
        try:
            found = _poly_div(text)
        except Fail:
            found = None
        if found is not None:
            return _readable(found)
    q = Ctx(text, op, level)
    ctx = RouteCtx(q)
    for route in ROUTES:
        if route.applies(q):
            found = route.solve(q.out(), q, ctx)
            if found is not None:
                return _readable(found)
    raise Fail(T.NOT_SOLVED)


MAX_FINAL = 4000  # characters of a final answer a student can still read


def _readable(out):
    """A final of more than a few KB is no answer: refused."""
    if isinstance(out.final, str) and len(out.final) > MAX_FINAL:
        raise Fail(T.TOO_LARGE)
    return out
