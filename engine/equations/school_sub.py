"""A side equation solved by a school method only: its steps join the caller's."""
from engine.core import Out
from .context import solve_side


def school_sub(out, lhs, rhs, x, level):
    """The side equation's Sol when a school method found a set (or none), else None."""
    o = Out()
    s = solve_side(o, lhs, rhs, x, level)
    if s is None or o.cas or s.kind not in ("set", "none"):
        return None
    out.steps.extend(o.steps)
    return s
