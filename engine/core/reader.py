"""The reader: typed exercise text to SymPy (`prep`, `P`), relations, the unknown, the preview."""
import html
import keyword
import math
import re
from fractions import Fraction

from sympy import (Abs, Add, Basic, E, Expr, Float, Function, Integer, Mul, Number, Pow,
                   Rational, Symbol, Tuple, acos, asin, atan, cos, cot, exp, log, oo, pi,
                   sin, sqrt, tan)
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application,
                                        parse_expr, rationalize, standard_transformations)

from . import texts
from .logs import lg, logb
from .printer import EV, LR, tidy
from .records import Fail
from .symbols import GREEK, LETTERS, LT, VARIABLES, sym

TRANS = standard_transformations + (implicit_multiplication_application, convert_xor,
                                    rationalize)
RELS = ("<=", ">=", "!=", "<", ">", "=")

MAX_LEN = 500   # characters of one piece of text the reader reads
# Nesting of brackets, powers and signs. Deeper trees overflow the stack of the runtime in the
# page's worker, which then dies instead of raising RecursionError.
MAX_DEPTH = 30
MAX_DIGITS = 20000     # digits of a number the reader lets through
MAX_EXP_DIGITS = 4     # digits of a numeric exponent

_FUNCS = ("asin", "acos", "atan", "sin", "cos", "tan", "cot", "sqrt", "exp", "log", "lg")
_FN = "|".join(_FUNCS)
_NUM = r"\d+(?:[.,]\d+)?"
_SMALL = "a-zα-ω"

_CHARS = [("\u2212", "-"), ("\u2013", "-"), ("\u2014", "-"), ("\u00b7", "*"), ("\u00d7", "*"),
          ("\u22c5", "*"), ("\u00f7", "/"), ("\uff1a", "/"), ("²", "^2"), ("³", "^3"),
          ("⁴", "^4"), ("π", "pi"), ("∞", "oo"), ("√", "sqrt"), ("≤", "<="), ("\u2a7d", "<="),
          ("≥", ">="), ("\u2a7e", ">="), ("\uff1d", "="), ("\u00a0", " "), ("ς", "σ"),
          ("\u2219", "*"), ("'", ""), ("\u2019", "")]
_NAMES = [("τοξημ", "asin"), ("τοξσυν", "acos"), ("τοξεφ", "atan"), ("ημ", "sin"),
          ("συν", "cos"), ("εφ", "tan"), ("σφ", "cot"), ("ρίζα", "sqrt"), ("ριζα", "sqrt")]


def _fail_read(text):
    return Fail(texts.CANNOT_READ.format(html.escape(text.strip())))


def _matching(s, i):
    """Index just past the bracket group that opens at s[i] == "(", or -1."""
    depth = 0
    for j in range(i, len(s)):
        if s[j] == "(":
            depth += 1
        elif s[j] == ")":
            depth -= 1
            if depth == 0:
                return j + 1
    return -1


def _degrees(m):
    q = Fraction(m.group(1).replace(",", ".")) / 180
    if q.denominator == 1:
        return "(%d*pi)" % q.numerator
    return "(%d*pi/%d)" % (q.numerator, q.denominator)


def _log_base(s):
    def num(t):
        return t.replace(",", ".")

    s = re.sub(r"log_\{?(%s|[%s])\}?\s*\(" % (_NUM, _SMALL),
               lambda m: "LB(%s, " % num(m.group(1)), s)
    arg = r"(sqrt\([^()]*\)|sqrt\s*%s|%s|[%s](?![%s]))" % (_NUM, _NUM, _SMALL, LT)

    def bare(m):
        a = m.group(2)
        if a.startswith("sqrt") and not a.startswith("sqrt("):
            a = "sqrt(%s)" % a[4:].strip()
        return "LB(%s, %s)" % (num(m.group(1)), num(a))

    return re.sub(r"log_\{?(%s|[%s])\}?\s*%s" % (_NUM, _SMALL, arg), bare, s)


def _trig_pow(s):
    pat = re.compile(r"(asin|acos|atan|sin|cos|tan|cot|log|lg|ln)\^(\d+)\s*")
    pos = 0
    for _ in range(len(s) + 1):
        m = pat.search(s, pos)
        if not m:
            break
        f, n, j = m.group(1), m.group(2), m.end()
        if j < len(s) and s[j] == "(":
            k = _matching(s, j)
            if k < 0:
                pos = m.end()
                continue
            arg = s[j + 1:k - 1]
        else:
            a = re.match(r"[\d.]*[%s]?" % LT, s[j:])
            k = j + a.end()
            arg = a.group(0)
        if not arg:
            pos = m.end()
            continue
        new = "(%s(%s))^%s" % (f, arg, n)
        s = s[:m.start()] + new + s[k:]
        pos = m.start() + len(new)
    return s


def _abs_bars(s):
    out, depth = [], 0
    for ch in s:
        if ch != "|":
            out.append(ch)
            continue
        before = "".join(out).rstrip()
        if depth and before and before[-1] not in "+-*/^(=<>,":
            out.append(")")
            depth -= 1
            continue
        if before and (before[-1].isalnum() or before[-1] == ")") and \
                not re.search(r"(?<![%s])(%s)$" % (LT, _FN), before):
            out.append("*")
        out.append("Abs(")
        depth += 1
    if depth:
        raise Fail(texts.OPEN_BAR)
    return "".join(out)


def _wrap_calls(s, head):
    """A function name directly followed by head(...) gets it in brackets: ln|x| → ln(|x|)."""
    pat = re.compile(r"(%s)%s\(" % (_FN, head))
    for _ in range(len(s)):
        m = pat.search(s)
        if not m:
            break
        j = m.end(1)
        k = _matching(s, m.end() - 1)
        if k < 0:
            break
        s = s[:j] + "(" + s[j:k] + ")" + s[k:]
    return s


def _roots(s):
    s = re.sub(r"(?<=[0-9%s)])%ssqrt" % (LT, "".join("(?<!%s)" % f for f in _FUNCS)), "*sqrt", s)
    s = re.sub(r"sqrt\s*(\d+(?:\.\d+)?|pi(?![%s(])|[%s](?![%s(]))" % (LT, LT, LT), r"sqrt(\1)", s)
    s = _wrap_calls(re.sub(r"sqrt\s+\(", "sqrt(", s), "sqrt")
    if re.search(r"sqrt(?!\s*\()", s):
        raise Fail(texts.ROOT_ARG)
    return s


def _fun_args(s):
    def with_pi(m):
        num, var = m.group(2) or "", m.group(3) or ""
        arg = (num + "*" if num else "") + "pi" + ("*" + var.lstrip("*") if var else "")
        return "%s(%s)" % (m.group(1), arg)

    s = re.sub(r"(?<![%s])(%s)(\d+(?:\.\d+)?)?pi(\*?[%s])?(?=$|[\s+\-*=<>)^,])"
               % (LT, _FN, LT), with_pi, s)
    s = re.sub(r"(?<![%s])(%s)(\d+(?:\.\d+)?[%s]?|[%s])(?=$|[\s+\-*/=<>)^,])"
               % (LT, _FN, LT, LT), r"\1(\2)", s)
    if re.search(r"(?<![%s])(%s)(?=\d|pi)" % (LT, _FN), s):
        raise Fail(texts.FUNC_ARG)
    return s


_BAD_GREEK = re.compile(r"[\u0386-\u03a9\u03ac-\u03b0\u03ca-\u03ce\u1f00-\u1fff]")
_GREEK_RUN = re.compile(r"[\u0370-\u03ff\u1f00-\u1fff]+")


def _greek_left(s):
    m = _BAD_GREEK.search(s)
    if not m:
        return
    for run in _GREEK_RUN.finditer(s):
        if run.start() <= m.start() < run.end():
            raise Fail(texts.BAD_GREEK.format(html.escape(run.group(0))))


def prep(text):
    """Typed text to the parser's notation: '2ημx+√(x+1)' → '2*sin(x)+sqrt(x+1)'."""
    if not isinstance(text, str):
        raise Fail(texts.TEXT_NOT_TEXT)
    s = text.strip()
    if not s:
        raise Fail(texts.EMPTY)
    if len(s) > MAX_LEN:
        raise Fail(texts.TOO_LONG.format(MAX_LEN))
    # άπειρο first: its π must not become a product
    s = re.sub(r"(?<![%sά-ώ])άπειρο(?![%sά-ώ])" % (LT, LT), "∞", s)
    s = re.sub(r"π\s*(?=[%s√|])" % _SMALL, "π*", s)
    s = re.sub(r"(?<=[%s0-9)])(?<!τοξ)(τοξ|ημ|συν|εφ|σφ|ln|log)" % _SMALL, r"*\1", s)
    for a, b in _NAMES:
        s = s.replace(a, b)
    s = re.sub(r"(?<=[%s])%sπ" % (LT, "".join("(?<!%s)" % f for f in _FUNCS + ("ln",))),
               "*π", s)
    for a, b in _CHARS:
        s = s.replace(a, b)
    s = s.replace(":", "/")
    s = re.sub(r"(%s)\s*°" % _NUM, _degrees, s)
    s = _log_base(s)
    s = _trig_pow(s)
    s = re.sub(r"(?<![%s])(ln|log)(?![A-Z_])" % LT,
               lambda m: "log" if m.group(1) == "ln" else "lg", s)
    s = re.sub(r"(?<=\d),(?=\d)", ".", s)
    if re.search(r"\d*\.\d+\.\d", s) or re.search(r"\d\.\d*\.", s):
        raise Fail(texts.COMMA)
    s = re.sub(r"(?<![%s])inf(?![%s])" % (LT, LT), "oo", s)
    s = _abs_bars(s)
    s = _wrap_calls(s, "Abs")
    s = _roots(s)
    s = _fun_args(s)
    _greek_left(s)
    # 2x is a product: never let the tokenizer read 0x10, 1e5 or 2j as one number
    return re.sub(r"(?<=[0-9])(?=[%s])" % LT, "*", s)


# The mathematics alphabet after prep: anything else never reaches the parser.
_ALLOWED = re.compile(r"[0-9%s.+\-*/^(),\s]*" % LT)
_KNOWN = frozenset(_FUNCS + ("Abs", "LB", "pi", "oo", "E", "e"))
_INSIDE = ("sin", "cos", "tan", "cot", "sqrt", "exp", "log", "lg", "pi", "Abs", "LB", "oo")


def _nesting(s):
    """How deep the parsed tree can get: brackets, chains of powers and of signs."""
    chains, deepest, last = [0], 0, "("
    for ch in s.replace("**", "^"):
        if ch.isspace():
            continue
        if ch == "(":
            chains.append(0)
        elif ch == ")":
            if len(chains) > 1:
                chains.pop()
        elif ch == "^":
            chains[-1] += 1
        elif ch in "+-" and last in "(^*/+-,":
            chains[-1] += 1
        elif ch in "+-*/,":
            chains[-1] = 0
        last = ch
        deepest = max(deepest, len(chains) - 1 + sum(chains))
    return deepest


def _check_commas(s):
    """The one comma the parser may see separates the base and argument of LB(b, a)."""
    stack = []
    for i, ch in enumerate(s):
        if ch == "(":
            stack.append([s[max(0, i - 2):i] == "LB", 0])
        elif ch == ")":
            if stack:
                stack.pop()
        elif ch == ",":
            if not stack or not stack[-1][0] or stack[-1][1]:
                raise Fail(texts.COMMA)
            stack[-1][1] += 1


def _check_alphabet(s, text):
    if not _ALLOWED.fullmatch(s):
        raise _fail_read(text)
    if re.search(r"\.(?!\d)|\(\s*\)", s):
        raise _fail_read(text)
    _check_commas(s)
    if _nesting(s) > MAX_DEPTH:
        raise Fail(texts.TOO_COMPLEX)
    for w in re.findall(r"[%s]+" % LT, s):
        if w in _KNOWN:
            continue
        if keyword.iskeyword(w) or any(n in w for n in _INSIDE):
            raise _fail_read(text)


def _kept(f):
    def call(*args, **kwargs):
        kwargs["evaluate"] = False
        return f(*args, **kwargs)
    call.__name__ = f.__name__
    return call


def _names(evaluate):
    ns = {c: sym(c) for c in VARIABLES}
    funcs = {"Abs": Abs, "lg": lg, "log": log, "sqrt": sqrt, "sin": sin, "cos": cos, "tan": tan,
             "cot": cot, "exp": exp, "asin": asin, "acos": acos, "atan": atan, "LB": logb}
    if not evaluate:
        funcs = {name: _kept(f) for name, f in funcs.items()}
    ns.update(funcs)
    ns.update({"e": E, "E": E, "pi": pi, "oo": oo})
    return ns


_GLOBALS = {"__builtins__": {}, "Integer": Integer, "Float": Float, "Rational": Rational,
            "Number": Number, "Symbol": Symbol, "Function": Function, "Add": Add, "Mul": Mul,
            "Pow": Pow}
_NS = {True: _names(True), False: _names(False)}


def _magnitude(e):
    """log10 bound of a numeric subtree's size (None when not a plain number); Fail when the
    value would have more digits than we can work with."""
    if e.is_Rational:
        return math.log10(max(abs(e.p), e.q, 1))
    if e.is_Float:
        return max(math.log10(abs(float(e))), 0) if e != 0 else 0.0
    sizes = [_magnitude(a) for a in e.args]
    if not e.args or any(m is None for m in sizes):
        if e.is_Pow and sizes[1] is not None and sizes[1] > MAX_EXP_DIGITS:
            raise Fail(texts.TOO_BIG)
        return None
    if e.is_Add:
        return max(sizes) + 1
    if e.is_Mul:
        return sum(sizes)
    if e.is_Pow:
        mb, me = sizes
        if me > MAX_EXP_DIGITS or 10 ** me * max(mb, 1) > MAX_DIGITS:
            raise Fail(texts.TOO_BIG)
        return 10 ** me * mb
    return None


def _parse(s, text, evaluate):
    try:
        return parse_expr(s, local_dict=dict(_NS[evaluate]), global_dict=dict(_GLOBALS),
                          transformations=TRANS, evaluate=evaluate)
    except Fail:
        raise
    except RecursionError:
        raise Fail(texts.TOO_COMPLEX)
    except SyntaxError as err:
        if "nested" in str(err):
            raise Fail(texts.TOO_COMPLEX)
        raise _fail_read(text)
    except Exception:
        raise _fail_read(text)


def _expression(e, text):
    if isinstance(e, (tuple, list, Tuple)):
        raise Fail(texts.COMMA)
    if not isinstance(e, Expr):
        raise _fail_read(text)
    return e


def P(text, evaluate=True):
    """The expression the text means; with evaluate false, kept as written."""
    s = prep(text)
    _check_alphabet(s, text)
    # read as written first, to refuse numbers too big to evaluate before evaluating them
    e = _expression(_parse(s, text, False), text)
    _magnitude(e)
    if evaluate:
        e = _expression(_parse(s, text, True), text)
    else:
        e = tidy(e)
    for s_ in e.free_symbols:
        if s_.name not in VARIABLES:
            raise Fail(texts.BAD_NAME.format(html.escape(text.strip())))
    return e


def split_rel(text):
    """'1 < x < 3' → (['1', 'x', '3'], ['<', '<'])."""
    if not isinstance(text, str):
        raise Fail(texts.TEXT_NOT_TEXT)
    for a, b in (("≠", "!="), ("≤", "<="), ("≥", ">="), ("\u2a7d", "<="), ("\u2a7e", ">="),
                 ("\uff1d", "="), ("==", "=")):
        text = text.replace(a, b)
    sides, signs, cur, i = [], [], [], 0
    while i < len(text):
        for r in RELS:
            if text.startswith(r, i):
                sides.append("".join(cur))
                signs.append(r)
                cur = []
                i += len(r)
                break
        else:
            cur.append(text[i])
            i += 1
    sides.append("".join(cur))
    if any(not side.strip() for side in sides):
        raise Fail(texts.MISSING_SIDE)
    return [side.strip() for side in sides], signs


def pick_var(*exprs, prefer="x"):
    """The unknown: prefer, then x, t, y, z, else the first by name; None without symbols."""
    free = set()
    for e in exprs:
        if isinstance(e, Basic):
            free |= EV(e).free_symbols
    if not free:
        return None
    by_name = {s.name: s for s in free}
    for name in (prefer, "x", "t", "y", "z"):
        if name in by_name:
            return by_name[name]
    return by_name[min(by_name)]


_REL_TEX = {"=": "=", "!=": r"\neq", "<": "<", ">": ">", "<=": r"\leq", ">=": r"\geq"}


def _lines(text):
    return [ln for ln in re.split(r"[\n;]", text) if ln.strip()]


def _relation_tex(line):
    sides, signs = split_rel(line)
    tex = LR(P(sides[0], False))
    for sign, side in zip(signs, sides[1:]):
        tex += " " + _REL_TEX[sign] + " " + LR(P(side, False))
    return tex


def _cases(rows):
    return r"\begin{cases}" + r" \\ ".join(rows) + r"\end{cases}"


def _preview_tex(text, kind):
    if not isinstance(text, str):
        raise Fail(texts.TEXT_NOT_TEXT)
    if kind == "sys":
        lines = _lines(text)
        if not lines:
            raise Fail(texts.EMPTY)
        return _cases([" = ".join(LR(P(s, False)) for s in split_rel(ln)[0]) for ln in lines])
    if kind == "ineq":
        lines = _lines(text)
        if len(lines) > 1:
            return _cases([_relation_tex(ln) for ln in lines])
        return _relation_tex(text)
    if kind == "eq":
        return _relation_tex(text)
    if kind == "expr" and text.count(":") == 1:
        a, b = (P(part, False) for part in text.split(":"))
        if a.free_symbols or b.free_symbols:
            def side(e):
                t = LR(e)
                return r"\left(" + t + r"\right)" if EV(e).is_Add else t
            return side(a) + " : " + side(b)
    return LR(P(text, False))


def preview(text, kind="expr"):
    """How the text is read: {ok: true, tex} or {ok: false, err}."""
    try:
        return {"ok": True, "tex": _preview_tex(text, kind)}
    except Fail as f:
        return {"ok": False, "err": f.text}
    except Exception:
        return {"ok": False, "err": ""}
