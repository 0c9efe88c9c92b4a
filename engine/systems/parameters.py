"""Systems with parameters: letters besides as many unknowns (x, y, z, w, t) as equations.

Their discussion is not written yet: the student is told so instead of getting a
system in more unknowns than meant.
"""
from engine.core import Fail, L
from . import texts as T

UNKNOWN_LETTERS = ("x", "y", "z", "w", "t")


def split_parameters(q):
    """(unknowns, parameters) when the system has parameters, else None."""
    names = [v.name for v in q.order]
    unk = [v for v in q.order if v.name in UNKNOWN_LETTERS]
    if len(names) > q.n and len(unk) == q.n:
        return unk, [v for v in q.order if v not in unk]
    return None


class Parameters:
    name = "parameters"

    def applies(self, q):
        return split_parameters(q) is not None

    def solve(self, out, q, ctx):
        _unk, params = split_parameters(q)
        raise Fail(T.PARAMS.format(names=", ".join(p.name for p in params)))
