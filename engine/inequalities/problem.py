"""One inequality as the methods see it, and what a method may call back."""
import sympy as sp

from engine.core import EV, Out, lg, logb
from engine.equations.common import terms_of
from . import texts as T


def typed_denominators(e, x):
    """The denominators in x of a member as typed (before evaluation can cancel them)."""
    out = []
    for n in sp.preorder_traversal(e):
        if (isinstance(n, sp.Pow) and n.exp.is_number and n.exp.is_negative
                and n.base.has(x)):
            out.append(EV(n.base))
    return out


def typed_conditions(e, x):
    """Where the even roots and logarithms of a member as typed exist, as (base, relation)
    pairs: evaluation can take them away ((√x)² is x, e^(ln x) is x, 10^(log x) is x)."""
    out = []
    for n in sp.preorder_traversal(e):
        if not isinstance(n, sp.Expr) or not n.has(x):
            continue
        if isinstance(n, sp.Pow) and not n.exp.has(x):
            k = sp.sympify(n.exp).doit()
            if k.is_Rational and not k.is_Integer and k.q % 2 == 0:
                out.append((EV(n.base), ">" if k.is_negative else ">="))
        elif isinstance(n, (sp.log, lg, logb)):
            out.append((EV(n.args[-1]), ">"))   # the argument (a base's own rule is apart)
    return out


def lost_conditions(members, x):
    """The typed conditions that the evaluated members no longer carry."""
    kept = {c for m in members for c in typed_conditions(EV(sp.sympify(m)), x)}
    lost = []
    for m in members:
        for c in typed_conditions(m, x):
            if c not in kept and c not in lost:
                lost.append(c)
    return lost


class Ineq:
    """rl op rr in the unknown x: members as typed (rl, rr), evaluated (lhs, rhs), f = lhs − rhs,
    the terms as typed (lt, rt)."""

    def __init__(self, rl, rr, op, x, level):
        self.rl, self.rr, self.op, self.x, self.level = rl, rr, op, x, level
        self.lhs, self.rhs = EV(sp.sympify(rl)), EV(sp.sympify(rr))
        self.f = self.lhs - self.rhs
        self.others = self.f.free_symbols - {x}
        self.lt, self.rt = terms_of(rl), terms_of(rr)
        self._den = None

    @property
    def has_den(self):
        """Some term has x in its denominator, as evaluated or as typed."""
        if self._den is None:
            x = self.x
            self._den = any(sp.fraction(sp.together(EV(t)))[1].has(x)
                            or typed_denominators(t, x) for t in self.lt + self.rt)
        return self._den

    def polynomial(self):
        """Numeric coefficients, no denominator in x, a polynomial in x."""
        return not self.others and not self.has_den and sp.expand(self.f).is_polynomial(self.x)

    def degree(self):
        g = sp.expand(self.f)
        return sp.degree(g, self.x) if g.has(self.x) else 0


class Ctx:
    """What a method may call: `sub` solves a side inequality on a scratch recorder and returns
    (set, recorder); `recorder` makes a scratch recorder."""

    def __init__(self, solve, level):
        self._solve = solve
        self.level = level

    def recorder(self):
        return Out()

    def sub(self, rl, rr, op, x):
        o = Out()
        return self._solve(o, rl, rr, op, x, self.level), o


def join_marks(out, o):
    """Carries the algebra-system marks of a scratch recorder into out."""
    out.cas = bool(out.cas or o.cas)
    if getattr(o, "cas_set", False):
        out.cas_set = True
    return out


def copy_sub(out, o):
    """The steps of a scratch recorder, as sub-steps of out."""
    for st in o.steps:
        st = dict(st)
        if "tab" not in st:
            st["sub"] = True
        out.steps.append(st)
    join_marks(out, o)


def show_lines(out, results):
    """A system's input and its lines, each with its own steps and answer as sub-steps."""
    out.input = r"\begin{cases}" + r" \\ ".join(r.input for r in results) + r"\end{cases}"
    out.s(T.SYSTEM)
    for i, r in enumerate(results):
        what = T.SYS_COND if r"\neq" in r.input else T.SYS_INEQ
        label = T.ORDINAL.format(n=i + 1)
        out.s(T.SYS_LINE.format(label=label, what=what, tex=r.input))
        copy_sub(out, r)
        out.s(T.SYS_SOL.format(label=label, final=r.final), sub=True)
