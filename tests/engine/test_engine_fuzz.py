"""The seeded fuzz corpus (fuzz_corpus.json, made by fuzzgen.py) through the engine's entry.

Every request must come back, in time, as a well-formed result: a solution record or a
failure with a sentence for the student, never an unexpected error. A request that takes
longer than its bound fails the suite: no request may run unbounded.
"""
import json
import os
import time
import unittest

from engine.core import run
from tests.engine import fuzzgen

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "fuzz_corpus.json")
BOUND = 10.0   # seconds one request may take
RESULT_KEYS = ["ok", "steps", "final", "check", "note", "cas", "input"]


def _load():
    with open(CORPUS, encoding="utf-8") as f:
        return json.load(f)


def _shape_fault(q, r):
    """What is wrong with the result record r of request q, or None."""
    if not isinstance(r, dict) or not isinstance(r.get("ok"), bool):
        return "not a result record"
    if q.get("kind") == "preview":
        want = ["ok", "tex"] if r["ok"] else ["ok", "err"]
        return None if list(r) == want else "preview keys %s" % list(r)
    if not r["ok"]:
        if list(r) == ["ok", "err", "debug"]:
            return "unexpected error: %s" % r["debug"][:120]
        if list(r) != ["ok", "err"] or not isinstance(r["err"], str) or not r["err"].strip():
            return "failure keys %s" % list(r)
        return None
    if list(r) != RESULT_KEYS:
        return "result keys %s" % list(r)
    if not isinstance(r["steps"], list) or not all(isinstance(s, dict) and "t" in s
                                                   for s in r["steps"]):
        return "steps are not step records"
    for key in ("final", "check", "note", "input"):
        if r[key] is not None and not isinstance(r[key], str):
            return "%s is no text" % key
    if r["check"] and "✓" in r["check"] and not r["final"]:
        return "a ✓ without an answer"
    return None


class Corpus(unittest.TestCase):
    def test_the_corpus_is_the_seeded_one(self):
        self.assertEqual(_load(), fuzzgen.corpus())
        self.assertGreaterEqual(len(_load()), 2000)

    def test_every_request_is_answered_in_time_and_in_shape(self):
        slow, faults = [], []
        for i, q in enumerate(_load()):
            js = json.dumps(q, ensure_ascii=False)
            t0 = time.monotonic()
            try:
                out = run(js)
            except (ValueError, TypeError) as err:
                # only a request that is no JSON object may raise; the corpus has none
                faults.append((i, q, "raised %r" % err))
                continue
            took = time.monotonic() - t0
            if took > BOUND:
                slow.append((i, q, round(took, 1)))
            fault = _shape_fault(q, json.loads(out))
            if fault:
                faults.append((i, q, fault))
        self.assertEqual(slow, [], "requests over %s s" % BOUND)
        self.assertEqual(faults, [])


if __name__ == "__main__":
    unittest.main()
