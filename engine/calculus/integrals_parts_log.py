"""Integration by parts with a logarithm: the logarithm is differentiated, the polynomial
beside it integrated.

    ∫ x ln x dx = (x²/2)·ln x − ∫ x/2 dx = (x²/2) ln x − x²/4
"""
import sympy as sp

from engine.core import L, chain
from engine.core.budget import limit
from . import integrals_texts as T
from .derivatives_common import is_poly, wrap
from .integrals_walk import WalkFailed, rule_tree

WALK_SECONDS = 3.0


class PartsWithLog:
    name = "parts with a logarithm"

    def applies(self, q):
        f, x = q.f, q.x
        if not f.is_Mul:
            return False
        logs = [a for a in f.args if isinstance(a, sp.log)]
        if len(logs) != 1 or not is_poly(logs[0].args[0], x):
            return False
        rest = f / logs[0]
        return is_poly(rest, x)

    def solve(self, out, q, ctx):
        f, x = q.f, q.x
        ln_q = [a for a in f.args if isinstance(a, sp.log)][0]
        p = sp.expand(f / ln_q)
        big_g = sp.integrate(p, x)
        d_ln = sp.cancel(sp.diff(ln_q, x))
        rem = sp.cancel(big_g * d_ln)
        tree = rule_tree(rem, x)
        if tree is None or tree.contains_dont_know():
            return None
        i = r"\int %s\,d%s" % (L(f), L(x))
        scratch = ctx.out()
        scratch.s(T.PARTS.format(u=L(ln_q), dv=L(p), du=L(d_ln), v=L(big_g)),
                  r"%s = %s\cdot %s - \int %s\,d%s" % (i, wrap(big_g), L(ln_q), wrap(rem), L(x)))
        r = None
        with limit(WALK_SECONDS):
            try:
                r = ctx.walker(scratch, rem).go(tree, 1)
            except WalkFailed:
                r = None
        if r is None:
            return None
        total = big_g * ln_q - r
        scratch.s(T.SO, chain(i, r"%s\cdot %s - %s" % (wrap(big_g), L(ln_q), wrap(r)),
                              L(sp.expand(total))))
        out.steps.extend(scratch.steps)
        return total
