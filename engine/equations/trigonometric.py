"""Trigonometric equations, answered as families with κ ∈ ℤ.

The basic equations by their formulas, equal functions on both sides, one function
of one angle (a polynomial in t = ημx, with −1 ≤ t ≤ 1), α·ημx + β·συνx = γ through
R = √(α² + β²), and the rewrites that lead to those (double angles, ημ² + συν² = 1,
σφ = 1/εφ, homogeneous forms, factoring). The restrictions of εφ and σφ drop only the
sub-families that break them.

    2ημx = 1        ->  x = 2κπ + π/6  ή  x = 2κπ + 5π/6
    ημ2x·εφx = 0    ->  x = κπ  (the members κπ + π/2 of κπ/2 break συνx ≠ 0)
"""
import re
from contextvars import ContextVar

import mpmath
import sympy as sp

from engine.core import EV, Fail, L, Out, to_ln
from engine.core.budget import limit
from engine.core.degrees import unknown_in_degrees
from engine.core.printer import Degrees, degrees_on
from engine.core.switches import switched
from engine.core.records import NUMERIC_REFUSES, SYMPY_REFUSES
from . import trig_texts as T
from .common import IFF, Sol
from .school_sub import school_sub
from .texts import NOT_SOLVED
from .verify import _bisect, _real_roots_poly

TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)
NAMES = {sp.sin: "ημ", sp.cos: "συν", sp.tan: "εφ", sp.cot: "σφ"}
KEYS = {sp.sin: "sin", sp.cos: "cos", sp.tan: "tan", sp.cot: "cot"}
INVERSE = {sp.sin: sp.asin, sp.cos: sp.acos, sp.tan: sp.atan, sp.cot: sp.acot}
MAX_DEPTH = 4
SIMPLIFY_SECONDS = 0.5
ROOT_SECONDS = 1.0
MAX_SPLIT = 6   # residues of κ tried when the restrictions split a family


def kappa():
    return sp.Symbol("κ", integer=True)


def _tname(a):
    """ημ x, ημ 2x, ημ(x + 1): the function's Greek name and its argument."""
    return _tn(type(a), a.args[0])


def _tn(f, u):
    """The name of f(u) without evaluating it: ημ(x − π/3) stays as typed."""
    v = sp.expand(u * 180 / sp.pi) if _DEG.get() else u
    coef, rest = v.as_coeff_Mul()
    bare = v.is_Symbol or v.is_Number or (coef.is_Integer and rest.is_Symbol)
    arg = _ang(u) if bare else r"\left(" + _ang(u) + r"\right)"
    return r"\text{" + NAMES[f] + r"}\," + arg


# --- an exercise in degrees: x° is read as πx/180, and its steps are written in degrees ----

_DEG = ContextVar("trig_equation_in_degrees", default=False)
_INVERSES = (sp.asin, sp.acos, sp.atan, sp.acot)
_IN_DEGREES = ((r"2κπ", r"κ\cdot 360°"), (r"κπ", r"κ\cdot 180°"), (r"\dfrac{π}{2}", "90°"),
               (r"π", "180°"))


def _degrees_in(f, x):
    """Every angle of f is x° (a coefficient of x that is π over a multiple of 30 or more)."""
    nodes = _trig_nodes(f, x)
    if not nodes:
        return False
    for n in nodes:
        ab = _linear_in(n.args[0], x)
        if ab is None:
            return False
        r = ab[0] / sp.pi
        if not (r.is_Rational and r.q >= 30):
            return False
    return True


def _ang(e):
    """LaTeX of an angle (in radians inside): in degrees when the exercise is in degrees."""
    if not _DEG.get():
        return L(e)
    return _deg_tex(sp.expand(sp.sympify(e) * 180 / sp.pi))


def _val(v):
    """LaTeX of a value of the unknown, a number of degrees when the exercise is in degrees."""
    return _deg_tex(sp.expand(v)) if _DEG.get() else L(v)


def _deg_tex(v):
    k = kappa()
    ck = v.coeff(k)
    rest = sp.expand(v - ck * k)
    pieces = []   # (negative, LaTeX)
    if ck != 0:
        pieces.append((bool(ck.could_extract_minus_sign()), r"κ\cdot " + _deg_num(abs(ck))))
    var = sp.Add(*[t for t in sp.Add.make_args(rest) if t.free_symbols and not t.has(*_INVERSES)])
    if var != 0:
        tv = L(var)
        pieces.append((tv.startswith("-"), tv.lstrip("- ") if tv.startswith("-") else tv))
    for t in sp.Add.make_args(rest):
        if t == 0 or t.free_symbols and not t.has(*_INVERSES):
            continue
        if t.is_Rational:
            pieces.append((t < 0, _deg_num(abs(t))))
        else:
            r = sp.expand(t * sp.pi / 180)
            neg = bool(r.could_extract_minus_sign())
            pieces.append((neg, L(-r if neg else r)))
    if not pieces:
        return "0°"
    out = ("-" if pieces[0][0] else "") + pieces[0][1]
    for neg, tex in pieces[1:]:
        out += (" - " if neg else " + ") + tex
    return out


def _deg_num(c):
    return Degrees(c).shown if c.is_Rational else L(c) + "°"


def _tl(e):
    """LaTeX of an expression whose angles are printed by A: 2ημ²x° − 1 as 2ημ²x − 1."""
    if not _DEG.get():
        return L(e)
    e = sp.sympify(e)
    nodes = sorted({n for n in sp.preorder_traversal(e) if isinstance(n, TRIG)}, key=str)
    if not nodes:
        return L(e)
    names = {}
    rep = {}
    for i, n in enumerate(nodes):
        tok = "TRIG" + "abcdefghijklmnopqrstuvwxyz"[i % 26] * (1 + i // 26)
        rep[n] = sp.Symbol(tok)
        names[tok] = n
    tex = L(e.xreplace(rep))
    for tok in sorted(names, key=len, reverse=True):
        n = names[tok]
        name, arg = r"\text{" + NAMES[type(n)] + "}", _tn(type(n), n.args[0])
        arg = arg[len(name):]
        tex = re.sub(tok + r"\^\{([^{}]+)\}", lambda m: name + "^{" + m.group(1) + "}" + arg, tex)
        tex = tex.replace(tok, name + arg)
    return tex


def _in_degree_words(steps):
    """The hand-written formulas of the steps (2κπ + θ, π − θ) in degrees."""
    def conv(tex):
        for a, b in _IN_DEGREES:
            tex = tex.replace(a, b)
        return tex

    for st in steps:
        if st.get("m"):
            st["m"] = conv(st["m"])
        if st.get("t"):
            # the π of the Greek words stays: only the mathematics between $ signs changes
            parts = st["t"].split("$")
            st["t"] = "$".join(conv(p) if i % 2 else p for i, p in enumerate(parts))


def _simp(e):
    e = sp.sympify(e)
    if e.is_Rational or e.is_Atom:
        return e
    with limit(SIMPLIFY_SECONDS) as lim:
        e2 = sp.nsimplify(sp.simplify(e)) if not e.has(sp.asin, sp.acos, sp.atan, sp.acot) \
            else sp.simplify(e)
    return e if lim.expired else e2


def _trig_nodes(e, x):
    return [n for n in sp.preorder_traversal(e) if isinstance(n, TRIG) and n.has(x)]


def poly_or_none(e, *gens):
    """e as a polynomial in gens, or None when it is not one."""
    try:
        return sp.Poly(e, *gens)
    except SYMPY_REFUSES:
        return None


def _linear_in(u, x, kappa_ok=False):
    p = poly_or_none(u, x)
    if p is None:
        return None
    if p.degree() != 1 or p.LC().free_symbols:
        return None
    a, b = p.all_coeffs()
    if b.free_symbols - ({kappa()} if kappa_ok else set()):
        return None
    return a, b


# --- families ----------------------------------------------------------------------

def _norm_family(v):
    """p·κ + q with p > 0: a negative coefficient is taken with −κ."""
    k = kappa()
    v = sp.expand(v)
    p = v.coeff(k)
    if p.is_number and p.is_negative:
        v = sp.expand(v.subs(k, -k))
        p = -p
    q = sp.expand(v - p * k)
    if q.has(*_INVERSES):
        r = _as_multiple_of_pi(q)
        if r is not None:
            v, q = sp.expand(p * k + r), r
    if p != 0 and isinstance(q, sp.Add):
        # κπ − π + τοξεφ2 is κπ + τοξεφ2: a whole multiple of the period comes off
        extra = [t for t in q.args if not t.has(sp.asin, sp.acos, sp.atan, sp.acot)
                 and (t / p).is_Integer]
        if extra and len(extra) < len(q.args):
            v = sp.expand(v - sp.Add(*extra))
    return v


def _as_multiple_of_pi(q):
    """rπ when the angle q (with τοξημ, τοξεφ …) is exactly rπ, r of a small denominator:
    τοξημ(√5/5) − τοξεφ(1/2) is 0. Near in value, then equal sine and cosine."""
    try:
        v = float(q / sp.pi)
    except (TypeError, ValueError):
        return None
    from fractions import Fraction
    fr = Fraction(v).limit_denominator(24)
    if abs(v - fr.numerator / fr.denominator) > 1e-12:
        return None
    r = sp.Rational(fr.numerator, fr.denominator) * sp.pi
    with limit(SIMPLIFY_SECONDS) as lim:
        same = all(sp.simplify(sp.expand_trig(F(q)) - F(r)) == 0 for F in (sp.sin, sp.cos))
    return r if same and not lim.expired else None


def _parts(v):
    k = kappa()
    v = sp.expand(v)
    p = v.coeff(k)
    return p, sp.expand(v - p * k)


def _same_family(a, b):
    """Exactly the same set: the same period, offsets equal modulo it."""
    pa, qa = _parts(a)
    pb, qb = _parts(b)
    if sp.simplify(abs(pa) - abs(pb)) != 0:
        return False
    return _multiple(qa - qb, pa)


def _multiple(d, p):
    """d is an integer multiple of p (d itself is 0 when p is 0), decided exactly."""
    if p == 0:
        return sp.simplify(d) == 0
    r = sp.expand(d / p)
    if r.is_Rational:
        return r.is_Integer
    r = sp.nsimplify(sp.simplify(d / p)) if not d.has(sp.asin, sp.acos, sp.atan, sp.acot) \
        else sp.simplify(d / p)
    return bool(r.is_Integer)


def _inside(a, b):
    """Every member of family a is a member of family b."""
    pa, qa = _parts(a)
    pb, qb = _parts(b)
    if pb == 0:
        return pa == 0 and sp.simplify(qa - qb) == 0
    return _multiple(pa, pb) and _multiple(qa - qb, pb)


def _merged(fams, least=None):
    """The families written with as few as possible: one inside another is dropped, and n
    families p·κ + q + j·p/n (j = 0 … n − 1) become one, (p/n)·κ + q, when p/n is not below
    `least` (the smallest period of the equation's terms: 2κπ ± π/3 stays as it is)."""
    fams = [_norm_family(v) for v in fams]
    changed = True
    while changed:
        changed = False
        for i, a in enumerate(fams):
            if any(j != i and _inside(a, b) and not (_inside(b, a) and j > i)
                   for j, b in enumerate(fams)):
                fams = fams[:i] + fams[i + 1:]
                changed = True
                break
        if changed:
            continue
        for i, a in enumerate(fams):
            p, q = _parts(a)
            if p == 0:
                continue
            same = [b for b in fams if sp.simplify(_parts(b)[0] - p) == 0]
            for n in range(len(same), 1, -1):
                step = p / n
                if least is None or float(abs(step)) < least - 1e-9:
                    continue
                group = []
                for j in range(n):
                    want = p * kappa() + q + j * step
                    hit = next((b for b in same if _same_family(b, want)), None)
                    if hit is None:
                        break
                    group.append(hit)
                else:
                    best = min(group, key=lambda b: abs(float(_parts(b)[1])))
                    new = step * kappa() + _parts(best)[1]
                    fams = [b for b in fams if b not in group]
                    fams.insert(min(i, len(fams)), new)
                    changed = True
                    break
            if changed:
                break
    return fams


def _gsol(vals, x):
    fams = []
    for v in vals:
        v = _norm_family(v)
        if not any(_same_family(v, w) for w in fams):
            fams.append(v)
    if not fams:
        return Sol(kind="none")
    text = T.OR.join(L(x) + " = " + L(v) for v in fams)
    if any(v.has(kappa()) for v in fams):
        text += r", \quad " + T.KZ
    return Sol(fams, kind="general", text=text)


def _shown(sol, x):
    """The answer of a general Sol as a step writes it (in degrees for an exercise in degrees)."""
    if not _DEG.get():
        return sol.text
    text = T.OR.join(L(x) + " = " + _val(v) for v in sol.vals)
    return text + (r", \quad " + T.KZ if any(v.has(kappa()) for v in sol.vals) else "")


def _solve_linear(u, fam, x):
    a, b = _linear_in(u, x, kappa_ok=True)
    return sp.expand((fam - b) / a)


# --- the basic equations -----------------------------------------------------------

def _pmt(th):
    """+ θ or − |θ| as a term of a sum."""
    if th.could_extract_minus_sign():
        return "- " + _par(-th)
    return "+ " + _par(th)


def _par(th, angle=True):
    t = _ang(th) if angle else L(th)
    if isinstance(th, sp.Add) or th.could_extract_minus_sign():
        return r"\left(" + t + r"\right)"
    return t


def trig_basic(out, T_, u, c, x):
    """T(u) = c with u of first degree in x."""
    if _linear_in(u, x) is None:
        return None
    c = _simp(c)
    if not c.is_number or not c.is_real:
        return None
    k = kappa()
    tu = _tn(T_, u)
    if T_ in (sp.sin, sp.cos) and abs(c) > 1:
        out.s(T.OUT_OF_RANGE.format(tu=tu, c=L(c)))
        return Sol(kind="none")
    special = {("sin", 0): [k * sp.pi], ("sin", 1): [2 * k * sp.pi + sp.pi / 2],
               ("sin", -1): [2 * k * sp.pi - sp.pi / 2], ("cos", 0): [k * sp.pi + sp.pi / 2],
               ("cos", 1): [2 * k * sp.pi], ("cos", -1): [2 * k * sp.pi + sp.pi],
               ("tan", 0): [k * sp.pi], ("cot", 0): [k * sp.pi + sp.pi / 2]}
    key = (KEYS[T_], int(c) if c.is_Integer else None)
    if key in special:
        fams = special[key]
        formula = T.SPECIAL_FORMULAS.get(key, r"\text{σφ}\,x = 0 \Leftrightarrow x = κπ + \dfrac{π}{2}")
        out.s(T.SPECIAL.format(formula=formula), _ang(u) + " = " + _ang(fams[0]))
    else:
        th = INVERSE[T_](c)   # known angles evaluate by themselves
        known = not th.has(sp.asin, sp.acos, sp.atan, sp.acot)
        if known:
            out.s(T.KNOWN.format(tt=_tname(T_(th)) if th.is_Symbol else
                                 r"\text{" + NAMES[T_] + r"}\," + _par(th), c=L(c)),
                  tu + " = " + r"\text{" + NAMES[T_] + r"}\," + _par(th))
        else:
            out.s(T.THETA.format(th=_ang(th), T=r"\text{" + NAMES[T_] + "}", c=L(c)),
                  tu + " = " + r"\text{" + NAMES[T_] + r"}\,θ")
        U = _ang(u)
        if T_ is sp.sin:
            fams = [2 * k * sp.pi + th, 2 * k * sp.pi + sp.pi - th]
            math = (U + r" = 2κπ " + _pmt(th) + T.OR + U + r" = 2κπ + π - " + _par(th))
        elif T_ is sp.cos:
            fams = [2 * k * sp.pi + th] + ([] if th in (0, sp.pi) else [2 * k * sp.pi - th])
            math = U + r" = 2κπ " + _pmt(th) + (T.OR + U + r" = 2κπ - " + _par(th)
                                                if len(fams) == 2 else "")
        else:
            fams = [k * sp.pi + th]
            math = U + r" = κπ " + _pmt(th)
        out.s(T.RULE[KEYS[T_]], math)
    return _families_for(out, u, fams, x)


def _families_for(out, u, fams, x):
    """Each family of u solved for x, with its steps."""
    if u == x:
        return _gsol(fams, x)
    if _DEG.get() and sp.expand(u * 180 / sp.pi) == x:
        # x° = κ·360° + 30° is already x = 360κ + 30
        return _gsol([_norm_family(_solve_linear(u, fam, x)) for fam in fams], x)
    out.s((T.SOLVE_EACH if len(fams) > 1 else T.SOLVE_ONE).format(x=L(x)))
    got = []
    for fam in fams:
        r = _norm_family(_solve_linear(u, fam, x))
        out.s("", _ang(u) + " = " + _ang(fam) + IFF + L(x) + " = " + _val(r), sub=True)
        got.append(r)
    return _gsol(got, x)


def _trig_same(out, F, a, b, x):
    """F(a) = F(b), F one of ημ, συν, εφ."""
    k = kappa()
    if F is sp.sin:
        cases = [2 * k * sp.pi + b, 2 * k * sp.pi + sp.pi - b]
    elif F is sp.cos:
        cases = [2 * k * sp.pi + b, 2 * k * sp.pi - b]
    elif F is sp.tan:
        cases = [k * sp.pi + b]
    else:
        return None
    out.s(T.SAME_RULE[KEYS[F]])
    got = []
    for rhs in cases:
        d = sp.expand(a - rhs)
        ab = _linear_in(d, x, kappa_ok=True)
        if ab is None:
            if d.has(x):
                return None
            # the unknown cancels: an equality in κ alone
            sols = sp.solve(d, k) if d.has(k) else ([] if d != 0 else [k])
            if not any(s.is_integer for s in sols):
                out.s(T.CASE_NONE.format(a=_ang(a), b=_ang(rhs)), sub=True)
                continue
            return None
        r = sp.expand(-ab[1] / ab[0])
        out.s("", _ang(a) + " = " + _ang(rhs) + IFF + L(x) + " = " + _val(r), sub=True)
        n = _norm_family(r)
        if n != sp.expand(r):
            out.s(T.NEG_KAPPA.format(x=L(x), r=_val(n)), sub=True)
        got.append(n)
    if not got:
        return Sol(kind="none")
    return _gsol(got, x)


# --- one function of one angle -----------------------------------------------------

def _only_trig(f, x):
    """(F, u, g, t) when x enters f only through F(u): f = g(t) with t = F(u)."""
    nodes = _trig_nodes(f, x)
    if not nodes or len(set(nodes)) != 1:
        return None
    n = nodes[0]
    t = sp.Symbol("w" if x.name == "t" else "t", real=True)
    g = sp.expand(f.xreplace({n: t}))
    if g.has(x):
        return None
    num, den = sp.fraction(sp.together(g))
    if den.has(t):
        return None
    p = poly_or_none(num, t)
    if p is None:
        return None
    if p.free_symbols - {t}:
        return None
    return type(n), n.args[0], p, t


def _one_function(out, f, x, shown):
    got = _only_trig(f, x)
    if got is None:
        return None
    F, u, p, t = got
    if _linear_in(u, x) is None:
        return None
    tt = _tn(F, u)
    if p.degree() == 1:
        c = _simp(-p.nth(0) / p.nth(1))
        if shown != (F(u), c):
            out.s(T.SOLVE_FOR_T.format(tt=tt), tt + " = " + L(c))
        return trig_basic(out, F, u, c, x)
    if p.degree() < 1:
        return None
    head = T.SET_T.format(t=L(t), tt=tt)
    if F in (sp.sin, sp.cos):
        head += T.SET_T_RANGE.format(t=L(t))
    out.s(head + T.SET_T_END, L(p.as_expr()) + " = 0")
    with limit(ROOT_SECONDS) as lim:
        roots = _real_roots_poly(p.as_expr(), t)
    if lim.expired or roots is None:
        return None
    roots = sorted(set(_simp(r) for r in roots), key=lambda r: float(r))
    if any(r.has(sp.Float, sp.CRootOf) for r in roots):
        return None
    if roots:
        out.s(T.T_ROOTS.format(roots=", ".join(L(r) for r in roots)))
    fams = []
    for r in roots:
        if F in (sp.sin, sp.cos) and abs(r) > 1:
            out.s(T.T_REJECT.format(t=L(t), v=L(r), tt=tt))
            continue
        out.s(T.T_ROOT.format(t=L(t), v=L(r), tt=tt))
        o = Out()
        s = trig_basic(o, F, u, r, x)
        for st in o.steps:
            st["sub"] = True
        out.steps.extend(o.steps)
        if s is None:
            return None
        fams += s.vals
    return _gsol(fams, x)


# --- α·ημu + β·συνu = γ ------------------------------------------------------------

def _trig_lincomb(out, lhs, rhs, x):
    f = sp.expand(lhs - rhs)
    nodes = set(_trig_nodes(f, x))
    us = {n.args[0] for n in nodes}
    if len(us) != 1 or {type(n) for n in nodes} != {sp.sin, sp.cos}:
        return None
    u = us.pop()
    s, c = sp.sin(u), sp.cos(u)
    a, b = f.coeff(s), f.coeff(c)
    g = sp.expand(-(f - a * s - b * c))
    if any(e.has(x) or not e.is_number for e in (a, b, g)) or a == 0 or b == 0:
        return None
    if g == 0 and not _known_phi(a, b):
        return None   # α·ημx + β·συνx = 0 is homogeneous: εφx = −β/α
    tf = lambda e: L(e)  # noqa: E731
    if sp.expand(lhs - a * s - b * c) != 0 or sp.expand(rhs - g) != 0:
        out.s(T.LIN_FORM, _tl(a * s + b * c) + " = " + L(g))
    R = _simp(sp.sqrt(a ** 2 + b ** 2))
    out.s(T.LIN_R.format(a=tf(a), b=tf(b)),
          r"\sqrt{α^2 + β^2} = \sqrt{" + _par(a, False) + "^2 + " + _par(b, False) + "^2} = " + L(R))
    A, B, C = _simp(a / R), _simp(b / R), _simp(g / R)
    out.s(T.LIN_DIV.format(R=L(R)), _tl(A * s + B * c) + " = " + L(C))
    sg = 1 if B > 0 else -1
    phi = _simp(sp.acos(A))
    if not phi.has(sp.acos) and sp.simplify(sp.sin(phi) - abs(B)) == 0:
        out.s(T.LIN_KNOWN.format(a=L(A), b=L(abs(B)), phi=_ang(phi)))
    else:
        # φ in (0, π) with συνφ = A, ημφ = |B|: τοξεφ(|B|/A), or π minus it when A < 0
        r = _simp(abs(B) / abs(A))
        phi = sp.atan(r) if A > 0 else sp.pi - sp.atan(r)
        if not phi.is_number or abs(float(sp.cos(phi)) - float(A)) > 1e-12 \
                or abs(float(sp.sin(phi)) - float(abs(B))) > 1e-12:
            return None
        out.s(T.LIN_PHI.format(a=L(A), b=L(abs(B)), phi=_ang(phi)))
    v = u + sg * phi
    out.s(T.LIN_SUM[sg], r"\text{ημ}\left(" + _ang(v) + r"\right) = " + L(C))
    return trig_basic(out, sp.sin, sp.expand(v), C, x)


def _known_phi(a, b):
    R = sp.sqrt(a ** 2 + b ** 2)
    phi = _simp(sp.acos(a / R))
    return not phi.has(sp.acos) and sp.simplify(sp.sin(phi) - abs(b / R)) == 0


# --- the general reducer -----------------------------------------------------------

def _restrictions(f, x):
    """(εφ/σφ term, the function that must not vanish) for each, sorted by text; then
    (None, denominator) for each factor of a denominator with ημ or συν in it."""
    rs = {}
    for n in _trig_nodes(f, x):
        if isinstance(n, sp.tan):
            rs[L(n)] = (n, sp.cos(n.args[0]))
        elif isinstance(n, sp.cot):
            rs[L(n)] = (n, sp.sin(n.args[0]))
    got = [rs[k] for k in sorted(rs)]
    for b in _trig_denominators(f, x):
        if all(sp.expand(b - g) != 0 for _n, g in got):
            got.append((None, b))
    return got


def _trig_denominators(f, x):
    """The factors of the denominators of f that hold ημ or συν of x."""
    dens = []
    for term in sp.Add.make_args(sp.expand(f)):
        for fac in sp.Mul.make_args(sp.fraction(sp.together(term))[1]):
            b = fac.base if fac.is_Pow and fac.exp.is_Integer and fac.exp > 0 else fac
            if b.has(sp.sin, sp.cos) and b.has(x) and b not in dens:
                dens.append(b)
    return dens


def _restriction_text(n, g):
    if n is None:
        return T.RESTRICT_FRAC.format(g=_tl(g))
    return T.RESTRICT_ONE.format(t=_tname(n), g=_tname(g))


def _vanishes(g, x, v):
    try:
        val = sp.N(g.subs(x, v), 30)
        return abs(complex(val)) < 1e-20
    except NUMERIC_REFUSES:
        return True


def _split(fam, gs, x):
    """The sub-families of fam kept by the restrictions gs (functions ≠ 0)."""
    k = kappa()
    for m in range(1, MAX_SPLIT + 1):
        kept, clean = [], True
        for r in range(m):
            sub = sp.expand(fam.subs(k, m * k + r))
            bad = [any(_vanishes(g, x, sub.subs(k, j)) for g in gs) for j in range(-2, 4)]
            if all(bad):
                continue
            if any(bad):
                clean = False
                break
            kept.append(sub)
        if clean:
            return kept
    return None


def _apply_restrictions(out, sol, rs, x):
    if sol is None or sol.kind != "general" or not rs:
        return sol
    gs = [g for _n, g in rs]
    kept = []
    for fam in sol.vals:
        parts = _split(fam, gs, x)
        if parts is None:
            return None
        if not parts:
            bad = next(g for g in gs if _vanishes(g, x, fam.subs(kappa(), 0)))
            out.s(T.REJECT_FAMILY.format(x=L(x), fam=_val(fam), g=_tl(bad)))
            continue
        if len(parts) != 1 or sp.expand(parts[0] - fam) != 0:
            g2 = _gsol(parts, x)
            out.s(T.KEEP_FAMILY.format(x=L(x), fam=_val(fam), kept=_shown(g2, x)))
        kept += parts
    return _gsol(kept, x) if kept else Sol(kind="none")


def trig_branch(out, lhs, rhs, x, level, rawl=None):
    """The dispatcher's trigonometric row."""
    moved = _bare_in_degrees((lhs, rhs, rawl), x)
    if moved is not None:
        return _in_radians(trig_branch(out, moved[0], moved[1], x, level, moved[2]))
    f = EV(lhs) - EV(rhs)
    deg = _degrees_in(f, x)
    with switched(_DEG, deg):
        n = len(out.steps)
        sol = _trig_branch(out, lhs, rhs, x, level, rawl, f)
        if deg:
            _in_degree_words(out.steps[n:])
            _whole_degrees(sol)
        return sol


def _bare_in_degrees(sides, x):
    """An exercise typed in degrees with the unknown bare beside them (ημ(x + 30°) = 1/2):
    the sides (left, right, left as typed) with x read as x°, or None."""
    if not degrees_on() or _DEG.get():
        return None
    lhs, rhs, rawl = sides
    f = EV(lhs) - EV(rhs)
    if f.free_symbols - {x} or _degrees_in(f, x):
        return None
    nodes = _trig_nodes(f, x)
    # x only inside the angles: an x beside them (ημx = x/2) is no number of degrees
    if not nodes or f.xreplace({n: sp.Dummy() for n in nodes}).has(x):
        return None
    moved = unknown_in_degrees([lhs, rhs] + ([rawl] if rawl is not None else []), x)
    if moved is None or not _degrees_in(EV(moved[0]) - EV(moved[1]), x):
        return None
    return moved[0], moved[1], (moved[2] if rawl is not None else None)


def _in_radians(sol):
    """The answer of the equation read in degrees, for the equation as read (x in radians):
    the families x° = 360κ + 120 are x = 2κπ + 2π/3, and the answer text stays in degrees."""
    if sol is None or sol.kind != "general":
        return sol
    return Sol([sp.expand(v * sp.pi / 180) for v in sol.vals], kind="general", text=sol.text)


def _whole_degrees(sol):
    """An answer in degrees must be a rational number of degrees: 180κ + 53,13...° is not."""
    if sol is None or sol.kind != "general":
        return
    k = kappa()
    for v in sol.vals:
        v = sp.expand(v)
        if not (v.coeff(k).is_Rational and sp.expand(v - v.coeff(k) * k).is_Rational):
            raise Fail(T.DEG_ANGLE)


def _trig_branch(out, lhs, rhs, x, level, rawl, f):
    if f.free_symbols - {x}:
        return _with_parameter(out, f, x)
    rs = _restrictions(f, x)
    if rs and _identity(f):
        # true wherever it is defined: no answer kind says "every x but these families"
        raise Fail(T.IDENTITY_RESTRICTED)
    o = Out()
    if rs:
        o.s(T.RESTRICT_HEAD + ", ".join(_restriction_text(n, g) for n, g in rs) + ".")
    sol = _core(o, EV(lhs), EV(rhs), x, level, 0, rawl)
    sol = _apply_restrictions(o, sol, rs, x)
    if sol is None:
        return None
    if sol.kind == "general":
        fams = _merged(sol.vals, _least_period(f, x))
        if len(fams) < len(sol.vals):
            sol = _gsol(fams, x)
            o.s(T.MERGE, _shown(sol, x).split(r", \quad")[0])
    if not _sound(f, sol, x):
        return None
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)
    return sol


# --- a check of our own: members that satisfy, and no root left out ---------------------

SAMPLES = 720   # points per period searched for roots the families miss
PERIODS = 3


def _periods(f, x):
    """The period of each trigonometric term of f, or None when one has none we know."""
    ps = []
    for n in _trig_nodes(f, x):
        ab = _linear_in(n.args[0], x)
        if ab is None or not ab[0].is_number:
            return None
        ps.append((sp.pi if isinstance(n, (sp.tan, sp.cot)) else 2 * sp.pi) / abs(ab[0]))
    return ps or None


def _period(f, x):
    """The common period of the trigonometric terms of f (a float), or None."""
    ps = _periods(f, x)
    if ps is None:
        return None
    nums, dens = [1], [1]
    for q in ps[1:]:
        r = q / ps[0]
        if not r.is_Rational:
            return None
        nums.append(int(r.p))
        dens.append(int(r.q))
    return float(ps[0] * sp.ilcm(*nums) / sp.igcd(*dens)) if len(nums) > 1 else float(ps[0])


def _least_period(f, x):
    ps = _periods(f, x)
    return float(min(ps, key=float)) if ps else None


def _sound(f, sol, x):
    """True unless a member of a family fails f = 0, or sampling over several periods finds
    a root no family holds (then the answer is not given)."""
    if sol.kind not in ("general", "none"):
        return True
    f = to_ln(f)
    try:
        fm = sp.lambdify(x, f, "mpmath")
        ff = sp.lambdify(x, f, "math")
    except SYMPY_REFUSES:
        return True  # an expression lambdify cannot print: no sampling to refute with
    fams = []
    k = kappa()
    bounded = _bounded_domain(f, x)
    for v in sol.vals:
        p, q = _parts(v)
        try:
            p, q = float(p), float(q)
        except TypeError:
            return False
        if bounded and p != 0:
            return False
        fams.append((p, q))
        with mpmath.workdps(40):
            for j in (-3, -2, -1, 0, 1, 2, 3):
                try:
                    m = sp.N(v.subs(k, j), 40)
                    val = fm(m)
                    if abs(val) > 1e-20 or not _defined_at(f, x, m):
                        return False
                except (ZeroDivisionError, ValueError, TypeError, OverflowError):
                    return False
    P = _period(f, x)
    span = PERIODS * P if P else 40.0
    n = SAMPLES * (PERIODS if P else 40)
    lo = -span / 2 + 0.0123 * (P or 1)
    h = span / n

    def at(t):
        try:
            return float(ff(float(t)))
        except (ArithmeticError, ValueError, TypeError, NameError):
            return None

    prev_t, prev = lo, at(lo)
    for i in range(1, n + 1):
        t = lo + i * h
        cur = at(t)
        if cur is not None and prev is not None and (cur == 0 or cur * prev < 0):
            r = _bisect(at, prev_t, t, prev) if cur != 0 else t
            if r is not None and not _held(float(r), fams, P):
                return False
        prev_t, prev = t, cur
    return True


def _domain_parts(f, x):
    """(argument, relation) of every logarithm and root of f: its argument must be > 0 or
    >= 0."""
    for n in sp.preorder_traversal(f):
        if not isinstance(n, sp.Expr) or not n.has(x):
            continue
        if isinstance(n, sp.log):
            yield n.args[0], ">"
        elif isinstance(n, sp.Pow) and n.exp.is_number and not n.exp.is_Integer:
            yield n.base, (">" if n.exp.is_negative else ">=")
        elif isinstance(n, sp.Pow) and n.exp.has(x) and n.base.has(x):
            yield n.base, ">"


def _bounded_domain(f, x):
    """A logarithm or root whose argument has x outside the trigonometric functions
    (ln(x + 100)): its domain is no union of periods, so no family over every κ lies in it."""
    for a, need in _domain_parts(f, x):
        if a.is_positive or (need == ">=" and a.is_nonnegative):
            continue  # √(x² + 1): defined everywhere
        rep = {n: sp.Dummy() for n in sp.preorder_traversal(a) if isinstance(n, TRIG)}
        if a.xreplace(rep).has(x):
            return True
    return False


def _defined_at(f, x, m):
    """Every logarithm and root of f defined at the member m: cos x·ln x = 0 holds no
    member κπ + π/2 with κ < 0, though the product is 0 there in complex numbers."""
    for a, need in _domain_parts(f, x):
        try:
            w = complex(sp.N(a.subs(x, m), 30))
        except NUMERIC_REFUSES:
            return False
        if abs(w.imag) > 1e-25 or (w.real <= 1e-25 if need == ">" else w.real < -1e-25):
            return False
    return True


def _held(r, fams, P):
    tol = 1e-6 * max(1.0, P or 1.0)
    for p, q in fams:
        if p == 0:
            if abs(r - q) < tol:
                return True
        else:
            m = (r - q) / p
            if abs(m - round(m)) * abs(p) < tol:
                return True
    return False


def _identity(f):
    # a value far from 0 at a point where f is defined settles it without simplifying
    try:
        fx = sp.lambdify(list(f.free_symbols), f, "math")
        for t in (0.3712, 1.2345, 2.9071, -0.7133):
            try:
                if abs(fx(*[t] * len(f.free_symbols))) > 1e-9:
                    return False
            except (ArithmeticError, ValueError, TypeError):
                continue
    except (SyntaxError, NameError, TypeError):
        pass
    with limit(SIMPLIFY_SECONDS) as lim:
        g = sp.simplify(f)
    return not lim.expired and g == 0


def first_degree_in(f, n, x):
    """f as a first-degree polynomial in the term n (x nowhere else), or None."""
    t = sp.Dummy("t")
    g = sp.expand(f.xreplace({n: t}))
    if g.has(x):
        return None
    p = poly_or_none(g, t)
    if p is None:
        return None
    return p if p.degree() == 1 else None


def _with_parameter(out, f, x):
    """T(u) = c with letters in c: the families, with the condition that c be a value
    of T (ημx = a: −1 ≤ a ≤ 1); nothing for any other form."""
    nodes = _trig_nodes(f, x)
    if len(set(nodes)) != 1:
        return None
    n = nodes[0]
    F, u = type(n), n.args[0]
    if u.free_symbols != {x} or _linear_in(u, x) is None:
        return None
    p = first_degree_in(f, n, x)
    if p is None:
        return None
    c = sp.simplify(-p.nth(0) / p.nth(1))
    if c.has(x) or not c.free_symbols:
        return None
    if sp.fraction(sp.together(c))[1].free_symbols and F not in (sp.sin, sp.cos):
        return None  # εφx = 1/a needs a ≠ 0, which no condition here says
    k = kappa()
    th = INVERSE[F](c)
    U = _ang(u)
    if F is sp.sin:
        fams = [2 * k * sp.pi + th, 2 * k * sp.pi + sp.pi - th]
        math = U + r" = 2κπ " + _pmt(th) + T.OR + U + r" = 2κπ + π - " + _par(th)
    elif F is sp.cos:
        fams = [2 * k * sp.pi + th, 2 * k * sp.pi - th]
        math = U + r" = 2κπ " + _pmt(th) + T.OR + U + r" = 2κπ - " + _par(th)
    else:
        fams = [k * sp.pi + th]
        math = U + r" = κπ " + _pmt(th)
    tu = _tn(F, u)
    if F in (sp.sin, sp.cos):
        out.s(T.PARAM_RANGE.format(tu=tu, c=L(c)))
    out.s(T.THETA.format(th=L(th), T=r"\text{" + NAMES[F] + "}", c=L(c)),
          tu + " = " + r"\text{" + NAMES[F] + r"}\,θ")
    out.s(T.RULE[KEYS[F]], math)
    sol = _families_for(out, u, fams, x)
    if F in (sp.sin, sp.cos):
        # the condition goes with the answer: the note is shown beside the final
        note = T.PARAM_WHEN.format(c=L(c))
        out.note = (out.note + " " + note) if getattr(out, "note", None) else note
    return sol


def _core(out, lhs, rhs, x, level, depth, rawl=None):
    if depth > MAX_DEPTH:
        return None
    f = sp.expand(lhs - rhs)
    if not f.has(*TRIG):
        return school_sub(out, lhs, rhs, x, level)
    if rhs == 0 and isinstance(lhs, sp.Mul) and sum(a.has(x) for a in lhs.args) >= 2 \
            and not any(a.is_Pow and a.exp.is_negative and a.has(x) for a in lhs.args):
        return _trig_prod(out, lhs, x, level, depth)
    sol = _one_function(out, f, x, (lhs, rhs) if isinstance(lhs, TRIG) else None)
    if sol is not None:
        return sol
    typed = rawl if isinstance(rawl, TRIG) and EV(rawl) == lhs else lhs
    for F in (sp.sin, sp.cos, sp.tan):
        if isinstance(typed, F) and isinstance(rhs, F) and typed.has(x):
            o = Out()
            sol = _trig_same(o, F, EV(typed.args[0]), rhs.args[0], x)
            if sol is not None:
                out.steps.extend(o.steps)
                return sol
    sol = _half_angle(out, lhs, rhs, x, level, depth)
    if sol is not None:
        return sol
    o = Out()
    got = _to_same(o, lhs, rhs, x)
    if got is not None:
        out.steps.extend(o.steps)
        return got
    o = Out()
    sol = _trig_lincomb(o, lhs, rhs, x)
    if sol is not None:
        out.steps.extend(o.steps)
        return sol
    sol = _half_angle(out, lhs, rhs, x, level, depth, sines=True)
    if sol is not None:
        return sol
    for step, g in _rewrites(f, x):
        o = Out()
        o.s(step, _tl(g) + " = 0")
        sol = _core(o, g, sp.S.Zero, x, level, depth + 1)
        if sol is not None:
            out.steps.extend(o.steps)
            return sol
    return None


def _half_angle(out, lhs, rhs, x, level, depth, sines=False):
    """συν2w with every other term a ημ w (or every one a συν w): all written with the half
    angle by συν2α = 1 − 2ημ²α (or 2συν²α − 1), then solved again."""
    nodes = set(_trig_nodes(lhs - rhs, x))
    for n in sorted((n for n in nodes if isinstance(n, sp.sin if sines else sp.cos)), key=L):
        w = sp.expand(n.args[0] / 2)
        rest = nodes - {n}
        if not rest or any(m.args[0] != w for m in rest):
            continue
        kinds = {type(m) for m in rest}
        if isinstance(n, sp.sin):
            # ημ2w = 2ημw·συνw, whatever functions of w the rest are
            if not kinds <= {sp.sin, sp.cos}:
                continue
            by, head = 2 * sp.sin(w) * sp.cos(w), T.HALF_SIN.format(dw=_ang(n.args[0]), w=_ang(w))
        else:
            if len(kinds) != 1 or not kinds <= {sp.sin, sp.cos}:
                continue
            F = kinds.pop()
            by = 2 * sp.cos(w) ** 2 - 1 if F is sp.cos else 1 - 2 * sp.sin(w) ** 2
            head = T.HALF[KEYS[F]].format(dw=_ang(n.args[0]), w=_tn(F, w))
        nl, nr = lhs.xreplace({n: by}), rhs.xreplace({n: by})
        o = Out()
        o.s(head, _tl(n) + " = " + _tl(by) + IFF + _tl(nl) + " = " + _tl(nr))
        g = sp.expand(nl - nr)
        if g == 0:
            o.s(T.HALF_ALL.format(x=L(x)))
            sol = Sol(kind="all")
        else:
            sol = _core(o, sp.expand(nl), sp.expand(nr), x, level, depth + 1)
        if sol is not None and not o.cas:
            out.steps.extend(o.steps)
            return sol
    return None


def _to_same(out, lhs, rhs, x):
    """ημa = συνb and the like: both sides made the same function."""
    if not (isinstance(lhs, (sp.sin, sp.cos)) and lhs.has(x)):
        return None
    b = None
    neg = rhs.could_extract_minus_sign()
    r = -rhs if neg else rhs
    if not isinstance(r, (sp.sin, sp.cos)) or not r.has(x):
        return None
    a, beta = lhs.args[0], r.args[0]
    if isinstance(lhs, sp.sin):
        if isinstance(r, sp.cos):
            b, ident = (beta - sp.pi / 2, r"-\text{συν}\,β = \text{ημ}\left(β - \dfrac{π}{2}\right)") if neg \
                else (sp.pi / 2 - beta, r"\text{συν}\,β = \text{ημ}\left(\dfrac{π}{2} - β\right)")
        elif neg:
            b, ident = -beta, r"-\text{ημ}\,β = \text{ημ}(-β)"
        F = sp.sin
    else:
        if isinstance(r, sp.sin):
            b, ident = (sp.pi / 2 + beta, r"-\text{ημ}\,β = \text{συν}\left(\dfrac{π}{2} + β\right)") if neg \
                else (sp.pi / 2 - beta, r"\text{ημ}\,β = \text{συν}\left(\dfrac{π}{2} - β\right)")
        elif neg:
            b, ident = sp.pi - beta, r"-\text{συν}\,β = \text{συν}(π - β)"
        F = sp.cos
    if b is None:
        return None
    out.s(T.TO_SAME.format(a=_tl(lhs), r=_tl(rhs), ident=ident),
          _tl(lhs) + " = " + r"\text{" + NAMES[F] + r"}\left(" + _ang(sp.expand(b)) + r"\right)")
    return _trig_same(out, F, a, sp.expand(b), x)


def _rewrites(f, x):
    """Equivalent forms of f = 0, each with its step text, in the order tried."""
    forms = []
    if _trig_denominators(f, x):
        forms.append((T.CLEAR_DEN, sp.expand(sp.fraction(sp.together(f))[0])))
    if f.has(sp.tan) and f.has(sp.sin, sp.cos):
        g = sp.fraction(sp.together(f.replace(sp.tan, lambda a: sp.sin(a) / sp.cos(a))))[0]
        forms.append((T.TAN_SC, sp.expand(g)))
    if f.has(sp.cot):
        g = sp.fraction(sp.together(f.replace(sp.cot, lambda a: 1 / sp.tan(a))))[0]
        forms.append((T.COT, sp.expand(g)))
    args = {n.args[0] for n in _trig_nodes(f, x)}
    if len(args) > 1:
        g = sp.expand(sp.expand_trig(f))
        if g != f and len({n.args[0] for n in _trig_nodes(g, x)}) < len(args):
            w = min({n.args[0] for n in _trig_nodes(g, x)}, key=lambda a: sp.count_ops(a))
            step = T.DOUBLE.format(w=_ang(w)) if all(_linear_in(a, x) and _linear_in(a, x)[1] == 0
                                                  for a in args) else T.EXPAND
            forms.append((step, g))
    fac = _factored(f, x)
    if fac is not None:
        forms.append((T.FACTOR, fac))
    if len(args) == 1:
        u = next(iter(args))
        s, c = sp.sin(u), sp.cos(u)
        def even(b):   # b², b⁴, … somewhere in f
            return any(isinstance(n, sp.Pow) and n.base == b and n.exp.is_even
                       for n in sp.preorder_traversal(f))

        if even(c) or even(s):
            g = sp.expand(f.subs(c ** 2, 1 - s ** 2))
            if not g.has(c):
                forms.append((T.TO_SIN.format(s2=_tl(s ** 2), c2=_tl(c ** 2)), g))
            g = sp.expand(f.subs(s ** 2, 1 - c ** 2))
            if not g.has(s):
                forms.append((T.TO_COS.format(s2=_tl(s ** 2), c2=_tl(c ** 2)), g))
        h = _homogeneous(f, s, c)
        if h is not None:
            n, g = h
            forms.append((T.HOMOGENEOUS.format(s=_tl(s), c=_tl(c), cn=_tl(c ** n), t=_tl(sp.tan(u))), g))
    g = _to_sums(f, x)
    if g is not None:
        forms.append((T.TO_SUMS, g))
    return forms


def _product_to_sum(a, b):
    """2·a·b as a sum, for a, b among ημ and συν."""
    A, B = a.args[0], b.args[0]
    if isinstance(a, sp.cos) and isinstance(b, sp.sin):
        a, b, A, B = b, a, B, A
    if isinstance(a, sp.sin) and isinstance(b, sp.cos):
        return sp.sin(A + B) + sp.sin(A - B)
    if isinstance(a, sp.cos) and isinstance(b, sp.cos):
        return sp.cos(A - B) + sp.cos(A + B)
    if isinstance(a, sp.sin) and isinstance(b, sp.sin):
        return sp.cos(A - B) - sp.cos(A + B)
    return None


def _to_sums(f, x):
    """Every product of two of ημ, συν turned into a sum; 2f, or None without such products."""
    done = False
    terms = []
    for term in sp.Add.make_args(sp.expand(f)):
        tr = [m for m in sp.Mul.make_args(term) if isinstance(m, (sp.sin, sp.cos)) and m.has(x)]
        if len(tr) == 2 and tr[0] != tr[1]:
            rest = term / (tr[0] * tr[1])
            if not rest.has(x):
                terms.append(rest * _product_to_sum(*tr))
                done = True
                continue
        terms.append(2 * term)
    return sp.expand(sp.Add(*terms)) if done else None


def _factored(f, x):
    with limit(SIMPLIFY_SECONDS) as lim:
        g = sp.factor(f)
    if lim.expired:
        return None
    if isinstance(g, sp.Mul) and sum(a.has(x) for a in g.args) >= 2:
        return g
    return None


def _homogeneous(f, s, c):
    S, C = sp.Dummy("S"), sp.Dummy("C")
    g = sp.expand(f.xreplace({s: S, c: C}))
    if g.free_symbols - {S, C}:
        return None
    p = poly_or_none(g, S, C)
    if p is None:
        return None
    degs = {sum(m) for m in p.monoms()}
    if len(degs) != 1 or p.coeff_monomial(S ** next(iter(degs))) == 0:
        return None
    n = degs.pop()
    if n < 1:
        return None
    u = s.args[0]
    return n, sp.expand(sum(cf * sp.tan(u) ** i for (i, j), cf in zip(p.monoms(), p.coeffs())))


def _trig_prod(out, lhs, x, level, depth):
    facs = []
    for a in sp.Mul.make_args(lhs):
        if a.has(x):
            b = a.base if isinstance(a, sp.Pow) and a.exp.is_Integer and a.exp > 0 else a
            facs.append(b)
    out.s(T.PRODUCT, IFF.join(_tl(a) + " = 0" for a in facs).replace(IFF, T.OR))
    fams = []
    for a in facs:
        o = Out()
        o.s(T.FACTOR_ZERO.format(f=_tl(a)))
        s = _core(o, a, sp.S.Zero, x, level, depth + 1)
        if s is None:
            return None
        for st in o.steps[1:]:
            st["sub"] = True
        out.steps.extend(o.steps)
        out.cas = bool(out.cas or o.cas)
        if s.kind == "general":
            fams += s.vals
        elif s.kind == "set":
            fams += s.vals
        elif s.kind != "none":
            return None
    return _gsol(fams, x)


# --- a shifted argument ---------------------------------------------------------------

def _trig_shift(out, rl, rr, x, level):
    """ημ(x + π/3) = 1/2: θέτω ω = x + π/3, then back to x."""
    moved = _bare_in_degrees((rl, rr, None), x)
    if moved is not None:
        return _in_radians(_trig_shift(out, moved[0], moved[1], x, level))
    typed = _trig_nodes(rl, x) + _trig_nodes(rr, x)
    if not typed or (EV(rl) - EV(rr)).free_symbols - {x}:
        return None
    us = {EV(n.args[0]) for n in typed}
    if len(us) != 1:
        return None
    u = us.pop()
    ab = _linear_in(u, x)
    # each term unchanged by evaluation: ημ(x + π/2) would turn into συνx
    if ab is None or ab[1] == 0 or any(type(EV(n)) is not type(n) or EV(n).args[0] != u
                                       for n in typed):
        return None
    w = sp.Symbol("t" if x.name == "ω" else "ω", real=True)
    deg = _degrees_in(EV(rl) - EV(rr), x)
    # in degrees ω is a number of degrees too: ημ(x + 30)° = 1/2 becomes ημω° = 1/2
    rep = {n: type(n)(sp.pi * w / 180 if deg else w) for n in typed}
    nl, nr = rl.xreplace(rep), rr.xreplace(rep)
    if nl.has(x) or nr.has(x):
        return None
    o = Out()
    s = trig_branch(o, EV(nl), EV(nr), w, level, nl)
    if s is None or o.cas or s.kind not in ("general", "none"):
        return None
    with switched(_DEG, deg):
        back = sp.expand(u * 180 / sp.pi) if deg else u
        mine = Out()
        mine.s(T.SHIFT.format(u=_ang(u)), _tl(nl) + " = " + _tl(nr))
        got = []
        if s.kind == "general":
            mine.s(T.SHIFT_BACK.format(x=L(x), u=_ang(u)))
            for fam in s.vals:
                r = _norm_family(_solve_linear(back, fam, x))
                mine.s("", _val(back) + " = " + _val(fam) + IFF + L(x) + " = " + _val(r), sub=True)
                got.append(r)
        if deg:
            _in_degree_words(mine.steps)
    out.steps.append(mine.steps[0])
    out.steps.extend(o.steps)
    out.steps.extend(mine.steps[1:])
    return _gsol(got, x) if s.kind == "general" else s

# --- the dispatcher's rows of this family ------------------------------------------

class Trigonometric:
    """ημx = 1/2: the basic equations, a new unknown, factors, α·ημx + β·συνx."""
    name = "trigonometric"

    def applies(self, q):
        return q.f.has(*TRIG)

    def solve(self, out, q, ctx):
        sol = trig_branch(out, q.lhs_e, q.rhs_e, q.x, q.level, q.lhs)
        if sol is not None:
            return sol
        sol = ctx.fallback(out, q)
        if sol is not None and sol.kind == "set" and sol.vals and _periodic(q.f, q.x):
            # a periodic equation with a root has infinitely many: a list of values (the
            # numerical search of one window) is never its answer
            raise Fail(NOT_SOLVED)
        return sol


def _periodic(f, x):
    """x only inside trigonometric functions with a common period."""
    rep = {n: sp.Dummy() for n in _trig_nodes(f, x)}
    return not f.xreplace(rep).has(x) and _period(f, x) is not None
