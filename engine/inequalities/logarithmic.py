"""Logarithmic inequalities: the domain first, then the direction by the base.

    log_2(x - 1) > 3        ->  ln(x - 1) > 3 ln 2 = ln 8, x - 1 > 8, with x > 1  ->  x > 9
    log x + log(x - 3) <= 1 ->  log(x(x - 3)) <= log 10, x(x - 3) <= 10, x > 3  ->  3 < x <= 5
    (log_2 x)^2 > 1         ->  t = log_2 x: t < -1 or t > 1  ->  0 < x < 1/2 or x > 2
    (x - 2) ln x >= 0       ->  a sign table on the domain x > 0
"""
import sympy as sp

from engine.core import L, lg, logb, to_ln
from engine.core.wrap import _wrap
from engine.equations import log_texts as ET
from engine.equations.common import IFF
from engine.equations.logarithmic import _cancels, base_domain
from . import texts as T
from .attempt import attempt, bounded, keep
from .exponential import _factors, log_domain, ray
from .problem import copy_sub
from .relations import FLIP, RLX
from .sets import _ineq_final, _simp_set, pt_tex


def _nodes(f, kinds):
    out = []
    for n in sp.preorder_traversal(f):
        if isinstance(n, kinds) and n not in out:
            out.append(n)
    return out


def _within(D, S):
    return _simp_set(sp.Intersection(S, D))


# --- logarithms to a base b ------------------------------------------------------------------

def _base_of(q):
    logs = _nodes(q.f, logb)
    bases = {n.args[0] for n in logs}
    if not logs or len(bases) != 1 or _nodes(q.f, (sp.log, lg)):
        return None
    b = bases.pop()
    if not (b.is_number and b.is_positive is True and b != 1):
        return None
    return b, logs


def _linear_in(e, logs):
    """Whether e is of first degree in the logarithms, with no logarithm elsewhere."""
    ws = [sp.Dummy() for _ in logs]
    h = sp.expand(e).xreplace(dict(zip(logs, ws)))
    if h.has(logb):
        return False
    return h.is_polynomial(*ws) and sp.Poly(h, *ws).total_degree() <= 1 and not any(
        h.coeff(w).has(*ws) for w in ws)


def _to_ln_member(e, b):
    """The member times ln b: logarithms to b become ln of their arguments."""
    out = []
    for t in sp.Add.make_args(sp.expand(e)):
        if t.has(logb):
            out.append(t.replace(lambda n: isinstance(n, logb),
                                 lambda n: sp.log(n.args[1])))
        else:
            out.append(t * sp.log(b))
    return sp.Add(*out)


def _change_base(out, q, ctx, b):
    op = q.op if b > 1 else FLIP[q.op]
    nl, nr = _to_ln_member(q.lhs, b), _to_ln_member(q.rhs, b)
    out.s(T.LOGB_CHANGE.format(b=L(b)) + (T.LOGB_POS if b > 1 else T.LOGB_NEG),
          L(nl) + " " + RLX[op] + " " + L(nr))
    S, o = ctx.sub(nl, nr, op, q.x)
    keep(out, o)
    return S


def _log_substitute(out, q, ctx, b, lg_):
    """One logarithm u = log_b g not of first degree: t = u, solved in t, then back."""
    x, op = q.x, q.op
    g = lg_.args[-1]
    t = sp.Symbol("ω" if x.name == "t" else "t", real=True)
    h = q.f.xreplace({lg_: t})
    if h.has(x) or not h.is_rational_function(t):
        return None
    D = log_domain(q.f, x)
    if D is None:
        return None
    U = L(lg_)
    dt = _ineq_final(D, x)
    out.s(T.LOGB_DOMAIN.format(g=L(g)) + ("." if dt == L(g) + " > 0" else
                                          T.LOGB_DOMAIN_IE.format(d=dt)))
    out.s((T.LOGB_SUB if isinstance(lg_, logb) else T.LOG_SUB).format(t=L(t), u=U), L(q.lhs.xreplace({lg_: t})) + " " + RLX[op] + " "
          + L(q.rhs.xreplace({lg_: t})))
    St, o = ctx.sub(q.lhs.xreplace({lg_: t}), q.rhs.xreplace({lg_: t}), op, t)
    copy_sub(out, o)
    out.s(T.SUB_IN_T.format(t=L(t)), _ineq_final(St, t))
    up = b > 1
    out.s(T.LOGB_BACK.format(u=U, t=L(t), b=L(b)) + (T.LOGB_UP if up else T.LOGB_DOWN))
    pieces = St.args if isinstance(St, sp.Union) else (St,)
    if St == sp.S.EmptySet:
        return sp.S.EmptySet
    total = []
    for pc in pieces:
        if pc == sp.S.Reals:
            pc = sp.Interval(-sp.oo, sp.oo)
        if isinstance(pc, sp.FiniteSet):
            for v in pc.args:
                Sx = bounded(sp.solveset, sp.Eq(g, b ** v), x, D)
                if Sx is None or not isinstance(Sx, sp.FiniteSet):
                    return None
                out.s("", U + " = " + L(v) + IFF + L(g) + " = " + L(b ** v), sub=True)
                total.append(Sx)
            continue
        if not isinstance(pc, sp.Interval):
            return None
        part = D
        conds = []
        for end, opened, lower in ((pc.start, pc.left_open, True), (pc.end, pc.right_open,
                                                                     False)):
            if not end.is_finite:
                continue
            rel = (">" if opened else ">=") if lower == up else ("<" if opened else "<=")
            conds.append(L(g) + " " + RLX[rel] + " " + L(b ** end))
            Sg, og = ctx.sub(g, b ** end, rel, x)
            copy_sub(out, og)
            part = sp.Intersection(part, Sg)
        part = _within(D, part)
        out.s("", r" \;\text{ και }\; ".join(conds) + (IFF + _ineq_final(part, x)
                                                        if conds else ""), sub=True)
        total.append(part)
    S = _simp_set(sp.Union(*total))
    out.s(T.LOG_CUT.format(s=_ineq_final(S, x), d=_ineq_final(D, x)))
    return S


def _logb(out, q, ctx):
    b, logs = _base_of(q)
    if _linear_in(q.lhs, logs) and _linear_in(q.rhs, logs):
        return _change_base(out, q, ctx, b)
    if len(logs) == 1:
        return _log_substitute(out, q, ctx, b, logs[0])
    return None


def _cancelled(q):
    """The constant that f is once its logarithms are natural ones, when the unknown is in a
    base (log_x x is 1, log₃x·log_x3 is 1); else None."""
    if not any(isinstance(n, logb) and n.args[0].has(q.x) for n in sp.preorder_traversal(q.f)):
        return None
    return _cancels(q.f, q.x)


def _base_cancels(out, q, ctx):
    """log_x x > 0: true exactly on the domain (bases > 0 and ≠ 1, arguments > 0), never on
    all the reals as the simplified form would say."""
    x, g = q.x, _cancelled(q)
    D = base_domain(q.f, x)
    if D is None:
        return None
    D = _simp_set(D)
    out.s(ET.BASE_DOMAIN_ALL.format(x=L(x), dom=L(D)))
    out.s(ET.CANCEL_TO, L(g) + " " + RLX[q.op] + " 0")
    return D if bool({"<": g < 0, ">": g > 0, "<=": g <= 0, ">=": g >= 0}[q.op]) else sp.S.EmptySet


class LogBase:
    name = "logarithms to a base"

    def applies(self, q):
        return not q.others and (_base_of(q) is not None or _cancelled(q) is not None)

    def solve(self, out, q, ctx):
        if _base_of(q) is None:
            return attempt(out, _base_cancels, q, ctx)
        return attempt(out, _logb, q, ctx)


# --- natural or decimal logarithms combined into one -----------------------------------------

def _kind(f, x):
    """(log class, name, base) when every logarithm is of one kind and one has x."""
    ln, dec = _nodes(f, sp.log), _nodes(f, lg)
    if _nodes(f, logb) or (ln and dec) or not (ln or dec):
        return None
    logs = ln or dec
    if not any(n.has(x) for n in logs):
        return None
    return (sp.log, r"\ln", sp.E) if ln else (lg, r"\log", sp.Integer(10))


def _read(e, cls, x):
    """(x-part, constant, numeric part) of a member of first degree in its logarithms."""
    e = sp.expand(e, log=False)
    logs = _nodes(e, cls)
    ws = [sp.Dummy() for _ in logs]
    h = e.xreplace(dict(zip(logs, ws)))
    if h.has(x) or h.has(cls):
        return None
    if not h.is_polynomial(*ws):
        return None
    P = sp.Poly(h, *ws) if ws else None
    if P is not None and P.total_degree() > 1:
        return None
    xp, num = sp.Integer(1), sp.Integer(1)
    for n, w in zip(logs, ws):
        k = h.coeff(w)
        if not k.is_Rational:
            return None
        if n.args[0].has(x):
            xp *= n.args[0] ** k
        else:
            num *= n.args[0] ** k
    c = h.xreplace({w: sp.S.Zero for w in ws})
    if not c.is_Rational:
        return None
    return xp, c, num, logs


def _single(e, cls, x):
    return isinstance(e, cls) and e.args[0].has(x)


def _log_combined(out, q, ctx):
    x, op = q.x, q.op
    cls, nm, base = _kind(q.f, x)
    rl, rr = _read(q.lhs, cls, x) or (None,), _read(q.rhs, cls, x) or (None,)
    if rl[0] is None or rr[0] is None:
        logs = [n for n in _nodes(q.f, cls) if n.has(x)]
        if len(logs) == 1:
            # not of first degree in its one logarithm: t = ln g, as for a base b
            return _log_substitute(out, q, ctx, base, logs[0])
        return None
    one = _one_log_times(q, cls, x)
    if one is not None:
        return _divide_first(out, q, ctx, *one)
    D = log_domain(q.f, x)
    if D is None:
        return None
    args = [a for a in (n.args[0] for n in _nodes(q.f, cls)) if a.has(x)]
    text = T.LOG_DOMAIN + ", ".join("$" + L(a) + " > 0$" for a in args)
    if D == sp.S.EmptySet:
        out.s(text + ".")
        return sp.S.EmptySet
    R = RLX[op]
    if _single(q.lhs, cls, x) and _single(q.rhs, cls, x):
        out.s(text + T.LOG_ALL.format(d=_ineq_final(D, x)))
        out.s(T.LOG_UP.format(nm=nm, b=L(base)), L(q.lhs.args[0]) + " " + R + " "
              + L(q.rhs.args[0]))
        S, o = ctx.sub(q.lhs.args[0], q.rhs.args[0], op, x)
        keep(out, o)
        out.s(T.LOG_CUT.format(s=_ineq_final(S, x), d=_ineq_final(D, x)))
        return _within(D, S)
    out.s(text + (T.LOG_ALL if len(args) > 1 else T.LOG_ONE).format(d=_ineq_final(D, x)))
    xl, cl, numl, logsl = rl
    xr, cr, numr, logsr = rr
    nA, dA = sp.fraction(sp.cancel(sp.together(xl / xr)))
    cR = cr - cl
    numR = numr / numl
    B = sp.simplify(base ** cR * numR)
    if not B.is_positive:
        return None
    top = L(sp.factor(nA))
    Lside = nm + r"\left(" + top + r"\right)" if dA == 1 else \
        nm + r"\dfrac{" + L(nA) + "}{" + L(dA) + "}"
    several = len(logsl) + len(logsr) > 1
    terms = sp.Add.make_args(sp.expand(q.lhs, log=False)) + sp.Add.make_args(
        sp.expand(q.rhs, log=False))
    coef = any(t.has(cls) and not isinstance(t, cls) for t in terms)
    if (several or coef or q.rhs.has(cls)) and (xr != 1 or several or cl != 0):
        right = L(cR) if numR == 1 else nm + " " + L(numR) + (
            (" + " if cR > 0 else " - ") + L(abs(cR)) if cR != 0 else "")
        out.s(T.LOG_COMBINE.format(nm=nm), Lside + " " + R + " " + right)
    if numR != 1 and cR != 0:
        out.s(T.LOG_NUM_JOIN.format(c=L(cR), nm=nm, v=L(base ** cR)),
              Lside + " " + R + " " + nm + " " + L(B))
    elif numR == 1:
        tail = " = " + nm + " " + L(B) if cls is lg and cR != 1 else ""
        shown_base = "e" if base == sp.E else L(base)
        out.s(T.LOG_NUM.format(c=L(cR), nm=nm, b=shown_base) + L(cR) + " = " + nm + " "
              + (shown_base if cR == 1 else shown_base + "^{" + L(cR) + "}") + tail + "$:",
              Lside + " " + R + " " + nm + " " + L(B))
    inner = top if dA == 1 else r"\dfrac{" + L(nA) + "}{" + L(dA) + "}"
    out.s(T.LOG_UP.format(nm=nm, b=L(base)), inner + " " + R + " " + L(B))
    if dA != 1:
        S0 = bounded(sp.solveset, dA <= 0, x, D)
        if S0 is None or S0 != sp.S.EmptySet:
            return None
        prod = B * dA
        shown = L(sp.expand(prod)) if not sp.expand(prod).is_Add else (
            (L(B) if B != 1 else "") + (_wrap(dA) if B != 1 else L(dA)))
        out.s(T.LOG_MULT.format(d=L(dA)), L(nA) + " " + R + " " + shown)
        S, o = ctx.sub(nA, sp.expand(prod), op, x)
        keep(out, o)
    elif nA == x:
        S = ray(op, B)
    else:
        S, o = ctx.sub(nA, B, op, x)
        keep(out, o)
    out.s(T.LOG_CUT.format(s=_ineq_final(S, x), d=_ineq_final(D, x)))
    return _within(D, S)


def _one_log_times(q, cls, x):
    """(k, logarithm, rest) when the left member is k·ln g + c with k ≠ 1 and the right member
    has no x: dividing by k keeps the roots exact (3 log(x^2 - 4) <= 1)."""
    if q.rhs.has(x):
        return None
    terms = sp.Add.make_args(sp.expand(q.lhs, log=False))
    withx = [t for t in terms if t.has(x)]
    if len(withx) != 1:
        return None
    k, body = withx[0].as_coeff_Mul()
    if not (isinstance(body, cls) and k.is_Rational and k not in (0, 1)):
        return None
    return k, body, q.rhs - (q.lhs - withx[0])


def _divide_first(out, q, ctx, k, body, rest):
    op = q.op if k > 0 else FLIP[q.op]
    c = sp.expand(rest / k)
    out.s(T.LOG_DIVIDE.format(k=L(k)) + (T.DIV_NEG_TURN if k < 0 else "") + ":",
          L(body) + " " + RLX[op] + " " + L(c))
    S, o = ctx.sub(body, c, op, q.x)
    keep(out, o)
    return S


class LogNatural:
    name = "natural or decimal logarithms"

    def applies(self, q):
        return not q.others and _kind(q.f, q.x) is not None

    def solve(self, out, q, ctx):
        return attempt(out, _log_combined, q, ctx)


# --- a product of logarithms and polynomials by a sign table on the domain -------------------

def _sign(v):
    v = float(sp.N(v, 20))
    return "+" if v > 0 else (T.MINUS if v < 0 else "0")


def _logprod(out, q, ctx):
    x, op = q.x, q.op
    num, den = sp.fraction(sp.factor(sp.together(q.f)))
    k = sp.Integer(1)
    facs = []
    for side, e in (("n", num), ("d", den)):
        for f, m in _factors(e, x):
            if not f.has(x):
                k = k * f ** m if side == "n" else k / f ** m
                continue
            if not (f.is_polynomial(x) or isinstance(f, (sp.log, lg))):
                return None
            facs.append((f, m, side))
    if len(facs) < 2 or not any(isinstance(f, (sp.log, lg)) for f, _m, _s in facs):
        return None
    if not k.is_number or k == 0:
        return None
    D = log_domain(q.f, x)
    if not isinstance(D, sp.Interval):
        return None
    info = []
    for f, m, side in facs:
        Z = bounded(sp.solveset, sp.Eq(to_ln(f), 0), x, D)
        Pz = bounded(sp.solveset, to_ln(f) > 0, x, D)
        if not (Z == sp.S.EmptySet or isinstance(Z, sp.FiniteSet)) or Pz is None or \
                Pz.has(sp.ConditionSet):
            return None
        zs = sorted((sp.nsimplify(z) for z in Z), key=lambda v: float(v))
        if any(not z.is_real for z in zs):
            return None
        info.append((f, m, side, zs, Pz))
    R = " " + RLX[op] + " 0"
    if not (q.rhs == 0 and isinstance(q.lhs, sp.Mul)):
        out.s(T.LP_PRODUCT, L(sp.factor(sp.together(q.f))) + R)
    out.s(T.LP_DOMAIN.format(d=_ineq_final(D, x)))
    X = L(x)
    for f, m, side, zs, Pz in info:
        zt = r" \;\text{ ή }\; ".join(X + " = " + pt_tex(z) for z in zs) or r"\text{ποτέ}"
        pt = _ineq_final(Pz, x) if Pz != sp.S.EmptySet else r"\text{ποτέ}"
        why = ""
        if isinstance(f, (sp.log, lg)):
            nm = r"\ln" if isinstance(f, sp.log) else r"\log"
            why = T.LP_WHY.format(f=L(f), nm=nm, a=L(f.args[0]))
        out.s("$" + L(f) + " = 0 \\Leftrightarrow " + zt + "$ και $" + L(f) + " > 0 "
              "\\Leftrightarrow " + pt + "$" + why + ".", sub=True)
    pts = []
    for _f, _m, _s, zs, _p in info:
        for z in zs:
            if D.contains(z) == sp.true and z not in (D.start, D.end) and z not in pts:
                pts.append(z)
    pts.sort(key=lambda v: float(v))
    edges = [D.start] + pts + [D.end]
    tests = []
    for a, b in zip(edges, edges[1:]):
        if a.is_finite and b.is_finite:
            tests.append((a + b) / 2)
        elif not a.is_finite and b.is_finite:
            tests.append(b - 1)
        elif a.is_finite:
            tests.append(a + 1)
        else:
            tests.append(sp.Integer(0))
    rows = []
    if k != 1:
        rows.append([L(k)] + sum(([_sign(k), ""] for _t in tests), [])[:-1])
    last = [k] * len(tests)
    for f, m, side, zs, _p in info:
        cells = [(r"\left(" + L(f) + r"\right)" if f.is_Add else L(f))
                 + ("^{" + str(m) + "}" if m != 1 else "")]
        fl = to_ln(f)
        for j, t in enumerate(tests):
            v = fl.subs(x, t) ** m
            cells.append(_sign(v))
            last[j] = last[j] * v if side == "n" else last[j] / v
            if j < len(pts):
                cells.append("0" if any(pts[j] == z for z in zs) else "")
        rows.append(cells)
    poles = [z for f, m, side, zs, _p in info if side == "d" for z in zs]
    lastrow = [T.QUOTIENT if any(s == "d" for _f, _m, s, _z, _p in info) else T.PRODUCT_ROW]
    for j, v in enumerate(last):
        lastrow.append(_sign(v))
        if j < len(pts):
            lastrow.append(T.BAR if any(pts[j] == p for p in poles) else "0")
    rows.append(lastrow)
    head = [pt_tex(D.start)] + [pt_tex(p) for p in pts] + [pt_tex(D.end)]
    out.table(T.LP_TABLE, head, rows, "sign")
    wish = "+" if op in (">", ">=") else T.MINUS
    S = sp.Union(*[sp.Interval.open(a, b) for a, b, v in zip(edges, edges[1:], last)
                   if _sign(v) == wish])
    if op in ("<=", ">="):
        S = sp.Union(S, sp.FiniteSet(*[p for p in pts if not any(p == z for z in poles)]))
    S = sp.Intersection(S, D)
    if poles:
        S = sp.Complement(S, sp.FiniteSet(*poles))
    S = _simp_set(S)
    words = T.WISH[op][0]
    out.s(T.LP_READ.format(w=words) + (T.LP_KEEP if op in ("<=", ">=") else "") + ":",
          _ineq_final(S, x))
    return S


class LogProduct:
    name = "product with logarithms, by a sign table"

    def applies(self, q):
        return not q.others and bool(_nodes(q.f, (sp.log, lg)))

    def solve(self, out, q, ctx):
        return attempt(out, _logprod, q, ctx)


BASE = LogBase()
NATURAL = LogNatural()
PRODUCT = LogProduct()
