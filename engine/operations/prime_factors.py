"""A whole number as a product of primes: divide by the smallest prime again and again.

Example: 360 : 2 = 180, 180 : 2 = 90, 90 : 2 = 45, 45 : 3 = 15, 15 : 3 = 5, 5 : 5 = 1,
so 360 = 2³·3²·5.
"""

import re

import sympy as sp

from . import texts as T

_WHOLE = re.compile(r"\s*\d+\s*")
MAX_DIGITS = 12


def _product(factors):
    return " \\cdot ".join(str(p) if k == 1 else str(p) + "^{" + str(k) + "}"
                           for p, k in sorted(factors.items()))


def _prime_factors(out, ctx):
    """Route for "factor" on a whole number greater than 1."""
    n = int(ctx.text)
    if n < 2 or len(str(n)) > MAX_DIGITS:
        return None
    factors = sp.factorint(n)
    if factors == {n: 1}:
        out.s(T.PRIME.format(n=n))
        out.final = str(n)
        out.check = T.EXACT
        return out
    lines, m = [], n
    for p in sorted(factors):
        for _ in range(factors[p]):
            lines.append(str(m) + " : " + str(p) + " = " + str(m // p))
            m //= p
    out.s(T.PRIME_LADDER, ", \\quad ".join(lines))
    out.final = str(n) + " = " + _product(factors)
    if sp.Mul(*[p**k for p, k in factors.items()]) == n:
        out.check = T.PRIME_CHECK
    return out


class PrimeFactors:
    """Route for "factor" on a whole number greater than 1."""
    name = "prime factors"

    def applies(self, q):
        return q.numeric and q.op == "factor" and bool(_WHOLE.fullmatch(q.text))

    def solve(self, out, q, ctx):
        return _prime_factors(out, q)
