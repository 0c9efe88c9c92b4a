"""What the equation suites of the school methods share: the request, the check lines, and
the table test of finals, checks and step texts."""
import json

from engine.core import run

CHK_ONE = "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"
CHK_MANY = "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"
CHK_NONE = "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"
NONE = r"\text{Αδύνατη (καμία λύση)}"


def solve(text, level="l1"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


def texts(r):
    return [s["t"] for s in r["steps"]]


class SchoolCases:
    """Mixed into a TestCase whose CASES are (text, final, check, step starts that must appear)."""
    CASES = []

    def test_solved_by_the_school_method(self):
        for text, final, check, starts in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], check)
                self.assertFalse(r["cas"])
                got = texts(r)
                for st in starts:
                    self.assertTrue(any(t.startswith(st) for t in got), (st, got))
