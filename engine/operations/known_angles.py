"""Known angles: the trigonometric numbers of multiples of π/6 and π/4 from the table.

Example: ημ30° + συν60°: 30° = π/6, 60° = π/3; ημ(π/6) = 1/2, συν(π/3) = 1/2; so 1/2 + 1/2 = 1.
"""

import re

import sympy as sp

from engine.core import EV, GRF, L, LR, chain

from . import texts as T
from .common import exact, exact_final
from .context import TRIG

_DEG = re.compile(r"(\d+(?:[.,]\d+)?)\s*°")


def trig_nodes(raw):
    """The distinct trigonometric nodes of raw in pre-order."""
    seen = []
    for n in sp.preorder_traversal(raw):
        if isinstance(n, TRIG) and n not in seen:
            seen.append(n)
    return seen


def _known(angle):
    return any((angle * k / sp.pi).is_Integer for k in (6, 4))


def _degrees_step(out, text):
    found = sorted({sp.Rational(d.replace(",", ".")) for d in _DEG.findall(text)})
    if found:
        out.s(T.DEGREES, ", \\quad ".join(L(d) + "° = " + L(d * sp.pi / 180) for d in found))


def _put_values(raw, nodes, values):
    """raw as written with every node's first occurrence replaced by its value."""
    tex = LR(raw)
    order = sorted(zip(nodes, values), key=lambda nv: -len(LR(nv[0])))
    for node, val in order:
        name = GRF[type(node).__name__]
        written = re.sub(r"^(\\,)?\s*", "", LR(node))
        if not written.startswith(name):
            continue
        arg = written[len(name):]
        pat = re.compile(r"(?:\\,)?" + re.escape(name) + r"(\^\{[^{}]*\})?" + re.escape(arg))
        vt = L(val)
        m = pat.search(tex)
        if not m:
            continue
        if m.group(1) or val.is_Add or vt.startswith("-"):
            vt = "\\left(" + vt + "\\right)" + (m.group(1) or "")
        tex = tex[:m.start()] + vt + tex[m.end():]
    tex = re.sub(r"\\,\s*(?=\\frac|\\left\(|\d)", r"\\cdot ", tex)
    tex = re.sub(r"(?<=[\d})]) (?=\\left\(|\\frac|\d)", r"\\cdot ", tex)
    return tex


def _known_angles(out, ctx):
    """Route for numbers with trigonometric functions of known angles."""
    raw = ctx.raw
    nodes = trig_nodes(raw)
    values = [EV(n) for n in nodes]
    if not nodes or any(v.has(*TRIG) or not v.is_finite for v in values):
        return None
    if not all(_known(EV(n.args[0])) for n in nodes):
        return None
    if "°" in ctx.text:
        _degrees_step(out, ctx.text)
    out.s(T.KNOWN_ANGLES, ", \\quad ".join(LR(n) + " = " + L(v) for n, v in zip(nodes, values)))
    v = exact(ctx.e)
    if not isinstance(raw, TRIG):
        out.s(T.SUBSTITUTE, chain(LR(raw), _put_values(raw, nodes, values), L(v)))
    return exact_final(out, raw, v)


class KnownAngles:
    """Route for numbers with trigonometric functions of known angles."""
    name = "known angles"

    def applies(self, q):
        raw = q.raw
        return q.numeric and not raw.free_symbols and q.has_trig()

    def solve(self, out, q, ctx):
        return _known_angles(out, q)
