"""Independent judging of the families with κ that the trigonometric inequalities answer: the
final LaTeX read back to functions of κ, and sampled against the inequality written as a
plain Python predicate over several periods, negative x, the family ends and beside them."""
import math

import sympy as sp
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application,
                                        parse_expr, standard_transformations)

from tests.engine.texread import tex_reader

TAIL = r", \quad κ \in \mathbb{Z}"
OR = r" \;\text{ ή }\; "
NONE = r"\text{Αδύνατη (καμία λύση)}"
ALL = r"\text{Αληθεύει για κάθε }"
EPS = 1e-12
HUGE = 1e10   # a float value this large is a pole hit in floating point (εφ(π/2))

_SUBS = [("{,}", "."), (r"κ\cdot ", " k*"), (r"\cdot", "*"), ("κ", " k "), ("°", ""), (r"\text{τοξημ}\,", " asin "),
         (r"\text{τοξσυν}\,", " acos "), (r"\text{τοξεφ}\,", " atan "),
         (r"\text{τοξσφ}\,", " acot "), (r"\text{τοξημ}", " asin "), (r"\text{τοξσυν}", " acos "),
         (r"\text{τοξεφ}", " atan "), (r"\text{τοξσφ}", " acot "), (r"\left(", "("), (r"\right)", ")"), (r"\,", " ")]
_read = tex_reader(_SUBS, sqrt=" sqrt(%s) ", pi=" pi ", root=" ((%s)**(1/(%s))) ")
_K = sp.Symbol("k")
_TR = standard_transformations + (convert_xor, implicit_multiplication_application)


def _defined(v):
    if abs(v) > HUGE:
        raise ValueError("not defined here")
    return v


def gt(v):
    return _defined(v) > EPS


def ge(v):
    return _defined(v) >= -EPS


def lt(v):
    return _defined(v) < -EPS


def le(v):
    return _defined(v) <= EPS


def cot(t):
    return math.cos(t) / math.sin(t)


def tan(t):
    return math.sin(t) / math.cos(t)


def _fn(tex):
    e = parse_expr(_read(tex), transformations=_TR, local_dict={"k": _K, "pi": sp.pi})
    assert e.free_symbols <= {_K}, (tex, e)
    return sp.lambdify(_K, e, modules="math")


def families(final):
    """(lo, lo closed, hi, hi closed) functions of κ read from the answer, or 'all'/'none'."""
    if final == NONE:
        return "none"
    if final.startswith(ALL):
        return "all"
    assert final.endswith(TAIL), final
    fams = []
    for part in final[:-len(TAIL)].split(OR):
        if part.startswith("x = "):
            f = _fn(part[4:])
            fams.append((f, True, f, True))
        elif part.startswith(r"x \neq "):
            f = _fn(part[len(r"x \neq "):])
            fams.append(("neq", f))
        else:
            lo, rest = _split(part, (r" \leq x ", " < x "))
            hi_sign, hi = _split(rest, (r"\leq ", "< "), keep=True)
            fams.append((_fn(lo[0]), lo[1] == r" \leq x ", _fn(hi), hi_sign == r"\leq "))
    return fams


def _split(s, seps, keep=False):
    for sep in seps:
        if sep in s:
            a, b = s.split(sep, 1)
            return ((a, sep), b) if not keep else (sep, b)
    raise AssertionError("no relation in " + s)


def _step(f):
    return abs(f(1) - f(0)) or 1.0


def member(fams, t, period):
    for fam in fams:
        K = int(abs(t) / _step(fam[1] if fam[0] == "neq" else fam[0])) + 3
        if fam[0] == "neq":
            f = fam[1]
            if all(abs(t - f(k)) > 1e-9 for k in range(-K - 2, K + 3)):
                return True
            continue
        lo, lc, hi, hc = fam
        for k in range(-K - 2, K + 3):
            a, b = lo(k), hi(k)
            if (a < t < b) or (lc and abs(t - a) < 1e-9) or (hc and abs(t - b) < 1e-9):
                return True
    return False


def truth(pred, t):
    try:
        return bool(pred(t))
    except (ZeroDivisionError, ValueError, OverflowError):
        return False


def wrong_points(final, pred, period, periods=3):
    """Points over `periods` periods on each side of 0, at every end of the families for
    κ = −3 … 3 and beside them, where the answer and the inequality disagree."""
    fams = families(final)
    n = 400 * periods
    pts = [-periods * period + 2 * periods * period * (i + 0.37) / n for i in range(n)]
    if fams in ("all", "none"):
        want = fams == "all"
        return [t for t in pts if truth(pred, t) != want]
    for fam in fams:
        ends = [fam[1]] if fam[0] == "neq" else [fam[0], fam[2]]
        for e in ends:
            for k in range(-3, 4):
                v = e(k)
                pts += [v - 1e-5 * period, v + 1e-5 * period]
                if fam[0] != "neq":
                    pts.append(v)
    return [t for t in pts if truth(pred, t) != member(fams, t, period)]
