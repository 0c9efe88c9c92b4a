"""The four relation signs: SymPy relation, LaTeX and reverse."""
import sympy as sp

REL = {"<": sp.StrictLessThan, ">": sp.StrictGreaterThan, "<=": sp.LessThan,
       ">=": sp.GreaterThan}
RLX = {"<": "<", ">": ">", "<=": r"\leq", ">=": r"\geq"}
FLIP = {"<": ">", ">": "<", "<=": ">=", ">=": "<="}
SIGNS = tuple(REL)


def holds(op, a, b):
    """Whether the numbers a op b (exact numbers, decided by SymPy)."""
    return bool(REL[op](sp.sympify(a), sp.sympify(b)))


def rel_tex(left, op, right):
    return left + " " + RLX[op] + " " + right
