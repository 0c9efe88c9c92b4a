"""An independent judge of system answers: it reads the final answer back, puts every
solution into the typed equations at 50 digits, and decides impossible or
indeterminate linear systems by its own rank computation over the fractions, never by
the engine's check.

    >>> solutions(r"(x, y) = \\left(3, 2\\right)")      # [{'x': 3, 'y': 2}]
"""
import json
import re
from fractions import Fraction

import mpmath
import sympy as sp

from sympy.parsing.sympy_parser import (implicit_multiplication_application, parse_expr,
                                        standard_transformations)

from engine import run
from engine.core import EV, P, split_rel, to_ln
from tests.engine.texread import tex_reader

DPS = 50
TOL = mpmath.mpf("1e-40")


def ask(text, level="l1", method="auto"):
    return json.loads(run(json.dumps({"kind": "sys", "text": text, "level": level,
                                      "method": method})))


def equations(text):
    """The typed equations as differences left - right (the engine's reader only)."""
    out = []
    for ln in re.split("[\n;]+", text):
        if ln.strip():
            a, b = split_rel(ln)[0]
            out.append(sp.expand(EV(P(a)) - EV(P(b))))
    return out


_PYTHON = ((r"\left", ""), (r"\right", ""), ("{,}", "."), (r"\cdot", "*"), (r"\,", " "),
           (r"\;", " "), (r"\text{ημ}", "sin"), (r"\text{συν}", "cos"), (r"\text{εφ}", "tan"),
           (r"\ln", " ln"), (r"\log", " lg"))
_read_python = tex_reader(_PYTHON, sqrt="sqrt(%s)", pi="pi", root="((%s)^(1/%s))")


def tex_to_text(tex):
    """The printer's LaTeX of a value back to typed text."""
    return _read_python(tex)


KAPPA = sp.Symbol("k")
TRANS = standard_transformations + (implicit_multiplication_application,)


def value(tex):
    t = tex_to_text(tex).replace("κ", "k").replace("^", "**")
    names = {"ln": sp.log, "lg": lambda a: sp.log(a, 10), "k": KAPPA, "pi": sp.pi,
             "sqrt": sp.sqrt, "sin": sp.sin, "cos": sp.cos, "tan": sp.tan, "e": sp.E}
    names.update({c: sp.Symbol(c, real=True) for c in "abcdstuvwxyz"})
    return parse_expr(t, local_dict=names, transformations=TRANS)


def _split_top(s, sep=","):
    parts, depth, cur = [], 0, ""
    i = 0
    while i < len(s):
        c = s[i]
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
        if c == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


_TUPLE = re.compile(r"\\left\((.*?)\\right\)")


def solutions(final):
    """The solutions of a final answer as dicts name -> value, or None when it is no
    list of solutions."""
    m = re.match(r"\(([^)]*)\) (=|\\in) (.*)$", final.replace(r"\quad κ \in \mathbb{Z}", ""))
    if not m:
        return None
    names = [n.strip() for n in m.group(1).split(",")]
    body = m.group(3)
    if m.group(2) == r"\in":
        body = body[len(r"\left\{"):-len(r"\right\}")]
    sols = []
    for part in re.split(r"\\;\\text\{ ή \}\\;", body):
        part = part.strip().rstrip(",").strip()
        if part.startswith("(") and ")" in part and " = " in part:
            part = part.split(" = ", 1)[1]
        inner = _tuples(part)
        for t in inner:
            vals = _split_top(t.replace(r"\;", ""))
            sols.append(dict(zip(names, [value(v) for v in vals])))
    return sols


def _tuples(s):
    """The contents of each top-level \\left( ... \\right)."""
    out, i = [], 0
    while True:
        j = s.find(r"\left(", i)
        if j < 0:
            return out
        depth, k = 0, j
        while k < len(s):
            if s.startswith(r"\left(", k):
                depth += 1
                k += 6
                continue
            if s.startswith(r"\right)", k):
                depth -= 1
                if depth == 0:
                    out.append(s[j + 6:k])
                    i = k + 7
                    break
                k += 7
                continue
            k += 1
        else:
            return out


def holds(F, sol, kappas=(0, 1, -2)):
    """Every equation holds at the solution to 50 digits (at several κ for families)."""
    for k in kappas:
        for f in F:
            at = {sp.Symbol(n, real=True): v.subs(KAPPA, k) for n, v in sol.items()}
            g = to_ln(f).subs(at)
            with mpmath.workdps(DPS):
                d = complex(sp.N(g, DPS))
            if abs(d) > 1e-30:
                return False
    return True


def parametric(final):
    """The bound formulas of an indeterminate answer: {name: expression}."""
    body = final.split("} ", 1)[1] if "} " in final else final
    out = {}
    for part in re.split(r",\s*(?:\\;\s*)?", body):
        if " = " in part:
            n, e = part.split(" = ", 1)
            out[n.strip()] = value(e.strip())
    return out


def rank(rows):
    """The rank of a list of rows of Fractions, by Gaussian elimination."""
    rows = [list(r) for r in rows]
    r, ncols = 0, len(rows[0]) if rows else 0
    for c in range(ncols):
        piv = next((i for i in range(r, len(rows)) if rows[i][c] != 0), None)
        if piv is None:
            continue
        rows[r], rows[piv] = rows[piv], rows[r]
        for i in range(len(rows)):
            if i != r and rows[i][c] != 0:
                f = rows[i][c] / rows[r][c]
                rows[i] = [a - f * b for a, b in zip(rows[i], rows[r])]
        r += 1
    return r


def linear_kind(text):
    """"unique", "none" or "infinite" for a linear system with rational coefficients."""
    F = equations(text)
    names = sorted({s for f in F for s in f.free_symbols}, key=lambda s: s.name)
    A, Ab = [], []
    for f in F:
        p = sp.Poly(f, *names)
        row = [Fraction(str(p.coeff_monomial(v))) for v in names]
        A.append(row)
        Ab.append(row + [Fraction(str(-p.coeff_monomial(1)))])
    ra, rb = rank(A), rank(Ab)
    if rb > ra:
        return "none"
    return "unique" if ra == len(names) else "infinite"


def real_pairs(text):
    """The real solutions of two polynomial equations in x, y, found apart from the
    engine: the real roots of the resultants in x and in y (exact root isolation), every
    pair of them tested in both equations. A list of (x, y) floats, or None when the two
    equations share a factor."""
    F = equations(text)
    x, y = sp.Symbol("x", real=True), sp.Symbol("y", real=True)
    Ry = sp.Poly(sp.resultant(F[0], F[1], x), y)
    Rx = sp.Poly(sp.resultant(F[0], F[1], y), x)
    if Ry.is_zero or Rx.is_zero:
        return None

    def roots(P):
        return sorted({float(r.evalf(30)) for r in P.real_roots()}) if P.degree() > 0 else [0.0]

    found = []
    for a in roots(Rx):
        for b in roots(Ry):
            at = {x: sp.Float(a, 30), y: sp.Float(b, 30)}
            if all(abs(complex(sp.N(g.subs(at), 30))) < 1e-8 for g in F):
                found.append((a, b))
    return found
