"""A product already factored against 0: the sign of every factor, then the table.

    (x - 1)(x^2 + x + 1) >= 0  ->  x^2 + x + 1 has Δ = -3 < 0 (always positive)  ->  x >= 1
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .sign_table import sign_table


def _factors(q):
    const, facs = sp.factor_list(q.lhs, q.x)
    return const, [(f, m) for f, m in facs if f.has(q.x)]


class Product:
    name = "product already factored"

    def applies(self, q):
        if q.rhs != 0 or not isinstance(q.lhs, (sp.Mul, sp.Pow)) or not q.polynomial():
            return False
        _c, facs = _factors(q)
        if not (len(facs) >= 2 or any(m > 1 for _f, m in facs)):
            return False
        return all(sp.degree(f, q.x) <= 2 for f, _m in facs)

    def solve(self, out, q, ctx):
        x = q.x
        const, facs = _factors(q)
        out.s(T.PRODUCT)
        for f, _m in facs:
            if sp.degree(f, x) == 2:
                a, b, c = sp.Poly(f, x).all_coeffs()
                D = b ** 2 - 4 * a * c
                if D < 0:
                    out.s(T.PRODUCT_NEG_DELTA.format(q=L(f), d=L(D), sign=T.POSITIVE if a > 0
                                                     else T.NEGATIVE), sub=True)
        return sign_table(out, facs, [], x, q.op, const)


METHOD = Product()
