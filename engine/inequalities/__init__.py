"""Inequalities (kind "ineq"): entry, the methods in the teacher's order, sign tables, double
inequalities and systems of inequalities.

`METHODS` (methods.py) is the dispatcher's first-match list of method objects (`name`,
`applies(q)`, `solve(out, q, ctx)`); reorder it there, not in the methods. A method returns
the solution set, or None when its form does not apply; it calls back only through `ctx`
(`ctx.sub` solves a side inequality; a helper without one uses `context.solve_side`). To add
a method: one module with its object, one line in METHODS.

Shared pieces for other subsystems: the set printer (`set_tex`, `_ineq_final`,
`_rewrite_set`, `_simp_set`), the checks (`_ineq_check`, `_ineq_sample`, `_sets_close`,
`verdict`), `sign_table`, the relation tables `REL`, `RLX`, `FLIP`, `ineq_chain`,
`dbl_chain` and `_ineq_core`.
"""
from .chains import dbl_chain, ineq_chain
from .dispatch import _ineq_core
from .entry import solve_ineq
from .methods import METHODS
from .relations import FLIP, REL, RLX
from .sets import _ineq_final, _rewrite_set, _simp_set, pt_tex, set_tex
from .sign_table import sign_table
from .verify import _ineq_check, _ineq_sample, _sets_close, verdict

__all__ = ["solve_ineq", "METHODS", "_ineq_core", "REL", "RLX", "FLIP", "ineq_chain",
           "dbl_chain", "_ineq_final", "_rewrite_set", "_simp_set", "set_tex", "pt_tex",
           "sign_table", "_ineq_check", "_ineq_sample", "_sets_close", "verdict"]
