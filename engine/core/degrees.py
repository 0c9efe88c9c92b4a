"""The one rule for an exercise typed in degrees, shared by equations and inequalities.

An exercise with a degree sign and no π is in degrees: its unknown is a number of degrees,
also where it stands bare beside degrees (ημ(x + 30°) = 1/2 is ημ(x° + 30°) = 1/2).
The reader turns x° into πx/180 and 30° into π/6; `unknown_in_degrees` does the same for a
bare x in an argument.
"""
import re

import sympy as sp

from .printer import EV

DEGREE_SIGNS = "°º˚"
_TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)


def typed_in_degrees(text):
    """The exercise writes its angles in degrees only (a degree sign and no π)."""
    return (isinstance(text, str) and any(c in text for c in DEGREE_SIGNS)
            and "π" not in text and not re.search(r"pi(?![a-zA-Zα-ωΑ-Ω])", text))


def unknown_in_degrees(members, x):
    """The members with the unknown read as degrees: x° is already π·x/180; a bare x in an
    argument beside degrees (ημ(x + 30°)) becomes π·x/180 too. None when the arguments
    disagree (one with x°, one with a bare x)."""
    typed = set()
    for m in members:
        for n in sp.preorder_traversal(m):
            if isinstance(n, _TRIG) and n.has(x):
                a = sp.expand(EV(n.args[0])).coeff(x, 1)
                if not a.is_number or a == 0:
                    return None
                typed.add("deg" if (a / sp.pi).is_rational else "bare")
    if typed == {"deg"} or not typed:
        return list(members)
    if typed != {"bare"}:
        return None
    out = []
    for m in members:
        m = sp.sympify(m)
        # rebuilt unevaluated: sin(πx/90 − π/3) must not turn into −cos(πx/90 + π/6)
        swap = {n: type(n)(sp.expand(EV(n.args[0]).xreplace({x: sp.pi * x / 180})),
                           evaluate=False)
                for n in sp.preorder_traversal(m) if isinstance(n, _TRIG) and n.has(x)}
        out.append(rebuild(m, swap))
    return out


def rebuild(e, swap):
    """e with the swaps made, nothing evaluated (the terms keep their order)."""
    if e in swap:
        return swap[e]
    if not e.args or e.is_Atom:
        return e
    args = [rebuild(a, swap) for a in e.args]
    try:
        return e.func(*args, evaluate=False)
    except TypeError:
        return e.func(*args)
