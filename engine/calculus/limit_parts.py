"""The limit laws part by part, when no school method of the main route got through: sums,
products and quotients, ∞ − ∞ by the dominant term, 0·∞ with an exponential, and a
continuous function (power, e^…, ln) of a part. Every part's limit must be the algebra
system's, and the whole the system's limit of the function.

    lim_{x→+∞} (e^x − x) = lim e^x (1 − x e^{−x}) = (+∞)·1 = +∞
"""
import sympy as sp

from engine.core import L, chain, lg
from . import limit_texts as T
from .limit_hospital import derivative
from .limit_values import (P_, _arrow, is_dne, is_finite, is_inf, _lim_dir, _limL, _near_sign,
                           par, same_value, simplified, _wrap)

MAX_PASSES = 6


def _known_lim(g, x):
    if not g.has(x) or g == x:
        return True
    if g in (sp.exp(x), sp.exp(-x), sp.log(x), lg(x)):
        return True
    if g.is_Pow and g.base == x and g.exp.is_Rational:
        return True
    if g.is_Pow and g.base.is_number and g.exp in (x, -x):
        return True
    c, w = g.as_independent(x, as_Add=False)
    return c.is_number and c != 1 and w != g and _known_lim(w, x)


def _exponential(e):
    return isinstance(e, sp.exp) or (e.is_Pow and e.base.is_number and not e.exp.is_number)


def show_parts(out, q, ctx, parts):
    """The known parts in one step, the others as sub-limits that must give their value."""
    x = q.x
    known = [(g, v) for g, v in parts if g.has(x) and _known_lim(g, x)]
    if known:
        out.s(T.KNOWN_MANY if len(known) > 1 else T.KNOWN_ONE,
              r", \qquad ".join(q.head + " " + _wrap(g) + " = " + _limL(v) for g, v in known))
    for g, v in parts:
        if g.has(x) and not _known_lim(g, x):
            if not same_value(ctx.sub(out, g, q), v):
                return False
    return True


def _ln_pair(out, q, ctx, terms):
    if len(terms) != 2:
        return None
    pos = [t for t in terms if isinstance(t, sp.log)]
    neg = [t for t in terms if isinstance(-t, sp.log)]
    if len(pos) != 1 or len(neg) != 1:
        return None
    u = sp.cancel(pos[0].args[0] / (-neg[0]).args[0])
    out.s(T.INF_INF_LN, L(q.f) + " = " + L(sp.log(u, evaluate=False)))
    return ctx.lim(out, q.at(sp.log(u)))


def _dominant(out, q, ctx, terms, true):
    x, a = q.x, q.a
    for t in terms:
        others = [o for o in terms if o is not t]
        rs = [simplified(o / t) for o in others]
        if all(_lim_dir(r, x, a, q.side) == 0 for r in rs):
            break
    else:
        return None
    inside = "1"
    for r in rs:
        inside += (" - " + L(-r)) if r.could_extract_minus_sign() else (" + " + L(r))
    out.s(T.INF_INF_DOM, L(q.f) + " = " + _wrap(t) + r"\left(" + inside + r"\right)")
    for r in rs:
        r0 = -r if r.could_extract_minus_sign() else r
        if _known_lim(r0, x):
            out.s(T.IT_IS, q.head + " " + _wrap(r0) + " = 0", sub=True)
        elif ctx.sub(out, r0, q) != 0:
            return None
    v = _lim_dir(t, x, a, q.side)
    if v is None:
        return None
    out.s(T.BRACKET_ONE, q.head + " " + _wrap(q.f) + " = " + par(v) + r" \cdot 1 = " + _limL(v))
    return v if same_value(v, true) else None


def _sum(out, q, ctx, true):
    x, a = q.x, q.a
    terms = list(sp.Add.make_args(q.f))
    lims = [_lim_dir(t, x, a, q.side) for t in terms]
    if any(v is None or is_dne(v) for v in lims):
        return None
    if sp.oo in lims and -sp.oo in lims:
        scratch = ctx.out()
        v = _ln_pair(scratch, q, ctx, terms)
        if v is not None:
            out.steps += scratch.steps
            return v
        return _dominant(out, q, ctx, terms, true)
    if not show_parts(out, q, ctx, list(zip(terms, lims))):
        return None
    out.s(T.ADD, q.head + " " + _wrap(q.f) + " = " + " + ".join(par(v) for v in lims) + " = "
          + _limL(true))
    return true


def _zero_inf_exp(out, q, ctx, c, w, parts, true):
    x, a = q.x, q.a
    exps = [g for g, _ in parts if _exponential(g)]
    if len(exps) != 1:
        return None
    e = exps[0]
    le = _lim_dir(e, x, a, q.side)
    if le != 0:
        N, D = e, sp.expand(simplified(e / w))
        if not D.is_polynomial(x):
            return None
    else:
        D, N = 1 / e, sp.expand(simplified(w / e))
        out.s(T.ZERO_INF_EXP.format(head=q.head, e=_wrap(e)),
              L(w) + r" = \dfrac{" + L(N) + "}{" + L(D) + "}")
    ln, ld = _lim_dir(N, x, a, q.side), _lim_dir(D, x, a, q.side)
    for _ in range(MAX_PASSES):
        if not (is_inf(ln) and is_inf(ld)):
            break
        dN, dD = derivative(N, x), derivative(D, x)
        out.s(T.INF_OVER_INF, q.head + r" \dfrac{" + L(N) + "}{" + L(D) + "} = " + q.head
              + r" \dfrac{" + L(dN) + "}{" + L(dD) + "}")
        N, D = dN, dD
        ln, ld = _lim_dir(N, x, a, q.side), _lim_dir(D, x, a, q.side)
    if is_inf(ln) and not D.has(x):
        out.s(T.NUM_INF_DEN_CONST, q.head + " " + _wrap(q.f) + " = " + _limL(true))
        return true
    if is_inf(ld) and not is_inf(ln):
        out.s(T.NUM_FIN_DEN_INF, q.head + " " + _wrap(q.f) + " = 0")
        return sp.S.Zero if true == 0 else None
    return None


def _composite(out, q, ctx, c, w, true):
    x, a = q.x, q.a
    if w in (sp.log(x), sp.exp(x), lg(x)):
        return None
    if w.is_Pow and not w.exp.has(x) and not isinstance(w, sp.exp):
        g, kind = w.base, "pow"
    elif isinstance(w, sp.exp):
        g, kind = w.args[0], "exp"
    elif isinstance(w, (sp.log, lg)):
        g, kind = w.args[0], "log"
    elif isinstance(w, (sp.sin, sp.cos)):
        g, kind = w.args[0], "trig"
    else:
        return None
    vg = _lim_dir(g, x, a, q.side)
    if vg is None or is_dne(vg):
        return None
    if g.has(x) and not _known_lim(g, x):
        if not same_value(ctx.sub(out, g, q), vg):
            return None
    elif g.has(x) and g != x:
        out.s(T.KNOWN_ONE, q.head + " " + _wrap(g) + " = " + _limL(vg))
    lhs = q.head + " " + _wrap(q.f)
    if kind == "pow":
        if w.exp.is_negative:
            text = T.POW_NEG_INF if is_inf(vg) else T.POW_NEG
        else:
            text = T.ROOT_INF if (vg is sp.oo and not w.exp.is_integer) else T.SO
        out.s(text, lhs + " = " + _limL(true))
    else:
        at_vg = None
        if is_finite(vg):
            at_vg = L(c * (sp.exp(vg, evaluate=False) if kind == "exp"
                           else w.func(vg, evaluate=False)))
        text = {"exp": T.EXP_CONT, "log": T.LOG_CONT}.get(kind) or (
            T.SIN_CONT if isinstance(w, sp.sin) else T.COS_CONT)
        out.s(text, chain(lhs, at_vg, _limL(true)))
    return true


def _is_root(t):
    return t.is_Pow and t.exp in (sp.S.Half, -sp.S.Half)


def _into_root(out, q, ctx, c, w, root, ra, true):
    """0·∞ with a square root: every factor goes under the root."""
    x, a = q.x, q.a
    l1, l2 = _lim_dir(root, x, a, q.side), _lim_dir(ra, x, a, q.side)
    if l1 is None or l2 is None:
        return None
    if not ((is_inf(l1) and l2 == 0) or (l1 == 0 and is_inf(l2))):
        return None
    signs = _near_sign(ra, x, a, q.side)
    if not signs or len(set(signs.values())) != 1 or 0 in signs.values():
        return None
    s = next(iter(signs.values()))
    u = sp.cancel(root ** 2 * ra ** 2)
    text = T.INTO_ROOT + (T.INTO_ROOT_NEG.format(arrow=_arrow(x, a, q.side)) if s < 0 else "")
    out.s(text + ":", L(w) + " = " + ("-" if s < 0 else "") + r"\sqrt{" + L(u) + "}")
    vu = ctx.sub(out, u, q)
    if vu is None or is_dne(vu):
        return None
    inner = sp.oo if vu is sp.oo else sp.sqrt(vu)
    v = inner * c * s if not is_inf(inner) else (inner if c * s > 0 else -inner)
    out.s(T.SO, q.head + " " + _wrap(q.f) + " = " + _limL(v))
    return v if same_value(v, true) else None


def _product(out, q, ctx, true):
    x, a = q.x, q.a
    c, w = q.f.as_independent(x, as_Add=False)
    factors = sp.Mul.make_args(w)
    bare = len(factors) == 1 and w.is_Pow and w.exp.is_negative and c != 1
    if len(factors) == 1 and not bare:
        return _composite(out, q, ctx, c, w, true)
    rational = [t for t in factors if t.is_rational_function(x)]
    ra = sp.Mul(*rational)
    roots = [t for t in factors if _is_root(t)]
    if len(roots) == 1 and ra != 1 and len(factors) >= 2 and roots[0] * ra == w:
        scratch = ctx.out()
        v = _into_root(scratch, q, ctx, c, w, roots[0], ra, true)
        if v is not None:
            out.steps += scratch.steps
            return v
    parts = ([ra] if ra != 1 else []) + [t for t in factors if t not in rational]
    lims = [_lim_dir(g, x, a, q.side) for g in parts]
    if any(v is None or is_dne(v) for v in lims):
        return None
    if 0 in lims and any(is_inf(v) for v in lims):
        return _zero_inf_exp(out, q, ctx, c, w, list(zip(parts, lims)), true)
    if not show_parts(out, q, ctx, list(zip(parts, lims))):
        return None
    out.s(T.MULTIPLY, q.head + " " + _wrap(q.f) + " = " + (P_(c) + r" \cdot " if c != 1 else "")
          + r" \cdot ".join(par(v) for v in lims) + " = " + _limL(true))
    return true


class LimitLaws:
    name = "limit laws by parts"

    def applies(self, q):
        return q.f.has(q.x)

    def solve(self, out, q, ctx):
        true = _lim_dir(q.f, q.x, q.a, q.side)
        if true is None or is_dne(true):
            return None
        if q.f.is_Add:
            return _sum(out, q, ctx, true)
        return _product(out, q, ctx, true)


METHOD = LimitLaws()
