"""The stages before a polynomial inequality is solved by its degree: clear the number
denominators, open the parentheses, move every term to the left.

    (x - 1)/2 <= x^2  ->  x - 1 <= 2x^2  ->  x - 1 - 2x^2 <= 0  ->  -2x^2 + x - 1 <= 0
"""
import sympy as sp

from engine.core import EV, Lsum, oterms
from engine.equations.common import iff_join
from engine.equations.linear import _clear_num_den, _open_par
from . import texts as T
from .relations import RLX


def clear(out, q):
    """The term lists without number denominators and parentheses."""
    lt, rt = _clear_num_den(out, q.lt, q.rt, q.x, q.op)
    return _open_par(out, lt, rt, q.op)


def move_left(out, lt, rt, op):
    """g = left − right, expanded, with the step that moves the terms when there is one."""
    g = sp.expand(sum(EV(t) for t in lt) - sum(EV(t) for t in rt))
    right = [t for t in rt if EV(t) != 0]
    gl = oterms(g) if g != 0 else [sp.S.Zero]
    if not right and len(lt) == len(gl):
        return g
    R = " " + RLX[op] + " 0"
    forms = []
    if right:
        forms.append(Lsum(list(lt) + [-EV(t) for t in right]) + R)
    forms.append(Lsum(gl) + R)
    out.s(T.MOVE, iff_join(*forms))
    return g
