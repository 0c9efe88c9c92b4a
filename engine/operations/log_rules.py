"""Logarithms with an unknown simplified by their properties, inside their domain:
log(αβ) = log α + log β, log(α/β) = log α − log β, log αᵏ = k·log α (α, β > 0).

Example: log₂(8x) − log₂x, for x > 0: = log₂8 + log₂x − log₂x = 3.
"""

import sympy as sp

from engine.core import (EV, L, LR, Lsum, SYMPY_REFUSES, chain, lg, logb, safe_expand_log,
                         to_ln)

from . import texts as T
from .common import simplifiable, syms_of

LOGS = (sp.log, lg, logb)
POINTS = [sp.Rational(k, 7) for k in (3, 10, 17, 26, 45, 71, 130)] + [-s for s in (
    sp.Rational(3, 7), sp.Rational(17, 7), sp.Rational(45, 7))]


def _arguments(raw):
    args = []
    for n in sp.preorder_traversal(raw):
        if isinstance(n, LOGS):
            a = EV(n.args[-1])
            if a.free_symbols and not any(sp.expand(a - b) == 0 for b in args):
                args.append(a)
    return args


def _back(t, evaluate=True):
    """One term written in ln turned back into the logarithm of the exercise's base."""
    c, rest = t.as_coeff_Mul()
    fs = list(sp.Mul.make_args(rest))
    bases = [f.base.args[0] for f in fs if f.is_Pow and f.exp == -1 and isinstance(f.base, sp.log)
             and f.base.args[0].is_number]
    lns = [f for f in fs if isinstance(f, sp.log)]
    if len(bases) != 1 or len(lns) != 1:
        return t
    b, a = bases[0], lns[0].args[0]
    others = [f for f in fs if f is not lns[0] and not (f.is_Pow and f.exp == -1
                                                          and isinstance(f.base, sp.log))]
    one = lg(a, evaluate=evaluate) if b == 10 else logb(b, a, evaluate=evaluate)
    return sp.Mul(c, *others, one, evaluate=False) if (c != 1 or others) else one


def _pieces(raw):
    """Every written term expanded by the properties, unevaluated; None when one needs |·|."""
    pieces = []
    dom = _arguments(raw)
    for t in (raw.args if raw.is_Add else [raw]):
        t = EV(t).replace(lambda n: isinstance(n, LOGS),
                          lambda n: n.func(*n.args[:-1], sp.factor(n.args[-1])))
        ex, absolute = safe_expand_log(t, dom)
        if absolute:
            return None
        pieces += [_back(p, evaluate=False) for p in sp.Add.make_args(sp.expand(ex))]
    return pieces


def _inside(args, x):
    pts = []
    for p in POINTS:
        try:
            if all(bool(a.subs(x, p) > 0) for a in args):
                pts.append(p)
        except TypeError:
            continue
    return pts


def _log_rules(out, ctx):
    """Route for an expression in one unknown with logarithms that the properties shorten."""
    raw, e, x = ctx.raw, ctx.e, ctx.x
    args = _arguments(raw)
    if not args or any(a.has(sp.Function) or not simplifiable(a) for a in args):
        return None  # ln(ln x): the domain is no school inequality
    try:
        pieces = _pieces(raw)
        if pieces is None:
            return None
        res = sp.expand(sp.Add(*[EV(p) for p in pieces]))
        res = sp.Add(*[_back(t) for t in sp.Add.make_args(sp.expand(to_ln(res)))])
        domain = sp.Intersection(*[sp.solveset(a > 0, x, sp.S.Reals) for a in args])
    except SYMPY_REFUSES:  # a logarithm SymPy cannot expand or a domain it cannot solve
        return None
    if sp.count_ops(res) >= sp.count_ops(e) or not _agree(e, res, x, _inside(args, x)):
        return None
    conds = " και ".join("$" + L(a) + " > 0$" for a in args)
    out.s(T.LOG_DOMAIN.format(conds=conds, x=L(x), set=L(domain)))
    out.s(T.LOG_RULES, chain(LR(raw), Lsum(pieces), L(res)))
    out.final = L(res)
    out.check = T.CHECK_POINTS
    out.note = T.LOG_NOTE.format(x=L(x), set=L(domain))
    return out


class LogRules:
    """Route for an expression in one unknown with logarithms that the properties shorten."""
    name = "properties of logarithms"

    def applies(self, q):
        raw, e, x = q.raw, q.e, q.x
        return (not q.numeric and q.op in ("auto", "simplify") and x is not None
                and len(e.free_symbols) == 1 and raw.has(*LOGS))

    def solve(self, out, q, ctx):
        return _log_rules(out, q)


def _agree(a, b, x, pts):
    seen = 0
    for p in pts:
        va, vb = sp.N(a.subs(x, p), 30), sp.N(b.subs(x, p), 30)
        if not (va.is_real and vb.is_real) or abs(va - vb) > 1e-20:
            return False
        seen += 1
    return seen >= 3 and syms_of(b) in ([], [x])
