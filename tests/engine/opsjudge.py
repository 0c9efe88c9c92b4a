"""An independent judge of expression answers.

It sends an expression through `engine.run`, reads the LaTeX of the answer and of every
displayed step back into expressions with a reader of its own (not the engine's printer or
solver), and checks without trusting the engine:

- the final equals the input, numerically at sample points inside the domain and, for
  rational expressions, symbolically;
- every equality displayed in a step holds (each chain a = b = c, each line of a list);
- a factored final multiplies back and no factor is reducible over the rationals;
- Horner tables do their arithmetic right;
- the restrictions written are exactly the real zeros of the denominators as typed;
- a step done by the computer is marked `cas`, and a ✓ stands only beside a right answer.

    >>> judge("1/2 + 1/3").faults     # []
"""
import json
import re
import warnings

import sympy as sp
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application,
                                        parse_expr, rationalize, standard_transformations)

from engine import run
from engine.core import EV, P, lg, logb
from tests.engine.eqcheck import _braced as braced

TRANS = standard_transformations + (implicit_multiplication_application, convert_xor,
                                    rationalize)
FUNCS = {"ημ": "sin", "συν": "cos", "εφ": "tan", "σφ": "cot", "τοξημ": "asin",
         "τοξσυν": "acos", "τοξεφ": "atan"}
SPACES = ("\\qquad", "\\quad", "\\,", "\\;", "\\:", "\\!", "\\ ")
POINTS = (sp.Rational(37, 100), sp.Rational(173, 100), sp.Rational(-219, 100),
          sp.Rational(29, 10), sp.Rational(-7, 10), sp.Rational(411, 100), sp.Rational(-33, 10))
TOL = 1e-9


class Unreadable(Exception):
    """A LaTeX form this reader does not know (a label, a placeholder, a text)."""


def _group(s, i):
    """The content of the brace group starting at s[i] and the index after it."""
    if i >= len(s) or s[i] != "{":
        raise Unreadable(s)
    try:
        return braced(s, i)
    except ValueError:
        raise Unreadable(s) from None


def _left(s, i):
    """The content of \\left<c> ... \\right<c'> starting at s[i] and the index after it."""
    depth, j = 0, i
    while j < len(s):
        if s.startswith("\\left", j):
            depth += 1
            j += 5
        elif s.startswith("\\right", j):
            depth -= 1
            if depth == 0:
                return s[i + 5:j], j + 7
            j += 6
        else:
            j += 1
    raise Unreadable(s)


_SIMPLE_ARG = re.compile(r"\s*(\d+(?:\{,\}\d+)?)?\s*(\\pi|\{[^{}]\}|[a-zA-Zα-ω])?")


def _function(s, i, name):
    """A function name at s[i:] already consumed: its power and argument."""
    power = None
    if s.startswith("^", i):
        if s.startswith("^{", i):
            power, i = _group(s, i + 1)
        else:
            power, i = s[i + 1], i + 2
    while True:
        for sp_ in SPACES:
            if s.startswith(sp_, i):
                i += len(sp_)
                break
        else:
            if i < len(s) and s[i] == " ":
                i += 1
                continue
            break
    if s.startswith("\\frac", i) or s.startswith("\\dfrac", i):
        j = i + (6 if s.startswith("\\dfrac", i) else 5)
        a, j = _group(s, j)
        b, j = _group(s, j)
        arg = "(" + conv(a) + ")/(" + conv(b) + ")"
    elif s.startswith("\\left(", i) or s.startswith("\\left|", i):
        inner, j = _left(s, i)
        arg = conv(inner[1:] if inner else inner)
        if s.startswith("\\left|", i):
            arg = "Abs(" + arg + ")"
    else:
        m = _SIMPLE_ARG.match(s, i)
        if not m or not (m.group(1) or m.group(2)):
            raise Unreadable(s)
        num = (m.group(1) or "").replace("{,}", ".")
        let = m.group(2) or ""
        let = "pi" if let == "\\pi" else let.strip("{}")
        arg = "*".join(p for p in (num, let) if p)
        j = m.end()
        if s.startswith("°", j):  # an angle in degrees: ημ30°
            arg, j = "(" + arg + ")*pi/180", j + 1
    out = name + "(" + arg + ")"
    if power is not None:
        out = "(" + out + ")**(" + conv(power) + ")"
    return " " + out + " ", j


def conv(s):
    """LaTeX of the Greek printer -> a text for SymPy's parser."""
    out, i = [], 0
    while i < len(s):
        if s.startswith("\\dfrac", i) or s.startswith("\\frac", i):
            i += 6 if s.startswith("\\dfrac", i) else 5
            a, i = _group(s, i)
            b, i = _group(s, i)
            out.append("((" + conv(a) + ")/(" + conv(b) + "))")
        elif s.startswith("\\sqrt", i):
            i += 5
            n = "2"
            if s.startswith("[", i):
                j = s.index("]", i)
                n, i = s[i + 1:j], j + 1
            a, i = _group(s, i)
            out.append("real_root((" + conv(a) + "), " + n + ")")
        elif s.startswith("\\left", i):
            kind = s[i + 5:i + 6]
            inner, i = _left(s, i)
            body = conv(inner[1:] if kind in "([|" else inner)
            out.append(("Abs(" if kind == "|" else "(") + body + ")")
        elif s.startswith("\\cdot", i) or s.startswith("\\times", i):
            i += 5 if s.startswith("\\cdot", i) else 6
            out.append("*")
        elif any(s.startswith(x, i) for x in SPACES):
            i += next(len(x) for x in SPACES if s.startswith(x, i))
            out.append(" ")
        elif s.startswith("\\text{", i):
            name, i = _group(s, i + 5)
            if name not in FUNCS:
                raise Unreadable(s)
            text, i = _function(s, i, FUNCS[name])
            out.append(text)
        elif s.startswith("\\ln", i):
            text, i = _function(s, i + 3, "log")
            out.append(text)
        elif s.startswith("\\log_", i):
            base, i = _group(s, i + 5)
            text, i = _function(s, i, "LOGB")
            out.append(text.replace("LOGB(", "log_to(" + conv(base) + ", "))
        elif s.startswith("\\log", i):
            text, i = _function(s, i + 4, "lg")
            out.append(text)
        elif s.startswith("\\pi", i):
            i += 3
            out.append(" pi ")
        elif s.startswith("\\infty", i):
            i += 6
            out.append(" oo ")
        elif s.startswith("{,}", i):
            i += 3
            out.append(".")
        elif s[i] == "^":
            if s.startswith("^{", i):
                a, i = _group(s, i + 1)
            else:
                a, i = s[i + 1], i + 2
            out.append("**(" + conv(a) + ") ")
        elif s[i] == "{":
            a, i = _group(s, i)
            out.append("(" + conv(a) + ")")
        elif s[i] == "°":
            i += 1
            out.append("*(pi/180) ")
        elif s[i] == ":":
            i += 1
            out.append("/")
        elif s[i] == "\\" or s[i] in "_!&\"'<>[]":
            raise Unreadable(s)
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def _log_to(b, a):
    return sp.log(a) / sp.log(b)


def _lg(a):
    return sp.log(a) / sp.log(10)


def read_tex(tex, names):
    """The expression a piece of LaTeX shows; symbols named as in `names`."""
    text = conv(tex)
    local = {"real_root": sp.real_root, "log_to": _log_to, "lg": _lg, "pi": sp.pi, "oo": sp.oo,
             "e": sp.E, "Abs": sp.Abs, "sin": sp.sin, "cos": sp.cos, "tan": sp.tan,
             "cot": sp.cot, "asin": sp.asin, "acos": sp.acos, "atan": sp.atan, "log": sp.log}
    for n in names:
        local[n] = sp.Symbol(n, real=True)
    try:
        e = parse_expr(text, local_dict=local, transformations=TRANS)
    except Exception as err:
        raise Unreadable(tex) from err
    if not isinstance(e, sp.Expr):
        raise Unreadable(tex)
    return e


def split_top(s, sep):
    """s cut at every `sep` outside braces and \\left ... \\right."""
    parts, depth, cur, i = [], 0, "", 0
    while i < len(s):
        if s.startswith("\\left", i):
            depth += 1
        elif s.startswith("\\right", i):
            depth -= 1
        if s[i] == "{":
            depth += 1
        elif s[i] == "}":
            depth -= 1
        if depth == 0 and s.startswith(sep, i):
            parts.append(cur)
            cur, i = "", i + len(sep)
            continue
        cur += s[i]
        i += 1
    parts.append(cur)
    return parts


LINE_SEPS = (", \\qquad ", ", \\quad ", "\\;\\Rightarrow\\;", "\\Leftrightarrow")


def lines_of(m):
    lines = [m]
    for sep in LINE_SEPS:
        lines = [p for line in lines for p in split_top(line, sep)]
    return [line.strip() for line in lines if line.strip()]


def _value(e, pt):
    try:
        v = complex(sp.N(e.subs(pt), 30))
    except (TypeError, ValueError, ZeroDivisionError, AttributeError):
        return None
    if v != v or abs(v) == float("inf") or abs(v.imag) > 1e-12 * max(1.0, abs(v.real)):
        return None
    return v.real


def agree(a, b, names, guard=None, need=2):
    """a and b take the same value at the sample points where both (and guard) are defined.

    Returns True, False, or None when too few points could be compared."""
    syms = {n: sp.Symbol(n, real=True) for n in names}
    free = sorted({s.name for s in (a.free_symbols | b.free_symbols)})
    if any(n not in syms for n in free):
        return None
    if not free:
        va, vb = _value(a, {}), _value(b, {})
        if va is None or vb is None:
            return None
        return abs(va - vb) <= TOL * max(1.0, abs(va))
    seen = 0
    for k in range(len(POINTS)):
        pt = {syms[n]: POINTS[(k + 2 * j) % len(POINTS)] + j for j, n in enumerate(free)}
        if guard is not None and _value(guard, pt) is None:
            continue
        va, vb = _value(a, pt), _value(b, pt)
        if va is None or vb is None:
            continue
        if abs(va - vb) > TOL * max(1.0, abs(va)):
            return False
        seen += 1
    return True if seen >= need else None


class Verdict:
    def __init__(self, text, op, result):
        self.text, self.op, self.result = text, op, result
        self.faults = []

    def fault(self, what):
        self.faults.append(what)

    @property
    def ticked(self):
        return "✓" in (self.result.get("check") or "")

    def __repr__(self):
        r = self.result
        return "%s [%s] -> %s | %s | %s" % (self.text, self.op, r.get("final") or r.get("err"),
                                           r.get("check"), "; ".join(self.faults))


def ask(text, op="auto", level="l2"):
    return json.loads(run(json.dumps({"kind": "expr", "text": text, "op": op,
                                      "level": level})))


_FRAC = r"\d+(?:[.,]\d+)?\s*/\s*\d+(?:[.,]\d+)?"
_FRAC_NEXT = re.compile(r"(?<![\w.,)^/])(%s)(?=\s*[:\uff1a÷])|(?<=[:\uff1a÷])(\s*)(%s)(?![\w.,(^/])"
                        % (_FRAC, _FRAC))


def _bracket_fractions(text):
    """A fraction of numbers beside a division sign is one number: 2/3 : 4/9."""
    return _FRAC_NEXT.sub(lambda m: "(" + m.group(1) + ")" if m.group(1) else
                          m.group(2) + "(" + m.group(3) + ")", text)


def typed(text):
    """The expression as typed (a division A : B with letters as the quotient)."""
    text = _bracket_fractions(text)
    sides = re.split("[:\uff1a÷]", text)
    if len(sides) == 2 and all(s.strip() for s in sides):
        a, b = P(sides[0]), P(sides[1])
        # letters as written decide, even when they cancel: e − 0·x + 2 : 3 is (e + 2)/3
        if (P(sides[0], evaluate=False).free_symbols
                or P(sides[1], evaluate=False).free_symbols):
            return a / b, [sides[0], sides[1]]
    return P(text), None


def typed_dens(text):
    """The denominators with letters of the expression as typed (the divisor included)."""
    dens = []
    sides = re.split("[:\uff1a÷]", text)
    pieces = sides if len(sides) == 2 else [text]
    raws = [P(p, evaluate=False) for p in pieces]
    if len(sides) == 2 and (raws[0].free_symbols or raws[1].free_symbols):
        dens.append(EV(raws[1]))
    for raw in raws:
        for n in sp.preorder_traversal(raw):
            if n.is_Pow and n.exp.is_number and n.exp < 0 and n.base.free_symbols:
                dens.append(EV(n.base))
    return dens


def real_zeros(dens, x):
    vals = set()
    for d in dens:
        num = sp.fraction(sp.together(d))[0]
        if num.free_symbols != {x} or not num.is_polynomial(x):
            return None
        vals |= set(sp.solveset(num, x, sp.S.Reals))
    return vals


_NEQ = re.compile(r"\$([^$]*?)\\neq ([^$]*)\$")


def written_restrictions(res, x):
    """The values v of every "x ≠ v" written in the steps and the note."""
    texts = [st.get("t", "") for st in res.get("steps", [])] + [res.get("note") or ""]
    vals = set()
    for t in texts:
        for lhs, rhs in _NEQ.findall(t):
            if lhs.strip() == x.name:
                vals.add(read_tex(rhs, [x.name]))
    return vals


def _check_steps(v, names, guard):
    for st in v.result.get("steps", []):
        if "tab" in st:
            _check_table(v, st)
            continue
        m = st.get("m")
        if not m:
            continue
        for line in lines_of(m):
            _check_chain(v, line, names, guard)


def _check_chain(v, line, names, guard):
    if "\\neq" in line or "\\approx" in line or "\\in" in line:
        return
    parts = [p for p in split_top(line, "=")]
    exprs = []
    for p in parts:
        try:
            exprs.append((p.strip(), read_tex(p, names)))
        except Unreadable:
            exprs.append((p.strip(), None))
    known = [(t, e) for t, e in exprs if e is not None]
    for (ta, a), (tb, b) in zip(known, known[1:]):
        if agree(a, b, names, guard) is False:
            v.fault("step shows %s = %s, which is false" % (ta, tb))


def _check_table(v, st):
    tab = st["tab"]
    if tab.get("cls") != "horner":
        return
    try:
        head = [read_tex(c, []) for c in tab["head"]]
        mid = [read_tex(c, []) if c else None for c in tab["rows"][0]]
        bot = [read_tex(c, []) if c else None for c in tab["rows"][1]]
    except Unreadable:
        v.fault("unreadable Horner table")
        return
    coeffs, r = head[:-1], head[-1]
    n = len(coeffs)
    if len(mid) != n + 1 or len(bot) != n + 1 or bot[0] != coeffs[0]:
        v.fault("Horner table of the wrong shape")
        return
    for k in range(1, n):
        if sp.simplify(mid[k] - r * bot[k - 1]) != 0 or sp.simplify(bot[k] - coeffs[k]
                                                                     - mid[k]) != 0:
            v.fault("Horner table wrong in column %d" % k)
            return
    if "(το τελευταίο υπόλοιπο είναι 0)" in st.get("t", "") and bot[n - 1] != 0:
        v.fault("Horner table ends in %s, not 0" % bot[n - 1])


def _final_value(v, names, guard):
    """The exact value the final shows, checked against its approximation."""
    fin = v.result.get("final")
    if fin is None:
        v.fault("no final")
        return None
    exact, _, approx = fin.partition("\\approx")
    last = split_top(exact, "=")[-1]
    try:
        val = read_tex(last, names)
    except Unreadable:
        v.fault("unreadable final %r" % fin)
        return None
    if approx.strip():
        a = read_tex(approx, names)
        if val.free_symbols or abs(float(sp.N(val - a))) > 1e-5 * max(1, abs(float(sp.N(val)))):
            v.fault("approximation %s does not match %s" % (approx.strip(), last))
    for part in split_top(exact, "=")[:-1]:
        try:
            e = read_tex(part, names)
        except Unreadable:
            continue
        if agree(e, val, names, guard) is False:
            v.fault("the final's left side %s is not its value" % part.strip())
    return val


def _irreducible(f):
    try:
        c, fl = sp.factor_list(f)
    except Exception:
        return True
    if len(fl) > 1 or any(k > 1 for _, k in fl):
        return False
    return True


def _check_factored(v, names):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # factors read unevaluated may hold SymPy tuples
        _check_factors(v, names)


def _check_factors(v, names):
    fin = (v.result.get("final") or "").partition("\\approx")[0]
    last = split_top(fin, "=")[-1]
    try:
        text = conv(last)
    except Unreadable:
        v.fault("unreadable factored final")
        return
    local = {n: sp.Symbol(n, real=True) for n in names}
    local.update({"real_root": sp.real_root, "sin": sp.sin, "cos": sp.cos, "tan": sp.tan,
                  "log": sp.log, "pi": sp.pi})
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            form = parse_expr(text, local_dict=local, transformations=TRANS, evaluate=False)
    except Exception:
        v.fault("unreadable factored final")
        return
    if not isinstance(form, sp.Expr):
        v.fault("factored final is not an expression")
        return
    for f in sp.Mul.make_args(form):
        if not isinstance(f, sp.Expr):
            continue
        b, k = f.as_base_exp()
        if k.is_number and k.is_negative:
            continue  # a denominator is not a factor of the polynomial
        try:
            b = sp.expand(EV(b))
            if not b.free_symbols or not b.is_polynomial(*b.free_symbols):
                continue
            syms = sorted(b.free_symbols, key=str)
            coeffs = sp.Poly(b, *syms).coeffs()
            if len(coeffs) > 1:
                for k in (sp.pi, sp.E):
                    if all(c.as_powers_dict().get(k, 0) != 0 and
                           sp.sympify(c.as_powers_dict().get(k, 0)).is_positive
                           for c in coeffs):
                        v.fault("factor %s still has the constant factor %s" % (
                            sp.sstr(b), k))
            if not all(c.is_Rational for c in coeffs):
                continue
        except (AttributeError, TypeError, sp.PolynomialError):
            continue  # a logarithm read unevaluated: not a polynomial factor
        if not _irreducible(b):
            v.fault("factor %s still factors over the rationals" % sp.sstr(b))


def judge(text, op="auto", level="l2"):
    """Send the expression through the engine and check what comes back."""
    res = ask(text, op, level)
    v = Verdict(text, op, res)
    if not res.get("ok"):
        return v
    e, division = typed(text)
    letters = P(text, evaluate=False).free_symbols if division is None else set().union(
        *(P(s, evaluate=False).free_symbols for s in division))
    names = sorted(s.name for s in letters | e.free_symbols)
    dens = typed_dens(text)
    guard = sp.Mul(*[1 / d for d in dens]) if dens else None
    _check_steps(v, names, guard)
    for st in res["steps"]:
        if "υπολογιστή" in st.get("t", "") and not res.get("cas"):
            v.fault("a step by the computer without cas")
    _check_words(v, text, e, names)
    poly_div = division is not None and (res.get("final") or "").startswith("π(x)")
    if poly_div:
        _check_division(v, e, division, names)
        return v
    val = _final_value(v, names, guard)
    if val is None:
        return v
    ok = agree(e, val, names, guard, need=2)
    if ok is not True and e.free_symbols and ok is None:
        ok = True if sp.simplify(e - val) == 0 else None
    if ok is False or (ok is None and not e.free_symbols and sp.simplify(e - val) != 0):
        v.fault("final %s is not the input's value%s" % (sp.sstr(val),
                                                            " (with ✓)" if v.ticked else ""))
    elif ok is True and e.free_symbols and e.is_rational_function() and \
            val.is_rational_function() and sp.cancel(sp.together(sp.expand(e - val))) != 0:
        v.fault("final differs from the input symbolically")
    if op == "factor":
        _check_factored(v, names)
    x = sp.Symbol(names[0], real=True) if len(names) == 1 else None
    if x is not None and dens and op != "factor" and not P(text).has(sp.log, lg, logb):
        want = real_zeros(dens, x)
        if want is not None:
            got = written_restrictions(res, x)
            if got != want:
                v.fault("restrictions %s, the denominators vanish at %s" % (
                    sorted(map(str, got)), sorted(map(str, want))))
    return v


NO_CANCEL = "δεν έχουν κοινό παράγοντα"
NOTHING = "ήδη στην απλούστερη μορφή"


def _written_fraction(text):
    raw = P(text, evaluate=False)
    num, den = sp.Integer(1), sp.Integer(1)
    for f in sp.Mul.make_args(raw):
        if f.is_Pow and f.exp.is_number and f.exp.is_negative:
            den *= EV(f.base) ** EV(-f.exp)
        else:
            num *= EV(f)
    return sp.expand(num), sp.expand(den)


def _check_words(v, text, e, names):
    """What the step texts claim agrees with the mathematics."""
    said = " ".join(st.get("t", "") for st in v.result.get("steps", []))
    if NO_CANCEL in said and not re.search("[:\uff1a÷]", text):
        num, den = _written_fraction(text)
        g = sp.gcd(num, den) if num.is_polynomial() and den.is_polynomial() else 1
        if sp.sympify(g).free_symbols:
            v.fault("says no common factor, but %s is one" % sp.sstr(g))
    if NOTHING in said:
        fin = v.result.get("final") or ""
        try:
            shown = read_tex(split_top(fin, "=")[-1], names)
        except Unreadable:
            return
        raw = P(text, evaluate=False)
        if sp.srepr(shown) != sp.srepr(EV(raw)) and len(split_top(fin, "=")) == 1 and \
                conv(fin).replace(" ", "") != "":
            from engine.core import LR
            if LR(raw).replace(" ", "") != fin.replace(" ", ""):
                v.fault("says already simplest, yet the final %s differs from the input" % fin)


def _check_division(v, e, division, names):
    A, B = (sp.expand(P(s)) for s in division)
    fin = v.result["final"]
    m = re.match(r"π\(x\) = (.*), \\quad υ\(x\) = (.*)$", fin)
    if not m:
        v.fault("division final %r" % fin)
        return
    q, r = (read_tex(g, names) for g in m.groups())
    if sp.expand(B * q + r - A) != 0:
        v.fault("division: divisor·quotient + remainder is not the dividend")
    x = sp.Symbol(names[0], real=True)
    if r != 0 and r.has(x) and sp.degree(r, x) >= sp.degree(B, x):
        v.fault("division: remainder of too high a degree")
