"""Calculus (kinds "lim", "der", "int"): limits with their school methods and special forms.

Limits: `solve_lim` (limits.py) reads the exercise and checks the answer; the driver
(limit_driver.py) tries the methods of `ROUTE` in order, one module per school method.
"""
from .limits import solve_lim
from .derivatives import solve_der
from .integrals import solve_int

__all__ = ["solve_lim", "solve_der", "solve_int"]
