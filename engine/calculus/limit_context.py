"""One limit to work out (`LimQ`) and what a limit method may call back (`LimCtx`)."""
import sympy as sp

from engine.core import Out, to_ln
from engine.core.budget import limit
from .limit_values import SIMPLIFY_SECONDS, _arrow, finite_point, head_of


class LimQ:
    """The limit of f as x -> a (from `side`: "", "-" or "+"), written under `head`, at
    rewrite depth `depth`. Numerator, denominator and their values at a finite point are
    worked out once, on first use."""

    def __init__(self, f, x, a, side, head, depth):
        self.f, self.x, self.a, self.side, self.head, self.depth = f, x, a, side, head, depth
        self._nd = None
        self._vals = None

    @property
    def finite(self):
        return finite_point(self.a)

    @property
    def nd(self):
        if self._nd is None:
            got = None
            with limit(SIMPLIFY_SECONDS):
                got = sp.fraction(sp.together(self.f))
            self._nd = got if got is not None else (self.f, sp.S.One)
        return self._nd

    @property
    def values(self):
        """(nv, dv): numerator and denominator at the finite point, simplified; None when
        they cannot be had."""
        if self._vals is None:
            n, d = self.nd
            got = None
            with limit(SIMPLIFY_SECONDS):
                got = tuple(sp.simplify(to_ln(p).subs(self.x, self.a)) for p in (n, d))
            self._vals = got if got is not None else False
        return self._vals or None

    def rational(self):
        try:
            return self.f.is_rational_function(self.x) and not self.f.has(sp.Abs)
        except (TypeError, ValueError):   # SymPy cannot decide on some compositions
            return False

    def at(self, f, depth=None, side=None, head=None):
        """Another limit at the same point (a rewrite, or a side of this one)."""
        side = self.side if side is None else side
        if head is None:
            head = self.head if side == self.side else head_of(self.x, self.a, side)
        return LimQ(f, self.x, self.a, side, head,
                    self.depth + 1 if depth is None else depth)


class LimCtx:
    """driver(out, q, ctx) -> value or None: the limit driver, for rewrites and sub-limits;
    `level` is the student's level (not used by the methods yet)."""

    def __init__(self, level, driver):
        self.level = level
        self._driver = driver

    def out(self):
        return Out()

    def lim(self, out, q):
        """The driver on q, writing into out; the value or None."""
        return self._driver(out, q, self)

    def sub(self, out, g, q, side=None):
        """A sub-limit of g at q's point on a fresh recorder, its steps copied into out as
        sub-steps when it gives a value."""
        side = q.side if side is None else side
        r = LimQ(g, q.x, q.a, side, r"\lim_{" + _arrow(q.x, q.a, side) + "}", q.depth + 1)
        scratch = self.out()
        v = self._driver(scratch, r, self)
        if v is None:
            return None
        copy_steps(out, scratch, sub=True)
        return v


def copy_steps(out, src, sub=False):
    for st in src.steps:
        if "tab" in st:
            out.steps.append(dict(st))
            continue
        st = dict(st)
        if sub:
            st["sub"] = True
        out.steps.append(st)
    if getattr(src, "osc", False):
        out.osc = True
    if src.cas:
        out.cas = True
