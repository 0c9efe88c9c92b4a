"""Expressions (kind "expr"): numbers in the order of operations, roots, known angles,
logarithms, factoring, expansion by identities, fractions and trigonometric simplification.

`solve_expr` tries the routes of `ROUTES` in order; the first that gives a recorder answers,
a route whose form does not fit returns None. Factoring takes the common factor, then the
method objects of `FACTOR_METHODS` (factoring.py: `name`, `applies(p)`, `solve(out, p, ctx)`),
which factor a bracket they leave through `ctx.rest`. A student's mistake is a `Fail`; a
library's refusal is caught by name (`SYMPY_REFUSES`); anything else is a bug for the entry.
The angles of an exercise typed in degrees are printed in degrees for this request only
(`degrees_as_typed`).

Other subsystems use the factoring helpers: `factor_full`, `factor_steps`, `explain_factor`,
`_show`, `_merge`, `delta_str`, `_factor_trinomial`, `_cands`.
"""

import re

from engine.core import Fail
from engine.core.printer import degrees_as_typed

from . import texts as T
from .angle_sums import angle_sums
from .base_logs import base_logs
from .common import ilcm
from .context import Ctx, undefined_somewhere
from .factoring import (FACTOR_METHODS, _factor_rest, _merge, _show, explain_factor, factor_full,
                        factor_steps)
from .grouping import _grouping, _split_common
from .horner import _cands, _factor_horner
from .known_angles import known_angles
from .prime_factors import prime_factors
from .rationalise import rationalise
from .numbers import _root_step, numbers
from .order_of_operations import _num_atom, _num_pass, _num_passes
from .decimals import _dec_steps
from .division import fraction_division, fraction_product
from .trinomial import _factor_trinomial, delta_str
from .expansion import _expand_steps, _has_identity_terms, cancelling_letters, expand, identities
from .rational import _restrictions, _simplify_steps, raw_dens, simplify
from .trig_simp import _trig_simp, trig
from .num_trig import _num_trig, num_trig
from .poly_div import _poly_div
from .log_rules import log_rules
from .num_logs import num_logs
from .factor_route import factor

# "d/dx x²" or "∫ x dx" as typed: the reader takes d for a letter, so look at the text
_CALCULUS_TEXT = re.compile(r"(?<![a-zA-Z])d\s*/\s*d[a-z](?![a-zA-Z])|∫")


def calculus(ctx):
    """Derivatives and integrals have their own kinds."""
    import sympy as sp

    if ctx.e.has(sp.Integral, sp.Derivative):
        raise Fail(T.NO_CALCULUS)
    return None


def undefined(ctx):
    """A value that is infinite, not a number or not real is not a result."""
    if undefined_somewhere(ctx.raw):
        raise Fail(T.UNDEFINED)
    return None


# The routes of an expression after it is read, in the teacher's order.
ROUTES = [calculus, undefined, prime_factors, cancelling_letters, known_angles, num_trig,
          angle_sums, base_logs, num_logs, fraction_division, fraction_product, rationalise,
          numbers, factor, trig, log_rules, expand, identities, simplify]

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
    ctx = Ctx(text, op, level)
    for route in ROUTES:
        found = route(ctx)
        if found is not None:
            return _readable(found)
    raise Fail(T.NOT_SOLVED)


MAX_FINAL = 4000  # characters of a final answer a student can still read


def _readable(out):
    """A final of more than a few KB is no answer: refused."""
    if isinstance(out.final, str) and len(out.final) > MAX_FINAL:
        raise Fail(T.TOO_LARGE)
    return out
