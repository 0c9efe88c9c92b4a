"""Equations (kind "eq"): one equation in one unknown, by the school method of its family.

Shape:

    solve_eq (entry.py)   read the text, the unknown, the parameters; the answer, its check
      -> solve_eq_core (dispatch.py)   the first method of ROWS that applies and answers
        -> method.solve(out, q, ctx)   the family's steps on the recorder; a Sol, or None
      -> the fallback (fallback.py)    the algebra system, an obvious root, numerical roots

A method is one object in its family's module (absolute.py, radical.py, logarithmic.py, ...):
`name`, `applies(q)` (a cheap look at the form of the equation `q`, a `dispatch.Eq`) and
`solve(out, q, ctx)`. `ROWS` (rows.py) lists them in the teacher's order, first match wins;
reorder there, not in the methods. `ctx` (context.py) carries what a method may call back: the
solver of a side equation (`ctx.solve`, or `context.solve_side` from deep inside a family
function), the fallback, the recorder factory and the level; no family module imports the
dispatcher.

A student's mistake is a `Fail`; "this method does not apply" is None; anything else is a
bug and reaches the engine entry (a library's exception is caught by name only, with its
reason).

To add a family: one module with its functions and its method objects (and its Greek texts),
one line in ROWS where the teacher would try it, and a test of a school exercise it answers.
"""
from .common import IFF, Sol, _absorb, _sol_text, iff_join, show_eq, terms_of
from .dispatch import generic_eq, solve_eq_core
from .entry import solve_eq
from .final import _final_eq
from .linear import (_clear_num_den, _has_par, _mterm, _open_par, _sep, _sub_solve,
                     lin_chain, linear_eq, split_coef)
from .mixed import _mixed
from .rows import ROWS

__all__ = ["solve_eq", "solve_eq_core", "generic_eq", "Sol", "IFF", "iff_join", "terms_of",
           "show_eq", "_absorb", "_sol_text", "_final_eq", "_mixed", "split_coef", "_mterm",
           "_has_par", "_clear_num_den", "_open_par", "_sep", "linear_eq", "lin_chain",
           "_sub_solve", "ROWS"]
