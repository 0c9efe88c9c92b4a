"""Where each family solver lives, looked up when first needed.

A family whose module is not there yet gives None and its dispatcher row
falls through to the fallback. Calling conventions (evaluated sides unless
said otherwise):

    poly_eq(out, lt, rt, x, level)            term lists
    zero_product(out, lhs, x, level)          lhs = 0, a product
    rational_eq(out, lt, rt, x, level)        term lists
    power_eq(out, lhs, rhs, x, level)
    rational_power_eq(out, lhs, rhs, x, level)
    abs_eq / sqrt_eq(out, lhs, rhs, x, level)
    _prod_eq(out, f, x, lhs, rhs)   _extremum_eq(out, f, x)
    _mono_root(out, f, x, lhs, rhs) _always_pos(a, x)
    trig_branch(out, lhs, rhs, x, level, rawl)
    _trig_shift(out, rl, rr, x, level)        sides as typed
    log_both_sides / change_base / log_definition / log_eq / exp_eq /
    _exp_recip_eq(out, lhs, rhs, x, level)
    param_linear / param_quad / param_abs(out, rl, rr, x, params)
    param_frac(out, rl, rr, x, params, level)
"""
import importlib

FAMILIES = {
    "poly_eq": "polynomial",
    "quad_eq": "polynomial",
    "zero_product": "polynomial",
    "rational_eq": "rational",
    "power_eq": "power",
    "rational_power_eq": "power",
    "abs_eq": "absolute",
    "sqrt_eq": "radical",
    "_prod_eq": "mixed",
    "_extremum_eq": "mixed",
    "_mono_root": "mixed",
    "_always_pos": "mixed",
    "trig_branch": "trigonometric",
    "_trig_shift": "trigonometric",
    "log_both_sides": "logarithmic",
    "change_base": "logarithmic",
    "log_definition": "logarithmic",
    "log_eq": "logarithmic",
    "exp_eq": "exponential",
    "_exp_recip_eq": "exponential",
    "param_linear": "parameters",
    "param_quad": "parameters",
    "param_frac": "parameters",
    "param_abs": "parameters",
}


def family(name):
    """The solver called name, or None while its module is not written."""
    mod = FAMILIES.get(name)
    if mod is None:
        return None
    try:
        m = importlib.import_module("engine.equations." + mod)
    except ModuleNotFoundError as e:
        if e.name == "engine.equations." + mod:
            return None
        raise
    return getattr(m, name, None)
