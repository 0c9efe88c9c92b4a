"""The engine's entry: one JSON request text in, one JSON result text out."""
import importlib
import importlib.util
import json

from . import records, texts
from .budget import Timeout, limit
from .reader import MAX_LEN, preview
from .records import KINDS, LEVELS, Fail

_ROOT = __name__.split(".")[0]

# Kind -> (module, solver entry, the request fields it gets in order, with their defaults).
SOLVERS = {
    "expr": ("operations", "solve_expr", (("text", ""), ("op", "auto"), ("level", "gym"))),
    "eq": ("equations", "solve_eq", (("text", ""), ("level", "gym"))),
    "ineq": ("inequalities", "solve_ineq", (("text", ""), ("level", "gym"))),
    "sys": ("systems", "solve_sys", (("text", ""), ("level", "gym"),
                                     ("method", "auto"))),
    "lim": ("calculus", "solve_lim", (("text", ""), ("at", "0"), ("side", ""),
                                      ("level", "gym"))),
    "der": ("calculus", "solve_der", (("text", ""), ("at", ""), ("order", 1),
                                      ("level", "gym"))),
    "int": ("calculus", "solve_int", (("text", ""), ("lo", ""), ("hi", ""), ("level", "gym"))),
}

# A system or a whole request may hold several pieces the reader reads one by one.
MAX_TEXT = 4 * MAX_LEN
# The time a request may take natively before it is stopped, and the size of what it may
# answer: a final longer than this is no answer a student can read.
REQUEST_SECONDS = 8.0
MAX_FINAL = 4000
MAX_RESULT = 300000

# The fields with a fixed set of values: field -> (kinds that read it, values, its failure).
CHOICES = {
    "level": (None, tuple(LEVELS), texts.UNKNOWN_LEVEL),
    "op": (("expr",), ("auto", "factor", "simplify", "expand"), texts.UNKNOWN_OP),
    "method": (("sys",), ("auto", "sub", "elim", "det"), texts.UNKNOWN_METHOD),
}


def solver(kind):
    """The solver entry of a kind, or None when its module or function is not there yet."""
    mod, fn, _ = SOLVERS[kind]
    name = _ROOT + "." + mod
    if importlib.util.find_spec(name) is None:
        return None
    return getattr(importlib.import_module(name), fn, None)


def _solve(q, kind, text):
    if kind not in SOLVERS:
        raise Fail(texts.UNKNOWN_KIND)
    if not isinstance(text, str):
        raise Fail(texts.TEXT_NOT_TEXT)
    if len(text) > MAX_TEXT:
        raise Fail(texts.TOO_LONG.format(MAX_TEXT))
    _check_choices(q, kind)
    fn = solver(kind)
    if fn is None:
        raise Fail(texts.NOT_YET.format(KINDS[kind]))
    args = [q.get(field, default) for field, default in SOLVERS[kind][2]]
    out = fn(*args)
    if isinstance(out.final, str) and len(out.final) > MAX_FINAL:
        raise Fail(texts.TOO_LARGE)
    given = getattr(out, "input", None)
    js = json.dumps(out.dump({"input": given if given is not None else ""}),
                    ensure_ascii=False)
    if len(js) > MAX_RESULT:
        raise Fail(texts.TOO_LARGE)
    return js


def _check_choices(q, kind):
    """A level, operation or method that is not one of its values (or not a text)."""
    for field, (kinds, values, failure) in CHOICES.items():
        if kinds is not None and kind not in kinds:
            continue
        if field in q and not (isinstance(q[field], str) and q[field] in values):
            raise Fail(failure)


def _too_many_digits(err):
    # Python refuses to print integers of thousands of digits
    return isinstance(err, ValueError) and "integer string conversion" in str(err)


def _failure(text, debug=None):
    d = {"ok": False, "err": text}
    if debug is not None:
        d["debug"] = debug
    return json.dumps(d, ensure_ascii=False)


def run(js):
    """Engine request (JSON text) → Engine result (JSON text); a text that is no JSON object raises."""
    q = json.loads(js)
    if not isinstance(q, dict):
        raise TypeError("the request must be a JSON object")
    kind = q.get("kind")
    text = q.get("text", "")
    letters = isinstance(text, str) and any(c in text for c in "αβγ")
    try:
        with limit(REQUEST_SECONDS), records.formula_letters(letters):
            if kind == "preview":
                return json.dumps(preview(text, q.get("of", "expr")), ensure_ascii=True)
            return _solve(q, kind if isinstance(kind, str) else None, text)
        if kind == "preview":
            return json.dumps({"ok": False, "err": texts.TOO_SLOW}, ensure_ascii=True)
        return _failure(texts.TOO_SLOW)
    except Fail as f:
        return _failure(f.text)
    except Timeout:
        return _failure(texts.TOO_SLOW)
    except RecursionError:
        return _failure(texts.TOO_COMPLEX)
    except Exception as err:
        if _too_many_digits(err):
            return _failure(texts.TOO_BIG)
        return _failure(texts.BUG.format(type(err).__name__), repr(err)[:300])
