"""A school method tried on a scratch recorder: its steps are kept only when it answers.

The algebra system gives up on some forms by raising; those exceptions, and a method that
runs out of its time, mean "this attempt does not take it". Anything else is a fault and
reaches the entry.
"""
from sympy.polys.polyerrors import CoercionFailed, PolynomialError

from engine.core import Out
from engine.core.budget import limit
from .problem import join_marks

# solveset, Poly and factor refuse forms they cannot handle with these
GIVES_UP = (NotImplementedError, PolynomialError, CoercionFailed)
METHOD_SECONDS = 3.0
SET_SECONDS = 1.0


def attempt(out, fn, *args, seconds=METHOD_SECONDS):
    """fn(scratch, *args) within the time; its steps go into out when it returns a set."""
    o = Out()
    ss = None
    with limit(seconds) as lim:
        try:
            ss = fn(o, *args)
        except GIVES_UP:
            # the algebra system gave up on a piece of this form
            ss = None
    if lim.expired or ss is None:
        return None
    keep(out, o)
    return ss


def keep(out, o):
    """The steps of o appended to out as they are, with its marks and note."""
    out.steps.extend(o.steps)
    join_marks(out, o)
    if o.note and not out.note:
        out.note = o.note


def bounded(fn, *args, seconds=SET_SECONDS, **kw):
    """fn(*args) within the time; None when it gives up or the time is up."""
    got = None
    with limit(seconds):
        try:
            got = fn(*args, **kw)
        except GIVES_UP:
            # no closed form from the algebra system here
            got = None
    return got
