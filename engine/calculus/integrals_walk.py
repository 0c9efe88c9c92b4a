"""The walk of the library's rule tree for an integral: one Greek step per rule.

    ∫ x eˣ dx:  PartsRule(u = x, dv = eˣ) → x eˣ − ∫ eˣ dx = x eˣ − eˣ

`Integ` is what a rule presentation may call back (`go` for a sub-rule, the shown names
of the substitution variables, the recorder); the presentations are the method objects
of `integrals_rules.PRESENTATIONS`, tried in order on a `Node`. A rule the library does
not know stops the walk with `WalkFailed`.
"""
import sympy as sp
from sympy.integrals.manualintegrate import (AlternativeRule, DontKnowRule, Rule,
                                             integral_steps)

from engine.core import L
from .derivatives_common import bounded

NAMES = ("u", "w", "t", "v")
STEPS_SECONDS = 3.0
# Rule trees deeper than this are not walked (the library answers instead).
MAX_DEPTH = 25


class WalkFailed(Exception):
    """The rule tree holds a rule the walk cannot write (the library did not know)."""


def as_school(e):
    """sec and csc written as 1/συν and 1/ημ."""
    if not isinstance(e, sp.Basic) or not e.has(sp.sec, sp.csc):
        return e
    return e.replace(sp.sec, lambda a: 1 / sp.cos(a)).replace(sp.csc, lambda a: 1 / sp.sin(a))


def _with_sec(f):
    """1/συν²u as sec²u and 1/ημ²u as csc²u: the forms the integrator's table knows."""
    return f.replace(lambda e: e.is_Pow and isinstance(e.base, (sp.cos, sp.sin))
                     and e.exp.is_Integer and e.exp < 0,
                     lambda e: (sp.sec if isinstance(e.base, sp.cos) else sp.csc)(
                         e.base.args[0]) ** -e.exp)


def rule_tree(f, x):
    """The library's rule tree for ∫f dx, or None when it cannot be had in time."""
    tree = bounded(STEPS_SECONDS, integral_steps, f, x)
    if tree is not None and tree.contains_dont_know():
        g = _with_sec(f)
        if g != f:
            other = bounded(STEPS_SECONDS, integral_steps, g, x)
            if other is not None and not other.contains_dont_know():
                return other
    return tree


def tree_size(rule):
    if not isinstance(rule, Rule):
        return 0
    n = 1
    for v in vars(rule).values():
        if isinstance(v, Rule):
            n += tree_size(v)
        elif isinstance(v, (list, tuple)):
            n += sum(tree_size(w) for w in v)
    return n


def _leaves(rule):
    if not isinstance(rule, AlternativeRule):
        return [rule]
    return [leaf for a in rule.alternatives for leaf in _leaves(a)]


def first_choice(rule):
    """Through the alternatives, the one with the smallest tree (the shortest working)."""
    if not isinstance(rule, AlternativeRule):
        return rule
    leaves = _leaves(rule)
    known = [a for a in leaves if not a.contains_dont_know()]
    return min(known or leaves, key=tree_size)


def resolved(e):
    """The library's piecewise answers for a power resolved: x^ν/(ν+1), or ln for ν = −1."""
    if not isinstance(e, sp.Basic) or not e.has(sp.Piecewise):
        return e

    def pick(*pairs):
        for expr, cond in pairs:
            if cond is not sp.false:
                return expr
        return pairs[-1][0]
    return e.replace(sp.Piecewise, lambda *args: pick(*args))


class Node:
    """A rule at a depth; `shown` is the integrand to write in its place."""

    def __init__(self, rule, depth, shown=None):
        self.rule, self.depth = rule, depth
        self.shown = rule.integrand if shown is None else shown

    @property
    def sub(self):
        return self.depth > 0


class Integ:
    """The rule walker on a recorder; `x` the integration variable, `f` the integrand."""

    def __init__(self, out, x, f, presentations, level="l3"):
        self.out, self.x, self.f, self.level = out, x, f, level
        self.names = {}          # rule variable -> shown symbol
        self.recip = []          # bases integrated by the reciprocal rule
        self._presentations = presentations

    # how things are shown

    def D(self, e):
        e = as_school(sp.sympify(e))
        return e.xreplace(self.names) if self.names else e

    def LL(self, e):
        return L(self.D(e))

    def I(self, e, v):
        body = self.D(e)
        c, rest = body.as_coeff_Mul()
        if c.is_Rational and abs(c) != 1 and rest.is_Add and any(
                sp.fraction(t)[1].has(self.x) for t in rest.args):
            # ½·(1/(x − 1) − 1/(x + 1)): the fractions kept apart, not put over 2
            return r"\int %s\left(%s\right)\,d%s" % (L(c), L(rest), self.LL(v))
        t = L(body)
        if body.is_Add or (body.is_number and body.is_negative) or t.startswith("-"):
            t = r"\left(" + t + r"\right)"
        return r"\int " + t + r"\,d" + self.LL(v)

    def new_name(self, u_var):
        used = {s.name for s in self.names.values()} | {self.x.name}
        used |= {s.name for s in self.f.free_symbols}
        for n in NAMES:
            if n not in used:
                return sp.Symbol(n)
        return sp.Symbol("u_{%d}" % len(self.names))

    # the walk

    def go(self, rule, depth=0, shown=None):
        """Writes the steps of one rule; returns its antiderivative (in its variable)."""
        if depth > MAX_DEPTH or isinstance(rule, DontKnowRule) or rule is None:
            raise WalkFailed()
        rule = first_choice(rule)
        q = Node(rule, depth, shown)
        for p in self._presentations:
            if p.applies(q):
                return p.solve(self.out, q, self)
        raise WalkFailed()

    def value(self, rule):
        """The rule's own antiderivative, its piecewise power answer resolved."""
        got = resolved(rule.eval())
        if got.has(sp.Integral):
            raise WalkFailed()
        return got
