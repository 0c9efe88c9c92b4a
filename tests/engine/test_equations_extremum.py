"""Equations that mix kinds: a product of factors of different kinds, and an impossible
equation shown by the extremum of its left side; every answer judged independently."""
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


class MixedProducts(unittest.TestCase):
    # text, final, step texts that must appear (by start)
    CASES = [
        ("x e^x = 2e^x", "x = 2", ["Ο παράγοντας $e^{x}$ <b>δεν μηδενίζεται ποτέ</b>"]),
        ("(x-1)ln(x) = 0", "x = 1", ["<b>Περιορισμοί</b> (για να ορίζονται οι λογάριθμοι): $x > 0$.",
                                     "Ελέγχω τους περιορισμούς: $x = 1$ είναι δεκτή."]),
        ("x^2 e^x - e^x = 0", r"x \in \left\{-1, 1\right\}", []),
        ("e^x(x^2+1) = 0", NONE, ["Ο παράγοντας $x^{2} + 1$ <b>δεν μηδενίζεται ποτέ</b>"]),
        ("(x+1)√x = 0", "x = 0", ["Ελέγχω τους περιορισμούς: $x = -1$ <b>απορρίπτεται</b>."]),
        ("(x^2-4)/e^x = 0", r"x \in \left\{-2, 2\right\}",
         ["Ένα κλάσμα είναι ίσο με $0$ μόνο όταν ο <b>αριθμητής</b>"]),
    ]

    def test_each_factor_by_itself(self):
        for text, final, starts in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertFalse(r["cas"])
                got = [s["t"] for s in r["steps"]]
                for st in starts:
                    self.assertTrue(any(t.startswith(st) for t in got), (st, got))
                v = judge(text, "l3")
                self.assertEqual(v.faults, [], v)
                self.assertTrue(v.checked, v)


if __name__ == "__main__":
    unittest.main()
