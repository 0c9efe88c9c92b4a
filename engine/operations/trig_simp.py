"""Trigonometric simplification with the basic identities: εφx = ημx/συνx, σφx = συνx/ημx,
ημ²x + συν²x = 1 and the double angle.

Example: (1 − συν²x)/ημx = ημ²x/ημx = ημx.
"""

import sympy as sp

from engine.core import EV, L, LR, Out, SYMPY_REFUSES, chain

from . import texts as T
from .common import same_value, simplifiable, syms_of
from .restrictions import _restrictions, raw_dens, restrict_note

sin, cos, tan, cot = sp.sin, sp.cos, sp.tan, sp.cot


def _even_power(f):
    return lambda n: (n.is_Pow and isinstance(n.base, f) and n.exp.is_Integer and n.exp != 0
                      and n.exp % 2 == 0)


def _pyth(e, f, g):
    """Even powers of f written through g: f² = 1 − g²."""
    return e.replace(_even_power(f), lambda n: (1 - g(n.base.args[0]) ** 2) ** (n.exp // 2))


def _tidy(e):
    cands = [sp.cancel(sp.expand(e))]
    try:
        if simplifiable(cands[0]):
            cands.append(sp.factor(cands[0]))
    except SYMPY_REFUSES:  # no form SymPy can factor
        pass
    return min(cands, key=sp.count_ops)


def _has_double(e):
    for n in sp.preorder_traversal(e):
        if isinstance(n, (sin, cos)):
            c, _ = n.args[0].as_coeff_Mul()
            if c.is_Integer and c % 2 == 0:
                return True
    return False


def _halve(e):
    def half(n):
        c, u = n.args[0].as_coeff_Mul()
        u = (c / 2) * u
        return 2 * sin(u) * cos(u) if isinstance(n, sin) else cos(u) ** 2 - sin(u) ** 2
    return e.replace(lambda n: isinstance(n, (sin, cos)) and n.args[0].as_coeff_Mul()[0].is_Integer
                     and n.args[0].as_coeff_Mul()[0] % 2 == 0, half)


def _best(e):
    """(result, rewritten form or None) among the Pythagorean rewrites."""
    options = [(_tidy(e), None)]
    for f, g in ((sin, cos), (cos, sin)):
        w = _pyth(e, f, g)
        if w != e:
            options.append((_tidy(w), w))
    return min(options, key=lambda o: (sp.count_ops(o[0]), o[1] is not None))


# the double-angle formulas read backwards, as the step quotes them
_SIN2 = "2\\,\\text{ημ}\\,x\\,\\text{συν}\\,x = \\text{ημ}\\,2x"
_COS2 = "\\text{συν}^2 x - \\text{ημ}^2 x = \\text{συν}\\,2x"
_COS2_C = "2\\,\\text{συν}^2 x - 1 = \\text{συν}\\,2x"
_COS2_S = "1 - 2\\,\\text{ημ}^2 x = \\text{συν}\\,2x"


def _double_back(e, used=None):
    """2ημuσυνu → ημ2u, συν²u − ημ²u → συν2u, 2συν²u − 1 and 1 − 2ημ²u → συν2u; the
    formulas applied are appended to `used`."""
    used = [] if used is None else used
    args = {n.args[0] for n in sp.preorder_traversal(e) if isinstance(n, (sin, cos))}
    for u in sorted(args, key=sp.default_sort_key):
        s2, c2 = sin(u) ** 2, cos(u) ** 2
        for pattern, value, formula in ((sin(u) * cos(u), sin(2 * u) / 2, _SIN2),
                                        (c2 - s2, cos(2 * u), _COS2),
                                        (2 * c2 - 1, cos(2 * u), _COS2_C),
                                        (1 - 2 * s2, cos(2 * u), _COS2_S),
                                        (s2 - c2, -cos(2 * u), _COS2),
                                        (1 - 2 * c2, -cos(2 * u), _COS2_C),
                                        (2 * s2 - 1, -cos(2 * u), _COS2_S)):
            nxt = e.subs(pattern, value)
            if nxt != e and formula not in used:
                used.append(formula)
            e = nxt
    return e


def _formulas(used):
    """The step text that quotes the double-angle formulas applied."""
    if len(used) == 1:
        return T.TRIG_DOUBLE_ONE.format(f=used[0])
    return T.TRIG_DOUBLE_MANY.format(fs="$, $".join(used))


MAX_ROUNDS = 4


def _trig_den(e):
    """e holds a trigonometric denominator."""
    return any(n.is_Pow and n.exp.is_negative and n.base.has(sin, cos, tan, cot)
               for n in sp.preorder_traversal(e))


def _round(out, cur):
    """One round of the identities, the shorter result first; cur when nothing applied."""
    res, via = _best(cur)
    tidied = _tidy(cur)
    if (via is not None and _trig_den(cur) and not _trig_den(tidied)
            and sp.count_ops(tidied) < sp.count_ops(cur) and L(tidied) != L(cur)):
        # the fractions go first, the identity on what is left: ημ²x + συν²x = 1
        out.s(T.TRIG_TIDY, chain(L(cur), L(tidied)))
        return tidied
    used = []
    back = _double_back(cur, used)
    ops = sp.count_ops(cur)
    if L(back) != L(cur) and sp.count_ops(back) <= ops and sp.count_ops(back) <= sp.count_ops(res):
        out.s(_formulas(used) if used else T.TRIG_DOUBLE_BACK, chain(L(cur), L(back)))
        return back
    if sp.count_ops(res) < ops:
        out.s(T.TRIG_PYTH if via is not None else T.TRIG_TIDY,
              chain(L(cur), L(via) if via is not None else None, L(res)))
        return res
    return cur


def _trig_simp(out, e, x):
    """Simplify a trigonometric expression; None when nothing simplifies."""
    cur = sp.sympify(e)
    start = cur
    if cur.has(tan, cot):
        nxt = cur.replace(tan, lambda u: sin(u) / cos(u)).replace(cot, lambda u: cos(u) / sin(u))
        text = (T.TRIG_TAN if cur.has(tan) and cur.has(cot) else
                T.TRIG_TAN_ONLY if cur.has(tan) else T.TRIG_COT_ONLY)
        out.s(text, chain(L(cur), L(nxt)))
        cur = nxt
    if _has_double(cur):
        nxt = _halve(cur)
        if sp.count_ops(_best(nxt)[0]) < sp.count_ops(_best(cur)[0]):
            kinds = {type(n) for n in sp.preorder_traversal(cur) if isinstance(n, (sin, cos))
                     and n.args[0].as_coeff_Mul()[0].is_Integer
                     and n.args[0].as_coeff_Mul()[0] % 2 == 0}
            text = (T.TRIG_DOUBLE if kinds == {sin, cos} else
                    T.TRIG_DOUBLE_SIN if kinds == {sin} else T.TRIG_DOUBLE_COS)
            out.s(text, chain(L(cur), L(nxt)))
            cur = nxt
    for _ in range(MAX_ROUNDS):
        nxt = _round(out, cur)
        if nxt == cur:
            break
        cur = nxt
    res = cur
    try:
        ts = sp.trigsimp(res) if simplifiable(res) else res
    except SYMPY_REFUSES:  # an expression trigsimp has no way for
        ts = res
    if sp.count_ops(ts) < sp.count_ops(res) and same_value(ts, res, syms_of(res)):
        out.s(T.TRIG_CAS, chain(L(res), L(ts)))
        out.cas = True
        res = ts
    if L(res) == L(start) or not same_value(res, start, syms_of(start)):
        return None
    out._fin = res
    out.final = L(res)
    out.check = T.CHECK_POINTS
    return out


def _reductions(out, raw):
    """ημ(π − x) = ημx and the like, which SymPy does as it reads: write them out."""
    lines, values = [], {}
    for n in sp.preorder_traversal(raw):
        if isinstance(n, (sin, cos, tan, cot)) and n.free_symbols:
            v = EV(n)
            line = LR(n) + " = " + L(v)
            if v != n and L(v) != LR(n) and line not in lines:
                lines.append(line)
                values[n] = v
    if not lines:
        return False
    out.s(T.TRIG_REDUCE, ", \\quad ".join(lines))
    if not isinstance(raw, (sin, cos, tan, cot)):
        out.s(T.EXPANDED, chain(LR(raw), LR(_swap(raw, values)), L(EV(raw))))
    return True


def _swap(e, values):
    """e as written with the reduced trigonometric numbers put in."""
    if e in values:
        return values[e]
    if not e.args:
        return e
    return e.func(*[_swap(a, values) for a in e.args], evaluate=False)


def _trig(out, ctx):
    """Trigonometric simplification route."""
    vals = _restrictions(out, ctx.raw, ctx.letter)
    defined = _tan_cot_conditions(out, ctx.raw)
    if defined:
        # the note names every condition: ημx ≠ 0 of a denominator as well as συνx ≠ 0
        defined = [d for d in raw_dens(ctx.raw) if d.has(sin, cos, tan, cot)
                   and d not in defined] + defined
    reduced = _reductions(out, ctx.raw)
    sub = Out()
    try:
        found = _trig_simp(sub, ctx.e, ctx.letter)
    except SYMPY_REFUSES:  # an expression SymPy's identities cannot take
        found = None
    if found is None:
        if not reduced:
            return None
        out.final = L(ctx.e)
        if same_value(EV(ctx.raw), ctx.e, syms_of(ctx.e)):
            out.check = T.CHECK_POINTS
        restrict_note(out, ctx.letter, vals)
        _defined_note(out, defined)
        return out
    out.steps += sub.steps
    out.cas = out.cas or sub.cas
    out._fin, out.final, out.check = sub._fin, sub.final, sub.check
    restrict_note(out, ctx.letter, vals)
    _defined_note(out, defined)
    return out


class TrigSimplification:
    """Trigonometric simplification route."""
    name = "trigonometric simplification"

    def applies(self, q):
        return not q.numeric and q.op in ("auto", "simplify") and q.has_trig()

    def solve(self, out, q, ctx):
        return _trig(out, q)


def _tan_cot_conditions(out, raw):
    """εφu is defined where συνu ≠ 0 and σφu where ημu ≠ 0: the step, and the conditions
    (those a denominator already gave are not repeated)."""
    conds, named = [], []
    for n in sp.preorder_traversal(raw):
        if isinstance(n, (tan, cot)) and n.free_symbols:
            u = EV(n.args[0])
            c = cos(u) if isinstance(n, tan) else sin(u)
            if c.could_extract_minus_sign():
                c = -c
            if c not in conds:
                conds.append(c)
                named.append(LR(n))
    shown = " ".join(st.get("t", "") for st in out.steps)
    conds = [c for c in conds if "$" + L(c) + " \\neq 0$" not in shown]
    if not conds:
        return []
    out.s(T.TRIG_DEFINED.format(
        fs=", ".join("$" + f + "$" for f in named),
        conds=" και ".join("$" + L(c) + " \\neq 0$" for c in conds)))
    return conds


def _defined_note(out, conds):
    if conds:
        more = " και ".join("$" + L(c) + " \\neq 0$" for c in conds)
        if out.note:
            out.note = out.note[:-1] + " και " + more + "."
        else:
            out.note = T.RESTRICT_NOTE.format(conds=more)
