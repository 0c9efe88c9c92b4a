"""The Greek school printer `GrPrinter` and the LaTeX helpers every solver shares."""
import re
from contextvars import ContextVar

from sympy import (Add, Basic, E, Function, Integer, Mul, Pow, S, Symbol, cos, cot, fraction, log,
                   nsimplify, pi, sin, sqrt, sympify, tan)
from sympy.core.function import _coeff_isneg
from sympy.printing.latex import LatexPrinter

from .logs import from_ln
from .records import SYMPY_REFUSES
from .switches import switched
from .symbols import GREEK, VARIABLES

GRF = {"sin": r"\text{ημ}", "cos": r"\text{συν}", "tan": r"\text{εφ}", "cot": r"\text{σφ}"}
_GREEK_SET = frozenset(GREEK)
_NUMBER_START = re.compile(r"\d|\\frac\{\d+\}\{\d+\}")
_FUNCTION_START = re.compile(r"\\,|\\text\{|\\ln|\\log")


def _deg(term):
    """Sum of the numeric exponents of the symbols among the term's factors."""
    d = 0.0
    for f in Mul.make_args(term):
        if f.is_Symbol:
            d += 1
        elif f.is_Pow and f.base.is_Symbol and f.exp.is_number:
            try:
                d += float(f.exp)
            except TypeError:
                pass
    return d


def _order_terms(expr):
    terms = expr.as_ordered_terms()
    return sorted(terms, key=lambda t: (-_deg(t), 1 if t.is_number else 0))


def _negate(term):
    """-term without evaluating an unevaluated product."""
    if term.is_Mul:
        first, rest = term.args[0], term.args[1:]
        if first is S.NegativeOne:
            return rest[0] if len(rest) == 1 else Mul(*rest, evaluate=False)
        if first.is_Number and first.is_negative:
            return Mul(-first, *rest, evaluate=False)
    return -term


def _drop_thin(tex):
    return tex[2:] if tex.startswith(r"\,") else tex


def _no_fraction(args):
    """Factors the base printer would print as they stand: no denominator, no leading sign."""
    if args[0].is_Number and args[0].is_negative:
        return False
    return not any((f.is_Pow and f.exp.is_Number and f.exp.is_negative)
                   or (f.is_Rational and not f.is_Integer) for f in args)


def _numeric_fn(f):
    """A function of a number, or its power: log 2, ημ²30°."""
    if f is None:
        return False
    if f.is_Pow and not (f.exp.is_Number and f.exp.is_positive):
        return False
    b = f.base if f.is_Pow else f
    return isinstance(b, Function) and not b.free_symbols and bool(b.args)


def _is_greek_factor(f):
    b = f.base if f.is_Pow else f
    return b.is_Symbol and b.name in _GREEK_SET


def _is_latin_factor(f):
    b = f.base if f.is_Pow else f
    return b.is_Symbol and b.name not in _GREEK_SET


class GrPrinter(LatexPrinter):
    """LaTeX as Greek school books write it: ημ, συν, εφ, σφ, ln, log, decimal comma."""

    def __init__(self, settings=None):
        base = {"ln_notation": True, "decimal_separator": "comma", "fold_func_brackets": True,
                "inv_trig_style": "abbreviated"}
        base.update(settings or {})
        super().__init__(base)
        self._grm = False

    def _raw(self):
        return self._settings["order"] == "none" and not self._grm

    def _print_Symbol(self, expr, style="plain"):
        if expr.name in ("α", "β", "γ"):
            return "{" + expr.name + "}"
        return super()._print_Symbol(expr, style)

    def _hprint_Function(self, func):
        if func in GRF:
            return GRF[func]
        return super()._hprint_Function(func)

    # sums

    def _print_Add(self, expr, order=None):
        raw = self._raw()
        terms = list(expr.args)
        if not raw:
            try:
                terms = _order_terms(expr)
            except SYMPY_REFUSES:  # terms SymPy cannot order: kept as they are
                terms = list(expr.args)
        tex = ""
        for i, term in enumerate(terms):
            if raw and i > 0 and self._written_minus(term):
                t = _drop_thin(self._print(term))
                tex += " - " + t[1:] if t.startswith("-") else " + " + t
                continue
            if i > 0:
                if _coeff_isneg(term):
                    tex += " - "
                    term = _negate(term)
                else:
                    tex += " + "
            t = _drop_thin(self._print(term))
            if self._needs_add_brackets(term) or (i > 0 and t.startswith("-")):
                t = r"\left(%s\right)" % t
            tex += t
        return tex

    @staticmethod
    def _written_minus(term):
        """A product of -1 and a negative number: the written −(−3)."""
        if not term.is_Mul or len(term.args) != 2:
            return False
        a, b = term.args
        return (all(f.is_Number and f.is_negative for f in (a, b))
                and (a is S.NegativeOne or b is S.NegativeOne))

    # functions

    def _fn(self, name, e, exp=None):
        a = e.args[0]
        # 2x and 3π follow the name bare; a written 2·5 keeps its brackets: log(2·5)
        simple = ((not a.args and not (a.is_Number and a.is_negative)) or a.func.__name__ == "Abs"
                  or (a.is_Mul and len(a.args) == 2 and a.args[0].is_Number
                      and a.args[0].is_positive and not a.args[1].args
                      and not a.args[1].is_Number))
        text_name = name.startswith(r"\text")
        head = (r"\," if text_name else "") + name
        if exp is not None:
            head += "^{%s}" % exp
        arg = self._print(a)
        if simple:
            return head + (r"\," if text_name else " ") + arg
        return head + r"\left(%s\right)" % arg

    def _print_sin(self, expr, exp=None):
        return self._fn(GRF["sin"], expr, exp)

    def _print_cos(self, expr, exp=None):
        return self._fn(GRF["cos"], expr, exp)

    def _print_tan(self, expr, exp=None):
        return self._fn(GRF["tan"], expr, exp)

    def _print_cot(self, expr, exp=None):
        return self._fn(GRF["cot"], expr, exp)

    def _print_log(self, expr, exp=None):
        return self._fn(r"\ln", expr, exp)

    def _print_asinh(self, expr, exp=None):
        u = expr.args[0]
        return self._fn(r"\ln", log(u + sqrt(u ** 2 + 1), evaluate=False), exp)

    def _print_lg(self, expr, exp=None):
        return self._fn(r"\log", expr, exp)

    def _print_logb(self, expr, exp=None):
        b, a = expr.args
        tex = r"\log_{%s}" % self._print(b)
        if exp is not None:
            tex += "^{%s}" % exp
        if not a.args and not (a.is_Number and a.is_negative):
            return tex + " " + self._print(a)
        return tex + r"\left(%s\right)" % self._print(a)

    def _print_asin(self, expr, exp=None):
        return self._fn(r"\text{τοξημ}", expr, exp)

    def _print_acos(self, expr, exp=None):
        return self._fn(r"\text{τοξσυν}", expr, exp)

    def _print_atan(self, expr, exp=None):
        return self._fn(r"\text{τοξεφ}", expr, exp)

    def _print_acot(self, expr, exp=None):
        return self._fn(r"\text{τοξσφ}", expr, exp)

    # constants and sets

    def _print_Infinity(self, expr):
        return r"+\infty"

    def _print_ImaginaryUnit(self, expr):
        return "i"

    def _print_Interval(self, i):
        if i.start == i.end:
            return r"\left\{%s\right\}" % self._print(i.start)
        left = "(" if i.left_open else "["
        right = ")" if i.right_open else "]"
        return r"\left%s%s,\, %s\right%s" % (left, self._print(i.start), self._print(i.end),
                                             right)

    def _print_Union(self, u):
        return r" \cup ".join(self._print(a) for a in u.args)

    def _print_Reals(self, expr):
        return r"\mathbb{R}"

    def _print_EmptySet(self, expr):
        return r"\varnothing"

    def _print_Pow(self, expr):
        # a typed 1/1: the base printer writes 1 to a negative power as 1^{-1}
        if expr.base is S.One and expr.exp is S.NegativeOne:
            return r"\frac{1}{1}"
        return super()._print_Pow(expr)

    # products

    def _prod(self, factors):
        tex, prev = "", None
        many = len(factors) > 1
        for i, f in enumerate(factors):
            t = self._print(f)
            if (many and f.is_Add) or (i > 0 and f.is_Number and f.is_negative):
                t = r"\left(%s\right)" % t
            if prev is not None:
                if prev.is_Number and not (t[:1].isdigit() or t.startswith("-")):
                    tex += " "
                else:
                    tex += r" \cdot "
            tex += t
            prev = f
        return tex

    def _raw_mul(self, expr):
        facs = []
        for f in expr.args:
            if f.is_Mul and f.args and f.args[0] is S.NegativeOne:
                facs.extend(f.args)
            else:
                facs.append(f)
        if len(facs) == 2 and S.NegativeOne in facs:
            n = facs[1] if facs[0] is S.NegativeOne else facs[0]
            if n.is_Number and n.is_negative:
                return r"-\left(%s\right)" % self._print(n)
        # over a negative number the sign stays where it was written: (−12) : (−4)
        signed_den = any(f.is_Pow and f.exp.is_Number and f.exp.is_negative
                         and f.base.is_Number and f.base.is_negative for f in facs)
        if len(facs) > 1 and facs[0] is S.NegativeOne and not signed_den and any(
                (f.is_Pow and f.exp.is_Number and f.exp.is_negative)
                or (f.is_Rational and not f.is_Integer) for f in facs[1:]):
            rest = facs[1:]
            return "-" + self._print(rest[0] if len(rest) == 1 else Mul(*rest, evaluate=False))
        num, den = [], []
        for f in expr.args:
            if f.is_Pow and f.exp.is_Number and f.exp.is_negative:
                den.append(f.base if (f.exp + 1).is_zero else Pow(f.base, -f.exp, evaluate=False))
            elif f.is_Rational and not f.is_Integer:
                if f.p != 1:
                    num.append(S.NegativeOne if f.p == -1 else Integer(f.p))
                den.append(Integer(f.q))
            else:
                num.append(f)
        if den and (any(d.free_symbols or d.is_Pow or d.is_Mul or (d.is_Number and d.is_negative)
                        for d in den)
                    or any(f.is_Pow and f.base.is_Mul for f in expr.args)):
            sign = ""
            if num and num[0] is S.NegativeOne:
                sign, num = "-", num[1:]
            elif num and num[0].is_Number and num[0].is_negative and not signed_den:
                sign, num = "-", [-num[0]] + num[1:]
            if signed_den:
                return r"\frac{%s%s}{%s}" % (sign, self._prod(num) or "1", self._prod(den))
            return sign + r"\frac{%s}{%s}" % (self._prod(num) or "1", self._prod(den))
        return None

    def _written_neg(self, expr):
        """−1 times one factor other than a number, as written: −(x − 4), −(−x), −x²."""
        a = expr.args[1]
        if a.is_Number:
            return None
        t = _drop_thin(self._print(a))
        if a.is_Add or t.startswith("-"):
            return r"- \left(%s\right)" % t
        return "- " + t

    def _as_written(self, args):
        """Factors in their stored order; a factor that begins with a digit gets a dot before
        it (x·2, 3x·2), and so does one after a function of a bare argument (ημπ·x, not
        ημπ x); any other factor a space."""
        tex, bare_fn, prev, prev_term = "", False, "", None
        for i, term in enumerate(args):
            t = self._print(term)
            if self._needs_mul_brackets(term, first=(i == 0), last=(i == len(args) - 1)):
                t = r"\left(%s\right)" % t
            if tex:
                # functions of numbers side by side, or two fractions, read as one product
                # only with a dot: log₂3·log₃8, ln e²·log100, (ln3/ln2)·(ln8/ln3)
                dot = (_NUMBER_START.match(t) or (bare_fn and not _FUNCTION_START.match(t))
                       or (_numeric_fn(prev_term) and _numeric_fn(term))
                       or (prev.startswith(r"\frac") and t.startswith(r"\frac")))
                tex += r" \cdot " if dot else " "
            tex += t
            prev, prev_term = t, term
            fn = term.base if term.is_Pow else term
            bare_fn = isinstance(fn, Function) and not t.endswith((r"\right)", r"\right|"))
        return tex

    def _print_Mul(self, expr):
        if not expr.is_Mul:
            # the base printer sends powers with negative exponents here too
            return super()._print_Mul(expr)
        args = expr.args
        if len(args) == 2 and args[0] is S.NegativeOne:
            tex = self._written_neg(expr)
            if tex is not None:
                return tex
        if self._raw():
            tex = self._raw_mul(expr)
            if tex is not None:
                return tex
        if any(_is_greek_factor(f) for f in args) and any(_is_latin_factor(f) for f in args):
            return self._greek_first(expr)
        if _no_fraction(args) and sum(1 for f in args if _numeric_fn(f)) >= 2:
            return self._as_written(args)  # log 2 · log 5
        if args[0] is S.One or any(f.is_Number for f in args[1:]) or (
                self._raw() and _no_fraction(args)):
            return self._as_written(args)
        return super()._print_Mul(expr)

    def _greek_first(self, expr):
        """Numbers, then the Greek letters, then the rest: λx, not xλ."""
        args = list(expr.args)
        nums = [f for f in args if f.is_Number]
        greek = [f for f in args if not f.is_Number and _is_greek_factor(f)]
        rest = [f for f in args if not f.is_Number and not _is_greek_factor(f)]
        sign = ""
        if self._raw():
            # as written: the numbers stay apart (2·3λx), a leading minus becomes the sign
            if nums and nums[0].is_negative:
                sign, first = "- ", -nums[0]
                nums = nums[1:] if first == 1 else [first] + nums[1:]
        else:
            c = Mul(*nums) if nums else S.One
            if c.is_negative:
                sign, c = "- ", -c
            nums = [] if c == 1 else [c]
        facs = nums + greek + rest
        body = facs[0] if len(facs) == 1 else Mul(*facs, evaluate=False)
        order, grm = self._settings["order"], self._grm
        self._grm = order != "none"
        self._settings["order"] = "none"
        try:
            if body.is_Mul:
                tex = super()._print_Mul(body)
            else:
                tex = self._print(body)
        finally:
            self._settings["order"], self._grm = order, grm
        return sign + tex

    def _print_Degrees(self, expr):
        return expr.shown


class Degrees(Symbol):
    """An angle typed in degrees, printed as typed: 30°, 22,5°."""

    def __new__(cls, value):
        obj = super().__new__(cls, "%s°" % value)
        obj.value = value
        n, d = fraction(value)
        obj.shown = ("%s°" % value if d == 1 else
                     sympify(value).evalf(12).__format__("").rstrip("0").replace(".", "{,}")
                     + "°")
        return obj


# On for one request whose exercise is typed in degrees: its angles are written in degrees.
_DEGREES = ContextVar("degrees_as_typed", default=False)


def degrees_as_typed(on):
    """Print the angles of the exercise as written in degrees inside the block."""
    return switched(_DEGREES, bool(on))


def degrees_on():
    """The angles are printed in degrees (inside `degrees_as_typed(True)`)."""
    return _DEGREES.get()


_TRIG = (sin, cos, tan, cot)


def angle(v):
    """LaTeX of an angle: in degrees while the exercise is typed in degrees (15°), else L."""
    if _DEGREES.get():
        v = _expr(v)
        try:
            d = nsimplify(v * 180 / pi)
        except SYMPY_REFUSES:  # nsimplify finds no exact form of the value
            d = None
        if d is not None and d.is_Rational and not v.free_symbols:
            return Degrees(d).shown
    return L(v)


class _Angle(Degrees):
    """An angle with letters, shown in degrees: x + 30°, 2x°."""

    def __new__(cls, tex):
        obj = Symbol.__new__(cls, tex)
        obj.value = None
        obj.shown = tex
        return obj


def _deg_value(v):
    try:
        d = nsimplify(v * 180 / pi)
    except SYMPY_REFUSES:  # nsimplify finds no exact form of the value
        return None
    return d if d.is_Rational else None


def _letters_in_degrees(a):
    """LaTeX of an angle with letters in degrees (x + π/6 is x + 30°, πx/180 is x°), or None
    when it has nothing in degrees or is not of first degree with numeric coefficients."""
    a = EV(a).expand()
    letters = sorted(a.free_symbols, key=lambda s: s.name)
    const = a.subs({s: 0 for s in letters})
    pieces, marked = [], False
    for s in letters:
        c = a.coeff(s, 1)
        if not c.is_number or c == 0:
            return None
        d = _deg_value(c) if c.has(pi) else None
        if d is not None:
            pieces.append(_P.doprint(d * s) + "°")
            marked = True
        elif c.is_Rational:
            pieces.append(_P.doprint(c * s))
        else:
            return None
    if (a - const - sum(a.coeff(s, 1) * s for s in letters)).expand() != 0:
        return None
    if const != 0:
        d = _deg_value(const)
        if d is None:
            return None
        pieces.append(("-" if d < 0 else "") + Degrees(abs(d)).shown)
        marked = True
    if not marked:
        return None
    tex = pieces[0]
    for p in pieces[1:]:
        tex += " - " + p[1:].lstrip() if p.startswith("-") else " + " + p
    return r"\left(" + tex + r"\right)" if len(pieces) > 1 else tex


def _in_degrees(e):
    """The numeric angles of the trigonometric functions in e written in degrees."""
    if not isinstance(e, Basic) or not e.args:
        return e
    if isinstance(e, _TRIG):
        a = e.args[0]
        if a.free_symbols and isinstance(a, Basic):
            tex = _letters_in_degrees(a)
            return e if tex is None else e.func(_Angle(tex), evaluate=False)
        if a.has(pi) and not a.free_symbols:
            try:
                d = nsimplify(EV(a) * 180 / pi)
            except SYMPY_REFUSES:  # nsimplify finds no exact form of the value
                d = None
            if d is not None and d.is_Rational and abs(d.q) <= 3600:
                return e.func(Degrees(d), evaluate=False)
        return e
    args = [_in_degrees(a) for a in e.args]
    if all(a is b for a, b in zip(args, e.args)):
        return e
    return _unevaluated(e, args)


_P = GrPrinter()
_PR = GrPrinter({"order": "none"})

_INF = re.compile(r"(?<![+\-])(?<![+\-] )\\infty")


# a thin space that only separates a function name from nothing: {\,ημ, (\,ημ, - \,ημ
_LONE_THIN = re.compile(r"(?<=[{(])\\,|(?<=- )\\,")


def _post(tex):
    tex = _drop_thin(tex)
    tex = _INF.sub(lambda m: r"+\infty", tex)
    tex = _LONE_THIN.sub("", tex)
    return tex.replace(r"\pi κ", r"κ\pi")


def _expr(e):
    return e if isinstance(e, Basic) else sympify(e)


def L(e):
    """LaTeX of e in the printer's order."""
    if isinstance(e, str):
        return e
    e = _expr(e)
    if _DEGREES.get():
        e = _in_degrees(e)
    return _post(_P.doprint(from_ln(e)))


def LR(e):
    """LaTeX of e in the order it was written."""
    if isinstance(e, str):
        return e
    e = tidy(_expr(e))
    if _DEGREES.get():
        e = _in_degrees(e)
    return _post(_PR.doprint(from_ln(e)))


def M(e):
    """Inline mathematics for a step text."""
    return "$" + L(e) + "$"


def pw(e):
    """A power's base: bracketed unless a symbol or a non-negative integer."""
    if not isinstance(e, str):
        e = _expr(e)
        if e.is_Symbol or (e.is_Integer and e >= 0):
            return L(e)
    elif re.fullmatch(r"\d+|[a-zA-Zα-ω]|\{[αβγ]\}", e):
        return e
    return r"\left(" + L(e) + r"\right)"


def pr(e):
    """A factor: bracketed when a sum or when its LaTeX begins with a minus."""
    t = L(e)
    if (not isinstance(e, str) and _expr(e).is_Add) or t.startswith("-"):
        return r"\left(" + t + r"\right)"
    return t


def oterms(e):
    """Terms of a sum by falling degree; a non-sum is its own one term."""
    e = _expr(e)
    if not e.is_Add:
        return [e]
    try:
        return _order_terms(e)
    except SYMPY_REFUSES:  # terms SymPy cannot order: kept as they are
        return list(e.args)


def join_signed(pieces):
    """(negative, text) pieces joined with their signs into one sum: "-a - b + c"; "0" for none.
    The one join of signed terms every solver uses."""
    out = ""
    for i, (neg, text) in enumerate(pieces):
        if i == 0:
            out = ("-" if neg else "") + text
        else:
            out += (" - " if neg else " + ") + text
    return out or "0"


def Lsum(terms):
    """Terms written as one sum, each later minus taken as the operator."""
    pieces = []
    for t in terms:
        if isinstance(t, str):
            s = t.strip()
        else:
            t = _expr(t)
            s = (LR(t) if EV(t) != t else L(t)).strip()
        if pieces and s.startswith("-"):
            pieces.append((True, s[1:].lstrip()))
        else:
            pieces.append((False, s))
    return join_signed(pieces)


def _same(a, b):
    def norm(s):
        return re.sub(r"\s+", "", s).replace("dfrac", "frac")
    return norm(a) == norm(b)


def chain(*parts):
    """The parts present joined by " = ", a repeat of the part before left out."""
    kept = []
    for p in parts:
        if p is None or p == "":
            continue
        if kept and _same(kept[-1], p):
            continue
        kept.append(p)
    return " = ".join(kept)


# Placeholders for shown substitutions: never letters the reader accepts.
_HOLDERS = "ϑϖϰϱϕϐϵϒ"


def _simple_value(v):
    if isinstance(v, str):
        return re.fullmatch(r"\d+|[a-zA-Zα-ω]|\{[αβγ]\}|\\pi|e", v.strip()) is not None
    return (v.is_Integer and v >= 0) or v.is_Symbol or v is pi or v is E


def subs_show(expr, x, val=None):
    """expr with the variable(s) replaced by their shown values: 2x² − 1 at −3 → 2·(−3)² − 1."""
    mapping = dict(x) if isinstance(x, dict) else {x: val}
    expr = _expr(expr)
    used = {s.name for s in expr.free_symbols}
    free = [c for c in _HOLDERS if c not in used and c not in VARIABLES]
    holders = {}
    for var, c in zip(mapping, free):
        holders[_expr(var)] = Symbol(c)
    tex = L(expr.xreplace(holders))
    for var, h in holders.items():
        v = mapping.get(var, mapping.get(str(var)))
        if not isinstance(v, str):
            v = _expr(v)
        vt = v.strip() if isinstance(v, str) else L(v)
        if not _simple_value(v):
            vt = r"\left(" + vt + r"\right)"
        c = h.name
        tex = re.sub(r"([0-9}])\s*" + c, r"\1\\cdot " + c, tex)
        tex = re.sub(c + r"\s*(?=\d)", c + r"\\cdot ", tex)
        tex = tex.replace(c, vt)
    return tex


def _unevaluated(e, args):
    """e's head on new arguments, without evaluation where the head allows it."""
    if e.is_Add:
        return Add(*args, evaluate=False)
    if e.is_Mul:
        return Mul(*args, evaluate=False)
    if e.is_Pow:
        return Pow(*args, evaluate=False)
    try:
        return e.func(*args, evaluate=False)
    except TypeError:
        return e.func(*args)


def tidy(e):
    """e rebuilt bottom-up without evaluation."""
    if not isinstance(e, Basic) or not e.args:
        return e
    args = [tidy(a) for a in e.args]
    if e.is_Mul:
        args = [a for a in args if a != 1]
        if not args:
            return S.One
        if len(args) == 1:
            return args[0]
    return _unevaluated(e, args)


def EV(e):
    """e evaluated bottom-up; unchanged when that fails."""
    if not isinstance(e, Basic) or not e.args:
        return e
    try:
        return e.func(*[EV(a) for a in e.args])
    except SYMPY_REFUSES + (ZeroDivisionError,):  # a node SymPy refuses to evaluate stays
        return e
