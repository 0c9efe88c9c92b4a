"""Trigonometric, exponential and logarithmic equations by the school methods.

Answers are judged independently (tests/engine/eqcheck.py): family members for
κ = −4 … 4 are put into the typed equation at high precision and the line is sampled
over several periods for roots the families miss. The engine's own check is never
the judge.
"""
import json
import unittest

from engine.core import run
from tests.engine.eqcheck import judge

NONE = r"\text{Αδύνατη (καμία λύση)}"
KZ = r", \quad κ \in \mathbb{Z}"
OR = r" \;\text{ ή }\; "


def solve(text, level="l2"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


def texts(r):
    return [s["t"] for s in r["steps"]]


class Judged(unittest.TestCase):
    def assertSchool(self, text, final, steps=()):
        v = judge(text)
        r = v.result
        self.assertTrue(r.get("ok"), r)
        self.assertEqual(v.faults, [], v)
        self.assertEqual(r["final"], final)
        self.assertFalse(r["cas"], r)
        self.assertIn("✓", r["check"] or "")
        for st in steps:
            self.assertTrue(any(t.startswith(st) for t in texts(r)), (st, texts(r)))


class Trigonometric(Judged):
    CASES = [
        ("ημx = 1/2", r"x = 2 κ\pi + \frac{\pi}{6}" + OR + r"x = 2 κ\pi + \frac{5 \pi}{6}" + KZ,
         ["Γνωστή γωνία", "Από τον τύπο $\\text{ημ}\\,x = \\text{ημ}\\,θ"]),
        ("2ημx = 1", r"x = 2 κ\pi + \frac{\pi}{6}" + OR + r"x = 2 κ\pi + \frac{5 \pi}{6}" + KZ,
         ["Λύνω ως προς $\\text{ημ}\\,x$"]),
        ("συνx = -√2/2", r"x = 2 κ\pi + \frac{3 \pi}{4}" + OR + r"x = 2 κ\pi - \frac{3 \pi}{4}" + KZ, []),
        ("εφx = -1", r"x = κ\pi - \frac{\pi}{4}" + KZ, ["<b>Περιορισμοί:</b>"]),
        ("σφx = √3", r"x = κ\pi + \frac{\pi}{6}" + KZ, ["<b>Περιορισμοί:</b>"]),
        ("σφx = -3", r"x = κ\pi - \text{τοξσφ}\,3" + KZ, ["Θέτω $θ = - \\text{τοξσφ}\\,3$"]),
        ("συνx = 1", r"x = 2 κ\pi" + KZ, ["Ειδική περίπτωση"]),
        ("ημx = -1", r"x = 2 κ\pi - \frac{\pi}{2}" + KZ, ["Ειδική περίπτωση"]),
        ("2συν^2x - συνx - 1 = 0",
         r"x = 2 κ\pi + \frac{2 \pi}{3}" + OR + r"x = 2 κ\pi - \frac{2 \pi}{3}" + OR + r"x = 2 κ\pi" + KZ,
         ["Θέτω $t = \\text{συν}\\,x$ με $-1 \\leq t \\leq 1$"]),
        ("ημ2x = συνx", r"x = \frac{2 κ\pi}{3} + \frac{\pi}{6}" + OR + r"x = 2 κ\pi + \frac{\pi}{2}" + KZ, []),
        ("√3ημx + συνx = 1", r"x = 2 κ\pi" + OR + r"x = 2 κ\pi + \frac{2 \pi}{3}" + KZ,
         ["Η εξίσωση έχει <b>και ημίτονο και συνημίτονο</b>"]),
        ("ημ(2x - π/3) = ημx", r"x = 2 κ\pi + \frac{\pi}{3}" + OR + r"x = \frac{2 κ\pi}{3} + \frac{4 \pi}{9}" + KZ,
         ["Ισχύει $\\text{ημ}\\,α = \\text{ημ}\\,β"]),
        ("ημ(x + π/3) = 1/2", r"x = 2 κ\pi - \frac{\pi}{6}" + OR + r"x = 2 κ\pi + \frac{\pi}{2}" + KZ,
         ["Για να δουλέψω πιο εύκολα, θέτω $ω = x + \\frac{\\pi}{3}$", "Επιστρέφω στο $x$"]),
        ("ημxσυνx = 1/4", r"x = κ\pi + \frac{\pi}{12}" + OR + r"x = κ\pi + \frac{5 \pi}{12}" + KZ,
         ["Μετατρέπω τα <b>γινόμενα σε αθροίσματα</b>"]),
        # an exercise in degrees: x is a number of degrees
        ("ημx° = 1/2", r"x = 360 κ + 30" + OR + r"x = 360 κ + 150" + KZ, []),
        ("2συνx° = 1", r"x = 360 κ + 60" + OR + r"x = 360 κ - 60" + KZ, []),
        ("2ημ^2x + 3συνx = 0", r"x = 2 κ\pi + \frac{2 \pi}{3}" + OR + r"x = 2 κ\pi - \frac{2 \pi}{3}" + KZ,
         ["Αφού $\\text{ημ}^{2}\\,x + \\text{συν}^{2}\\,x = 1$"]),
        ("ημx = συνx", r"x = κ\pi + \frac{\pi}{4}" + KZ, []),
        ("ημx - √3συνx = 1", r"x = 2 κ\pi + \frac{\pi}{2}" + OR + r"x = 2 κ\pi + \frac{7 \pi}{6}" + KZ,
         ["Το πρώτο μέλος είναι το ανάπτυγμα του τύπου $\\text{ημ}(α - β)"]),
        ("ημ^2x - 3ημxσυνx + 2συν^2x = 0",
         r"x = κ\pi + \text{τοξεφ}\,2" + OR + r"x = κ\pi - \frac{3 \pi}{4}" + KZ,
         ["Η εξίσωση είναι <b>ομογενής</b>"]),
        ("συν2x + ημx = 0",
         r"x = 2 κ\pi - \frac{\pi}{6}" + OR + r"x = 2 κ\pi + \frac{7 \pi}{6}" + OR + r"x = 2 κ\pi + \frac{\pi}{2}" + KZ, []),
        ("εφx = σφx", r"x = κ\pi - \frac{\pi}{4}" + OR + r"x = κ\pi + \frac{\pi}{4}" + KZ, []),
        # φ is no known angle: τοξεφ(4/3), with συνφ = 3/5 and ημφ = 4/5
        ("3ημx + 4συνx = 5", r"x = 2 κ\pi - \text{τοξεφ}\,\frac{4}{3} + \frac{\pi}{2}" + KZ,
         ["Οι συντελεστές δεν είναι γνωστοί τριγωνομετρικοί αριθμοί"]),
        ("3ημx - 4συνx = 1", r"x = 2 κ\pi + \text{τοξημ}\,\frac{1}{5} + \text{τοξεφ}\,\frac{4}{3}" + OR
         + r"x = 2 κ\pi - \text{τοξημ}\,\frac{1}{5} + \text{τοξεφ}\,\frac{4}{3} + \pi" + KZ, []),
        ("-3ημx + 4συνx = 2", r"x = 2 κ\pi - \pi + \text{τοξημ}\,\frac{2}{5} + \text{τοξεφ}\,\frac{4}{3}" + OR
         + r"x = 2 κ\pi - \text{τοξημ}\,\frac{2}{5} + \text{τοξεφ}\,\frac{4}{3}" + KZ, []),
        # half angles: συνx = 1 − 2ημ²(x/2); the four families of period 4π are two of 2π
        ("συνx = 2ημ^2(x/2)", r"x = 2 κ\pi - \frac{\pi}{3}" + OR + r"x = 2 κ\pi + \frac{\pi}{3}" + KZ,
         ["Η εξίσωση έχει τη γωνία $x$ και τη μισή της", "Γράφω τις λύσεις πιο σύντομα"]),
        ("συν2x - 3συνx + 2 = 0",
         r"x = 2 κ\pi + \frac{\pi}{3}" + OR + r"x = 2 κ\pi - \frac{\pi}{3}" + OR + r"x = 2 κ\pi" + KZ,
         ["Η εξίσωση έχει τη γωνία $2 x$ και τη μισή της. Με τον τύπο της <b>διπλάσιας γωνίας</b> "
          "$\\text{συν}2α = 2\\text{συν}^2α - 1$"]),
        ("συνx + συν(x/2) = 0",
         r"x = 4 κ\pi + 2 \pi" + OR + r"x = 4 κ\pi + \frac{2 \pi}{3}" + OR + r"x = 4 κ\pi - \frac{2 \pi}{3}" + KZ, []),
        # ημx = 2ημ(x/2)συν(x/2), then a common factor
        ("ημx + συν(x/2) = 0",
         r"x = 4 κ\pi - \frac{\pi}{3}" + OR + r"x = 4 κ\pi + \frac{7 \pi}{3}" + OR + r"x = 2 κ\pi + \pi" + KZ,
         ["Η εξίσωση έχει τη γωνία $x$ και τη μισή της. Με τον τύπο της <b>διπλάσιας γωνίας</b> "
          "$\\text{ημ}2α = 2\\text{ημ}α\\,\\text{συν}α$"]),
        # 2κπ + π/2 lies inside κπ + π/2: written once
        ("(1 - ημx)συνx = 0", r"x = κ\pi + \frac{\pi}{2}" + KZ, ["Γράφω τις λύσεις πιο σύντομα"]),
        # τοξημ(√5/5) − τοξεφ(1/2) is exactly 0: the family is 2κπ
        ("2ημx + συνx = 1", r"x = 2 κ\pi" + OR
         + r"x = 2 κ\pi - \text{τοξημ}\left(\frac{\sqrt{5}}{5}\right) - \text{τοξεφ}\,\frac{1}{2} + \pi" + KZ, []),
        # εφ as ημ/συν, and trigonometric denominators with their restriction
        ("εφx·συνx = 1/2", r"x = 2 κ\pi + \frac{\pi}{6}" + OR + r"x = 2 κ\pi + \frac{5 \pi}{6}" + KZ,
         ["Αφού $\\text{εφ}\\,α = \\dfrac{\\text{ημ}\\,α}{\\text{συν}\\,α}$"]),
        ("1/συνx = 2", r"x = 2 κ\pi + \frac{\pi}{3}" + OR + r"x = 2 κ\pi - \frac{\pi}{3}" + KZ,
         ["<b>Περιορισμοί:</b> για να ορίζεται το κλάσμα πρέπει $\\text{συν}\\,x \\neq 0$."]),
        ("ημx/(1 + συνx) = 0", r"x = 2 κ\pi" + KZ,
         ["Από τις λύσεις $x = κ\\pi$ κρατώ μόνο όσες ικανοποιούν τους περιορισμούς"]),
        # higher even powers: συν⁴x = (1 − ημ²x)²
        ("ημ^4x + συν^4x = 1", r"x = 2 κ\pi - \frac{\pi}{2}" + OR + r"x = κ\pi" + OR + r"x = 2 κ\pi + \frac{\pi}{2}" + KZ,
         ["Αφού $\\text{ημ}^{2}\\,x + \\text{συν}^{2}\\,x = 1$"]),
        # SymPy's own families of this one miss x = 2π + 4κπ
        ("ημ(3x) = ημ(x/2)", r"x = \frac{4 κ\pi}{5}" + OR + r"x = \frac{4 κ\pi}{7} + \frac{2 \pi}{7}" + KZ, []),
    ]

    def test_families(self):
        for text, final, steps in self.CASES:
            with self.subTest(text):
                self.assertSchool(text, final, steps)

    def test_out_of_range_is_impossible(self):
        for text in ("ημx = 2", "συνx = -3/2", "3συν(2x) = 4"):
            with self.subTest(text):
                r = solve(text)
                self.assertEqual(r["final"], NONE)
                self.assertFalse(r["cas"])
                self.assertTrue(any("είναι εκτός" in t for t in texts(r)), texts(r))

    def test_impossible_and_identity_by_the_school_methods(self):
        for text, final, step in (
                ("ημx + 2συνx = 3", NONE, "Οι συντελεστές δεν είναι γνωστοί"),
                ("2συν^2(x/2) = 1 + συνx", r"\text{Ταυτότητα: αληθεύει για κάθε }x \in \mathbb{R}",
                 "Τα δύο μέλη είναι ίσα για κάθε $x$")):
            with self.subTest(text):
                v = judge(text)
                self.assertEqual(v.faults, [], v)
                self.assertEqual(v.result["final"], final)
                self.assertFalse(v.result["cas"])
                self.assertIn("✓", v.result["check"])
                self.assertTrue(any(t.startswith(step) for t in texts(v.result)), texts(v.result))

    def test_an_exercise_in_degrees_is_worked_in_degrees(self):
        cases = [
            ("ημx° = 1/2", r"\text{ημ}\,x = \text{ημ}\,30°",
             r"x = κ\cdot 360° + 30° \;\text{ ή }\; x = κ\cdot 360° + 180° - 30°"),
            ("ημ(2x - 60)° = ημx°", None, r"2 x - 60° = κ\cdot 360° - x + 180° \;\Leftrightarrow\; x = κ\cdot 120° + 80°"),
            ("√3ημx° + συνx° = 1", r"\text{ημ}\left(x + 30°\right) = \frac{1}{2}",
             r"x + 30° = κ\cdot 360° + 150° \;\Leftrightarrow\; x = κ\cdot 360° + 120°"),
            ("ημ2x°·εφx° = 0", r"2 x = κ\cdot 180° \;\Leftrightarrow\; x = κ\cdot 90°", None),
        ]
        for text, *maths in cases:
            with self.subTest(text):
                v = judge(text)
                self.assertEqual(v.faults, [], v)
                self.assertIn("✓", v.result["check"])
                ms = [st.get("m") or "" for st in v.result["steps"]]
                for m in maths:
                    if m:
                        self.assertIn(m, ms)
                # no angle left in radians, and the words keep their π
                self.assertFalse(any(r"\pi" in m or "π" in m for m in ms), ms)
                self.assertFalse(any("180°" in t.split("$")[0] for t in texts(v.result)))

    def test_a_bare_x_beside_degrees_is_a_number_of_degrees(self):
        # a degree sign and no π: the whole exercise is in degrees, as for the inequalities;
        # each family is put into the equation in degrees for κ = −6 … 6
        import math
        d = math.pi / 180
        cases = [
            ("ημ(x + 30°) = 1/2", r"x = 360 κ" + OR + r"x = 360 κ + 120" + KZ,
             lambda x: math.sin((x + 30) * d) - 0.5, [(360, 0), (360, 120)]),
            ("ημx = ημ30°", r"x = 360 κ + 30" + OR + r"x = 360 κ + 150" + KZ,
             lambda x: math.sin(x * d) - 0.5, [(360, 30), (360, 150)]),
            ("2συν(2x - 60°) = 1", r"x = 180 κ" + OR + r"x = 180 κ + 60" + KZ,
             lambda x: 2 * math.cos((2 * x - 60) * d) - 1, [(180, 0), (180, 60)]),
            ("εφ(x + 45°) = √3", r"x = 180 κ + 15" + KZ,
             lambda x: math.tan((x + 45) * d) - math.sqrt(3), [(180, 15)]),
            ("2ημ^2x° - 1 = 0",
             r"x = 360 κ - 45" + OR + r"x = 360 κ + 225" + OR + r"x = 360 κ + 45" + OR
             + r"x = 360 κ + 135" + KZ,
             lambda x: 2 * math.sin(x * d) ** 2 - 1, [(360, -45), (360, 225), (360, 45), (360, 135)]),
            ("συν^2x° = 1/4",
             r"x = 360 κ + 120" + OR + r"x = 360 κ - 120" + OR + r"x = 360 κ + 60" + OR
             + r"x = 360 κ - 60" + KZ,
             lambda x: math.cos(x * d) ** 2 - 0.25, [(360, 120), (360, -120), (360, 60), (360, -60)]),
        ]
        for text, final, f, fams in cases:
            with self.subTest(text):
                v = judge(text)
                self.assertEqual(v.faults, [], v)
                self.assertEqual(v.result["final"], final)
                self.assertIn("✓", v.result["check"])
                ms = [st.get("m") or "" for st in v.result["steps"]]
                self.assertFalse(any(r"\pi" in m or "π" in m for m in ms), ms)
                for p, q in fams:
                    for k in range(-6, 7):
                        self.assertAlmostEqual(f(p * k + q), 0, places=9, msg=(k, p, q))
                # sampling over several periods (negative ones too): every root is in a family
                roots = [x / 4 for x in range(-4 * 720, 4 * 720) if abs(f(x / 4)) < 1e-12]
                self.assertGreaterEqual(len(roots), 4 * len(fams))
                for r in roots:
                    self.assertTrue(any(abs((r - q) / p - round((r - q) / p)) < 1e-9
                                        for p, q in fams), r)

    def test_the_input_in_degrees_is_shown_in_degrees(self):
        for text, shown in (
                ("ημ(x + 30°) = 1/2", r"\text{ημ}\,\left(x + 30°\right) = \frac{1}{2}"),
                ("ημx° = 1/2", r"\text{ημ}\,x° = \frac{1}{2}"),
                ("2συν(2x - 60°) = 1", r"2 \,\text{συν}\,\left(2 x - 60°\right) = 1"),
                ("ημ(x + π/6) = 1/2", r"\text{ημ}\left(x + \frac{\pi}{6}\right) = \frac{1}{2}")):
            with self.subTest(text):
                self.assertEqual(solve(text)["input"], shown)

    def test_no_rational_number_of_degrees_is_refused(self):
        # εφx° = 4/3 needs τοξεφ(4/3), no number of degrees: refused as the inequalities do
        for text in ("εφx° = 4/3", "ημ(x + 30°) = 1/3"):
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"], r)
                self.assertIn("μοιρών", r["err"])
                self.assertNotIn("debug", r)
        # the same exercise in radians keeps its τοξεφ
        r = solve("εφx = 4/3")
        self.assertEqual(r["final"], r"x = κ\pi + \text{τοξεφ}\,\frac{4}{3}" + KZ)

    def test_restrictions_drop_only_the_members_that_break_them(self):
        # ημ2x = 0 gives κπ/2; εφx is undefined at κπ + π/2, so κπ is left
        self.assertSchool("ημ2x·εφx = 0", r"x = κ\pi" + KZ, ["<b>Περιορισμοί:</b>"])

    def test_a_parameter_gets_its_condition_and_no_check(self):
        r = solve("ημx = a")
        self.assertTrue(r["ok"], r)
        self.assertFalse(r["cas"])
        self.assertIsNone(r["check"])
        self.assertTrue(r["note"].endswith("Οι λύσεις υπάρχουν μόνο όταν $-1 \\leq a \\leq 1$· αλλιώς η εξίσωση είναι αδύνατη."), r["note"])
        self.assertTrue(any("έχει λύσεις μόνο όταν $-1 \\leq a \\leq 1$" in t for t in texts(r)))
        self.assertIn(r"\text{τοξημ}\,a", r["final"])

    def test_families_never_hold_members_outside_the_domain(self):
        # συνx·ln x = 0 is x = 1 or κπ + π/2 with κ ≥ 0 only: no family over all κ ∈ ℤ
        # members far to the left break ln(x + 100) and √(x + 20), beyond any κ sampled
        for text in ("συν(x)·ln(x) = 0", "ln(x)·εφ(x) = 0", "ημ(x)·log(x) = 0", "ημx·√x = 0",
                     "ημx·ln(x + 100) = 0", "ημx·√(x + 20) = 0"):
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"], r)
                self.assertEqual(r["err"], "Δεν κατάφερα να λύσω αυτή την εξίσωση.")
                self.assertNotIn("debug", r)
        # a value outside the tangent's domain is dropped, the rest kept
        self.assertSchool("(x - π/2)·εφx = 0", r"x = κ\pi" + KZ)
        self.assertSchool("(x - π)·σφx = 0", r"x = κ\pi + \frac{\pi}{2}" + KZ)
        # a root defined everywhere restricts nothing
        self.assertSchool("ημx·√(x^2 + 1) = 0", r"x = κ\pi" + KZ)

    def test_a_periodic_equation_is_never_a_list_of_values(self):
        # εφx·εφ3x = 1 is x = κπ/4 + π/8; the numerical search found values of one window
        # (and false ones beside the poles)
        r = solve("εφ(x)εφ(3x) = 1")
        if r["ok"]:
            self.assertSchool("εφ(x)εφ(3x) = 1", r"x = \frac{κ\pi}{4} + \frac{\pi}{8}" + KZ)
        else:
            self.assertEqual(r["err"], "Δεν κατάφερα να λύσω αυτή την εξίσωση.")
        # x outside the functions: the values are the answer
        self.assertIn(r"x \approx 1{,}8955", solve("2ημx = x")["final"])

    def test_a_parameter_in_a_denominator_or_in_the_period(self):
        # ημx = 1/a: the families with −1 ≤ 1/a ≤ 1 (a ≠ 0 goes with it)
        for text in ("ημx = 1/a", "a·ημx = 1"):
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertIsNone(r["check"])
                self.assertTrue(r["note"].endswith(r"Οι λύσεις υπάρχουν μόνο όταν $-1 \leq \frac{1}{a} "
                                                   r"\leq 1$· αλλιώς η εξίσωση είναι αδύνατη."), r["note"])
                self.assertIn(KZ, r["final"])
        # ημ(ax) = 0 is x = κπ/a: the algebra system's {0, π/a} is one period, never the answer
        for text in ("ημ(ax) = 0", "συν(x/a) = 1"):
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"], r)
                self.assertEqual(r["err"], "Δεν κατάφερα να λύσω αυτή την εξίσωση.")

    def test_an_identity_with_restrictions_is_not_all_the_reals(self):
        # εφx·σφx = 1 fails at κπ/2, where one of them is not defined
        r = solve("εφx·σφx = 1")
        self.assertFalse(r["ok"], r)
        self.assertEqual(r["err"], "Η ισότητα ισχύει για κάθε $x$ όπου ορίζονται οι όροι της "
                                   "(ταυτότητα με περιορισμούς), όχι για κάθε πραγματικό $x$.")

    def test_an_answer_that_misses_roots_or_holds_wrong_ones_is_not_given(self):
        import sympy as sp
        from engine.equations.common import Sol
        from engine.equations.trigonometric import _sound, kappa
        k, x = kappa(), sp.Symbol("x", real=True)
        f = 2 * sp.cos(x) ** 2 - sp.cos(x) - 1
        right = [2 * k * sp.pi + 2 * sp.pi / 3, 2 * k * sp.pi - 2 * sp.pi / 3, 2 * k * sp.pi]
        self.assertTrue(_sound(f, Sol(right, kind="general"), x))
        self.assertFalse(_sound(f, Sol(right[1:], kind="general"), x))       # misses 2π/3
        self.assertFalse(_sound(f, Sol(right + [k * sp.pi], kind="general"), x))  # π is no root
        self.assertFalse(_sound(f, Sol(kind="none"), x))
        # in degrees the period is 360
        g = sp.sin(sp.pi * x / 180) - sp.Rational(1, 2)
        self.assertFalse(_sound(g, Sol([360 * k + 30], kind="general"), x))
        self.assertTrue(_sound(g, Sol([360 * k + 30, 360 * k + 150], kind="general"), x))

    def test_families_are_compared_exactly(self):
        import sympy as sp
        from engine.equations.trigonometric import _same_family, kappa
        k = kappa()
        cases = [(2 * k * sp.pi + sp.pi / 6, 2 * k * sp.pi + sp.pi / 6 + 2 * sp.pi, True),
                 (k * sp.pi, k * sp.pi + sp.pi, True),
                 (k * sp.pi, 2 * k * sp.pi, False),
                 (k * sp.pi / 2, k * sp.pi / 2 + sp.pi / 4, False),
                 # exactly, whatever the period: 30κ + 30 is 30(κ + 1)
                 (30 * k, 30 * k + 30, True),
                 (360 * k + 30, 360 * k + 390, True),
                 (360 * k + 30, 360 * k + 150, False),
                 (2 * k * sp.pi + sp.pi / 2, k * sp.pi + sp.pi / 2, False),
                 (2 * k * sp.pi + sp.atan(2), 2 * k * sp.pi + sp.atan(2) - 4 * sp.pi, True),
                 (30 * k, 30 * k, True)]
        for a, b, want in cases:
            with self.subTest(a=a, b=b):
                self.assertEqual(_same_family(a, b), want)


class Exponential(Judged):
    CASES = [
        ("2^(x+1) = 8", "x = 2", ["Γράφω και τα δύο μέλη ως δυνάμεις με βάση $2$"]),
        ("9^x = 27", r"x = \frac{3}{2}", ["Αφού οι βάσεις είναι ίσες"]),
        ("(1/2)^x = 8", "x = -3", []),
        ("3^(2x) - 4·3^x + 3 = 0", r"x \in \left\{0, 1\right\}", ["Θέτω $t = 3^{x} > 0$"]),
        ("4^x - 3·2^x + 2 = 0", r"x \in \left\{0, 1\right\}", ["Θέτω $t = 2^{x} > 0$"]),
        ("2^x = 3^(x-1)", r"x = \frac{\ln 3}{\ln \frac{3}{2}} \quad\left(\approx 2{,}7095\right)",
         ["Οι βάσεις είναι διαφορετικές", "Βγάζω κοινό παράγοντα"]),
        ("5^x = 7", r"x = \frac{\ln 7}{\ln 5} \quad\left(\approx 1{,}2091\right)",
         ["Παίρνω <b>λογάριθμο</b> (ln)"]),
        ("3^(x+1) + 3^x = 36", "x = 2", ["Θέτω $t = 3^{x} > 0$ (τότε $3^{x + 1} = 3 t$)"]),
        ("e^(2x) - 3e^x + 2 = 0", r"x \in \left\{0, \ln 2\right\} \quad\left(\approx 0{,}69315\right)", []),
        ("2^x - 2^(1-x) = 1", "x = 1",
         ["Όλες οι δυνάμεις γράφονται με το $2^{x}$", "Η τιμή $t = -1$ <b>απορρίπτεται</b>"]),
        ("2^x + 2^(-x) = 2", "x = 0", []),
    ]

    def test_school_methods(self):
        for text, final, steps in self.CASES:
            with self.subTest(text):
                self.assertSchool(text, final, steps)

    def test_a_parameter_gets_its_condition(self):
        for text, final, cond in (("2^x = a", r"x = \frac{\ln a}{\ln 2}", "$a > 0$"),
                                  ("2^x + 3 = a", r"x = \frac{\ln\left(a - 3\right)}{\ln 2}", "$a - 3 > 0$"),
                                  ("3^(x+1) = a - 1", r"x = \frac{\ln\left(a - 1\right)}{\ln 3} - 1", "$a - 1 > 0$")):
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertFalse(r["cas"])
                self.assertEqual(r["final"], final)
                self.assertIsNone(r["check"])
                self.assertTrue(any("έχει λύση μόνο όταν " + cond in t for t in texts(r)), texts(r))
                self.assertEqual(texts(r)[-1], "Η λύση υπάρχει μόνο όταν " + cond
                                 + "· αλλιώς η εξίσωση είναι αδύνατη.")

    def test_a_power_is_never_equal_to_a_non_positive_number(self):
        for text in ("2^x = -4", "3·5^x = 0", "2^(x-1) + 3 = 1"):
            with self.subTest(text):
                r = solve(text)
                self.assertEqual(r["final"], NONE, r)
                self.assertFalse(r["cas"])
                self.assertTrue(any("α^x > 0" in t for t in texts(r)), texts(r))


class Logarithmic(Judged):
    CASES = [
        ("log(x) + log(x - 3) = 1", "x = 5",
         ["<b>Πεδίο ορισμού:</b>", "Από τον ορισμό του λογαρίθμου", "Λόγω του πεδίου ορισμού απορρίπτεται $x = -2$."]),
        ("log_2(x + 2) + log_2(x - 2) = 5", "x = 6",
         ["Με τον <b>τύπο αλλαγής βάσης</b>", "Λόγω του πεδίου ορισμού απορρίπτεται $x = -6$."]),
        ("ln(x) + ln(x - 2) = ln8", "x = 4", ["Λόγω του πεδίου ορισμού απορρίπτεται $x = -2$."]),
        ("log(2x + 1) = log(x + 3)", "x = 2", ["Αφού η λογαριθμική συνάρτηση είναι 1-1:"]),
        ("log(x)^2 - 3log(x) + 2 = 0", r"x \in \left\{10, 100\right\}", ["Θέτω $t = \\log x$"]),
        ("log_3(x - 1) = 2", "x = 10", ["<b>Περιορισμός:</b> $x - 1 > 0$"]),
        ("log(x - 2) + log(x) = log3", "x = 3", ["Αφού η λογαριθμική συνάρτηση είναι 1-1:"]),
        # the row's own algorithm: log²x = 2, so x = 10^(±√2), not 100 and 1/100
        ("x^(log(x)) = 100",
         r"x \in \left\{10^{- \sqrt{2}}, 10^{\sqrt{2}}\right\} \quad\left(\approx 0{,}038529, \approx 25{,}955\right)",
         ["<b>Περιορισμός:</b> $x > 0$. Ο άγνωστος"]),
        # not linear in the logarithms of base 2: t = log₂x, no change of base
        ("(log_2(x))^2 - 3log_2(x) + 2 = 0", r"x \in \left\{2, 4\right\}", ["<b>Περιορισμός:</b> $x > 0$. Θέτω"]),
        # several bases, powers of one: all written with that base first
        ("log_3(x) + log_9(x) = 3", "x = 9",
         ["Οι βάσεις των λογαρίθμων είναι δυνάμεις του $3$", "Λύνω ως προς $\\log_{3} x$"]),
        ("log_2(x) + log_4(x) + log_16(x) = 7", "x = 16", ["Οι βάσεις των λογαρίθμων είναι δυνάμεις του $2$"]),
        ("log_4(x) - log_2(x) = 2", r"x = \frac{1}{16}", []),
        ("log(x) + log_100(x) = 3", "x = 100", ["Οι βάσεις των λογαρίθμων είναι δυνάμεις του $10$"]),
        ("log_2(x) + log_4(x - 1) = 1", "x = 2",
         ["Η εξίσωση γίνεται (πολλαπλασιάζω όλους τους όρους με $2$):", "<b>Πεδίο ορισμού:</b>"]),
        ("2log_3(x) = 4", "x = 9", ["Λύνω ως προς $\\log_{3} x$", "<b>Περιορισμός:</b> $x > 0$"]),
        # log₂x² is 2log₂x once log₂x makes x > 0
        ("log_2(x)^2 - log_2(x^2) = 3", r"x \in \left\{\frac{1}{2}, 8\right\}",
         ["Με την ιδιότητα $\\log_{2} α^κ = κ\\log_{2} α$ (αφού $x > 0$):"]),
        # the unknown as the base: x > 0, x ≠ 1 and x² = 9
        ("log_x(9) = 2", "x = 3", ["<b>Περιορισμός:</b> η βάση ενός λογαρίθμου", "Λόγω του πεδίου ορισμού απορρίπτεται $x = -3$."]),
        ("log_x(4) = -2", r"x = \frac{1}{2}", []),
        # log_b(u) = v(x) by the definition: an exponential equation
        ("log_3(3^x - 8) = 2 - x", "x = 2", ["Από τον ορισμό του λογαρίθμου", "Η τιμή $t = -1$ <b>απορρίπτεται</b>"]),
    ]

    def test_school_methods(self):
        for text, final, steps in self.CASES:
            with self.subTest(text):
                self.assertSchool(text, final, steps)
                self.assertFalse(any("τύπο αλλαγής βάσης" in t for t in texts(solve(text)))
                                 and "^2" in text)

    def test_the_unknown_as_base_and_argument_is_never_all_the_reals(self):
        # log_x(x) is 1 only where it is defined: x > 0, x ≠ 1
        region = r"x \in \left(0,\, 1\right) \cup \left(1,\, +\infty\right)"
        for text, final in (("log_x(x) = 1", region), ("log_x(x^2) = 2", region),
                            ("log_x(x) = 2", NONE),
                            # log₃x·log_x3 cancels to 1, on the same domain
                            ("log_3(x)·log_x(3) = 1", region), ("log_x(2)·log_2(x) = 1", region),
                            ("log_3(x)·log_x(3) = 2", NONE),
                            ("log_(x+1)(3)·log_3(x+1) = 1",
                             r"x \in \left(-1,\, 0\right) \cup \left(0,\, +\infty\right)")):
            with self.subTest(text):
                r = solve(text)
                self.assertEqual(r["final"], final, r)
                self.assertFalse(r["cas"])
                self.assertIn("✓", r["check"])
                self.assertTrue(any(t.startswith(("<b>Περιορισμός:</b> η βάση",
                                                  "<b>Πεδίο ορισμού:</b> οι βάσεις"))
                                    for t in texts(r)))

    def test_a_power_of_its_own_logarithm_keeps_the_domain(self):
        # 10^(log x) is x only for x > 0: never an identity over ℝ, never a numerical root
        region = r"x \in \left(0,\, +\infty\right)"
        for text, final in (("10^(log(x)) = x", region), ("2^(log_2(x)) = x", region),
                            ("2^(log_2(x)) = 3", "x = 3"), ("10^(log(x)) = -5", NONE),
                            ("2^(log_2(x - 1)) = x^2 - 7", "x = 3")):
            with self.subTest(text):
                r = solve(text)
                self.assertEqual(r["final"], final, r)
                self.assertFalse(r["cas"])
                self.assertTrue(any(t.startswith("Αφού $α^{\\log_α θ} = θ$") for t in texts(r)))
        self.assertIn("Λόγω του πεδίου ορισμού απορρίπτεται $x = -2$.",
                      texts(solve("2^(log_2(x - 1)) = x^2 - 7")))

    def test_a_base_must_be_positive_and_not_one(self):
        for text in ("log_1(x) = 2", "log_1(x + 1) + log_1(x) = 1"):
            with self.subTest(text):
                r = solve(text)
                self.assertFalse(r["ok"], r)
                self.assertEqual(r["err"], "Η βάση ενός λογαρίθμου πρέπει να είναι θετικός αριθμός διαφορετικός από το 1.")


if __name__ == "__main__":
    unittest.main()
