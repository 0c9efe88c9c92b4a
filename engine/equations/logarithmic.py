"""Logarithmic equations: the domain first, then the school method.

A polynomial in one logarithm of x (t = log x); otherwise the logarithms of each side
combined into one and then the logarithm's one-to-one property or its definition;
values outside the domain are rejected. The rows for log_b u = c, for several
logarithms of one base b (change of base, or t = log_b x when they are not linear),
and x^(log x) = c live here too.

    log(x) + log(x − 3) = 1   ->  x > 3  ->  x(x − 3) = 10  ->  x = 5  (−2 rejected)
    (log₂x)² − 3log₂x + 2 = 0 ->  t² − 3t + 2 = 0  ->  x = 2, x = 4
    x^(log x) = 100           ->  log²x = 2  ->  x = 10^(±√2)
"""
from functools import lru_cache

import sympy as sp

from engine.core import EV, Fail, L, Out, lg, logb, to_ln
from engine.core.budget import limit
from engine.core.records import SYMPY_REFUSES
from . import log_texts as T
from .common import Sol, iff_join
from .context import solve_side
from .school_sub import school_sub
from .texts import NOT_SOLVED
from .trigonometric import first_degree_in, poly_or_none
from .verify import _real_roots_poly, domain_set

ROOT_SECONDS = 1.0
SIMPLIFY_SECONDS = 0.5


def _kind(n):
    """(base, LaTeX name) of a logarithm node."""
    return (10, r"\log") if isinstance(n, lg) else (sp.E, r"\ln")


def _make(kind, a):
    return lg(a) if kind == 10 else sp.log(a)


def _logs(e, x):
    return [n for n in sp.preorder_traversal(e) if isinstance(n, (sp.log, lg)) and n.has(x)]


def _sorted(vals):
    return sorted(vals, key=lambda v: float(sp.N(v, 30)))


def _in(dom, v):
    try:
        got = dom.contains(v)
    except SYMPY_REFUSES:
        return False
    return got is sp.true


def _domain(out, args, x):
    conds = [a for i, a in enumerate(args) if a not in args[:i]]
    dom = domain_set([sp.log(a) for a in conds], x)
    if dom is None:
        return None
    out.s(T.DOMAIN.format(conds=", ".join("$" + L(a) + " > 0$" for a in conds)))
    out.s((T.DOMAIN_ALL if len(conds) > 1 else T.DOMAIN_ONE).format(x=L(x), dom=L(dom)))
    return dom


def _reject(out, bad, x):
    if bad:
        vals = ", ".join("$" + L(x) + " = " + L(v) + "$" for v in bad)
        out.s((T.REJECT if len(bad) == 1 else T.REJECT_MANY).format(vals=vals))


def _keep(out, vals, dom, x):
    good = [v for v in vals if _in(dom, v)]
    _reject(out, [v for v in vals if v not in good], x)
    return Sol(_sorted(good)) if good else Sol(kind="none")


def _roots(g, t):
    with limit(ROOT_SECONDS) as lim:
        rs = _real_roots_poly(g, t)
    if lim.expired or rs is None:
        return None
    rs = _sorted(set(rs))
    if any(r.has(sp.Float, sp.CRootOf) for r in rs):
        return None
    return rs


def log_eq(out, lhs, rhs, x, level):
    f = lhs - rhs
    if f.free_symbols - {x}:
        return None
    logs = _logs(f, x)
    if not logs or len({type(n) for n in logs}) != 1:
        return None
    if any(_logs(n.args[0], x) for n in logs):
        return None
    base, name = _kind(logs[0])
    o = Out()
    dom = _domain(o, [n.args[0] for n in logs], x)
    if dom is None:
        return None
    sol = _one_log(o, f, logs, x, base, name, dom)
    if sol is None:
        sol = _combine(o, lhs, rhs, x, level, base, name, dom)
    if sol is None:
        return None
    out.steps.extend(o.steps)
    return sol


def _in_t(f, logs, x, i):
    """f with each logarithm of x^k (its argument the i-th) written k·t: (t, the
    replacements, the new f), or None when some argument is not a power of x."""
    t = sp.Symbol("t", real=True)
    rep = {}
    for n in logs:
        b, k = n.args[i].as_base_exp()
        if b != x or not k.is_Rational:
            return None
        rep[n] = k * t
    g = sp.expand(f.xreplace(rep))
    return None if g.has(x) else (t, rep, g)


def _one_log(out, f, logs, x, base, name, dom):
    """A polynomial in t = log x (powers of x inside allowed, x > 0 in the domain)."""
    if dom != sp.Interval.open(0, sp.oo):
        return None
    got = _in_t(f, logs, x, 0)
    if got is None:
        return None
    t, rep, g = got
    p = poly_or_none(g, t)
    if p is None:
        return None
    if p.degree() < 2 and len(set(logs)) < 2:
        return None
    lt = name + " " + L(x)
    if any(k != 1 for k in (n.args[0].as_base_exp()[1] for n in logs)):
        out.s(T.POWER_RULE.format(lg=name, x=L(x)), L(f.xreplace({n: rep[n] / t * _make(base, x)
                                                               for n in logs})) + " = 0")
    out.s(T.SET_T.format(lt=lt), L(g) + " = 0")
    rs = _roots(g, t)
    if rs is None:
        return None
    if rs:
        out.s(T.T_ROOTS.format(roots=", ".join(L(r) for r in rs)))
    vals = []
    for r in rs:
        v = sp.Integer(10) ** r if base == 10 else sp.exp(r)
        out.s(T.T_BACK.format(lt=lt, v=L(r), x=L(x), val=L(v)), None, sub=True)
        vals.append(v)
    return _keep(out, vals, dom, x)


def _split(side, x):
    """Σ c·log(a) + k: the pairs (c, a) and k, or None."""
    pairs, k = [], sp.S.Zero
    for term in sp.Add.make_args(sp.expand(side)):
        if not term.has(x):
            k += term
            continue
        c, rest = term.as_coeff_Mul()
        if not isinstance(rest, (sp.log, lg)) or not c.is_Rational:
            return None
        pairs.append((c, rest.args[0]))
    return pairs, k


def _combine(out, lhs, rhs, x, level, base, name, dom):
    sl, sr = _split(lhs, x), _split(rhs, x)
    if sl is None or sr is None:
        return None
    (pl, kl), (pr, kr) = sl, sr
    if not pl and not pr:
        return None
    # logarithms with a positive coefficient on the left, the rest to the right
    P, N = sp.S.One, sp.S.One
    for c, a in pl:
        P, N = (P * a ** c, N) if c > 0 else (P, N * a ** (-c))
    for c, a in pr:
        P, N = (P, N * a ** c) if c > 0 else (P * a ** (-c), N)
    m = sp.expand(kr - kl)
    if P == 1:
        P, N = N, P
        m = -m
    B = sp.Integer(10) if base == 10 else sp.E
    with limit(SIMPLIFY_SECONDS) as lim:
        c_num = sp.simplify(B ** to_ln(m))
    if lim.expired or not c_num.is_number or not c_num.is_positive:
        return None
    LA = lambda e: name + r"\left(" + L(e) + r"\right)"  # noqa: E731
    if len(pl) + len(pr) > 1:
        right = (LA(N) if N != 1 else "") + ((" + " if N != 1 and not m.could_extract_minus_sign() else "") + L(m) if m != 0 else "")
        out.s(T.COMBINE.format(lg=name), LA(P) + " = " + (right or "0"))
    if N == 1 and m.has(lg, sp.log):
        # log A = log c: the one-to-one property, not the definition
        out.s(T.ONE_TO_ONE, L(P) + " = " + L(c_num))
        A, C = P, c_num
    elif N == 1:
        out.s(T.DEFINITION[10 if base == 10 else "e"],
              iff_join(L(P) + " = " + ("10" if base == 10 else "e") + "^{" + L(m) + "}",
                       L(P) + " = " + L(c_num)))
        A, C = P, c_num
    else:
        if m != 0:
            out.s(T.NUMBERS.format(nums="$" + L(m) + " = " + name + " " + L(c_num) + "$",
                                   lg=name, b="10" if base == 10 else "e"),
                  LA(P) + " = " + LA(N * c_num))
        out.s(T.ONE_TO_ONE, L(P) + " = " + L(sp.expand(N * c_num)))
        A, C = P, sp.expand(N * c_num)
    s = school_sub(out, sp.expand(A), C, x, level)
    if s is None:
        return None
    if s.kind == "none":
        return s
    return _keep(out, s.vals, dom, x)


# --- the dispatcher's logarithm rows -----------------------------------------------

def _check_base(b):
    if b.is_number and not (b.is_positive and b != 1):
        raise Fail(T.BAD_BASE)


def log_definition(out, lhs, rhs, x, level):
    """log_b(u) = c."""
    b, u = lhs.args
    _check_base(b)
    if b == x:
        return _unknown_base(out, u, rhs, x, level)
    if not b.is_number:
        return None
    out.s(T.ROW8_DOMAIN.format(u=L(u)))
    val = sp.simplify(b ** rhs)
    out.s(T.ROW8_DEF, iff_join(L(u) + " = " + L(b) + "^{" + L(rhs) + "}", L(u) + " = " + L(val)))
    if u == x:
        if val.has(x):
            return None  # log₂x = 3 − x: the definition gives no value, another method
        return Sol([val]) if val.is_positive else Sol(kind="none")
    s = school_sub(out, u, val, x, level)
    if s is None:
        return None
    if s.kind == "none":
        return s
    good = [v for v in s.vals if _positive_at(u, x, v)]
    _reject(out, [v for v in s.vals if v not in good], x)
    return Sol(_sorted(good)) if good else Sol(kind="none")


def _unknown_base(out, a, c, x, level):
    """log_x(a) = c: x > 0, x ≠ 1 and x^c = a."""
    m = _power_of(a, x)
    if m is not None and c.is_number and c.is_real:
        return _own_base(out, m, c, x)
    if not (a.is_number and a.is_positive and c.is_number and c.is_real) or c == 0:
        return None
    o = Out()
    o.s(T.BASE_DOMAIN.format(x=L(x)))
    o.s(T.BASE_DEF, L(x) + "^{" + L(c) + "} = " + L(a))
    s = school_sub(o, x ** c, a, x, level)
    if s is None or s.kind not in ("set", "none"):
        return None
    good = [v for v in s.vals if v.is_positive and v != 1]
    _reject(o, [v for v in s.vals if v not in good], x)
    out.steps.extend(o.steps)
    return Sol(_sorted(good)) if good else Sol(kind="none")


def _power_of(a, x):
    """m when a is x^m with m a number (x itself is x^1), else None."""
    if a == x:
        return sp.Integer(1)
    if isinstance(a, sp.Pow) and a.base == x and a.exp.is_number and a.exp.is_real:
        return a.exp
    return None


def _own_base(out, m, c, x):
    """log_x(x^m) = c: log_x(x^m) is m wherever it is defined (x > 0, x ≠ 1), so every such x
    when c = m and none otherwise; never all the reals."""
    X = L(x)
    out.s(T.BASE_DOMAIN.format(x=X))
    out.s(T.OWN_BASE.format(x=X), r"\log_{%s} %s = %s" % (X, L(x ** m), L(m)))
    if sp.simplify(c - m) != 0:
        out.s(T.OWN_BASE_NONE.format(m=L(m), c=L(c)))
        return Sol(kind="none")
    dom = sp.Union(sp.Interval.open(0, 1), sp.Interval.open(1, sp.oo))
    out.s(T.OWN_BASE_ALL.format(x=X, dom=L(dom)))
    return Sol([sp.Rational(1, 2), sp.Integer(2), sp.Integer(7)], kind="general",
              text=X + r" \in " + L(dom))


def _power_logs(e, x):
    """{b^(log_b u): u} in e: 10^(log x), 2^(log₂x), with b a number."""
    rep = {}
    for n in sp.preorder_traversal(e):
        if isinstance(n, sp.Pow) and n.base.is_number and n.exp.has(x):
            g = n.exp
            if (isinstance(g, lg) and n.base == 10) or (isinstance(g, logb) and g.args[0] == n.base):
                rep[n] = g.args[-1]
    return rep


def log_power(out, lhs, rhs, x, level):
    """b^(log_b u) is u where u > 0: 10^(log x) = x holds for every x > 0, never for all the
    reals. None when there is no such power; a refusal when what is left is no school form
    (the algebra system would simplify the power away with its domain)."""
    rep = _power_logs(lhs - rhs, x)
    if not rep:
        return None
    nl, nr = lhs.xreplace(rep), rhs.xreplace(rep)
    # the domain from the arguments themselves: to_ln would simplify 10^(log x) to x
    dom = domain_set([sp.log(u) for u in rep.values()] + [to_ln(nl - nr)], x)
    if dom is None:
        raise Fail(NOT_SOLVED)
    o = Out()
    o.s(T.DOMAIN.format(conds=", ".join("$" + L(u) + " > 0$" for u in dict.fromkeys(rep.values()))))
    o.s(T.DOMAIN_ONE.format(x=L(x), dom=L(dom)))
    o.s(T.POWER_OF_LOG, L(nl) + " = " + L(nr))
    if sp.simplify(EV(nl) - EV(nr)) == 0:
        if not isinstance(dom, sp.Interval) or dom.start.is_infinite or not dom.end.is_infinite:
            raise Fail(NOT_SOLVED)
        o.s(T.OWN_BASE_ALL.format(x=L(x), dom=L(dom)))
        out.steps.extend(o.steps)
        a = dom.start
        return Sol([a + 1, a + 2, a + 7], kind="general", text=L(x) + r" \in " + L(dom))
    if nl.has(lg, logb, sp.log) or nr.has(lg, logb, sp.log):
        raise Fail(NOT_SOLVED)
    got = school_sub(o, nl, nr, x, level)
    if got is None:
        raise Fail(NOT_SOLVED)
    out.steps.extend(o.steps)
    if got.kind == "none":
        return got
    good = [v for v in got.vals if _in(dom, v)]
    _reject(out, [v for v in got.vals if v not in good], x)
    return Sol(_sorted(good)) if good else Sol(kind="none")


@lru_cache(maxsize=32)
def _cancels(f, x):
    """The constant f is once its logarithms are natural ones (log₃x·log_x3 − 1 is 0), or
    None. Kept: a method's test of the form asks it, and then the method again."""
    with limit(SIMPLIFY_SECONDS) as lim:
        g = sp.simplify(to_ln(f))
    if lim.expired or g.has(x) or not g.is_number:
        return None
    return g


def base_domain(f, x):
    """Where every logarithm to a base in f exists: bases > 0 and ≠ 1, arguments > 0; None
    when that set cannot be found."""
    nodes = [n for n in sp.preorder_traversal(f) if isinstance(n, logb)]
    dom = domain_set([sp.log(a) for n in nodes for a in n.args], x)
    if dom is None:
        return None
    for n in nodes:
        if n.args[0].has(x):
            dom = sp.Complement(dom, sp.solveset(n.args[0] - 1, x, sp.S.Reals))
    return sp.simplify(dom)


def base_identity(out, f, x):
    """log₃x·log_x3 = 1: with the unknown in a base, the logarithms may cancel to a constant
    (the algebra system then says 'every real x'); the answer is the domain (bases > 0 and
    ≠ 1, arguments > 0) or none. None when the logarithms do not cancel."""
    g = _cancels(f, x)
    if g is None:
        raise Fail(NOT_SOLVED)
    dom = base_domain(f, x)
    if dom is None:
        raise Fail(NOT_SOLVED)
    X = L(x)
    out.s(T.BASE_DOMAIN_ALL.format(x=X, dom=L(dom)))
    out.s(T.CANCEL_TO, L(g) + " = 0" if g != 0 else "0 = 0")
    if g != 0:
        out.s(T.CANCEL_NONE)
        return Sol(kind="none")
    out.s(T.OWN_BASE_ALL.format(x=X, dom=L(dom)))
    pts = [p for p in (sp.Rational(1, 2), sp.Integer(2), sp.Integer(3), sp.Integer(7))
           if dom.contains(p) is sp.true]
    if not pts:
        raise Fail(NOT_SOLVED)
    return Sol(pts, kind="general", text=X + r" \in " + L(dom))


def _positive_at(u, x, v):
    """u(v) > 0, exactly or, when the algebra system cannot tell, at 30 digits."""
    w = sp.simplify(u.subs(x, v))
    if w.is_positive is not None:
        return bool(w.is_positive)
    try:
        n = complex(sp.N(w, 30))
    except (TypeError, ValueError):
        return False
    return abs(n.imag) < 1e-20 and n.real > 1e-20


def change_base(out, lhs, rhs, x, level):
    """Logarithms of one base b: linear in them, ln by the change of base; else t = log_b x."""
    f = sp.expand(lhs - rhs)
    if f.has(lg):
        f = f.replace(lg, lambda a: logb(10, a))
    nodes = [n for n in sp.preorder_traversal(f) if isinstance(n, logb)]
    bases = []
    for n in nodes:
        _check_base(n.args[0])
        if n.args[0] not in bases:
            bases.append(n.args[0])
    if len(bases) > 1:
        got = _to_one_base(out, f, nodes, bases, x, level)
        return got if got is not None else _to_ln(out, f, x, level)
    b = bases[0]
    if isinstance(lhs, logb) and rhs.has(x) and not rhs.has(logb, sp.log, lg):
        # log₂(4^x − 3) = x: by the definition, 4^x − 3 = 2^x
        o = Out()
        s = log_definition(o, lhs, rhs, x, level)
        if s is not None and not o.cas:
            out.steps.extend(o.steps)
            return s
    one = _linear_one_log(out, f, nodes, b, x, level)
    if one is not None:
        return one
    lb = sp.log(b)
    terms = sp.Add.make_args(f)
    linear = True
    for t in terms:
        ls = [a for a in sp.Mul.make_args(t) if isinstance(a, logb) or
              (isinstance(a, sp.Pow) and isinstance(a.base, logb))]
        if len(ls) > 1 or (ls and isinstance(ls[0], sp.Pow)):
            linear = False
    if not linear:
        return _log_b_sub(out, f, nodes, b, x)
    new = sp.Add(*[t.replace(logb, lambda bb, a: sp.log(a)) if t.has(logb) else t * lb
                   for t in terms])
    out.s(T.CHANGE_BASE.format(b=L(b)), L(new) + " = 0")
    o = Out()
    ln_l, ln_r = _sides_of(new)
    s = solve_side(o, ln_l, ln_r, x, level)
    out.steps.extend(o.steps)
    out.cas = bool(out.cas or o.cas)
    return s


def common_base(bases):
    """(B, {b: m}) with every base b = B^m, m rational, or None: 3 and 9 are 3 and 3²."""
    from .exponential import _root_base
    got = {}
    B = None
    for b in bases:
        rb = _root_base(sp.nsimplify(b))
        if rb is None:
            return None
        if B is None:
            B = rb[0]
        if rb[0] != B:
            return None
        got[b] = sp.Integer(rb[1])
    return B, got


def _to_one_base(out, f, nodes, bases, x, level):
    """log₃x + log₉x = 3: every logarithm written with the common base 3, then solved."""
    cb = common_base(bases)
    if cb is None:
        return None
    B, ms = cb
    rep, notes = {}, []
    for n in nodes:
        b, a = n.args
        if n in rep:
            continue
        rep[n] = logb(B, a) / ms[b]
        if b != B:
            la = r"\log_{" + L(B) + "} " + _arg(a)
            notes.append(r"\log_{" + L(b) + "} " + _arg(a) + r" = \dfrac{" + la + r"}{\log_{"
                         + L(B) + "} " + L(b) + r"} = " + L(rep[n]))
    g = sp.expand(f.xreplace(rep))
    o = Out()
    o.s(T.ONE_BASE.format(B=L(B)), r", \qquad ".join(notes))
    D = 1
    if len({n for n in sp.preorder_traversal(g) if isinstance(n, logb)}) > 1:
        # fractions of logarithms of different quantities cleared first: 2log₂x + log₂(x − 1)
        for t in sp.Add.make_args(g):
            D = sp.ilcm(D, sp.fraction(t.as_coeff_Mul()[0])[1])
    g = sp.expand(g * D)
    gl, gr = _sides_of(g)
    o.s(T.ONE_BASE_EQ + (T.ONE_BASE_MUL.format(D=D) if D != 1 else ":"), L(gl) + " = " + L(gr))
    s = school_sub(o, gl, gr, x, level)
    if s is not None:
        out.steps.extend(o.steps)
    return s


def one_argument(f, x):
    """f = Σ cᵢ·log_bᵢ(u) + k with one argument u, numbers cᵢ and k: (u, [(cᵢ, bᵢ)], k),
    or None."""
    f = sp.expand(f.replace(lg, lambda a: logb(10, a)) if f.has(lg) else f)
    u, pairs, k = None, [], sp.S.Zero
    for t in sp.Add.make_args(f):
        if not t.has(x):
            if not t.is_number:
                return None
            k += t
            continue
        c, rest = t.as_independent(x, as_Add=False)
        if not (isinstance(rest, logb) and c.is_Rational and rest.args[0].is_number):
            return None
        if u is None:
            u = rest.args[1]
        if rest.args[1] != u:
            return None
        pairs.append((c, rest.args[0]))
    return (u, pairs, k) if u is not None and len({b for _c, b in pairs}) > 1 else None


def _to_ln(out, f, x, level):
    """log₂x + log₃x = 1, bases with no common root: ln x·(1/ln 2 + 1/ln 3) = 1."""
    got = one_argument(f, x)
    if got is None:
        return None
    u, pairs, k = got
    S = sp.Add(*[c / sp.log(b) for c, b in pairs])
    if abs(complex(sp.N(S, 30))) < 1e-20:
        return None   # the logarithms cancel: not this way
    pairs.sort(key=lambda cb: float(cb[1]))
    n, d = sp.fraction(sp.factor(sp.together(-k / S)))
    if sp.N(d) < 0:
        n, d = -n, -d
    v = n / d
    o = Out()
    dom = _domain(o, [u], x)
    if dom is None:
        return None
    lu = r"\ln " + _arg(u)
    o.s(T.TO_LN, _ln_sum(pairs, lu) + " = " + L(-k))
    o.s(T.COMMON_LN.format(lt=lu), lu + r"\left(" + _ln_sum(pairs, "") + r"\right) = " + L(-k))
    vt = r"\dfrac{" + L(n) + "}{" + _plus_first(d) + "}" if d != 1 else L(n)
    o.s(T.SOLVE_FOR_LOG.format(lt=lu), lu + " = " + vt)
    val = sp.exp(v)
    o.s(T.DEFINITION["e"], L(u) + " = e^{" + vt + "}")
    if u == x:
        sol = _keep(o, [val], dom, x)
    elif u.is_polynomial(x) and sp.degree(u, x) == 1:
        # x + 1 = e^(…): the value by hand, the side solver would see logarithms in it
        a, b = u.coeff(x, 1), u.coeff(x, 0)
        w = (val - b) / a
        o.s(T.SOLVE_FOR_LOG.format(lt=L(x)), L(x) + " = " + L(w))
        sol = _keep(o, [w], dom, x)
    elif val.has(sp.log):
        return None
    else:
        s = school_sub(o, u, val, x, level)
        if s is None or s.kind not in ("set", "none"):
            return None
        sol = s if s.kind == "none" else _keep(o, s.vals, dom, x)
    out.steps.extend(o.steps)
    return sol


def _ln_sum(pairs, lu):
    """Σ cᵢ·lu/ln bᵢ as typed fractions: \\dfrac{2\\ln x}{3\\ln 5} (lu "" gives 1/ln bᵢ)."""
    text = ""
    for c, b in pairs:
        c = sp.Rational(c)
        top = (str(abs(c.p)) if abs(c.p) != 1 or not lu else "") + lu
        bottom = (str(c.q) if c.q != 1 else "") + r"\ln " + L(b)
        piece = r"\dfrac{" + top + "}{" + bottom + "}"
        sign = "-" if c < 0 else "+"
        text += (sign + " " if text or c < 0 else "") + piece + " "
    return text.strip()


def _plus_first(e):
    """A sum with its positive terms first: 2\\ln 5 - 3\\ln 2."""
    ts = sorted(sp.Add.make_args(e), key=lambda t: t.could_extract_minus_sign())
    text = L(ts[0])
    for t in ts[1:]:
        text += " - " + L(-t) if t.could_extract_minus_sign() else " + " + L(t)
    return text


def _arg(a):
    return L(a) if a.is_Symbol or a.is_number else r"\left(" + L(a) + r"\right)"


def _linear_one_log(out, f, nodes, b, x, level):
    """c·log_b(u) + k = 0 with one logarithm: log_b(u) = −k/c, then its definition."""
    if len(set(nodes)) != 1:
        return None
    n = nodes[0]
    p = first_degree_in(f, n, x)
    if p is None:
        return None
    v = sp.simplify(-p.nth(0) / p.nth(1))
    o = Out()
    if p.nth(1) != 1 or p.nth(0) != 0 and sp.expand(f - n) != p.nth(0):
        o.s(T.SOLVE_FOR_LOG.format(lt=L(n)), L(n) + " = " + L(v))
    s = school_sub(o, n, v, x, level)
    if s is not None:
        out.steps.extend(o.steps)
    return s


def _sides_of(e):
    """e = 0 as (terms with the unknown) = (the others)."""
    left = [t for t in sp.Add.make_args(e) if t.free_symbols]
    right = [-t for t in sp.Add.make_args(e) if not t.free_symbols]
    return sp.Add(*left), sp.Add(*right)


def _log_b_sub(out, f, nodes, b, x):
    # log_b(x^k) is k·log_b(x) once some log_b(x) makes x > 0
    if not any(n.args[1] == x for n in nodes):
        return None
    got = _in_t(f, nodes, x, 1)
    if got is None:
        return None
    t, rep, g = got
    lt = r"\log_{" + L(b) + "} " + L(x)
    if any(k != t for k in rep.values()):
        out.s(T.POWER_RULE.format(lg=r"\log_{" + L(b) + "}", x=L(x)),
              L(f.xreplace({n: v.subs(t, logb(b, x)) for n, v in rep.items()})) + " = 0")
    out.s(T.SET_TB.format(x=L(x), lt=lt), L(g) + " = 0")
    rs = _roots(g, t)
    if rs is None:
        return None
    if rs:
        out.s(T.T_ROOTS.format(roots=", ".join(L(r) for r in rs)))
    vals = []
    for r in rs:
        v = sp.simplify(b ** r)
        out.s(T.T_BACK.format(lt=lt, v=L(r), x=L(x), val=L(b) + "^{" + L(r) + "} = " + L(v)),
              None, sub=True)
        vals.append(v)
    return Sol(_sorted(vals)) if vals else Sol(kind="none")


def log_both_sides(out, lhs, rhs, x, level):
    """x^(log x) = c, c > 0: log²x = log c."""
    n = lhs.exp
    base, name = _kind(n)
    r = sp.simplify(_make(base, rhs))
    lx = name + " " + L(x)
    out.s(T.ROW5.format(x=L(x), lg=name),
          iff_join(name + r"\left(" + L(lhs) + r"\right) = " + name + " " + L(rhs),
                   lx + r"\cdot " + lx + " = " + L(r), name + "^2 " + L(x) + " = " + L(r)))
    if r.is_negative:
        out.s(T.ROW5_NONE)
        return Sol(kind="none")
    q = sp.sqrt(r)
    B = "10" if base == 10 else "e"
    text = T.ROW5_ROOTS.format(lx=lx, r=L(q)) + (T.ROW5_OR.format(lx=lx, mr=L(-q)) if q != 0 else "")
    text += T.ROW5_DEF.format(lg=name, b=B)
    Bv = sp.Integer(10) if base == 10 else sp.E
    vals = [Bv ** q] + ([Bv ** -q] if q != 0 else [])
    out.s(text, r" \;\text{ ή }\; ".join(L(x) + " = " + B + "^{" + L(e) + "}" for e in ([q, -q] if q != 0 else [q])))
    return Sol(_sorted(vals))

# --- the dispatcher's rows of this family ------------------------------------------

class LogPower:
    """x^(log x) = 100: the logarithm of both sides."""
    name = "power with a logarithm exponent"

    def applies(self, q):
        e, x = q.lhs_e, q.x
        return (isinstance(e, sp.Pow) and e.base == x and e.exp in (lg(x), sp.log(x))
                and q.rhs_e.is_number and q.rhs_e.is_positive)

    def solve(self, out, q, ctx):
        sol = log_both_sides(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)


class ChangeOfBase:
    """log_2(x) + log_2(x - 2) = 3: to natural logarithms (a base that is not one refused
    with its message)."""
    name = "change of base"

    def applies(self, q):
        bs = [n for n in sp.preorder_traversal(q.f) if isinstance(n, logb)]
        if not bs or q.others:
            return False
        bases = {n.args[0] for n in bs}
        if not all(b.is_number for b in bases):
            # the unknown in a base: taken only when the logarithms cancel (log₃x·log_x3 = 1)
            return any(b.has(q.x) for b in bases) and _cancels(q.f, q.x) is not None
        if any(not (b.is_positive and b != 1) for b in bases):
            return True
        if q.f.has(lg) and not q.f.has(sp.log):
            bases = bases | {sp.Integer(10)}   # log x + log₁₀₀x = 3: log is log₁₀
        if len(bases) > 1:
            # several bases, powers of one: log₃x + log₉x = 3
            return not q.f.has(sp.log) and (common_base(bases) is not None
                                             or one_argument(q.f, q.x) is not None)
        return not (isinstance(q.lhs_e, logb) and not q.rhs_e.has(q.x))

    def solve(self, out, q, ctx):
        if any(isinstance(n, logb) and not n.args[0].is_number for n in sp.preorder_traversal(q.f)):
            return base_identity(out, q.f, q.x)
        sol = log_power(out, q.lhs_e, q.rhs_e, q.x, q.level)
        if sol is not None:
            return sol
        sol = change_base(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)


class LogDefinition:
    """log_x(9) = 2: by the definition of the logarithm."""
    name = "definition of the logarithm"

    def applies(self, q):
        e = q.lhs_e
        if not isinstance(e, logb) or q.rhs_e.has(q.x):
            return False
        # log_x(9) = 2 too: the unknown as the base, by x² = 9 with x > 0, x ≠ 1
        return (not e.args[0].has(q.x) or (e.args[0] == q.x and not e.args[1].has(q.x))
                or (e.args[0] == q.x and _power_of(e.args[1], q.x) is not None))

    def solve(self, out, q, ctx):
        sol = log_definition(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)


class Logarithmic:
    """ln x + ln(x - 3) = 1: the domain first, then one logarithm on each side."""
    name = "logarithmic"

    def applies(self, q):
        return q.f.has(sp.log, lg)

    def solve(self, out, q, ctx):
        sol = log_power(out, q.lhs_e, q.rhs_e, q.x, q.level)
        if sol is not None:
            return sol
        sol = log_eq(out, q.lhs_e, q.rhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)
