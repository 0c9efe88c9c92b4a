"""The check of an inequality's answer: True when it passed, a refuted answer never shown."""
from engine.core import Fail
from . import texts as T
from .verify import clauses_of, verdict


def judge(out, ss, members, signs, x, params=()):
    """True when the answer passed a real check; a refuted answer is a Fail."""
    if params:
        return False
    ok = verdict(ss, clauses_of(members, signs, x), x,
                 exact=not getattr(out, "cas_set", False))
    if ok is False:
        raise Fail(T.NOT_SOLVED)
    return ok is True
