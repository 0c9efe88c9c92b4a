"""Several absolute values, or one with the unknown also outside it, by cases: in each case
every absolute value is its inner part or its opposite, and the case inequality (polynomial or
fraction) goes to the dispatcher.

    |x - 1| + |x + 2| < 5: the inner parts vanish at -2 and 1, so three cases:
    x < -2: -2x - 1 < 5;  -2 <= x < 1: 3 < 5;  x >= 1: 2x + 1 < 5   ->  -3 < x < 2
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .chains import ineq_chain
from .problem import copy_sub, join_marks, typed_denominators
from .relations import RLX, holds
from .sets import _ineq_final, _simp_set, pt_tex

_HOLDERS = "ϑϖϰϱϕϐϵϒ"
MAX_ABS = 4             # at most five cases


def _setup(q):
    """(absolute values, sorted roots) or None when the form does not apply."""
    x = q.x
    if q.others or not q.f.has(sp.Abs):
        return None
    abss = []
    for n in sp.preorder_traversal(q.f):
        if isinstance(n, sp.Abs) and n not in abss:
            abss.append(n)
    if len(abss) > MAX_ABS:
        return None
    for a in abss:
        g = sp.expand(a.args[0])
        if g.has(sp.Abs) or not g.is_polynomial(x) or sp.degree(g, x) != 1:
            return None
    ws = [sp.Dummy() for _ in abss]
    h = q.f.xreplace(dict(zip(abss, ws)))
    if h.has(sp.Abs) or not h.is_rational_function(x, *ws):
        return None
    roots = sorted({sp.solve(a.args[0], x)[0] for a in abss}, key=lambda r: float(r))
    return abss, roots


def _cases(roots, x):
    X = L(x)
    m = len(roots)
    cases = [(X + " < " + pt_tex(roots[0]), sp.Interval.open(-sp.oo, roots[0]), roots[0] - 1)]
    for a, b in zip(roots, roots[1:]):
        cases.append((pt_tex(a) + r" \leq " + X + " < " + pt_tex(b), sp.Interval.Ropen(a, b),
                      (a + b) / 2))
    cases.append((X + r" \geq " + pt_tex(roots[m - 1]), sp.Interval(roots[m - 1], sp.oo),
                  roots[m - 1] + 1))
    return cases


def _shown(e, repl):
    """LaTeX of e with each absolute value replaced by its bracket, as the case says."""
    holders, back = {}, {}
    for (a, (g, neg)), c in zip(repl.items(), _HOLDERS):
        h = sp.Symbol(c)
        holders[a] = -h if neg else h
        back[c] = r"\left(" + L(g) + r"\right)" if g.is_Add else L(g)
    tex = L(e.xreplace(holders))
    for c, t in back.items():
        tex = tex.replace(c, t)
    return tex


def _poles(q):
    """The points where a denominator of the inequality as typed vanishes."""
    x = q.x
    dens = [d for m in (q.rl, q.rr) for d in typed_denominators(m, x)]
    dens.append(sp.fraction(sp.together(q.f))[1])
    pts = []
    for d in dens:
        if not d.has(x):
            continue
        zs = sp.solveset(sp.Eq(d, 0), x, sp.S.Reals)
        for z in (zs.args if isinstance(zs, sp.FiniteSet) else ()):
            if not any(z == p for p in pts):
                pts.append(z)
    return pts


class AbsCases:
    name = "absolute values by cases"

    def applies(self, q):
        return _setup(q) is not None

    def solve(self, out, q, ctx):
        x, op = q.x, q.op
        abss, roots = _setup(q)
        out.s(T.CASES_MANY if len(abss) > 1 else T.CASES_OUT,
              r", \quad ".join(L(a.args[0]) + " = 0 \\Leftrightarrow " + L(x) + " = "
                               + L(sp.solve(a.args[0], x)[0]) for a in abss))
        cases = _cases(roots, x)
        out.s(T.CASES_COUNT.format(n=len(cases)))
        total, kept = sp.S.EmptySet, []
        for n, (desc, iv, t) in enumerate(cases, 1):
            repl, signs = {}, []
            for a in abss:
                g = sp.expand(a.args[0])
                neg = g.subs(x, t) < 0
                repl[a] = (g, neg)
                signs.append(T.CASE_NEG.format(g=L(g), a=L(a), m=L(-g)) if neg
                             else T.CASE_POS.format(g=L(g), a=L(a)))
            sub = {a: (-g if neg else g) for a, (g, neg) in repl.items()}
            cl, cr = sp.expand(q.lhs.xreplace(sub)), sp.expand(q.rhs.xreplace(sub))
            R = " " + RLX[op] + " "
            out.s(T.CASE.format(n=n, desc=desc, signs=", ".join(signs)),
                  _shown(q.lhs, repl) + R + _shown(q.rhs, repl) + r" \;\Leftrightarrow\; "
                  + L(cl) + R + L(cr))
            part = self._case(out, cl, cr, op, x, ctx)
            part = sp.Intersection(part, iv)
            if part == sp.S.EmptySet:
                out.s(T.CASE_NONE.format(desc=desc), sub=True)
            else:
                out.s(T.CASE_KEEP.format(desc=desc), _ineq_final(part, x), sub=True)
                kept.append(_ineq_final(part, x))
            total = sp.Union(total, part)
        total = _simp_set(total)
        head = T.OR.join(kept) + r" \quad\Rightarrow\quad " if len(kept) > 1 else ""
        out.s(T.CASE_UNION, head + _ineq_final(total, x))
        poles = [p for p in _poles(q) if total.contains(p) == sp.true]
        if poles:
            # a case may cancel a denominator (|x|/x is 1 for x > 0): its zeros stay out
            total = sp.Complement(total, sp.FiniteSet(*poles))
            out.s(T.CASE_POLES.format(v=", ".join("$" + L(x) + " = " + pt_tex(p) + "$"
                                                  for p in poles)),
                  _ineq_final(total, x))
        return total

    def _case(self, out, cl, cr, op, x, ctx):
        d = sp.expand(cl - cr)
        if not d.has(x):
            true = holds(op, d, 0)
            out.s(T.CASE_ALL.format(x=L(x)) if true else T.CASE_NEVER, sub=True)
            return sp.S.Reals if true else sp.S.EmptySet
        S, o = ctx.sub(cl, cr, op, x)
        if d.is_polynomial(x) and sp.degree(d, x) == 1:
            join_marks(out, o)
            ch = ineq_chain(cl, cr, op, x)
            out.s("$" + ch + "$" if ch else "$" + _ineq_final(S, x) + "$", sub=True)
        else:
            copy_sub(out, o)
        return S


METHOD = AbsCases()
