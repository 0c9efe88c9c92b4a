"""First-degree equations by the school method, and the term-moving steps.

Stages on term lists (the terms of each side as typed): clear numeric
denominators, remove parentheses, separate known from unknown terms, collect
like terms, divide by the coefficient. Every step takes a relation sign so
inequalities and systems reuse them.

    3(x-2) = x/2 + 4
    -> ΕΚΠ(2) = 2:  6(x - 2) = x + 8
    -> 6x - 12 = x + 8  ->  6x - x = 8 + 12  ->  5x = 20  ->  x = 4
"""
import sympy as sp

from engine.core import EV, L, LR, Lsum, SYMPY_REFUSES, join_signed, oterms, pr, tidy
from . import texts as T
from .common import IFF, Sol, _same_tex, _sol_text, iff_join, rel_tex, scratch, show_eq, terms_of
from .context import solve_side


# --- coefficients and terms -------------------------------------------------

def split_coef(t):
    """(numeric coefficient, body) of a term as typed: 3(x-2) -> (3, x - 2)."""
    t = tidy(sp.sympify(t))
    while isinstance(t, sp.UnevaluatedExpr):
        t = t.args[0]
    if t.is_Number:
        return t, sp.S.One
    if isinstance(t, sp.Pow) and t.base.is_Number and t.exp.is_Integer:
        return EV(t), sp.S.One
    if isinstance(t, sp.Mul):
        coef, bodies = sp.S.One, []
        for f in t.args:
            c, b = split_coef(f)
            coef *= c
            if b != 1:
                bodies.append(b)
        if not bodies:
            return coef, sp.S.One
        if len(bodies) == 1:
            return coef, bodies[0]
        return coef, sp.Mul(*bodies, evaluate=False)
    return sp.S.One, t


def _mterm(k, body):
    """The term k*body, a sum body kept in brackets."""
    k = sp.sympify(k)
    if body == 1:
        return k
    if isinstance(body, sp.Add):
        if EV(body) == body:
            body = sp.Add(*oterms(body), evaluate=False)
        if k == 1:
            return body
        return sp.Mul(k, body, evaluate=False)
    return k * EV(body)


def _has_par(t):
    if isinstance(t, sp.Pow) and isinstance(t.base, sp.Add):
        return True
    if isinstance(t, sp.Mul):
        return any(isinstance(f, sp.Add) or _has_par(f) for f in t.args)
    return False


def _neg(t):
    """The term with the opposite sign, kept as typed."""
    t = sp.sympify(t)
    if t.is_Number:
        return -t
    if isinstance(t, sp.Mul) and t.args and t.args[0].is_Number:
        c = -t.args[0]
        rest = list(t.args[1:])
        if c == 1:
            return rest[0] if len(rest) == 1 else sp.Mul(*rest, evaluate=False)
        return sp.Mul(c, *rest, evaluate=False)
    return sp.Mul(sp.S.NegativeOne, t, evaluate=False)


def _typed(e):
    """An expression as typed; an evaluated one in the printer's order."""
    e = sp.sympify(e)
    return L(e) if EV(e) == e else LR(e)


# --- clearing numeric denominators -------------------------------------------

def _body_den(b):
    n, d = sp.fraction(sp.together(EV(b)))
    if d.is_Integer and abs(d) != 1:
        return n, abs(d), sp.sign(d)
    return None


def _clear_num_den(out, lt, rt, x, rel="="):
    dens = []
    for t in list(lt) + list(rt):
        c, b = split_coef(t)
        c = EV(c)
        if c.is_Rational and c.q != 1:
            dens.append(int(c.q))
        bd = _body_den(b)
        if bd:
            dens.append(int(bd[1]))
    if not dens:
        return list(lt), list(rt)
    M = sp.ilcm(*dens) if len(dens) > 1 else dens[0]
    if M == 1:
        return list(lt), list(rt)

    def new(t):
        c, b = split_coef(t)
        c = EV(c)
        bd = _body_den(b)
        if bd:
            n, d, s = bd
            return _mterm(c * s * M / d, n)
        return _mterm(c * M, b)

    def shown(ts):
        pieces = []
        for t in ts:
            c, b = split_coef(t)
            c = EV(c)
            ac = abs(c)
            if b == 1:
                body = L(ac)
            elif ac == 1:
                body = LR(b)
                if isinstance(b, sp.Add):
                    body = r"\left(" + body + r"\right)"
            else:
                body = LR(sp.Mul(ac, b, evaluate=False))
            pieces.append((c < 0, L(M) + r"\cdot " + body))
        return join_signed(pieces)

    nl, nr = [new(t) for t in lt], [new(t) for t in rt]
    keep = T.KEEP_SENSE if rel not in ("=", "!=") else ""
    text = T.CLEAR_DEN.format(dens=", ".join(str(d) for d in sorted(set(dens))),
                              M=M, keep=keep)
    math = shown(lt) + " " + rel_tex(rel) + " " + shown(rt) + IFF + show_eq(nl, nr, rel)
    out.s(text, math)
    return nl, nr


# --- removing parentheses -----------------------------------------------------

def _flat(t):
    out = []
    for f in t.args:
        out.extend(_flat(f) if isinstance(f, sp.Mul) else [f])
    return out


def _detail(t):
    """A term multiplied out in detail: (text, multiplied, expanded terms)."""
    e = sp.expand(EV(t))
    terms = oterms(e) if e != 0 else [sp.S.Zero]
    if isinstance(t, sp.Mul):
        facs = _flat(t)
        sums = [f for f in facs if isinstance(f, sp.Add)]
        rest = [f for f in facs if not isinstance(f, sp.Add)]
        if len(sums) == 1 and not any(_has_par(f) for f in rest):
            k = EV(sp.Mul(*rest)) if rest else sp.S.One
            inner = [EV(s) for s in terms_of(sums[0])]
            if abs(k) == 1:
                return Lsum([k * s for s in inner]), False, terms
            pieces = []
            for s in inner:
                prod = EV(k * s)
                neg = prod.could_extract_minus_sign()
                a, b = abs(k), (-s if s.could_extract_minus_sign() else s)
                bt = pr(b)
                pieces.append((neg, L(a) + r"\cdot " + bt))
            return join_signed(pieces), True, terms
    if _has_par(t):
        return Lsum(terms), True, terms
    return Lsum(terms), False, terms


def _open_par(out, lt, rt, rel="="):
    changed, multiplied = False, False
    details = []

    def side(ts):
        nonlocal changed, multiplied
        res, det = [], []
        for t in ts:
            e = sp.expand(EV(t))
            if _has_par(t) or e != EV(t):
                changed = True
            txt, mult, terms = _detail(t)
            multiplied = multiplied or mult
            det.append(txt)
            if e == 0:
                continue
            res.extend(terms)
        if not res:
            res = [sp.S.Zero]
        details.append(_join_texts(det))
        return res

    nl, nr = side(lt), side(rt)
    if changed:
        new = show_eq(nl, nr, rel)
        if multiplied:
            out.s(T.OPEN_DIST, iff_join(details[0] + " " + rel_tex(rel) + " " + details[1], new))
        else:
            out.s(T.OPEN_SIGN, new)
    return nl, nr


def _join_texts(texts):
    """Sum texts joined into one, a leading minus taken as the operator."""
    pieces = []
    for i, t in enumerate(texts):
        t = t.strip()
        if i and t.startswith("-"):
            pieces.append((True, t[1:].lstrip()))
        else:
            pieces.append((False, t))
    return join_signed(pieces)


# --- separating, collecting, dividing ----------------------------------------

def _sep(out, lt, rt, x, rel="="):
    l_stay = [t for t in lt if EV(t).has(x)]
    l_move = [_neg(t) for t in rt if EV(t).has(x)]
    r_stay = [t for t in rt if not EV(t).has(x) and EV(t) != 0]
    r_move = [_neg(t) for t in lt if not EV(t).has(x) and EV(t) != 0]
    nl = l_stay + l_move or [sp.S.Zero]
    nr = r_stay + r_move or [sp.S.Zero]
    if l_move or r_move:
        out.s(T.SEPARATE, show_eq(nl, nr, rel))
    a = sp.expand(sum(EV(t) for t in nl) / x)
    b = sp.expand(sum(EV(t) for t in nr))
    if len(nl) > 1 or len(nr) > 1:
        ax = ("0" + L(x)) if a == 0 else L(a * x)
        math = ax + " " + rel_tex(rel) + " " + L(b)
        last = out.steps[-1].get("m") if out.steps else None
        if not (last and _same_tex(last, math)):
            out.s(T.COLLECT, math)
    return a, b


def linear_eq(out, lt, rt, x):
    """Solves a first-degree equation given as term lists."""
    a, b = _sep(out, lt, rt, x)
    X = L(x)
    if a == 0 and b == 0:
        out.s(T.LIN_ALL.format(x=X))
        return Sol(kind="all")
    if a == 0:
        out.s(T.LIN_NONE.format(x=X, b=L(b)))
        return Sol(kind="none")
    r = sp.radsimp(b / a)
    if a != 1:
        if r.is_Integer and a == -1:
            math = X + " = " + L(r)
        else:
            math = iff_join(X + r" = \dfrac{" + L(b) + "}{" + L(a) + "}", X + " = " + L(r))
        out.s(T.DIVIDE.format(a=L(a)), math)
    return Sol([r])


def lin_chain(lhs, rhs, v, name=None, allow_sym=False):
    """One-line chain of equivalences of a first-degree equation, or None."""
    f = sp.expand(EV(lhs) - EV(rhs))
    try:
        p = sp.Poly(f, v)
    except SYMPY_REFUSES:
        return None  # no polynomial in v: no first-degree chain
    if p.degree() != 1:
        return None
    a = p.coeff_monomial(v)
    b = sp.expand(-(f - a * v))
    if a.free_symbols or (b.free_symbols and not allow_sym):
        return None
    forms = [_typed(lhs) + " = " + _typed(rhs)]
    # sides given as Python numbers (a caller's 0) keep the short chain
    if isinstance(lhs, sp.Basic) and isinstance(rhs, sp.Basic):
        lts, rts = terms_of(lhs), terms_of(rhs)
        unk = [t for t in lts if EV(t).has(v)] + [_neg(t) for t in rts if EV(t).has(v)]
        kn = ([t for t in rts if not EV(t).has(v) and EV(t) != 0]
              + [_neg(t) for t in lts if not EV(t).has(v) and EV(t) != 0])
        if len(unk) > 1 or len(kn) > 1 or len(lts) > 1 or len(rts) > 1:
            forms.append(Lsum(unk) + " = " + (Lsum(kn) if kn else "0"))
    V = L(v)
    forms.append(L(a * v) + " = " + L(b))
    if a != 1:
        r = sp.expand(b / a) if b.free_symbols else sp.radsimp(b / a)
        frac = r"\frac{" + L(b) + "}{" + L(a) + "}"
        if a != -1 and b.is_number and b != 0 and L(r) != frac:
            forms.append(V + r" = \dfrac{" + L(b) + "}{" + L(a) + "}")
        forms.append(V + " = " + L(r))
    kept = []
    for fm in forms:
        if not kept or not _same_tex(kept[-1], fm):
            kept.append(fm)
    txt = IFF.join(kept)
    if name:
        txt = txt.replace(V, name)
    return txt


def _sub_solve(out, f, g, x, level):
    """Solves f = g and shows it as one sub-step."""
    ch = lin_chain(f, g, x)
    o = scratch()
    sol = solve_side(o, f, g, x, level)
    out.cas = bool(out.cas or o.cas)
    if ch and sol.kind == "set":
        out.s("$" + ch + "$", None, True)
    else:
        out.s("$" + L(f) + " = " + L(g) + "$: " + _sol_text(sol, x), None, True)
    return sol
