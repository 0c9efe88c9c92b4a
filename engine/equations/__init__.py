"""Equations: entry, dispatcher rows in the teacher's order, and the shared records.

`ROWS` is the dispatcher's first-match list (name, test, action); reorder it
here, not in the methods. Family solvers live one per module and are found
through `registry.FAMILIES`.
"""
from .common import IFF, Sol, _absorb, _sol_text, iff_join, show_eq, terms_of
from . import dispatch as _d
from .dispatch import _mixed, solve_eq_core
from .fallback import generic_eq
from .final import _final_eq
from .linear import (_clear_num_den, _has_par, _mterm, _open_par, _sep, _sub_solve,
                     lin_chain, linear_eq, split_coef)

_then = _d._then_fallback

ROWS = [
    ("mixed product", _d.t_mixed, _d.a_mixed),
    ("power of a first-degree base", _d.t_polynomial_power, _d.a_power),
    ("rational exponent", _d.t_rational_power, _then("rational_power_eq", _d._std)),
    ("power with a logarithm exponent", _d.t_log_power, _then("log_both_sides", _d._std)),
    ("variable base and exponent", _d.t_var_base_exp, _d._fallback),
    ("change of base", _d.t_change_base, _then("change_base", _d._std)),
    ("definition of the logarithm", _d.t_log_definition, _then("log_definition", _d._std)),
    ("trigonometric", _d.t_trig,
     _then("trig_branch", lambda q: ("lhs_e", "rhs_e", "x", "level", q.lhs))),
    ("logarithmic", _d.t_log, _then("log_eq", _d._std)),
    ("exponential", _d.t_exp, _d.a_exp),
    ("absolute value", _d.t_abs, _then("abs_eq", _d._std)),
    ("square root", _d.t_sqrt, _then("sqrt_eq", _d._std)),
    ("not rational", _d.t_not_rational, _d._fallback),
    ("zero product", _d.t_zero_product, _then("zero_product", lambda q: ("lhs_e", "x", "level"))),
    ("rational", _d.t_rational, _then("rational_eq", lambda q: ("lt", "rt", "x", "level"))),
    ("polynomial", _d.t_always, _d.a_polynomial),
]

from .entry import solve_eq  # noqa: E402

__all__ = ["solve_eq", "solve_eq_core", "generic_eq", "Sol", "IFF", "iff_join", "terms_of",
           "show_eq", "_absorb", "_sol_text", "_final_eq", "_mixed", "split_coef", "_mterm",
           "_has_par", "_clear_num_den", "_open_par", "_sep", "linear_eq", "lin_chain",
           "_sub_solve", "ROWS"]
