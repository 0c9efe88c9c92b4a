"""Inequalities (kind "ineq"): entry, the methods in the teacher's order, sign tables, double
inequalities and systems of inequalities.

`METHODS` is the dispatcher's first-match list of method objects (`name`, `applies(q)`,
`solve(out, q, ctx)`); reorder it here, not in the methods. A method returns the solution set,
or None when its form does not apply; it calls back only through `ctx` (`ctx.sub` solves a
side inequality). Shared pieces for other subsystems: the set printer (`set_tex`,
`_ineq_final`, `_rewrite_set`, `_simp_set`), the checks (`_ineq_check`, `_ineq_sample`,
`_sets_close`, `verdict`), `sign_table`, the relation tables `REL`, `RLX`, `FLIP`,
`ineq_chain`, `dbl_chain` and `_ineq_core`.
"""
from . import (abs_cases, abs_value, algebra, exponential, fraction, linear, logarithmic,
               polynomial, product, radical, trigonometric, trinomial)
from .chains import dbl_chain, ineq_chain
from .dispatch import _ineq_core
from .relations import FLIP, REL, RLX
from .sets import _ineq_final, _rewrite_set, _simp_set, pt_tex, set_tex
from .sign_table import sign_table
from .verify import _ineq_check, _ineq_sample, _sets_close, verdict

METHODS = [
    trigonometric.METHOD,   # one trigonometric function of a linear argument: families
    abs_value.METHOD,       # |g| against a number
    exponential.SAME,       # powers of one base, or a power against a number
    logarithmic.BASE,       # logarithms to one numeric base
    exponential.ISOLATE,    # one exponential, isolated
    logarithmic.NATURAL,    # ln or log combined into one, within the domain
    abs_cases.METHOD,       # several absolute values, or the unknown also outside one
    radical.METHOD,         # one square root, by conditions
    exponential.SUBST,      # a polynomial in b^x, by t = b^x > 0
    exponential.POSFAC,     # a factor positive everywhere (or on the domain) divided out
    logarithmic.PRODUCT,    # logarithms times polynomials, by a sign table on the domain
    algebra.METHOD,         # not a rational function, or letters besides the unknown
    product.METHOD,         # a product already factored against 0
    linear.METHOD,
    trinomial.METHOD,
    polynomial.METHOD,      # degree three or more: factor and sign table
    fraction.METHOD,        # the unknown in a denominator
    algebra.LAST,           # nothing above took it
]

from .entry import solve_ineq  # noqa: E402

__all__ = ["solve_ineq", "METHODS", "_ineq_core", "REL", "RLX", "FLIP", "ineq_chain",
           "dbl_chain", "_ineq_final", "_rewrite_set", "_simp_set", "set_tex", "pt_tex",
           "sign_table", "_ineq_check", "_ineq_sample", "_sets_close", "verdict"]
