"""An independent judge of equation answers, for the equation hunt.

It reads the equation as typed, sends it through `engine.run`, and reads the answer back
from the result record alone (the final's LaTeX: values, sets, families, regions), so that
it depends on nothing inside the solver. It checks the answer without trusting it: every
value is put into the typed equation (numerically at 50 digits and symbolically), must lie
in the typed domain (denominators, even roots, logarithms, tangents), the real line is
sampled for roots the answer misses, families are checked at several members, and a ✓ is
allowed only when the answer is right and complete.

    >>> judge("x^2 = 4").faults     # []
"""
import json
import re

import mpmath
import sympy as sp
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application,
                                        parse_expr, standard_transformations)

from engine import run
from engine.core import EV, P, split_rel, to_ln
from engine.core.degrees import typed_in_degrees, unknown_in_degrees
from tests.engine.texread import braced as _braced, tex_reader

DPS = 50
GRID = ([i / 10 for i in range(-400, 401)]
        + [s * 10 ** (k / 5) for s in (-1, 1) for k in range(-15, 26)])
GRID = sorted(set(GRID))
ROOT_TOL = mpmath.mpf("1e-25")
NEAR = 1e-6
PARAM_SAMPLES = (2, sp.Rational(1, 2), -3, sp.Rational(7, 3), -1)


class Verdict:
    def __init__(self, text, result, sol, x):
        self.text, self.result, self.sol, self.x = text, result, sol, x
        self.faults = []

    def fault(self, what):
        self.faults.append(what)

    @property
    def checked(self):
        return bool(self.result.get("check")) and "✓" in self.result["check"]

    def __repr__(self):
        r = self.result
        return "%s -> %s | %s | %s" % (self.text, r.get("final") or r.get("err"),
                                      "✓" if self.checked else "-", "; ".join(self.faults))


def ask(text, level="l2"):
    """The result record of the equation, and the answer read from its final."""
    r = json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))
    if not r.get("ok") or not r.get("final"):
        return r, None, None
    x = unknown_of(text, r["final"])
    if x is None:
        return r, None, None
    return r, read_answer(r["final"], x), x


def unknown_of(text, final):
    """The letter the answer names (x in "x = 2"), else the typed equation's unknown:
    x, t, y, z first, then the first by name."""
    m = re.match(r"\s*(?:\\text\{[^}]*\})?\s*\{?([a-zα-ω])\}?\s*(?:=|\\in|\\approx|\\neq)",
                 final)
    sides, _ = split_rel(text)
    free = set()
    for side in sides:
        free |= EV(P(side, evaluate=False)).free_symbols
    by_name = {str(s_): s_ for s_ in free}
    if m and m.group(1) in by_name:
        return by_name[m.group(1)]
    for name in ("x", "t", "y", "z"):
        if name in by_name:
            return by_name[name]
    return by_name[min(by_name)] if by_name else None


# --- the typed equation -------------------------------------------------------

def _in_degrees(text, raw, x):
    """An exercise typed in degrees reads a bare x inside the angles as x° too
    (ημ(x + 30°) = 1/2), when x stands nowhere else."""
    if not typed_in_degrees(text):
        return raw
    f = EV(raw[0]) - EV(raw[1])
    nodes = [n for n in sp.preorder_traversal(f)
             if isinstance(n, (sp.sin, sp.cos, sp.tan, sp.cot)) and n.has(x)]
    if not nodes or f.xreplace({n: sp.Dummy() for n in nodes}).has(x):
        return raw
    return unknown_in_degrees(raw, x) or raw


class Typed:
    """The equation as typed: f = lhs - rhs, and the conditions of its domain."""

    def __init__(self, text, x):
        sides, _ = split_rel(text)
        raw = [to_ln(P(s, evaluate=False)) for s in sides]
        raw = _in_degrees(text, raw, x)
        self.x = x
        self.lhs, self.rhs = EV(raw[0]), EV(raw[1])
        self.f = self.lhs - self.rhs
        self.params = sorted(self.f.free_symbols - {x}, key=lambda s: s.name)
        self.nonzero, self.nonneg, self.pos = [], [], []
        for side in raw:
            for n in sp.preorder_traversal(side):
                self._guard(n)
        self.parts = [EV(r) for r in raw]

    def _guard(self, n):
        x = self.x
        if not isinstance(n, sp.Expr) or not n.has(x):
            return
        if isinstance(n, sp.Pow):
            b, e = EV(n.base), EV(n.exp)
            if e.has(x):
                if b.has(x):
                    self.pos.append(b)
                return
            if e.is_negative:
                self.nonzero.append(b)
            if e.is_Rational and not e.is_Integer and e.q % 2 == 0:
                self.nonneg.append(b)
            elif e.is_Rational and not e.is_Integer:
                self.nonneg.append(b)  # school roots: radicand never negative
        elif isinstance(n, sp.log):
            self.pos.append(EV(n.args[0]))
        elif isinstance(n, sp.tan):
            self.nonzero.append(sp.cos(EV(n.args[0])))
        elif isinstance(n, sp.cot):
            self.nonzero.append(sp.sin(EV(n.args[0])))

    def sub(self, sub):
        """The same equation with parameter values put in."""
        t = Typed.__new__(Typed)
        t.x, t.params = self.x, []
        t.lhs, t.rhs = self.lhs.subs(sub), self.rhs.subs(sub)
        t.f = t.lhs - t.rhs
        t.nonzero = [g.subs(sub) for g in self.nonzero]
        t.nonneg = [g.subs(sub) for g in self.nonneg]
        t.pos = [g.subs(sub) for g in self.pos]
        t.parts = [p.subs(sub) for p in self.parts]
        return t

    # exact points (symbolic values) ------------------------------------------
    def defined_exact(self, v):
        x = self.x
        try:
            for g in self.nonzero:
                if _num(g.subs(x, v)) == 0:
                    return False
            for g in self.nonneg:
                n = _num(g.subs(x, v))
                if n is None or (n < 0 and abs(n) > 1e-40):
                    return False
            for g in self.pos:
                n = _num(g.subs(x, v))
                if n is None or n <= 1e-40:
                    return False
            for p in self.parts:
                n = _cnum(p.subs(x, v))
                if n is None or abs(n.imag) > 1e-30 * max(1, abs(n.real)):
                    return False
        except Exception:
            return False
        return True

    def residual(self, v):
        """|f(v)| at 50 digits, relative to the size of the sides; None if undefined."""
        x = self.x
        a, b = _cnum(self.lhs.subs(x, v)), _cnum(self.rhs.subs(x, v))
        if a is None or b is None:
            return None
        return abs(a - b) / max(1, abs(a), abs(b))

    def exactly_zero(self, v):
        """Symbolic test that v is a root (None when undecided)."""
        try:
            d = self.f.subs(self.x, v)
            d = sp.simplify(d)
            if d == 0:
                return True
            z = d.equals(0)
            if z is False:
                # SymPy's equals can say False of a difference that vanishes to 50 digits
                # (2^x = 3^(x-1) at ln 3/(ln 3 - ln 2)): undecided, not wrong
                n = _cnum(d)
                if n is not None and abs(n) < mpmath.mpf("1e-45"):
                    return None
            return z
        except Exception:
            return None

    # sampling ----------------------------------------------------------------
    def _fn(self):
        if getattr(self, "_lam", None) is None:
            x = self.x
            mk = lambda e: sp.lambdify(x, e, "mpmath")
            self._lam = (mk(self.f), [mk(g) for g in self.nonzero],
                         [mk(g) for g in self.nonneg], [mk(g) for g in self.pos],
                         [mk(p) for p in self.parts])
        return self._lam

    def at(self, t):
        """f(t) as a real mpf, or None where the typed equation is undefined."""
        with mpmath.workdps(40):
            v = self._at(t)
        return v

    def _at(self, t):
        f, nz, nn, ps, parts = self._fn()
        try:
            t = mpmath.mpf(t)
            for g in nz:
                if abs(g(t)) < mpmath.mpf("1e-40"):
                    return None
            for g in nn:
                v = mpmath.mpmathify(g(t))
                if abs(mpmath.im(v)) > 0 or mpmath.re(v) < 0:
                    return None
            for g in ps:
                v = mpmath.mpmathify(g(t))
                if abs(mpmath.im(v)) > 0 or mpmath.re(v) <= 0:
                    return None
            for p in parts:
                v = mpmath.mpmathify(p(t))
                if not mpmath.isfinite(v) or abs(mpmath.im(v)) > mpmath.mpf(10) ** (-30) * \
                        max(1, abs(v)):
                    return None
            v = mpmath.mpmathify(f(t))
            if not mpmath.isfinite(v):
                return None
            if abs(mpmath.im(v)) > mpmath.mpf(10) ** (-30) * max(1, abs(v)):
                return None
            return mpmath.re(v)
        except (ZeroDivisionError, ValueError, TypeError, OverflowError):
            return None

    def roots(self, grid=GRID):
        """Real roots found by sampling: sign changes and near-zeros of f."""
        with mpmath.workdps(40):
            vals = [(t, self.at(t)) for t in grid]
            found = []
            for (t0, v0), (t1, v1) in zip(vals, vals[1:]):
                if v0 is None or v1 is None:
                    continue
                if v0 == 0:
                    found.append(mpmath.mpf(t0))
                    # and one just after it
                    e = mpmath.mpf(t0) + (mpmath.mpf(t1) - mpmath.mpf(t0)) / 10 ** 6
                    fe = self.at(e)
                    if v1 != 0 and fe is not None and fe != 0 and (fe < 0) != (v1 < 0):
                        r = self._bisect(e, t1, fe)
                        if r is not None:
                            found.append(r)
                    continue
                if (v0 < 0) != (v1 < 0) and v1 != 0:
                    r = self._bisect(t0, t1, v0)
                    if r is not None:
                        found.append(r)
                elif v1 == 0:
                    # a root on the grid may hide another just before it (1 and 0.92457)
                    e = mpmath.mpf(t1) - (mpmath.mpf(t1) - mpmath.mpf(t0)) / 10 ** 6
                    fe = self.at(e)
                    if fe is not None and fe != 0 and (v0 < 0) != (fe < 0):
                        r = self._bisect(t0, e, v0)
                        if r is not None:
                            found.append(r)
            if vals and vals[-1][1] == 0:
                found.append(mpmath.mpf(vals[-1][0]))
            for i in range(1, len(vals) - 1):
                (ta, va), (tb, vb), (tc, vc) = vals[i - 1], vals[i], vals[i + 1]
                if None in (va, vb, vc) or vb == 0:
                    continue
                if abs(vb) <= abs(va) and abs(vb) <= abs(vc) and (va < 0) == (vb < 0) == (vc < 0) \
                        and abs(vb) < 0.5:
                    r = self._touch(ta, tc, tb)
                    if r is not None:
                        found.append(r)
        return _merge(found)

    def _bisect(self, a, b, fa):
        a, b = mpmath.mpf(a), mpmath.mpf(b)
        for _ in range(110):
            m = (a + b) / 2
            fm = self.at(m)
            if fm is None:
                return None
            if fm == 0:
                return m
            if (fm < 0) == (fa < 0):
                a, fa = m, fm
            else:
                b = m
        # a pole also changes sign: keep only points where f really is small
        return self._small_at((a + b) / 2, mpmath.mpf("1e-12"))

    def _touch(self, a, c, b):
        """Golden search for a minimum of |f| in (a, c) that reaches zero."""
        a, c = mpmath.mpf(a), mpmath.mpf(c)
        g = (mpmath.sqrt(5) - 1) / 2
        for _ in range(120):
            p, q = c - g * (c - a), a + g * (c - a)
            fp, fq = self.at(p), self.at(q)
            if fp is None or fq is None:
                return None
            if abs(fp) < abs(fq):
                c = q
            else:
                a = p
        return self._small_at((a + c) / 2, mpmath.mpf("1e-14"))

    def _small_at(self, r, tol):
        """r where |f(r)| is at most tol, else None."""
        v = self.at(r)
        if v is None or abs(v) > tol:
            return None
        return r


def _merge(rs, tol=1e-6):
    out = []
    for r in sorted(rs):
        if not out or abs(r - out[-1]) > tol * max(1, abs(r)):
            out.append(r)
    return out


def _cnum(e):
    try:
        n = sp.N(e, DPS)
    except Exception:
        return None
    if not n.is_number or n.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
        return None
    try:
        return complex(n) if False else mpmath.mpc(*[mpmath.mpf(str(p)) for p in n.as_real_imag()])
    except Exception:
        return None


def _num(e):
    n = _cnum(e)
    if n is None:
        return None
    if abs(n.imag) > mpmath.mpf(10) ** (-40) * max(1, abs(n.real)):
        return None
    return n.real


def _real(v):
    n = _cnum(v)
    return n is not None and abs(n.imag) <= mpmath.mpf(10) ** (-30) * max(1, abs(n.real))


# --- the answer, read from the final's LaTeX ---------------------------------------

KAPPA = sp.Symbol("κ", integer=True)
NONE = r"\text{Αδύνατη (καμία λύση)}"
ALL = r"\text{Ταυτότητα: αληθεύει για κάθε }"
ALLBUT = r"\text{Αληθεύει για κάθε }"
FAMILY_END = r", \quad κ \in \mathbb{Z}"


class Answer:
    """What the final says: kind (set, none, all, allbut, general, unread), the values (for
    general: the families in κ), approx (some value given as a decimal), the region of a
    general answer written as a set of intervals, and the final itself as text."""

    def __init__(self, kind, vals=(), approx=False, region=None, text=""):
        self.kind, self.vals, self.approx = kind, list(vals), approx
        self.region, self.text = region, text

    def __repr__(self):
        return "Answer(%s, %r)" % (self.kind, self.vals)


CASES_START, CASES_END = r"\begin{cases} ", r" \end{cases}"
CASE_TEXTS = {r"\text{αδύνατη}": NONE, r"\text{ταυτότητα}": ALL + "x"}


ARRAY_START, ARRAY_END = r"\begin{array}{l}", r"\end{array}"
CASE_TEXTS[r"\text{αδύνατη στο } \mathbb{R}"] = NONE
OR_TEX, AND_TEX, DOUBLE = r" \;\text{ ή }\; ", r" \;\text{ και }\; ", r" \text{ (διπλή)}"


def _conds(text):
    r"""Conditions "p = v", "p \neq v", "p < v", "p > v", "p \leq v", "p \geq v", "u < p < v"
    (either end may hold \leq) as (name, op, value)."""
    conds = []
    ops = {"=": "=", r"\neq": "!=", "<": "<", ">": ">", r"\leq": "<=", r"\geq": ">="}
    for c in [q for part in _top_split(text, ",") for q in part.split(AND_TEX)]:
        m = re.match(r"^(.*?)\s*(<|\\leq)\s*([^<]*?)\s*(<|\\leq)\s*(.*)$", c)
        if m:
            low = {"<": ">", r"\leq": ">="}[m.group(2)]
            conds += [(m.group(3).strip(), low, tex_value(m.group(1))),
                      (m.group(3).strip(), ops[m.group(4)], tex_value(m.group(5)))]
            continue
        m = re.match(r"^(.*?)\s*(=|\\neq|\\leq|\\geq|<|>)\s*(.*)$", c.strip())
        if not m:
            raise ValueError(c)
        conds.append((m.group(1).strip(), ops[m.group(2)], tex_value(m.group(3))))
    return conds


def _row_answer(ans, x):
    ans = ans.strip()
    if ans in CASE_TEXTS:
        return read_answer(CASE_TEXTS[ans], x)
    ans = ans.replace(DOUBLE, "").replace(OR_TEX, r", \quad ")
    return read_answer(ans, x)


def read_cases(final, x):
    """The rows of a discussion by the parameter's values, as cases or as an array of
    "condition: answer": (Answer, conditions); None when the final is neither."""
    f = final.strip()
    rows = []
    try:
        if f.startswith(CASES_START) and f.endswith(CASES_END):
            for row in _top_split(f[len(CASES_START):-len(CASES_END)], r" \\ "):
                parts = row.split(", & ")
                if len(parts) != 2:
                    return []
                rows.append((_row_answer(parts[0], x), _conds(parts[1])))
            return rows
        if f.startswith(ARRAY_START) and f.endswith(ARRAY_END):
            for row in f[len(ARRAY_START):-len(ARRAY_END)].split(r" \\[4pt] "):
                parts = row.split(r": \; ", 1)
                if len(parts) != 2:
                    return []
                rows.append((_row_answer(parts[1], x), _conds(parts[0])))
            return rows
    except (ValueError, SyntaxError, TypeError, sp.SympifyError):
        return []
    return None


def read_answer(final, x):
    """The Answer of a final in the printer's forms; kind "unread" when it is in none."""
    f = final.strip()
    if f.endswith(DOUBLE):
        f = f[:-len(DOUBLE)]  # a double root given alone
    rows = read_cases(f, x)
    if rows is not None:
        if not rows or any(a.kind == "unread" for a, _ in rows):
            return Answer("unread", text=f)
        ans = Answer("cases", text=f)
        ans.rows = rows
        return ans
    X = re.escape(sp.latex(x) if x.name not in "αβγ" else "{%s}" % x.name)
    X = "(?:%s|%s|\\{%s\\})" % (re.escape(x.name), X, re.escape(x.name))
    try:
        if f == NONE:
            return Answer("none", text=f)
        if f.startswith(ALL):
            return Answer("all", text=f)
        if f.startswith(ALLBUT):
            rest = re.sub("^" + X + r"\s*\\neq\s*", "", f[len(ALLBUT):])
            return Answer("allbut", [tex_value(p) for p in _top_split(rest, ",")], text=f)
        if f.endswith(FAMILY_END):
            body = f[:-len(FAMILY_END)]
            fams = [re.sub("^" + X + r"\s*=\s*", "", p.strip())
                    for p in body.split(r"\;\text{ ή }\;")]
            return Answer("general", [tex_value(p) for p in fams], text=f)
        f = re.sub(r"\s*\\quad\\left\(\\approx.*\\right\)$", "", f)  # the approximations
        m = re.match("^" + X + r"\s*\\in\s*(.*)$", f)
        if m:
            body = m.group(1).strip()
            if body.startswith(r"\left\{") and body.endswith(r"\right\}"):
                inner = body[len(r"\left\{"):-len(r"\right\}")]
                vals = [tex_value(p) for p in _top_split(inner, ",")]
                return Answer("set", vals, any(v.has(sp.Float) for v in vals), text=f)
            return Answer("general", region=tex_set(body), text=f)
        parts = _top_split(f, r", \quad")
        vals, approx = [], False
        for p in parts:
            m = re.match("^" + X + r"\s*(=|\\approx)\s*(.*)$", p.strip())
            if not m:
                return Answer("unread", text=f)
            val = tex_value(m.group(2))
            if m.group(1) != "=":
                approx = True
                val = val if val.has(sp.Float) else sp.Float(val, 30)
            vals.append(val)
        return Answer("set", vals, approx or any(v.has(sp.Float) for v in vals), text=f)
    except (ValueError, SyntaxError, TypeError, sp.SympifyError):
        return Answer("unread", text=f)


def _top_split(s, sep):
    """s split at sep where no bracket or brace is open."""
    out, depth, cur, i = [], 0, "", 0
    while i < len(s):
        if depth == 0 and s.startswith(sep, i):
            out.append(cur)
            cur, i = "", i + len(sep)
            continue
        ch = s[i]
        if s.startswith(r"\left", i) or ch in "{":
            depth += 1
        elif s.startswith(r"\right", i) or ch in "}":
            depth -= 1
        cur += ch
        i += 1
    out.append(cur)
    return [p.strip() for p in out if p.strip()]


_FUNCS = {r"\text{τοξημ}": "asin", r"\text{τοξσυν}": "acos", r"\text{τοξεφ}": "atan", r"\text{τοξσφ}": "acot",
          r"\text{ημ}": "sin", r"\text{συν}": "cos", r"\text{εφ}": "tan", r"\text{σφ}": "cot",
          r"\operatorname{acot}": "acot", r"\ln": "log", r"\log": "lg"}


def _lg(a, b=None):
    return sp.log(a, 10) if b is None else sp.log(a, b)


def tex_value(tex):
    """A value of the printer's LaTeX as a SymPy expression (κ is the integer κ)."""
    py = _tex_py(tex.strip())
    names = {"pi": sp.pi, "E": sp.E, "oo": sp.oo, "kappa": KAPPA, "lg": _lg, "Abs": sp.Abs,
             "sqrt": sp.sqrt, "root": sp.root, "log": sp.log, "sin": sp.sin, "cos": sp.cos,
             "tan": sp.tan, "cot": sp.cot, "asin": sp.asin, "acos": sp.acos, "atan": sp.atan,
             "acot": sp.acot,
             "Float": sp.Float}
    for c in "abcdfghjkmnpqrstuvwxyzαβγδζηθιλμνξρστυφχψω":
        names.setdefault(c, sp.Symbol(c, real=True))
    return parse_expr(py, local_dict=names, transformations=standard_transformations
                      + (implicit_multiplication_application, convert_xor))


def _tex_py(s):
    s = s.replace(r"\left", "").replace(r"\right", "").replace(r"\,", " ").replace(r"\;", " ")
    s = s.replace(r"\cdot", "*").replace(r"\infty", "oo").replace("κ", " kappa ")
    s = re.sub(r"(\d)\{,\}(\d)", r"\1.\2", s)
    out, i, bars = "", 0, 0
    while i < len(s):
        if s.startswith(r"\dfrac", i) or s.startswith(r"\frac", i):
            a, j = _braced(s, s.index("{", i))
            b, k = _braced(s, j)
            out += "((%s)/(%s))" % (_tex_py(a), _tex_py(b))
            i = k
        elif s.startswith(r"\sqrt[", i):
            j = s.index("]", i)
            n = s[i + 6:j]
            a, k = _braced(s, j + 1)
            out += "root(%s, %s)" % (_tex_py(a), n)
            i = k
        elif s.startswith(r"\sqrt", i):
            a, k = _braced(s, i + 5)
            out += "sqrt(%s)" % _tex_py(a)
            i = k
        elif s.startswith(r"\log_", i):
            j = i + 5
            b, j = _braced(s, j) if s[j] == "{" else (s[j], j + 1)
            arg, j = _func_arg(s, j)
            out += "lg(%s, %s)" % (arg, _tex_py(b))
            i = j
        elif any(s.startswith(name, i) for name in _FUNCS):
            name = next(n for n in _FUNCS if s.startswith(n, i))
            j = i + len(name)
            if s.startswith("^", j):  # ημ^{2} x: the power of the value
                p, j = _braced(s, j + 1) if s[j + 1] == "{" else (s[j + 1], j + 2)
                arg, j = _func_arg(s, j)
                out += "(%s(%s))**(%s)" % (_FUNCS[name], arg, _tex_py(p))
            else:
                arg, j = _func_arg(s, j)
                out += "%s(%s)" % (_FUNCS[name], arg)
            i = j
        elif s.startswith(r"\pi", i):
            out += " pi "
            i += 3
        elif s[i] == "^":
            a, j = _braced(s, i + 1) if s[i + 1] == "{" else (s[i + 1], i + 2)
            out += "**(%s)" % _tex_py(a)
            i = j
        elif s[i] == "|":
            out += "Abs(" if bars % 2 == 0 else ")"
            bars += 1
            i += 1
        elif s[i] in "{}":
            out += "(" if s[i] == "{" else ")"
            i += 1
        elif s[i] == "e" and not (i + 1 < len(s) and s[i + 1].isalpha()) and \
                not (i > 0 and s[i - 1].isalpha()):
            out += " E "
            i += 1
        elif s[i] == "\\":
            raise ValueError("unknown command at %r" % s[i:i + 12])
        else:
            out += s[i]
            i += 1
    if re.search(r"\d\.\d", out):
        # decimals are what they say, not binary fractions
        out = re.sub(r"(\d+\.\d+)", r"Float('\1', 30)", out)
    return out


def _func_arg(s, j):
    """The argument of a function name at s[j]: a bracket group or the next bare token."""
    while j < len(s) and s[j] == " ":
        j += 1
    if j < len(s) and s[j] == "(":
        depth = 0
        for k in range(j, len(s)):
            depth += {"(": 1, ")": -1}.get(s[k], 0)
            if depth == 0:
                return _tex_py(s[j + 1:k]), k + 1
    if j < len(s) and s[j] == "{":
        a, k = _braced(s, j)
        return _tex_py(a), k
    for cmd, groups in ((r"\dfrac", 2), (r"\frac", 2), (r"\sqrt", 1)):
        if s.startswith(cmd, j):
            k = j + len(cmd)
            for _ in range(groups):
                _, k = _braced(s, k)
            return _tex_py(s[j:k]), k
    m = re.match(r"\d+(?:\{,\}\d+|\.\d+)?|\\pi|[a-zα-ω]", s[j:])
    if not m:
        raise ValueError("no argument at %r" % s[j:j + 12])
    return _tex_py(m.group(0)), j + m.end()


def tex_set(tex):
    """A union of intervals written by the printer."""
    parts = []
    for piece in _top_split(tex, r"\cup"):
        m = re.match(r"^\\left([\[(])(.*)\\right([\])])$", piece.strip())
        if not m:
            raise ValueError("not an interval: %r" % piece)
        lo, hi = _top_split(m.group(2).replace(r"\,", " "), ",")
        parts.append(sp.Interval(tex_value(lo), tex_value(hi), m.group(1) == "(",
                                 m.group(3) == ")"))
    return sp.Union(*parts)


# --- the judge ----------------------------------------------------------------

def judge(text, level="l2", exact_check=True):
    r, ans, x = ask(text, level)
    v = Verdict(text, r, ans, x)
    if not r.get("ok"):
        return v
    if ans is None or x is None:
        return v  # no unknown
    if ans.kind == "unread":
        v.fault("the final cannot be read: %s" % r["final"][:80])
        return v
    t = Typed(text, x)
    if t.params:
        _judge_params(v, t, ans)
    else:
        _judge(v, t, ans, exact_check)
    return v


def _judge(v, t, sol, exact_check=True):
    kind = sol.kind
    final = v.result.get("final") or ""
    vals = [w for w in sol.vals if _real(w)] if kind == "set" else list(sol.vals)
    if kind == "allbut" and not vals:
        kind = "all"
    if kind in ("none",) or (kind == "set" and not vals):
        rs = t.roots()
        if rs:
            v.fault("impossible, but x ≈ %s solves it" % _fmt(rs[0]))
        return
    if kind == "set":
        _judge_set(v, t, sol, vals, final, exact_check)
        return
    if kind in ("all", "allbut"):
        _judge_all(v, t, vals, kind)
        return
    if kind == "general":
        _judge_general(v, t, sol)


def _judge_set(v, t, sol, vals, final, exact_check):
    approx = bool(sol.approx) or any(w.has(sp.Float) for w in vals)
    if approx and r"\approx" not in final:
        v.fault("decimal values not labelled as approximations")
    rs = t.roots()
    good = []
    for w in vals:
        if w.has(sp.Float):
            # a decimal is right when a root rounds to it
            tol = _printed_tol(w)
            n = _num(w)
            if n is None or not any(abs(r - n) <= tol for r in rs):
                v.fault("x ≈ %s does not solve it (no root within %s)" % (w, _fmt(tol)))
                continue
            good.append((n, tol))
            continue
        if not t.defined_exact(w):
            v.fault("x = %s is outside the domain" % w)
            continue
        res = t.residual(w)
        if res is None or res > mpmath.mpf("1e-30"):
            v.fault("x = %s does not solve it (residual %s)" % (w, _fmt(res)))
            continue
        if exact_check and t.exactly_zero(w) is False:
            v.fault("x = %s is not an exact root" % w)
            continue
        good.append((_num(w), 0))
    for r in rs:
        if not any(n is not None and abs(n - r) <= max(NEAR * max(1, abs(r)), tol)
                   for n, tol in good):
            v.fault("missed the root x ≈ %s" % _fmt(r))
            break


def _printed_tol(w):
    """Half a unit of the last digit the decimals of w were printed with (and a little)."""
    digits = max((len(str(f).rstrip("0").split(".")[1]) if "." in str(f).rstrip("0") else 0)
                 for f in w.atoms(sp.Float))
    return mpmath.mpf(10) ** (-digits) * mpmath.mpf("0.5001") + mpmath.mpf("1e-12")


def _judge_all(v, t, excluded, kind):
    pts = [mpmath.mpf(p) for p in (-7.3, -2.5, -1.1, -0.4, 0.3, 0.9, 1.7, 3.2, 6.6, 11.9)]
    for p in pts:
        f = t.at(p)
        if f is None:
            if not any(abs(_num(e) - p) < 1e-9 for e in excluded):
                v.fault("identity claimed, but undefined at x = %s" % _fmt(p))
                return
            continue
        if abs(f) > mpmath.mpf("1e-20"):
            v.fault("identity claimed, but false at x = %s" % _fmt(p))
            return
    for e in excluded:
        res = t.residual(e) if t.defined_exact(e) else None
        if res is not None and res < 1e-30:
            v.fault("x = %s excluded, but it solves the equation" % e)
    # gaps of the domain on the grid that the answer does not name
    undefined = [g for g in GRID if -40 < g < 40 and t.at(g) is None]
    for g in undefined:
        if not any(abs(_num(e) - g) < 1e-6 for e in excluded):
            v.fault("identity claimed, but undefined at x = %s" % _fmt(g))
            return


def _members(sol):
    ks = {s for w in sol.vals for s in sp.sympify(w).free_symbols if s.name == "κ"}
    return ks


def _judge_general(v, t, sol):
    ks = _members(sol)
    if sol.region is not None:
        _judge_region(v, t, sol)
        return
    if not sol.vals:
        v.fault("a family answer with no values")
        return
    if not ks:
        _judge_region(v, t, sol)
        return
    k = next(iter(ks))
    fams = []
    for w in sol.vals:
        for n in range(-4, 5):
            m = w.subs(k, n)
            if not t.defined_exact(m):
                v.fault("member %s (κ = %d) is outside the domain" % (m, n))
                return
            res = t.residual(m)
            if res is None or res > mpmath.mpf("1e-30"):
                v.fault("member %s (κ = %d) does not solve it" % (m, n))
                return
        a, b = _num(w.subs(k, 0)), _num(w.subs(k, 1))
        fams.append((a, b - a))
    for r in t.roots([g for g in GRID if -20 <= g <= 20]):
        if not any(_in_family(r, a, p) for a, p in fams):
            v.fault("missed the root x ≈ %s" % _fmt(r))
            return


def _in_family(r, a, p):
    if p == 0:
        return abs(r - a) < NEAR
    q = (r - a) / p
    return abs(q - mpmath.nint(q)) * abs(p) < NEAR * max(1, abs(r))


def _judge_region(v, t, sol):
    """A set written by the algebra system (intervals): sample inside and outside."""
    text = sol.text or ""
    for w in sol.vals:
        res = t.residual(w) if t.defined_exact(w) else None
        if res is None or res > mpmath.mpf("1e-30"):
            v.fault("sample point %s of the answer does not solve it" % w)
            return
    region = sol.region
    if region is None or r"\in" not in text:
        v.fault("a region answer without its set")
        return
    # inside the set every point solves it; outside, no point does
    for g in GRID:
        if not -30 < g < 30:
            continue
        inside = bool(region.contains(sp.nsimplify(g)))
        f = t.at(g)
        zero = f is not None and abs(f) < mpmath.mpf("1e-20")
        if inside and not zero:
            v.fault("x = %s is in the answer but does not solve it" % _fmt(g))
            return
        if zero and not inside:
            v.fault("x = %s solves it but is not in the answer" % _fmt(g))
            return


def _row_at(sol, sub):
    """The row of a cases answer whose conditions hold at the parameters' values."""
    names = {sp.latex(p): val for p, val in sub.items()}
    names.update({p.name: val for p, val in sub.items()})
    got = []
    for ans, conds in sol.rows:
        ok = True
        for name, op, val in conds:
            if name not in names:
                return None
            have = names[name]
            # a bound in the other parameters (a > b) at their values too
            val = val.subs({s_: names[s_.name] for s_ in getattr(val, "free_symbols", ())
                            if s_.name in names})
            ok = ok and {"=": have == val, "!=": have != val, "<": bool(have < val),
                         ">": bool(have > val), "<=": bool(have <= val),
                         ">=": bool(have >= val)}[op]
        if ok:
            got.append(ans)
    return got[0] if len(got) == 1 else None


def _judge_params(v, t, sol):
    """With parameters: at sample values each shown value solves the equation;
    a ✓ needs every real root at every sample. A cases answer is judged at the samples
    and at each value its rows name, by the row that holds there."""
    if sol.kind == "cases":
        values = list(PARAM_SAMPLES) + [val for _a, cs in sol.rows for _n, _e, val in cs
                                        if val.is_number]
        for val in values:
            sub = {p: val for p in t.params}
            row = _row_at(sol, sub)
            if row is None:
                v.fault("at %s no single row of the cases holds" % sub)
                return
            ti = t.sub(sub)
            if ti.f.has(sp.zoo, sp.nan):
                # the equation is not defined at this value: it has no solution
                if row.kind != "none":
                    v.fault("at %s the equation is undefined, yet %s" % (sub, row.text))
                    return
                continue
            inner = Verdict(v.text, v.result, row, v.x)
            if row.kind == "set":
                row = Answer("set", [sp.sympify(w).subs(sub) for w in row.vals], row.approx)
            _judge(inner, ti, row)
            for fl in inner.faults:
                v.fault("at %s: %s" % (sub, fl))
            if inner.faults:
                return
        return
    for i, _ in enumerate(PARAM_SAMPLES):
        sub = {p: PARAM_SAMPLES[(i + j) % len(PARAM_SAMPLES)] for j, p in enumerate(t.params)}
        ti = t.sub(sub)
        if sol.kind in ("set",):
            vals = []
            for w in sol.vals:
                m = sp.sympify(w).subs(sub)
                if m.has(sp.zoo, sp.nan) or not _real(m):
                    continue
                if not ti.defined_exact(m):
                    if v.checked:
                        v.fault("at %s the value %s is outside the domain" % (sub, m))
                    continue
                res = ti.residual(m)
                if res is None or res > mpmath.mpf("1e-30"):
                    v.fault("at %s the value %s does not solve it" % (sub, m))
                    return
                vals.append(_num(m))
            if v.checked:
                for r in ti.roots():
                    if not any(abs(n - r) < NEAR * max(1, abs(r)) for n in vals):
                        v.fault("✓, but at %s the root x ≈ %s is missed" % (sub, _fmt(r)))
                        return
        elif sol.kind in ("none", "all", "allbut", "general") and v.checked:
            inner = Verdict(v.text, v.result, sol, v.x)
            _judge(inner, ti, sol)
            for fl in inner.faults:
                v.fault("at %s: %s" % (sub, fl))
            if inner.faults:
                return


def _fmt(r):
    if r is None:
        return "undefined"
    try:
        return mpmath.nstr(r, 10)
    except Exception:
        return str(r)


# --- the steps' mathematics -------------------------------------------------------

IFF = r"\;\Leftrightarrow\;"


_TYPED = ((r"\left", ""), (r"\right", ""), ("{,}", ","), (r"\cdot", "*"), (r"\,", " "),
          (r"\;", " "), (r"\quad", " "))
_read_typed = tex_reader(_TYPED, sqrt="√(%s)", pi="π")


def tex_to_text(tex):
    """LaTeX of the Greek printer back to the way a pupil types it (enough for
    the chains of first-degree steps)."""
    return _read_typed(tex)


def step_forms(result):
    """Every displayed equation of the steps, as (step text, form text)."""
    forms = []
    for st in result.get("steps", []):
        m = st.get("m")
        if not m:
            continue
        for piece in m.split(IFF):
            if piece.count("=") == 1 and "<" not in piece and ">" not in piece:
                forms.append((st["t"], piece.strip()))
    return forms


def judge_steps(text, level="l2"):
    """Faults of the displayed chains of a first-degree answer: each form must
    have the same solutions as the answer (the one root, every x, or none)."""
    r, sol, x = ask(text, level)
    faults = []
    if not r.get("ok") or sol is None or x is None:
        return faults
    probes = [sp.Rational(-37, 7), sp.Rational(13, 11), sp.Rational(101, 3)]
    for step, form in step_forms(r):
        try:
            a, b = [P(tex_to_text(p)) for p in form.split("=")]
        except Exception as e:  # a form the translator cannot read is not judged
            continue
        d = sp.simplify(a - b)
        if sol.kind == "set" and len(sol.vals) == 1:
            v = sol.vals[0]
            if sp.simplify(d.subs(x, v)) != 0:
                faults.append("%s: %s is false at the root %s" % (step[:30], form, v))
            elif any(sp.simplify(d.subs(x, p)) == 0 for p in probes if p != v):
                faults.append("%s: %s holds away from the root" % (step[:30], form))
        elif sol.kind == "all":
            if any(sp.simplify(d.subs(x, p)) != 0 for p in probes):
                faults.append("%s: %s is no identity" % (step[:30], form))
        elif sol.kind == "none":
            if d.has(x) or d == 0:
                faults.append("%s: %s is not impossible" % (step[:30], form))
    return faults
