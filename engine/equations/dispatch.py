"""The dispatcher: recognise the type of an equation and hand it on.

The rows are tried in the order of `engine.equations.ROWS`; the first whose
test holds decides. A row's action returns a `Sol`, or None to let the next
row try. Rows whose family solver is not written yet use the fallback.

    2(x+1) = 2x + 2  ->  row "polynomial": linear school method, identity
    x^x = 27         ->  row "variable power": fallback, obvious root 3
"""
import sympy as sp

from engine.core import EV, lg, logb, tidy
from .common import terms_of, trial
from .fallback import generic_eq
from .linear import _clear_num_den, _open_par, linear_eq
from .registry import family
from .verify import _denominators

TRIG = (sp.sin, sp.cos, sp.tan, sp.cot)


class Eq:
    """One equation as the rows see it."""

    def __init__(self, lhs, rhs, x, level, raw):
        self.lhs, self.rhs, self.x, self.level, self.raw = lhs, rhs, x, level, raw
        self.lhs_e, self.rhs_e = EV(lhs), EV(rhs)
        self.f = self.lhs_e - self.rhs_e
        self.others = self.f.free_symbols - {x}
        src = raw if raw is not None else (lhs, rhs)
        self.lt, self.rt = terms_of(src[0]), terms_of(src[1])


def _holds(test, q):
    """A recognition test that cannot decide does not hold."""
    try:
        return bool(test(q))
    except RecursionError:
        raise
    except Exception:
        return False


def solve_eq_core(out, lhs, rhs, x, level, raw=None):
    from . import ROWS
    q = Eq(sp.sympify(lhs), sp.sympify(rhs), x, level, raw)
    for _name, test, act in ROWS:
        if _holds(test, q):
            sol = act(out, q)
            if sol is not None:
                return sol
    return _fallback(out, q)


def rows_of(lhs, rhs, x, level="gym", raw=None):
    """The names of the rows whose test holds, in order (for tests and debugging)."""
    from . import ROWS
    q = Eq(sp.sympify(lhs), sp.sympify(rhs), x, level, raw)
    return [name for name, test, _act in ROWS if _holds(test, q)]


def _fallback(out, q):
    return generic_eq(out, q.lhs_e, q.rhs_e, q.x, raw=(q.lhs, q.rhs))


def _then_fallback(name, fields):
    """Row action: the family solver when written, else the fallback."""
    def act(out, q):
        fn = family(name)
        if fn is not None:
            sol = fn(out, *[getattr(q, a) if isinstance(a, str) else a for a in fields(q)])
            if sol is not None:
                return sol
        return _fallback(out, q)
    return act


def _std(q):
    return ("lhs_e", "rhs_e", "x", "level")


# --- recognition ---------------------------------------------------------------

def _nodes(e):
    return sp.preorder_traversal(e)


def _is_poly(e, x):
    try:
        return e.is_polynomial(x)
    except Exception:
        return False


def _var_exponent(e, x):
    return any((isinstance(n, sp.Pow) and n.exp.has(x)) or isinstance(n, sp.exp)
               and n.has(x) for n in _nodes(e))


def _always_pos(a, x):
    fn = family("_always_pos")
    if fn is not None:
        return fn(a, x)
    return bool(sp.sympify(a).is_positive)


def _mixed(f, x):
    if f.has(sp.sin, sp.cos, sp.tan, sp.Abs) or f.free_symbols != {x}:
        return False
    logs = [n for n in _nodes(f) if isinstance(n, (sp.log, lg))]
    exps = [n for n in _nodes(f) if isinstance(n, sp.exp)
            or (isinstance(n, sp.Pow) and n.exp.has(x))]
    if not logs and not exps:
        return False
    W = sp.Dummy("W")
    g = f.xreplace({n: W for n in logs + exps})
    num = sp.fraction(sp.together(f))[0]
    facs = [b for b, _ in sp.factor_list(num)[1] if b.has(x)] if _is_poly(num, x) else \
        [a for a in sp.Mul.make_args(sp.factor(num)) if a.has(x)]
    k = len(facs)
    if g.has(x):
        gn, gd = sp.fraction(sp.together(g))
        return k > 1 or gd.has(x) or any(_always_pos(a, x) for a in sp.Mul.make_args(gn))
    return (len(logs) == 1 and not exps and g.is_polynomial(W) and sp.degree(g, W) == 1
            and logs[0].args[0] == x and isinstance(f, sp.Add) and len(f.args) == 2)


def t_mixed(q):
    return _mixed(q.f, q.x)


def a_mixed(out, q):
    fn = family("_prod_eq")
    if fn is None:
        return None
    got = trial(fn, q.f, q.x, q.lhs_e, q.rhs_e, school=True)
    if not got:
        return None
    from .common import _absorb
    _absorb(out, got[1])
    return got[0]


def t_polynomial_power(q):
    return not q.others and _is_poly(q.f, q.x)


def a_power(out, q):
    fn = family("power_eq")
    return fn(out, q.lhs_e, q.rhs_e, q.x, q.level) if fn else None


def t_rational_power(q):
    e = q.lhs_e
    return (isinstance(e, sp.Pow) and e.exp.is_Rational and e.exp > 0
            and not e.exp.is_Integer and e.exp != sp.S.Half and e.base.has(q.x)
            and _is_poly(e.base, q.x) and q.rhs_e.is_number and q.rhs_e.is_real
            and not q.others)


def t_log_power(q):
    e, x = q.lhs_e, q.x
    return (isinstance(e, sp.Pow) and e.base == x and e.exp in (lg(x), sp.log(x))
            and q.rhs_e.is_number and q.rhs_e.is_positive)


def t_var_base_exp(q):
    return any(isinstance(n, sp.Pow) and n.base.has(q.x) and n.exp.has(q.x)
               for n in _nodes(q.f))


def t_change_base(q):
    bs = [n for n in _nodes(q.f) if isinstance(n, logb)]
    if not bs or q.others:
        return False
    bases = {n.args[0] for n in bs}
    if len(bases) != 1:
        return False
    b = next(iter(bases))
    if not b.is_number:
        return False
    if not (b.is_positive and b != 1):
        return True   # the row refuses such a base with its message
    return not (isinstance(q.lhs_e, logb) and not q.rhs_e.has(q.x))


def t_log_definition(q):
    e = q.lhs_e
    return isinstance(e, logb) and not e.args[0].has(q.x) and not q.rhs_e.has(q.x)


def t_trig(q):
    return q.f.has(*TRIG)


def t_log(q):
    return q.f.has(sp.log, lg)


def t_exp(q):
    return _var_exponent(q.f, q.x)


def a_exp(out, q):
    fn = family("exp_eq")
    if fn is not None:
        sol = fn(out, q.lhs_e, q.rhs_e, q.x, q.level)
        if sol is not None:
            return sol
    fn = family("_exp_recip_eq")
    if fn is not None:
        got = trial(fn, q.lhs_e, q.rhs_e, q.x, q.level)
        if got:
            from .common import _absorb
            _absorb(out, got[1])
            return got[0]
    return _fallback(out, q)


def t_abs(q):
    return q.f.has(sp.Abs)


def t_sqrt(q):
    return any(isinstance(n, sp.Pow) and n.exp == sp.S.Half and n.has(q.x)
               for n in _nodes(q.f))


def t_not_rational(q):
    return bool(q.others) or not q.f.is_rational_function(q.x)


def t_zero_product(q):
    if q.rhs_e != 0 or not isinstance(q.lhs_e, sp.Mul):
        return False
    facs = [a for a in q.lhs_e.args if a.has(q.x)]
    if len(facs) < 2:
        return False
    for a in facs:
        b = a.base if isinstance(a, sp.Pow) and a.exp.is_Integer and a.exp > 0 else a
        if not _is_poly(b, q.x) or sp.degree(b, q.x) > 2:
            return False
    return True


def t_rational(q):
    for t in q.lt + q.rt:
        if sp.fraction(sp.together(EV(t)))[1].has(q.x):
            return True
        # a typed denominator that evaluation cancels, as in x^2/x
        if any(d.has(q.x) for d in _denominators(tidy(t))):
            return True
    return False


def t_always(q):
    return True


def a_polynomial(out, q):
    """Clear numeric denominators, open brackets, then solve by degree."""
    x = q.x
    fn = family("poly_eq")
    if fn is None:
        deg = sp.degree(sp.expand(q.f), x) if q.f.has(x) else 0
        if deg > 1:
            return _fallback(out, q)
    lt, rt = _clear_num_den(out, q.lt, q.rt, x)
    lt, rt = _open_par(out, lt, rt)
    if fn is not None:
        return fn(out, lt, rt, x, q.level)
    return linear_eq(out, lt, rt, x)
