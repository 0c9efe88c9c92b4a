"""`_wrap`: an expression in brackets where it stands as a factor or a base."""
from sympy import Basic, sympify

from .printer import L


def _wrap(e):
    """LaTeX of e, in brackets when e is a sum, a product with a minus sign in front, or a
    negative number: 3·(x + 1), 2·(−3), (−2x)·y."""
    e = e if isinstance(e, Basic) else sympify(e)
    s = L(e)
    if (e.is_Add or (e.is_Mul and s.startswith("-"))
            or (e.is_number and e.is_extended_negative is True)):
        return r"\left(" + s + r"\right)"
    return s
