"""Per-request switches: a context variable holding one value for the length of a block.

    _DEGREES = ContextVar("degrees_as_typed", default=False)
    with switched(_DEGREES, True):
        ...                           # _DEGREES.get() is True here, and only here
"""
from contextlib import contextmanager


@contextmanager
def switched(var, value):
    """`var` holds `value` inside the block and its old value again after it."""
    token = var.set(value)
    try:
        yield
    finally:
        var.reset(token)
