"""The reader: typed exercise text to SymPy (`prep`, `P`), relations, the unknown, the preview."""
import ast
import html
import keyword
import math
import re
import warnings
from fractions import Fraction
from tokenize import TokenError

from sympy import (Abs, Add, Basic, E, Expr, Float, Function, Integer, Mul, Number, Pow,
                   Rational, S, Symbol, Tuple, acos, asin, atan, cos, cot, exp, log, oo, pi,
                   preorder_traversal, sin, sqrt, tan)
from sympy.parsing.sympy_parser import (EvaluateFalseTransformer, convert_xor, eval_expr,
                                        implicit_multiplication_application, parse_expr,
                                        rationalize, standard_transformations, stringify_expr)
from sympy.core.sympify import SympifyError
from sympy.utilities.exceptions import SymPyDeprecationWarning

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
MAX_DIGITS = 4000      # digits of a number the reader lets through (Python prints 4300)
MAX_EXP_DIGITS = 4     # digits of a numeric exponent
MAX_FUNC_DEPTH = 4     # functions inside functions: ln(ln(ln(ln x)))
MAX_TOWER = 2          # powers with the unknown in the exponent inside such powers: x^x^x
MAX_SUM_POWER = 100    # a power of a sum is expanded: (x+1)^100
_NESTING_FUNCS = (acos, asin, atan, cos, cot, exp, log, lg, logb, sin, tan)

_ROOTS = ("sqrt", "cbrt", "qtrt")      # √, ∛, ∜
_RT = "|".join(_ROOTS)
_FUNCS = ("asin", "acos", "atan", "sin", "cos", "tan", "cot", "exp", "log", "lg") + _ROOTS
_FN = "|".join(_FUNCS)
_NUM = r"\d+(?:[.,]\d+)?"
_SMALL = "a-zα-ω"
_PI_TIMES = "\u2062"     # invisible times
_ENDS = r"(?=$|[\s+\-*/=<>)^,|])"    # what may follow a bare function argument
_POWER = r"(?:\^-?(?:\d+|[%s](?![%s])|\([^()]*\)))" % (LT, LT)   # a power on that argument

_CHARS = [("\u2212", "-"), ("\u2013", "-"), ("\u2014", "-"), ("\u00b7", "*"), ("\u00d7", "*"),
          ("\u22c5", "*"), ("\u00f7", "/"), ("\uff1a", "/"), ("²", "^2"), ("³", "^3"),
          ("⁴", "^4"), ("π", "pi"), ("∞", "oo"), ("√", "sqrt"), ("≤", "<="), ("\u2a7d", "<="),
          ("≥", ">="), ("\u2a7e", ">="), ("\uff1d", "="), ("\u00a0", " "), ("ς", "σ"),
          ("\u2219", "*"), ("'", ""), ("\u2019", ""),
          # and what else keyboards and pasted text bring: the Greek ano teleia (a middle
          # dot), other hyphens, slashes, stars and spaces, zero-width marks, cube and fourth
          # roots, the ratio sign
          ("\u0387", "*"), ("\u2010", "-"), ("\u2011", "-"), ("\uff0d", "-"), ("\uff0b", "+"),
          ("\u2217", "*"), ("\u2044", "/"), ("\u2215", "/"), ("\u2236", "/"), ("∛", "cbrt"),
          ("∜", "qtrt"), ("\u2009", " "), ("\u200a", " "), ("\u202f", " "), ("\u2007", " "),
          ("\u3000", " "), ("\u200b", ""), ("\u200c", ""), ("\u200d", ""), ("\ufeff", "")]
# a run of superscripts is one exponent: x²¹, x⁻¹
_SUPERSCRIPTS = re.compile("[⁰¹²³⁴⁵⁶⁷⁸⁹⁻⁺]+")
_SUPER_PLAIN = str.maketrans("⁰¹²³⁴⁵⁶⁷⁸⁹⁻⁺", "0123456789-+")
_NAMES = [("τοξημ", "asin"), ("τοξσυν", "acos"), ("τοξεφ", "atan"), ("ημ", "sin"),
          ("συν", "cos"), ("εφ", "tan"), ("σφ", "cot"), ("ρίζα", "sqrt"), ("ριζα", "sqrt"),
          ("arcsin", "asin"), ("arccos", "acos"), ("arctan", "atan")]


def _superscript(m):
    run = m.group(0)
    if len(run) == 1 and run in "²³⁴":
        # the character table writes these; a digit after one is a factor: x²3, ημ²30°
        return run + (" " if m.string[m.end():m.end() + 1].isdigit() else "")
    return "^(%s)" % run.translate(_SUPER_PLAIN)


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


_OPENERS, _CLOSERS = "([{", ")]}"


def _brackets(s, text):
    """Square and curly brackets are brackets too: 3[2(x-1) - 1], x^{2}, log_{2} x. Each
    closes the innermost open one of its own shape; anything else cannot be read."""
    def root(m):
        r = _ROOTS_BY_INDEX.get(m.group(2).lstrip("0"))
        if r is None:
            raise _fail_read(text)
        return r

    s = _ROOT_INDEX.sub(root, s)
    stack = []
    for ch in s:
        if ch in _OPENERS:
            stack.append(_CLOSERS[_OPENERS.index(ch)])
        elif ch in _CLOSERS:
            if not stack or stack.pop() != ch:
                raise _fail_read(text)
    if stack:
        raise _fail_read(text)
    return s.translate(_ROUND)


_ROUND = str.maketrans("[]{}", "()()")
# the index of a root written as in print, before the bracketed radicand: √[3]{x} is ∛x (and
# √[3] alone the root of 3)
_ROOT_INDEX = re.compile(r"(√|ρίζα|ριζα)\s*\[\s*(\d+)\s*\](?=\s*[{(])")
_ROOTS_BY_INDEX = {"2": "√", "3": "∛", "4": "∜"}


_DEG = "[°º˚]"
_PRIME = "['′’]"
_SECONDS = "(?:''|’’|′′|″|\")"
_MINUTES = re.compile(r"(?<![\d.,])(%s)\s*%s\s*(%s)\s*%s(?:\s*(%s)\s*%s)?"
                      % (_NUM, _DEG, _NUM, _PRIME, _NUM, _SECONDS))
_DEG_NUMBER = re.compile(r"(%s)\s*%s" % (_NUM, _DEG))
# a letter in degrees, with its coefficient: x°, 2x°, θ° (the i of pi is not a letter); a
# number after ^ is an exponent: ημ^2x° is ημ²(x°)
_DEG_LETTER = re.compile(r"(?:(?<![\d.,^])(?<!\^\s)(?<!\*\*)(%s)\s*\*?\s*)?(?!(?<=p)i)([%s])\s*%s"
                         % (_NUM, _SMALL, _DEG))


_VULGAR = {"½": "1/2", "⅓": "1/3", "⅔": "2/3", "¼": "1/4", "¾": "3/4", "⅕": "1/5", "⅖": "2/5",
           "⅗": "3/5", "⅘": "4/5", "⅙": "1/6", "⅚": "5/6", "⅛": "1/8", "⅜": "3/8", "⅝": "5/8",
           "⅞": "7/8"}
_VULGAR_RE = re.compile(r"(?<![\d.,])(\d+)?([%s])" % "".join(_VULGAR))


def _vulgar(m):
    """½ is (1/2); after a whole number it is a mixed number: 2½ is (2+1/2)."""
    frac = _VULGAR[m.group(2)]
    return "(%s+%s)" % (m.group(1), frac) if m.group(1) else "(%s)" % frac


def _percent(m):
    """20% is the fraction 1/5."""
    q = Fraction(_num(m.group(1))) / 100
    if q.denominator == 1:
        return "(%d)" % q.numerator
    return "(%d/%d)" % (q.numerator, q.denominator)


def _radians(q, of=""):
    """q degrees (a Fraction) of `of` (a letter or a bracket, else a number) as exact radians:
    30 → (1*pi/6), 2 of x → (pi*x/90)."""
    q = q / 180
    if of:
        head = ("" if q.numerator == 1 else "%d*" % q.numerator) + "pi*" + of
    else:
        head = "%d*pi" % q.numerator
    if q.denominator == 1:
        return "(%s)" % head
    return "(%s/%d)" % (head, q.denominator)


def _minutes(m):
    """30°15' and 30°15'20'': degrees, minutes and seconds of arc."""
    value = Fraction(_num(m.group(1))) + Fraction(_num(m.group(2))) / 60
    if m.group(3):
        value += Fraction(_num(m.group(3))) / 3600
    return _radians(value)


def _degrees(s):
    """Degrees to radians: 30° is (1*pi/6), x° is (pi*x/180), (x+30)° is (pi*(x+30)/180) and
    ημ(x)° is ημ(x°). Brackets first, so that a degree sign is read once: x°° is refused."""
    for _ in range(len(s)):
        m = re.search(r"\)\s*%s" % _DEG, s)
        if not m:
            break
        i = _opening(s, m.start())
        if i < 0:
            break
        group = s[i:m.start() + 1]
        inside = group[1:-1].strip()
        if re.fullmatch(_NUM, inside):
            group = _radians(Fraction(_num(inside)))
        else:
            group = _radians(Fraction(1), group)
        s = s[:i] + group + s[m.end():]
    s = _DEG_NUMBER.sub(lambda m: _radians(Fraction(_num(m.group(1)))), s)
    return _DEG_LETTER.sub(lambda m: _radians(Fraction(_num(m.group(1) or "1")), m.group(2)), s)


def _opening(s, k):
    """Index of the "(" that the ")" at s[k] closes, or -1."""
    depth = 0
    for j in range(k, -1, -1):
        if s[j] == ")":
            depth += 1
        elif s[j] == "(":
            depth -= 1
            if depth == 0:
                return j
    return -1


# the base of log_b: a bracket group (one level nested inside), a root, a fraction of two
# whole numbers, a number or one small letter
_BASE = (r"(\((?:[^()]|\([^()]*\))*\)|sqrt\s*(?:%s|[%s](?![%s]))|\d+/\d+(?![\d.,])|%s|[%s])"
         % (_NUM, _SMALL, LT, _NUM, _SMALL))
_LOG_B = r"log\s*_\s*" + _BASE
_SUBSCRIPTS = str.maketrans("₀₁₂₃₄₅₆₇₈₉", "0123456789")


def _num(t):
    return re.sub(r"(?<=\d),(?=\d)", ".", t)


def _base(b):
    """The base as the call's first argument: (1/2) → 1/2, 0,5 → 0.5, sqrt2 → sqrt(2)."""
    b = b.strip()
    if b.startswith("(") and b.endswith(")"):
        b = b[1:-1].strip()
    elif b.startswith("sqrt"):
        b = "sqrt(%s)" % b[4:].strip()
    return _num(b)


_LOG_ARG = r"(sqrt\([^()]*\)|sqrt\s*(?:%s|[%s](?![%s]))|(?:%s[%s]?|[%s])(?![%s])%s?)%s" % (
    _NUM, _SMALL, LT, _NUM, _SMALL, _SMALL, LT, _POWER, _ENDS)
# ^2, or ^(2) once braces are brackets
_LOG_EXP = r"\^\s*(?P<po>\()?\s*(?P<n>\d+)\s*(?(po)\))"
_LOG_POWER_FIRST = re.compile(r"log\s*" + _LOG_EXP + r"\s*_\s*" + _BASE)
_LOG_ARG_RE = re.compile(_LOG_ARG)
_LOG_B_POWER = re.compile(_LOG_B + r"\s*" + _LOG_EXP + r"\s*")


def _bare_log_arg(a):
    if a.startswith("sqrt") and not a.startswith("sqrt("):
        a = "sqrt(%s)" % a[4:].strip()
    return _num(a)


def _log_base_powers(s):
    """log_2^2 x and log^2_2 x → (LB(2, x))^2, the argument bracketed or bare."""
    s = _LOG_POWER_FIRST.sub(lambda m: "log_%s^%s" % (m.group(3), m.group("n")), s)
    pos = 0
    for _ in range(len(s)):
        m = _LOG_B_POWER.search(s, pos)
        if not m:
            break
        j = m.end()
        if j < len(s) and s[j] == "(":
            k = _matching(s, j)
            arg = s[j + 1:k - 1] if k > 0 else ""
        else:
            a = _LOG_ARG_RE.match(s, j)
            arg, k = (_bare_log_arg(a.group(1)), a.end()) if a else ("", j)
        if not arg:
            pos = m.end()
            continue
        new = "(LB(%s, %s))^%s" % (_base(m.group(1)), arg, m.group("n"))
        s = s[:m.start()] + new + s[k:]
        pos = m.start() + len(new)
    return s


def _log_base(s):
    """log_2(x), log_{2} x, log_(2) x, log_2 8, log_2 √x, log_a x², log_2^2 x → LB(base,
    argument)."""
    s = _log_base_powers(s)
    s = re.sub(_LOG_B + r"\s*\(", lambda m: "LB(%s, " % _base(m.group(1)), s)
    return re.sub(_LOG_B + r"\s*" + _LOG_ARG,
                  lambda m: "LB(%s, %s)" % (_base(m.group(1)), _bare_log_arg(m.group(2))), s)


def _log_base_abs(s):
    """log_2|x| → LB(2, Abs(x)), once the bars are read."""
    pat = re.compile(_LOG_B + r"\s*(?=Abs\()")
    for _ in range(len(s)):
        m = pat.search(s)
        if not m:
            break
        k = _matching(s, m.end() + 3)
        if k < 0:
            break
        s = s[:m.start()] + "LB(%s, %s)" % (_base(m.group(1)), s[m.end():k]) + s[k:]
    return s


_POW_FN = re.compile(r"(?<![%s])(asin|acos|atan|sin|cos|tan|cot|log|lg|ln)\s*\^\s*"
                     r"(?:(\d+)|\(\s*(\d+)\s*\))\s*" % LT)
_POW_PI_ARG = re.compile(r"(?:\d+(?:\.\d+)?)?\*?pi(?:\u2062[%s](?![%s]))?(?=$|[\s+\-*=<>)^,|])"
                         % (LT, LT))
_POW_ARG = re.compile(r"(?:\d+(?:\.\d+)?[%s]?|[%s])(?![%s])%s?%s" % (LT, LT, LT, _POWER, _ENDS))
_CALL = re.compile(r"\*?(?=(?:Abs|%s)\()" % _RT)


def _trig_pow(s, calls=False):
    """ημ^2x → (sin(x))^2, the argument a bracket group or a bare one as for ημx; with calls,
    once bars and roots are read, an argument |x| or √x: ημ²|x|, ln^2√x."""
    pos = 0
    for _ in range(len(s) + 1):
        m = _POW_FN.search(s, pos)
        if not m:
            break
        f, n, j = m.group(1), m.group(2) or m.group(3), m.end()
        if calls:
            c = _CALL.match(s, j)
            k = _matching(s, s.index("(", c.end())) if c else -1
            arg = s[c.end():k] if k > 0 else ""
        elif j < len(s) and s[j] == "(":
            k = _matching(s, j)
            arg = s[j + 1:k - 1] if k > 0 else ""
        else:
            a = _POW_PI_ARG.match(s, j) or _POW_ARG.match(s, j)
            arg, k = (a.group(0), a.end()) if a else ("", j)
        if not arg:
            pos = m.end()
            continue
        new = "(%s(%s))^%s" % (f, arg, n)
        s = s[:m.start()] + new + s[k:]
        pos = m.start() + len(new)
    return s


_OPENS_AFTER = "+-*/^(=<>,"    # a bar after one of these (or at the start) opens
_CLOSES_BEFORE = ")*/^=<>,"     # a bar before one of these (or at the end) closes
_FN_END = re.compile(r"(?:(?<![%s])(?:%s)|%s)$" % (LT, _FN, _LOG_B))
_OPEN, _CLOSE = 0, 1
_NEVER = float("inf")


def _bar_context(s, i):
    """What stands on each side of the bar at s[i], spaces skipped.

    left: "open" (nothing, an operator or a function name: the bar must open), "bar" (another
    bar: an operand only when that one closes) or "operand". right: "close" (nothing or an
    operator that cannot start an operand: the bar must close), "bar", "sign" (+ or -) or
    "operand"."""
    before, after = s[:i].rstrip(), s[i + 1:].lstrip()
    if not before or before[-1] in _OPENS_AFTER or _FN_END.search(before[-24:]):
        left = "open"
    else:
        left = "bar" if before[-1] == "|" else "operand"
    if not after or after[0] in _CLOSES_BEFORE:
        right = "close"
    elif after[0] == "|":
        right = "bar"
    else:
        right = "sign" if after[0] in "+-" else "operand"
    return left, right


def _bar_options(ctx, prev, depth):
    """(choice, cost) pairs open to one bar: cost 1 goes against the likelier reading, which is
    to open before an operand (2|x|, |2|x|-1|) and to close otherwise."""
    left, right = ctx
    after_operand = left == "operand" or (left == "bar" and prev == _CLOSE)
    options = []
    if depth and after_operand:
        options.append((_CLOSE, 1 if right == "operand" else 0))
    if right != "close":
        options.append((_OPEN, 0 if right == "operand" or not after_operand else 1))
    return options


def _bar_choices(ctxs, cap):
    """Open or close for every bar: the balanced reading, never more than cap bars deep, that
    goes least against the likely one, closing first on a tie; None when there is none."""
    n = len(ctxs)
    # the states (bars open, last choice) each bar can be reached in
    reach = [{(0, _OPEN)}]
    for k in range(n):
        reach.append({(depth + (1 if choice == _OPEN else -1), choice)
                      for depth, prev in reach[k]
                      for choice, _ in _bar_options(ctxs[k], prev, depth)
                      if depth + (1 if choice == _OPEN else -1) <= min(cap, n - k - 1)})
    # cost[k][(depth, prev)]: least cost of reading bars k.. from that state
    cost = [dict() for _ in range(n + 1)]
    for prev in (_OPEN, _CLOSE):
        cost[n][(0, prev)] = 0

    def rest(k, depth, prev):
        return cost[k].get((depth, prev), _NEVER)

    for k in range(n - 1, -1, -1):
        for depth, prev in reach[k]:
            best = _NEVER
            for choice, c in _bar_options(ctxs[k], prev, depth):
                best = min(best, c + rest(k + 1, depth + (1 if choice == _OPEN else -1), choice))
            if best < _NEVER:
                cost[k][(depth, prev)] = best
    if rest(0, 0, _OPEN) == _NEVER:
        return None
    choices, depth, prev = [], 0, _OPEN
    for k in range(n):
        target = rest(k, depth, prev)
        for choice, c in sorted(_bar_options(ctxs[k], prev, depth), key=lambda o: -o[0]):
            step = 1 if choice == _OPEN else -1
            if c + rest(k + 1, depth + step, choice) == target:
                break
        choices.append(choice)
        depth, prev = depth + step, choice
    return choices


def _abs_bars(s):
    """Absolute-value bars to Abs(...): |x|·|y|, |x||y|, ||x|-1|, 2|x-π|, |x|2."""
    bars = [i for i, ch in enumerate(s) if ch == "|"]
    if not bars:
        return s
    if len(bars) % 2:
        raise Fail(texts.OPEN_BAR)
    ctxs = [_bar_context(s, i) for i in bars]
    choices = _bar_choices(ctxs, MAX_DEPTH + 1)
    if choices is None:
        deeper = len(bars) <= 4 * MAX_DEPTH and _bar_choices(ctxs, len(bars)) is not None
        raise Fail(texts.TOO_COMPLEX if deeper else texts.OPEN_BAR)
    out, last, prev = [], 0, _OPEN
    for i, (left, right), choice in zip(bars, ctxs, choices):
        out.append(s[last:i])
        if choice == _OPEN:
            if left == "operand" or (left == "bar" and prev == _CLOSE):
                out.append("*")
            out.append("Abs(")
        else:
            out.append(")")
            if right == "operand":
                out.append("*")
        last, prev = i + 1, choice
    out.append(s[last:])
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
    """√x, 2√3, √ (x+1), ∛8, ln√x; a root without its radicand fails."""
    s = re.sub(r"(?<=[0-9%s)])%s(%s)" % (LT, "".join("(?<!%s)" % f for f in _FUNCS), _RT),
               r"*\1", s)
    # a bare radicand keeps its power, as a function's argument does: √x² is √(x²)
    s = re.sub(r"(%s)\s*((?:\d+(?:\.\d+)?|pi(?![%s(])|[%s](?![%s(]))%s?)"
               % (_RT, LT, LT, LT, _POWER), r"\1(\2)", s)
    s = re.sub(r"(%s)\s+\(" % _RT, r"\1(", s)
    for root in _ROOTS:
        s = _wrap_calls(s, root)
    if re.search(r"(%s)(?!\()" % _RT, s):
        raise Fail(texts.ROOT_ARG)
    return s


def _fun_args(s):
    """Bare arguments in brackets: ημx, ημ 2x, ln3, ημ2πx, and a power on the argument stays
    on it: ημx² is ημ(x²), ln x^3 is ln(x³)."""
    def with_pi(m):
        num, var = m.group(2) or "", m.group(3) or ""
        arg = (num + "*" if num else "") + "pi" + ("*" + var[1:] if var else "")
        return "%s(%s)" % (m.group(1), arg)

    s = re.sub(r"(?<![%s])(%s)\s*(\d+(?:\.\d+)?)?pi(\u2062[%s](?![%s])%s?)?(?=$|[\s+\-*=<>)^,])"
               % (LT, _FN, LT, LT, _POWER), with_pi, s)
    s = re.sub(r"(?<![%s])(%s)\s*((?:\d+(?:\.\d+)?[%s]?|[%s])(?![%s])%s?)%s"
               % (LT, _FN, LT, LT, LT, _POWER, _ENDS), r"\1(\2)", s)
    # still a number, π, a sign, or a letter and a bracket after the name: ημ2π/3, ημx(x+1)
    if re.search(r"(?<![%s])(%s)(?:\^\d+)?\s*(?=\d|pi|[+\-]|[%s]\()" % (LT, _FN, LT), s):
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


_TYPED_OO = re.compile(r"(?<![A-Za-z])oo(?![A-Za-z])")


def prep(text):
    """Typed text to the parser's notation: '2ημx+√(x+1)' → '2*sin(x)+sqrt(x+1)'."""
    if not isinstance(text, str):
        raise Fail(texts.TEXT_NOT_TEXT)
    s = text.strip()
    if not s:
        raise Fail(texts.EMPTY)
    if len(s) > MAX_LEN:
        raise Fail(texts.TOO_LONG.format(MAX_LEN))
    if _TYPED_OO.search(s):
        # the parser's own name of infinity, typed: a word like any other unknown one
        raise Fail(texts.BAD_NAME.format(html.escape(text.strip())))
    s = _brackets(s, text)
    # άπειρο first: its π must not become a product
    s = re.sub(r"(?<![%sά-ώ])άπειρο(?![%sά-ώ])" % (LT, LT), "∞", s)
    # the product sign put after π is kept apart from a typed one until the bare function
    # arguments are read: ημπx is ημ(πx), ημπ·x is ημπ times x
    s = re.sub(r"π\s*(?=[%s√])" % _SMALL, "π" + _PI_TIMES, s)
    s = re.sub(r"(?<=[%s0-9)])(?<!τοξ)(τοξ|ημ|συν|εφ|σφ|ln|log)" % _SMALL, r"*\1", s)
    # abs(…) as calculators write the absolute value; a·b·s is never typed with a bracket
    s = re.sub(r"(?<![A-Za-z])abs\s*\(", "Abs(", s)
    for a, b in _NAMES:
        s = s.replace(a, b)
    s = re.sub(r"(?<=[%s])%sπ" % (LT, "".join("(?<!%s)" % f for f in _FUNCS + ("ln",))),
               "*π", s)
    # ³√x and ⁴√x are roots, x³√2 a power times a root
    s = re.sub(r"(?<![0-9%s)|])([³⁴])\s*√" % LT, lambda m: "∛" if m.group(1) == "³" else "∜", s)
    s = _SUPERSCRIPTS.sub(_superscript, s)
    s = re.sub(r"log\s*([₀-₉]+)", lambda m: "log_" + m.group(1).translate(_SUBSCRIPTS), s)
    s = _MINUTES.sub(_minutes, s)
    s = _VULGAR_RE.sub(_vulgar, s)
    s = re.sub(r"(%s)\s*[%%\uff05]" % _NUM, _percent, s)
    for a, b in _CHARS:
        s = s.replace(a, b)
    s = s.replace(":", "/")
    s = _degrees(s)
    s = _log_base(s)
    s = _trig_pow(s)
    s = re.sub(r"(?<![%s])(ln|log)(?![A-Z_])" % LT,
               lambda m: "log" if m.group(1) == "ln" else "lg", s)
    s = re.sub(r"(?<=\d),(?=\d)", ".", s)
    if re.search(r"\d*\.\d+\.\d", s) or re.search(r"\d\.\d*\.", s):
        raise Fail(texts.COMMA)
    s = re.sub(r"(?<![%s])inf(?![%s])" % (LT, LT), "oo", s)
    s = _abs_bars(s)
    s = _log_base_abs(s)
    s = _wrap_calls(s, "Abs")
    s = _roots(s)
    s = _trig_pow(s, calls=True)
    s = _fun_args(s).replace(_PI_TIMES, "*")
    _greek_left(s)
    # 2x is a product: never let the tokenizer read 0x10, 1e5 or 2j as one number
    return re.sub(r"(?<=[0-9])(?=[%s])" % LT, "*", s)


# The mathematics alphabet after prep: anything else never reaches the parser.
_ALLOWED = re.compile(r"[0-9%s.+\-*/^(),\s]*" % LT)
_KNOWN = frozenset(_FUNCS + ("Abs", "LB", "pi", "oo", "E", "e"))
_INSIDE = ("sin", "cos", "tan", "cot", "exp", "log", "lg", "pi", "Abs", "LB", "oo") + _ROOTS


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
    if re.search(r"\.(?!\d)|\(\s*\)|/\s*/", s):
        # "//" is the parser's floor division, no school sign
        raise _fail_read(text)
    _check_commas(s)
    if _nesting(s) > MAX_DEPTH:
        raise Fail(texts.TOO_COMPLEX)
    for w in re.findall(r"[%s]+" % LT, s):
        if w in _KNOWN:
            continue
        if keyword.iskeyword(w) or any(n in w for n in _INSIDE):
            raise _fail_read(text)


def _negated(e):
    """A written minus: −1 times e, kept apart from e."""
    return Mul(S.NegativeOne, e, evaluate=False)


def _cbrt(a, evaluate=True):
    return Pow(a, Rational(1, 3), evaluate=evaluate)


def _qtrt(a, evaluate=True):
    return Pow(a, Rational(1, 4), evaluate=evaluate)


def _kept(f):
    def call(*args, **kwargs):
        kwargs["evaluate"] = False
        return f(*args, **kwargs)
    call.__name__ = f.__name__
    return call


def _names(evaluate):
    ns = {c: sym(c) for c in VARIABLES}
    funcs = {"Abs": Abs, "lg": lg, "log": log, "sqrt": sqrt, "sin": sin, "cos": cos, "tan": tan,
             "cot": cot, "exp": exp, "asin": asin, "acos": acos, "atan": atan, "LB": logb,
             "cbrt": _cbrt, "qtrt": _qtrt}
    if not evaluate:
        funcs = {name: _kept(f) for name, f in funcs.items()}
    ns.update(funcs)
    ns.update({"e": E, "E": E, "pi": pi, "oo": oo})
    return ns


_GLOBALS = {"__builtins__": {}, "Integer": Integer, "Float": Float, "Rational": Rational,
            "Number": Number, "Symbol": Symbol, "Function": Function, "Add": Add, "Mul": Mul,
            "Pow": Pow, "_negated": _negated}
_NS = {True: _names(True), False: _names(False)}


def _magnitude(e):
    """log10 bound of a numeric subtree's size (None when not a plain number); Fail when the
    value would have more digits than we can work with."""
    if e.is_Rational:
        return math.log10(max(abs(e.p), e.q, 1))
    if e.is_Float:
        return max(math.log10(abs(float(e))), 0) if e != 0 else 0.0
    if e is E or e is pi:
        return math.log10(float(e))   # e^e^e^3 is as big as 10^(10^8)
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
        # a whole base has exactly that many digits to the power; others are bounded by 1
        digits = 10 ** me * (mb if e.args[0].is_Rational else max(mb, 1))
        if me > MAX_EXP_DIGITS or digits > MAX_DIGITS:
            raise Fail(texts.TOO_BIG)
        return 10 ** me * mb
    return None


def _shape(e):
    """Fail for trees the solvers take exponential time on: functions nested too deep, towers
    of powers with letters in the exponents, big powers of sums. Returns (function depth,
    tower height)."""
    depth = tower = 0
    for a in e.args:
        d, t = _shape(a)
        depth, tower = max(depth, d), max(tower, t)
    if isinstance(e, _NESTING_FUNCS):
        depth += 1
        if depth > MAX_FUNC_DEPTH:
            raise Fail(texts.TOO_COMPLEX)
    if e.is_Pow or isinstance(e, exp):
        base, ex = e.args if e.is_Pow else (E, e.args[0])
        if ex.free_symbols:
            tower = _shape(ex)[1] + 1
            if tower > MAX_TOWER:
                raise Fail(texts.TOO_COMPLEX)
        elif (ex.is_Number and abs(ex) > MAX_SUM_POWER and base.free_symbols
              and base.has(Add)):
            raise Fail(texts.BIG_POWER.format(MAX_SUM_POWER))
    return depth, tower


class _AsWritten(EvaluateFalseTransformer):
    """The unevaluated reading, with a written minus kept: −(x − 4) stays −1·(x − 4) and
    −(−3) stays −1·(−3); a minus before a number is still that negative number."""

    def visit_UnaryOp(self, node):
        operand = self.visit(node.operand)
        if not isinstance(node.op, ast.USub) or _is_number(operand):
            return ast.UnaryOp(op=node.op, operand=operand)
        return ast.Call(func=ast.Name(id="_negated", ctx=ast.Load()), args=[operand],
                        keywords=[])


def _is_number(node):
    return (isinstance(node, ast.Call) and isinstance(node.func, ast.Name)
            and node.func.id in ("Integer", "Float", "Rational"))


def _parse_as_written(s, local_dict, global_dict):
    code = stringify_expr(s, local_dict, global_dict, TRANS)
    tree = _AsWritten().visit(ast.parse(code))
    tree = ast.fix_missing_locations(ast.Expression(tree.body[0].value))
    return eval_expr(compile(tree, "<string>", "eval"), local_dict, global_dict)


# What SymPy's parser raises on a text that is no expression: bad syntax or tokens, a name
# called or indexed that is not a function (x(2), 2(3)), a bracket it rewrote into a tuple.
_UNREADABLE = (SyntaxError, TokenError, SympifyError, TypeError, ValueError, AttributeError,
               IndexError, KeyError, NameError, ArithmeticError, NotImplementedError,
               SymPyDeprecationWarning)


def _parse(s, text, evaluate):
    try:
        with warnings.catch_warnings():
            # a malformed product the parser rewrote into a tuple: refused below, not warned
            warnings.simplefilter("error", SymPyDeprecationWarning)
            if evaluate:
                return parse_expr(s, local_dict=dict(_NS[True]), global_dict=dict(_GLOBALS),
                                  transformations=TRANS)
            return _parse_as_written(s, dict(_NS[False]), dict(_GLOBALS))
    except Fail:
        raise
    except RecursionError:
        raise Fail(texts.TOO_COMPLEX)
    except _UNREADABLE:
        # the text is run as Python code: each of these means it is no expression; too deep a
        # text was refused before, by its measured nesting (`_nesting` in `prep`)
        raise _fail_read(text)


def _expression(e, text):
    if isinstance(e, (tuple, list, Tuple)):
        raise Fail(texts.COMMA)
    if not isinstance(e, Expr) or not all(isinstance(a, Expr) for a in preorder_traversal(e)):
        # also an empty tuple the parser's own rewriting can leave inside: lg xx^(-1)
        raise _fail_read(text)
    return e


def P(text, evaluate=True):
    """The expression the text means; with evaluate false, kept as written."""
    s = prep(text)
    _check_alphabet(s, text)
    # read as written first, to refuse numbers too big to evaluate before evaluating them
    e = _expression(_parse(s, text, False), text)
    _magnitude(e)
    _shape(e)
    if evaluate:
        e = _expression(_parse(s, text, True), text)
    else:
        e = tidy(e)
    for s_ in e.free_symbols:
        if s_.name not in VARIABLES:
            raise Fail(texts.BAD_NAME.format(html.escape(text.strip())))
    return e


# typed relation signs: =< and => as ≤ and ≥, <> and =/= as ≠, the full-width and the
# "over equal" forms
_REL_CHARS = (("≠", "!="), ("=/=", "!="), ("<>", "!="), ("≤", "<="), ("≥", ">="),
              ("\u2a7d", "<="), ("\u2a7e", ">="), ("\u2266", "<="), ("\u2267", ">="),
              ("=<", "<="), ("=>", ">="), ("\uff1c", "<"), ("\uff1e", ">"), ("\uff1d", "="),
              ("==", "="))


def split_rel(text):
    """'1 < x < 3' → (['1', 'x', '3'], ['<', '<'])."""
    if not isinstance(text, str):
        raise Fail(texts.TEXT_NOT_TEXT)
    for a, b in _REL_CHARS:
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
    """Non-blank lines, split at newlines and at ";" (the Greek question mark too)."""
    return [ln for ln in re.split("[\n;\u037e]", text) if ln.strip()]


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
