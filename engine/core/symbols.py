"""The reader's alphabet and its real variables."""
from sympy import Symbol

LETTERS = "abcdfghjkmnpqrstuvwxyz"
GREEK = "αβγδεζηθικλμνξορστυφχψω"
LT = "a-zA-Zα-ω"
# Every one-letter variable the reader accepts: e is Euler's number, o is not a variable.
VARIABLES = LETTERS + "il" + GREEK

_REAL = {c: Symbol(c, real=True) for c in VARIABLES}


def sym(name):
    """The reader's real variable of that name (x, y, α ...); other names as real symbols."""
    s = _REAL.get(name)
    return s if s is not None else Symbol(name, real=True)


X = sym("x")
