"""Angles of the trigonometric inequalities in the exercise's own units.

An exercise typed in degrees (ημ(x + 30°) > 1/2, 2συνx° ≥ 1, no π anywhere) is worked in
degrees: the unknown is a number of degrees, the arcs, the period and the families are
written with °, and the answer is a family of degrees:

    ημ(x + 30°) > 1/2   ->  κ·360° < x < κ·360° + 120°

Inside the solvers an argument u is always in radians (the reader turns 30° into π/6);
`unit()` is the factor that takes a radian value to the value shown (1 or 180/π).
"""
import sympy as sp

from engine.core import EV, L
# the rule of an exercise in degrees is shared with the equations
from engine.core.degrees import DEGREE_SIGNS, typed_in_degrees, unknown_in_degrees  # noqa: F401
from engine.core.degrees import rebuild as _rebuild
from engine.core.printer import Degrees, degrees_on

_TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)


def degrees():
    return degrees_on()


def unit():
    return 180 / sp.pi if degrees_on() else sp.Integer(1)


def _number(c):
    """A positive rational number of degrees: 30°, 22{,}5°, \\frac{360°}{7}."""
    c = sp.Rational(c)
    if c.q == 1:
        return "%d°" % c.p
    q = c.q
    for f in (2, 5):
        while q % f == 0:
            q //= f
    if q == 1:
        text = ("%.12f" % (c.p / c.q)).rstrip("0").rstrip(".")
        return text.replace(".", "{,}") + "°"
    return r"\frac{%d°}{%d}" % (c.p, c.q)


class NotDegrees(ValueError):
    """A value that is no rational number of degrees (τοξημ(1/3) in degrees)."""


def deg_tex(D):
    """LaTeX of a value already in degrees, linear in its letters with rational coefficients:
    x + 30°, κ·360° + 120°, 2x - 60°."""
    D = sp.expand(sp.sympify(D))
    letters = sorted(D.free_symbols, key=lambda s: (s.name == "κ", s.name))
    const = D.subs({s: 0 for s in letters})
    terms = []
    for s in letters:
        c = D.coeff(s, 1)
        if not c.is_Rational or c == 0:
            raise NotDegrees(D)
        if s.name == "κ":
            terms.append((c < 0, r"κ\cdot " + _number(abs(c))))
        else:
            terms.append((c < 0, L(abs(c) * s)))
    if not const.is_Rational:
        raise NotDegrees(D)
    if const != 0 or not terms:
        c = (const < 0, _number(abs(const)))
        # 30° − x rather than −x + 30°
        if len(terms) == 1 and terms[0][0] and not c[0] and letters[0].name != "κ":
            terms.insert(0, c)
        else:
            terms.append(c)
    tex = ""
    for i, (neg, t) in enumerate(terms):
        if i == 0:
            tex = ("- " if neg else "") + t
        else:
            tex += (" - " if neg else " + ") + t
    return tex


def A(v):
    """LaTeX of an angle already in the shown units (degrees with °, or radians)."""
    return deg_tex(v) if degrees_on() else L(v)


def is_degrees(v):
    """v (already in degrees) can be written as a rational number of degrees."""
    try:
        deg_tex(v)
    except NotDegrees:
        return False
    return True


def tx(template):
    """A text with π written for the units: 2π is 360°, π/2 is 90°, π is 180° in degrees."""
    if not degrees_on():
        return template
    parts = template.split("$")
    for i in range(1, len(parts), 2):
        # only inside the mathematics: the π of the Greek words stays
        for a, b in ((r"\dfrac{{π}}{{2}}", "90°"), (r"\dfrac{π}{2}", "90°"), ("2π", "360°"),
                     ("π", "180°")):
            parts[i] = parts[i].replace(a, b)
    return "$".join(parts)


class Shown(Degrees):
    """A trigonometric argument printed as given (x + 30°)."""

    def __new__(cls, tex):
        obj = sp.Symbol.__new__(cls, tex)
        obj.value = None
        obj.shown = tex
        return obj


def fn_tex(name, u_shown, x):
    """ημ\\,x, ημ\\,2x or ημ\\,\\left(x + 30°\\right) of an argument in the shown units."""
    body = A(u_shown)
    if not sp.expand(u_shown).is_Add:
        return name + r"\," + body
    return name + r"\,\left(" + body + r"\right)"


def shown_members(members, x):
    """The members with every trigonometric argument written in degrees (for the input)."""
    out = []
    U = 180 / sp.pi
    for m in members:
        m = sp.sympify(m)
        swap = {}
        for n in sp.preorder_traversal(m):
            if isinstance(n, _TRIG) and n.has(x):
                arg = sp.expand(EV(n.args[0]) * U)
                body = deg_tex(arg)
                tex = body if not arg.is_Add else r"\left(" + body + r"\right)"
                swap[n] = type(n)(Shown(tex), evaluate=False)
        out.append(_rebuild(m, swap) if swap else m)
    return out
