"""What a system method may call back, so that no method imports its dispatcher."""
from engine.core import Out

SCHOOL_METHODS = ("sub", "elim", "det")


class Ctx:
    """solve_eq(out, lhs, rhs, x, level, raw=None) -> Sol: one equation in one unknown;
    solve_system(out, q) -> recorder or None: the body of the system solver for a
    system that a method made; two_by_two: method name -> the 2×2 linear method;
    nonlinear: the non-linear methods in order."""

    def __init__(self, level, solve_eq, solve_system, two_by_two, nonlinear):
        self.level = level
        self.solve_eq = solve_eq
        self.solve_system = solve_system
        self.two_by_two = two_by_two
        self.nonlinear = nonlinear

    def out(self, input=None):
        """A fresh recorder, with the input when given."""
        o = Out()
        if input is not None:
            o.input = input
        return o


def school_method(method, level, det_levels):
    """The method asked for, or the level's own for "auto"."""
    if method in SCHOOL_METHODS:
        return method
    return "det" if level in det_levels else "sub"
