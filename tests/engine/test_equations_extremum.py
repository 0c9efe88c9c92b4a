"""An impossible equation shown by the extremum of its left side, judged independently."""
import json
import unittest

from engine.core import run
from tests.engine.eqcheck import judge

NONE = r"\text{Αδύνατη (καμία λύση)}"


def solve(text, level="l3"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


class Extremum(unittest.TestCase):
    def test_impossible_by_a_total_extremum(self):
        for text in ("e^x = x", "ln(x) = x"):
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], NONE)
                self.assertFalse(r["cas"])
                self.assertEqual(r["check"], "Έλεγχος: η φ κρατά το ίδιο πρόσημο σε εκατοντάδες τιμές ✓")
                self.assertTrue(any("<b>ολικό ελάχιστο</b>" in s["t"] or "<b>ολικό μέγιστο</b>"
                                    in s["t"] for s in r["steps"]))
                self.assertEqual(judge(text, "l3").faults, [])

    def test_a_domain_of_two_intervals_is_not_settled_by_one_minimum(self):
        # ln|x| + x has a minimum on (0, +∞) only; the root ≈ 0,56714 must not be lost
        for text, root in (("ln|x| + x = 0", "0{,}56714"), ("ln(x^2) + x = 0", "0{,}70347")):
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertIn(root, r["final"])
                self.assertEqual(judge(text, "l3").faults, [])


if __name__ == "__main__":
    unittest.main()
