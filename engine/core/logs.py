"""Decimal logarithm `lg`, logarithm to a base `logb`, and conversions to and from ln."""
import math
from fractions import Fraction

from sympy import (Abs, Add, EmptySet, Function, Integer, Mul, Rational, Reals, S, cancel, exp,
                   expand_log, log, nsimplify, sympify, together)
from sympy.core.numbers import Float

from .budget import limit
from .records import SYMPY_REFUSES

_LN10 = log(10)


def _ten_power(n):
    """Exponent k when the positive integer n is 10**k, else None."""
    k = 0
    while n % 10 == 0:
        n //= 10
        k += 1
    return k if n == 1 else None


class lg(Function):
    """Decimal logarithm: lg(1000) = 3, lg(1/100) = -2, lg(7) stays."""
    nargs = 1

    @classmethod
    def eval(cls, a):
        if a.is_Integer and a.is_positive:
            k = _ten_power(int(a))
            if k is not None:
                return Integer(k)
        elif a.is_Rational and a.p == 1 and a.q > 1:
            k = _ten_power(int(a.q))
            if k is not None:
                return Integer(-k)
        return None

    def fdiff(self, argindex=1):
        a = self.args[0]
        return 1 / (a * _LN10)

    def _eval_rewrite_as_log(self, a, **kwargs):
        return log(a) / _LN10

    def _eval_evalf(self, prec):
        return (log(self.args[0]) / _LN10)._eval_evalf(prec)

    def _eval_is_real(self):
        a = self.args[0]
        if a.is_positive:
            return True
        return None


def _exact(v):
    return nsimplify(v, rational=True) if v.has(Float) else v


def _ln(r):
    return math.log(r.p) - math.log(r.q)


def _rational_log(b, a):
    """k with b**k == a for positive rationals, k a fraction of small denominator; else None."""
    guess = Fraction(_ln(a) / _ln(b)).limit_denominator(64)
    k = Rational(guess.numerator, guess.denominator)
    return k if b ** k == a else None


class logb(Function):
    """Logarithm of a to the base b, base first: logb(2, 8) = 3, logb(4, 8) = 3/2."""
    nargs = 2

    @classmethod
    def eval(cls, b, a):
        if not (b.is_number and a.is_number):
            return None
        if not (b.is_positive and a.is_positive) or b == 1:
            return None
        b, a = _exact(b), _exact(a)
        if b == 1:
            return None
        if b.is_Rational and a.is_Rational:
            return _rational_log(b, a)
        la = expand_log(log(a), force=True)
        lb = expand_log(log(b), force=True)
        v = (la / lb).cancel() if lb != 0 else None
        if v is not None and v.is_Rational:
            return v
        return None

    def fdiff(self, argindex=2):
        b, a = self.args
        if argindex == 2:
            return 1 / (a * log(b))
        return -log(a) / (b * log(b) ** 2)

    def _eval_rewrite_as_log(self, b, a, **kwargs):
        return log(a) / log(b)

    def _eval_evalf(self, prec):
        b, a = self.args
        return (log(a) / log(b))._eval_evalf(prec)

    def _eval_is_real(self):
        b, a = self.args
        if b.is_positive and a.is_positive and (b - 1).is_nonzero:
            return True
        return None


def to_ln(e):
    """e with lg and logb written by natural logarithms."""
    e = sympify(e)
    if not e.has(lg, logb):
        return e
    return e.replace(lg, lambda a: log(a) / _LN10).replace(logb, lambda b, a: log(a) / log(b))


def _back_to_lg(m):
    facs = list(m.args)
    inv = _LN10 ** -1
    if inv not in facs:
        return None
    lns = [f for f in facs if isinstance(f, log) and f.args[0] != 10]
    if len(lns) != 1:
        return None
    facs.remove(inv)
    facs.remove(lns[0])
    return Mul(*facs) * lg(lns[0].args[0])


def from_ln(e):
    """Products holding 1/ln 10 and exactly one ln A written back as lg A."""
    if not hasattr(e, "has") or not e.has(_LN10):
        return e

    def match(n):
        return n.is_Mul and _back_to_lg(n) is not None

    return e.replace(match, _back_to_lg)


def _is_positive(f, e, dom):
    """f > 0 wherever every domain argument is positive (by the algebra system or by solving,
    within a time limit: not shown in time is not positive)."""
    with limit(POSITIVE_SECONDS):
        return _positive(f, e, dom)
    return False


POSITIVE_SECONDS = 1.0


def _positive(f, e, dom):
    from sympy.solvers.inequalities import solve_univariate_inequality
    try:
        if f.is_positive:
            return True
        syms = set(e.free_symbols)
        for d in dom:
            syms |= d.free_symbols
        if len(syms) != 1:
            return False
        v = syms.pop()
        region = Reals
        for d in dom:
            region = region.intersect(
                solve_univariate_inequality(d > 0, v, relational=False, domain=Reals))
        bad = region.intersect(
            solve_univariate_inequality(f <= 0, v, relational=False, domain=Reals))
        return bad == EmptySet
    except SYMPY_REFUSES:  # a domain SymPy cannot solve: the expansion is not known to hold
        return False


def _expand_one(arg, e, dom, flag):
    c, rest = arg.as_coeff_Mul()
    lnc = S.Zero
    if c.is_positive and c != 1:
        lnc = log(c)
    elif c.is_negative:
        if c != -1:
            lnc = log(-c)
        rest = -rest
    factors = Mul.make_args(rest)
    single = len(factors) == 1 and factors[0].as_base_exp()[1] == 1
    if any(f.is_number and f.is_negative for f in factors) or single:
        return lnc + log(rest) if lnc != 0 else log(arg)
    total = lnc
    for f in factors:
        b, k = f.as_base_exp()
        if b.is_number and b.is_positive:
            total += expand_log(log(f), force=True)
        elif _is_positive(b, e, dom):
            total += k * log(b)
        elif k.is_integer:
            total += k * log(Abs(b))
            flag[0] = True
        else:
            total += log(f)
    return total


def safe_expand_log(e, domain=None):
    """Expand ln of products and powers only where valid; returns (expression, abs_added)."""
    e = to_ln(e)
    logs = sorted(e.atoms(log), key=lambda n: n.sort_key())
    dom = [to_ln(d) for d in domain] if domain is not None else [n.args[0] for n in logs]
    flag = [False]
    rep = {n: _expand_one(n.args[0], e, dom, flag) for n in logs}
    return e.xreplace(rep), flag[0]


__all__ = ["lg", "logb", "to_ln", "from_ln", "safe_expand_log"]


_FACTOR_MAX = 10 ** 12   # integers whose logarithm is split into primes


def _prime_logs(e):
    """ln(p/q) of a rational as a sum over its primes: ln 12 = 2 ln 2 + ln 3."""
    def split(n):
        a = n.args[0]
        if not (a.is_Rational and a.is_positive) or max(a.p, a.q) > _FACTOR_MAX:
            return log(a)
        from sympy import factorint
        parts = [k * log(p) for p, k in factorint(a.p).items()]
        parts += [-k * log(p) for p, k in factorint(a.q).items()]
        return Add(*parts)
    return e.replace(lambda n: isinstance(n, log) and n.args[0].is_Rational, split)


def _in_exponents(e):
    """b^(k·ln a/ln b) as e^(...): the exponent's logarithms can then cancel."""
    return e.replace(lambda n: n.is_Pow and n.base.is_positive and n.base.is_number
                     and n.exp.has(log) and not n.exp.free_symbols,
                     lambda n: exp(n.exp * log(n.base)))


def log_value(e):
    """The rational value of a number written with logarithms: log2 + log5 → 1,
    log_2(12) − log_2(3) → 2, log_2(3)·log_3(8) → 3, 10^(2log3) → 9; None when it has none
    (or none is found). The value is checked at 50 digits."""
    e = sympify(e)
    if e.free_symbols or not e.has(log, lg, logb):
        return None
    try:
        r = _prime_logs(_in_exponents(to_ln(e)))
        r = r.replace(lambda n: isinstance(n, exp), lambda n: exp(cancel(n.args[0])))
        v = cancel(together(r))
        if not v.is_Rational:
            return None
        if abs(e.evalf(50) - v) > Float("1e-30", 50) * max(1, abs(v)):
            return None
        return v
    except SYMPY_REFUSES + (ZeroDivisionError,):  # a value SymPy cannot work out exactly
        return None
