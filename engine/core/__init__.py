"""Engine core: entry, records, Greek printer, step recorder and reader.

Exports (import them from `engine.core`):

- Entry: `run(js)` (JSON request text -> JSON result text), `SOLVERS` (the ordered kind table:
  kind -> (module under `engine`, function, request fields with defaults)), `solver(kind)`.
- Records: `Level`, `Kind` (tuples of values), `LEVELS`, `KINDS` (value -> Greek name),
  `Fail(text)` (raise it with one Greek sentence for the student; `.text`),
  `Out` (step recorder: `.s(text, math=None, sub=False)`, `.table(text, head, rows, cls="sign")`,
  `.dump(extra=None)`; fields `steps`, `final`, `check`, `note`, `cas`; set `.input` to the
  LaTeX of what was read), `_FL`, `formula_letters(on)` (a block whose recorders print the
  formula letters A, B, Γ; `run` opens it per request), `_formula_letters(text)`,
  `SYMPY_REFUSES`, `NUMERIC_REFUSES` (the library exceptions a method may catch by name),
  `first_answer(methods, out, q, ctx)` (what the first method that applies answers, or None).
- Printer: `GrPrinter`, the shared `_P` (printer's order) and `_PR` (order as written), `GRF`,
  `L(e)`, `LR(e)`, `M(e)` ("$...$"), `pw(e)`, `pr(e)`, `Lsum(terms)`,
  `join_signed(pieces)` ((negative, text) pieces as one sum), `oterms(e)`,
  `chain(*parts)`, `subs_show(expr, x, val)` (x may be a dict of up to four variables),
  `tidy(e)` (rebuild unevaluated), `EV(e)` (evaluate bottom-up), `esc(text)` (HTML-escape
  the student's own text before putting it into a step or a message).
- Reader: `prep(text)`, `P(text, evaluate=True)`, `split_rel(text)` -> (sides, signs),
  `pick_var(*exprs, prefer="x")`, `preview(text, kind)`, `TRANS`, `RELS`, `LETTERS`, `GREEK`,
  `LT`, `sym(name)` (the reader's real variable), `X` (the real x).
- Logarithms: `lg(a)`, `logb(b, a)` (base first), `to_ln(e)`, `from_ln(e)`,
  `safe_expand_log(e, domain=None)` -> (expression, abs_added), `log_value(e)` (the rational
  value of a number written with logarithms, or None: log2 + log5 -> 1).
- Time: `engine.core.budget` (`limit(seconds)`, `check()`, `Timeout`).
- Greek texts of the core: module `engine.core.texts`.

Three kinds of failure, never mixed: `Fail` for the student's mistake, None from a method for
"does not apply", and any other exception, a bug that `run` answers with its debug field.
Nothing set for one request outlives it: the time limit and the formula letters are blocks
that `run` opens.

Variables from the reader are real symbols: build them with `sym("x")`, never with a plain
`Symbol("x")`, or they will not compare equal to the parsed ones.
"""
from html import escape as esc

from .entry import SOLVERS, run, solver
from .logs import from_ln, lg, log_value, logb, safe_expand_log, to_ln
from .printer import (EV, GRF, GrPrinter, L, LR, Lsum, M, _P, _PR, chain, join_signed, oterms,
                      pr, pw, subs_show, tidy)
from .reader import P, RELS, TRANS, pick_var, prep, preview, split_rel
from .records import (_FL, KINDS, LEVELS, NUMERIC_REFUSES, SYMPY_REFUSES, Fail, Kind, Level, Out,
                      _formula_letters, first_answer, formula_letters)
from .symbols import GREEK, LETTERS, LT, X, sym

__all__ = [
    "run", "SOLVERS", "solver", "Level", "Kind", "LEVELS", "KINDS", "Fail", "Out", "_FL",
    "formula_letters", "_formula_letters", "SYMPY_REFUSES", "NUMERIC_REFUSES", "GrPrinter", "_P",
    "_PR", "GRF", "L", "LR", "M", "pw", "pr", "Lsum", "join_signed", "oterms", "chain",
    "subs_show", "tidy", "EV", "esc", "prep", "P", "split_rel", "pick_var", "preview", "TRANS",
    "RELS", "LETTERS", "GREEK", "LT", "sym", "X", "lg", "logb", "to_ln", "from_ln",
    "safe_expand_log", "log_value", "first_answer",
]
