"""The inequality methods in the teacher's order: the dispatcher takes the first that applies
and gives a set. A new method is one module with its object and one line here."""
from . import (abs_cases, abs_value, algebra, exponential, fraction, linear, logarithmic,
               polynomial, product, radical, trigonometric, trinomial)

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
