"""A power with x in base and exponent: α^β = e^{β ln α}, the exponent's limit first.

    lim_{x→0⁺} x^x = e^{lim x ln x} = e^0 = 1
"""
import sympy as sp

from engine.core import L, chain
from . import limit_texts as T
from .limit_context import copy_steps
from .limit_values import is_dne, _limL, _wrap


class PowerExponent:
    name = "x in base and exponent"

    def applies(self, q):
        f = q.f
        return f.is_Pow and f.base.has(q.x) and f.exp.has(q.x)

    def solve(self, out, q, ctx):
        f, x = q.f, q.x
        h = f.exp * sp.log(f.base)
        out.s(T.POWEXP.format(x=L(x)), L(f) + " = e^{" + L(h) + "}")
        out.s(T.POWEXP_EXP, q.head + " " + _wrap(h))
        scratch = ctx.out()
        v = ctx.lim(scratch, q.at(h))
        if v is None or is_dne(v):
            return None
        copy_steps(out, scratch)
        if v is -sp.oo:
            r, why = sp.S.Zero, T.POWEXP_NEG
        elif v is sp.oo:
            r, why = sp.oo, T.POWEXP_POS
        else:
            r, why = sp.exp(v), ""
        out.s(T.POWEXP_END.format(v=_limL(v), why=why),
              chain(q.head + " " + _wrap(f), "e^{" + L(v) + "}" if why == "" else None,
                    _limL(r)))
        return r


METHOD = PowerExponent()
