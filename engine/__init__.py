"""Zelvo's solving engine: `run(js)` takes one JSON request text and returns one JSON result text.

The flow: request -> reader -> kind -> ordered methods -> recorder -> result (engine/README.md).
A method is one object (`name`, `applies(q)`, `solve(out, q, ctx)`) in its family's module and
one line in its package's ordered list; it calls back only through `ctx`. Failures are of three
kinds, never mixed: `Fail` for the student's mistake, None for "does not apply", any other
exception a bug that reaches `run`.
"""
from .core import preview, run

__all__ = ["run", "preview"]
