"""Systems (kind "sys"): linear systems by substitution, opposite coefficients and
determinants, three unknowns, over- and under-determined and non-linear systems.

Shape: `solve_sys` reads the lines into a `System` (common.py) and tries the methods of
`ROUTES` in order; each is an object with `name`, `applies(q)` and `solve(out, q, ctx)`,
which returns the filled recorder or None ("not my form": the next one is tried). A
method calls back only through `ctx` (context.py): the one-equation solver
`solve_eq_core`, the body `solve_body` for a system it made, the 2×2 school methods by
name and the non-linear methods in order. A student's mistake is a `Fail`; anything
else that goes wrong is a bug and reaches the engine entry.

To add a method: one module with its class, one line in the list where it belongs.
"""
import sympy as sp

from engine.core import EV, LR, Fail, P, first_answer, split_rel
from engine.equations import solve_eq_core
from . import texts as T
from .by_computer import ByComputer
from .common import System, cases, scratch
from .context import Ctx
from .determinants import Determinants
from .elimination import Elimination
from .helpers import HelperUnknowns
from .linear_cas import LinearByComputer
from .nonlinear import NonLinear
from .over import OverDetermined
from .parameters import Parameters
from .pick import OneUnknownFirst, PickSubstitution
from .square import SquareSubstitution
from .substitution import Substitution
from .three import ThreeByThree
from .two import TwoByTwo
from .under import UnderDetermined

MAX_EQUATIONS = 6
MAX_UNKNOWNS = 6
LINE_SPLIT = "[\n;\u037e]+"

# The body: what a system is, in the teacher's order.
BODY = [Parameters(), OverDetermined(), TwoByTwo(), ThreeByThree(), UnderDetermined(),
        LinearByComputer(), NonLinear()]

# Routes of a typed system: the helper unknowns first (each on its own recorder), then
# the body.
FIRST = [HelperUnknowns()]

TWO_BY_TWO = {m.name: m for m in (Substitution(), Elimination(), Determinants())}

NONLINEAR = [SquareSubstitution(), OneUnknownFirst(), PickSubstitution(), ByComputer()]


def solve_body(out, q, ctx):
    got = first_answer(BODY, out, q, ctx)
    if got is None:
        raise Fail(T.NOT_SOLVED)
    return got


def _ctx(level):
    ctx = Ctx(level, solve_eq_core, None, TWO_BY_TWO, NONLINEAR)
    ctx.solve_system = lambda out, q: solve_body(out, q, ctx)
    return ctx


def read_system(text):
    import re
    if not isinstance(text, str):
        raise Fail(T.NOT_SOLVED)
    lines = [ln.strip() for ln in re.split(LINE_SPLIT, text) if ln.strip()]
    if len(lines) < 2:
        raise Fail(T.ONE_LINE)
    if len(lines) > MAX_EQUATIONS:
        raise Fail(T.TOO_MANY.format(n=MAX_EQUATIONS, m=MAX_UNKNOWNS))
    eqs = []
    for ln in lines:
        sides, rels = split_rel(ln)
        if rels != ["="]:
            raise Fail(T.NOT_EQ)
        a, b = P(sides[0], evaluate=False), P(sides[1], evaluate=False)
        for e in (a, b):
            if EV(e).has(sp.zoo, sp.nan, sp.oo, -sp.oo):
                raise Fail(T.UNDEFINED)
        eqs.append((a, b))
    return eqs


def solve_sys(text, level="gym", method="auto"):
    """Solve the system typed one equation a line; returns the recorder."""
    eqs = read_system(text)
    inp = cases([LR(a) + " = " + LR(b) for a, b in eqs])
    q = System.of(eqs, level, method if method in ("sub", "elim", "det") else "auto",
                  input=inp)
    if not q.order:
        raise Fail(T.NO_UNKNOWN)
    if q.m > MAX_UNKNOWNS:
        raise Fail(T.TOO_MANY.format(n=MAX_EQUATIONS, m=MAX_UNKNOWNS))
    ctx = _ctx(level)
    for route in FIRST:
        if route.applies(q):
            out = ctx.out(inp)
            got = route.solve(out, q, ctx)
            if got is not None:
                return got
    out = ctx.out(inp)
    return solve_body(out, q, ctx)


__all__ = ["solve_sys", "solve_body", "read_system", "System", "Ctx", "BODY", "FIRST",
           "TWO_BY_TWO", "NONLINEAR"]
