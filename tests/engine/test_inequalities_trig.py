"""Trigonometric inequalities: answers as families with κ, against hand-written families that
are themselves sampled against the inequality as a Python predicate over at least three
periods, negative x and the family ends included."""
import math
import unittest

from engine.inequalities import texts as T
from tests.engine.ineqjudge import solve
from tests.engine.trigjudge import member, truth

pi = math.pi
sin, cos, tan = math.sin, math.cos, math.tan
FAM = r", \quad κ \in \mathbb{Z}"


def cot(t):
    return cos(t) / sin(t)


def disagreements(pred, fams, period):
    """Points over six periods around 0 and beside every end where the families are wrong."""
    pts = [-3 * period + 6 * period * (i + 0.31) / 600 for i in range(600)]
    for lo, _, hi, _ in fams:
        for k in range(-3, 4):
            for e in (lo(k), hi(k)):
                pts += [e - 1e-6, e + 1e-6]
    return [t for t in pts if truth(pred, t) != member(fams, t, period)]


def fam(lo, hi, lc=False, hc=False):
    return (lo, lc, hi, hc)


class Families(unittest.TestCase):
    # text, predicate, expected families, period of x, answer text
    CASES = [
        ("2ημx > 1", lambda t: 2 * sin(t) > 1,
         [fam(lambda k: pi / 6 + 2 * k * pi, lambda k: 5 * pi / 6 + 2 * k * pi)], 2 * pi,
         r"2 κ\pi + \frac{\pi}{6} < x < 2 κ\pi + \frac{5 \pi}{6}"),
        ("συνx <= -1/2", lambda t: cos(t) <= -0.5 + 1e-12,
         [fam(lambda k: 2 * pi / 3 + 2 * k * pi, lambda k: 4 * pi / 3 + 2 * k * pi, True, True)],
         2 * pi, r"2 κ\pi + \frac{2 \pi}{3} \leq x \leq 2 κ\pi + \frac{4 \pi}{3}"),
        ("εφx > 1", lambda t: tan(t) > 1,
         [fam(lambda k: pi / 4 + k * pi, lambda k: pi / 2 + k * pi)], pi,
         r"κ\pi + \frac{\pi}{4} < x < κ\pi + \frac{\pi}{2}"),
        ("σφx > 1", lambda t: cot(t) > 1,
         [fam(lambda k: k * pi, lambda k: pi / 4 + k * pi)], pi,
         r"κ\pi < x < κ\pi + \frac{\pi}{4}"),
        ("ημ(2x + π/3) < 1/2", lambda t: sin(2 * t + pi / 3) < 0.5,
         [fam(lambda k: pi / 4 + k * pi, lambda k: 11 * pi / 12 + k * pi)], pi,
         r"κ\pi + \frac{\pi}{4} < x < κ\pi + \frac{11 \pi}{12}"),
        # a negative coefficient: the ends and the signs swap
        ("ημ(-2x) > 1/2", lambda t: sin(-2 * t) > 0.5,
         [fam(lambda k: -5 * pi / 12 + k * pi, lambda k: -pi / 12 + k * pi)], pi,
         r"κ\pi - \frac{5 \pi}{12} < x < κ\pi - \frac{\pi}{12}"),
        ("ημ(π/3 - 2x) <= 1/2", lambda t: sin(pi / 3 - 2 * t) <= 0.5 + 1e-12,
         [fam(lambda k: -11 * pi / 12 + k * pi, lambda k: -pi / 4 + k * pi, True, True)], pi,
         r"κ\pi - \frac{11 \pi}{12} \leq x \leq κ\pi - \frac{\pi}{4}"),
        ("εφ(π/4 - x) < 1", lambda t: tan(pi / 4 - t) < 1 - 1e-12,
         [fam(lambda k: k * pi, lambda k: 3 * pi / 4 + k * pi)], pi,
         r"κ\pi < x < κ\pi + \frac{3 \pi}{4}"),
        ("συν(π/4 - x) >= 1/2", lambda t: cos(pi / 4 - t) >= 0.5 - 1e-12,
         [fam(lambda k: -pi / 12 + 2 * k * pi, lambda k: 7 * pi / 12 + 2 * k * pi, True, True)],
         2 * pi, r"2 κ\pi - \frac{\pi}{12} \leq x \leq 2 κ\pi + \frac{7 \pi}{12}"),
        ("ημx < 1", lambda t: sin(t) < 1 - 1e-13,
         [fam(lambda k: pi / 2 + 2 * k * pi, lambda k: 5 * pi / 2 + 2 * k * pi)], 2 * pi,
         r"x \neq 2 κ\pi + \frac{\pi}{2}"),
        ("2ημ^2x - 3ημx + 1 > 0", lambda t: 2 * sin(t) ** 2 - 3 * sin(t) + 1 > 1e-13,
         [fam(lambda k: 5 * pi / 6 + 2 * k * pi, lambda k: 13 * pi / 6 + 2 * k * pi)], 2 * pi,
         r"2 κ\pi + \frac{5 \pi}{6} < x < 2 κ\pi + \frac{13 \pi}{6}"),
        ("ημ^2x < 1", lambda t: sin(t) ** 2 < 1 - 1e-13,
         [fam(lambda k: -pi / 2 + 2 * k * pi, lambda k: pi / 2 + 2 * k * pi),
          fam(lambda k: pi / 2 + 2 * k * pi, lambda k: 3 * pi / 2 + 2 * k * pi)], 2 * pi,
         r"2 κ\pi - \frac{\pi}{2} < x < 2 κ\pi + \frac{\pi}{2} \;\text{ ή }\; "
         r"2 κ\pi + \frac{\pi}{2} < x < 2 κ\pi + \frac{3 \pi}{2}"),
        # a single point per period beside an interval
        ("2ημ^2x - ημx - 1 >= 0", lambda t: 2 * sin(t) ** 2 - sin(t) - 1 >= 0,
         [fam(lambda k: pi / 2 + 2 * k * pi, lambda k: pi / 2 + 2 * k * pi, True, True),
          fam(lambda k: 7 * pi / 6 + 2 * k * pi, lambda k: 11 * pi / 6 + 2 * k * pi, True, True)],
         2 * pi, r"x = 2 κ\pi + \frac{\pi}{2} \;\text{ ή }\; 2 κ\pi + \frac{7 \pi}{6} \leq x "
         r"\leq 2 κ\pi + \frac{11 \pi}{6}"),
        # chains with the function alone in the middle
        ("0 < ημx < 1/2", lambda t: 0 < sin(t) < 0.5,
         [fam(lambda k: 2 * k * pi, lambda k: pi / 6 + 2 * k * pi),
          fam(lambda k: 5 * pi / 6 + 2 * k * pi, lambda k: pi + 2 * k * pi)], 2 * pi,
         r"2 κ\pi < x < 2 κ\pi + \frac{\pi}{6} \;\text{ ή }\; 2 κ\pi + \frac{5 \pi}{6} < x < "
         r"2 κ\pi + \pi"),
        ("1 < εφx < 2", lambda t: 1 < tan(t) < 2,
         [fam(lambda k: pi / 4 + k * pi, lambda k: math.atan(2) + k * pi)], pi,
         r"κ\pi + \frac{\pi}{4} < x < κ\pi + \text{τοξεφ}\,2"),
        ("-1/2 <= συν(2x) <= 1/2", lambda t: -0.5 - 1e-12 <= cos(2 * t) <= 0.5 + 1e-12,
         [fam(lambda k: -pi / 3 + k * pi, lambda k: -pi / 6 + k * pi, True, True),
          fam(lambda k: pi / 6 + k * pi, lambda k: pi / 3 + k * pi, True, True)], pi,
         r"κ\pi - \frac{\pi}{3} \leq x \leq κ\pi - \frac{\pi}{6} \;\text{ ή }\; "
         r"κ\pi + \frac{\pi}{6} \leq x \leq κ\pi + \frac{\pi}{3}"),
        # a non-standard angle: exact, with the arcsine
        ("ημx > 1/3", lambda t: sin(t) > 1 / 3,
         [fam(lambda k: math.asin(1 / 3) + 2 * k * pi, lambda k: pi - math.asin(1 / 3) + 2 * k * pi)],
         2 * pi, r"2 κ\pi + \text{τοξημ}\,\frac{1}{3} < x < 2 κ\pi - \text{τοξημ}\,\frac{1}{3} + \pi"),
        # the arccotangent is written in Greek, as the other inverse functions
        ("σφx > -3", lambda t: cot(t) > -3,
         [fam(lambda k: k * pi, lambda k: pi - math.atan(1 / 3) + k * pi)], pi,
         r"κ\pi < x < κ\pi - \text{τοξσφ}\,3 + \pi"),
        # a logarithm of the function: its domain ημx > 0 goes with it
        ("log(ημx) < 0", lambda t: sin(t) > 0 and math.log10(sin(t)) < 0,
         [fam(lambda k: 2 * k * pi, lambda k: pi / 2 + 2 * k * pi),
          fam(lambda k: pi / 2 + 2 * k * pi, lambda k: pi + 2 * k * pi)], 2 * pi,
         r"2 κ\pi < x < 2 κ\pi + \frac{\pi}{2} \;\text{ ή }\; 2 κ\pi + \frac{\pi}{2} < x < 2 κ\pi + \pi"),
        ("log(2ημx) <= 0", lambda t: sin(t) > 0 and math.log10(2 * sin(t)) <= 1e-12,
         [fam(lambda k: 2 * k * pi, lambda k: pi / 6 + 2 * k * pi, False, True),
          fam(lambda k: 5 * pi / 6 + 2 * k * pi, lambda k: pi + 2 * k * pi, True, False)], 2 * pi,
         r"2 κ\pi < x \leq 2 κ\pi + \frac{\pi}{6} \;\text{ ή }\; 2 κ\pi + \frac{5 \pi}{6} \leq x < 2 κ\pi + \pi"),
        # an exercise in degrees: x in degrees, the answer in degrees
        ("ημ(x + 30°) > 1/2", lambda t: sin((t + 30) * pi / 180) > 0.5 + 1e-12,
         [fam(lambda k: 360 * k, lambda k: 120 + 360 * k)], 360,
         r"κ\cdot 360° < x < κ\cdot 360° + 120°"),
        ("2συνx° >= 1", lambda t: 2 * cos(t * pi / 180) >= 1 - 1e-12,
         [fam(lambda k: -60 + 360 * k, lambda k: 60 + 360 * k, True, True)], 360,
         r"κ\cdot 360° - 60° \leq x \leq κ\cdot 360° + 60°"),
    ]

    def test_families(self):
        for text, pred, fams, period, tex in self.CASES:
            with self.subTest(text=text):
                self.assertEqual(disagreements(pred, fams, period), [], "expected set is wrong")
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r.get("err"))
                self.assertEqual(r["final"], tex + FAM)
                self.assertEqual(r["check"], T.TRIG_CHECK)

    def test_steps_of_a_linear_argument(self):
        r = solve("ημ(2x + π/3) < 1/2", "l2")
        texts = " ".join(s["t"] for s in r["steps"])
        self.assertIn("αφαιρώ", texts)
        self.assertIn(r"διαιρώ όλα τα μέλη με $2 > 0$", texts)
        # a negative coefficient of x: the ends and the signs swap
        r = solve("ημ(π/3 - 2x) <= 1/2", "l2")
        last = r["steps"][-1]
        self.assertIn(r"διαιρώ όλα τα μέλη με $-2 < 0$ (αλλάζει η φορά", last["t"])
        self.assertIn(r"- κ\pi - \frac{11 \pi}{12} \leq x \leq - κ\pi - \frac{\pi}{4}",
                      last["m"])


class Points(unittest.TestCase):
    # single points per period, beside an interval or alone: each family by substitution
    CASES = [
        ("ημx >= 1", r"x = 2 κ\pi + \frac{\pi}{2}", [lambda k: pi / 2 + 2 * k * pi]),
        ("συν(2x) >= 1", r"x = κ\pi", [lambda k: k * pi]),
    ]

    def test_points(self):
        for text, tex, pts in self.CASES:
            with self.subTest(text=text):
                lhs = {"ημx >= 1": lambda t: sin(t), "συν(2x) >= 1": lambda t: cos(2 * t)}[text]
                for p in pts:
                    for k in range(-3, 4):
                        self.assertAlmostEqual(lhs(p(k)), 1.0, places=12)
                        self.assertLess(lhs(p(k) + 1e-3), 1.0)
                        self.assertLess(lhs(p(k) - 1e-3), 1.0)
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r.get("err"))
                self.assertEqual(r["final"], tex + FAM)
                self.assertEqual(r["check"], T.TRIG_CHECK)


class LogOfPoint(unittest.TestCase):
    def test_a_single_point_with_a_logarithm(self):
        # log(ημx) >= 0 is ημx = 1
        r = solve("log(ημx) >= 0", "l2")
        self.assertTrue(r["ok"], r.get("err"))
        self.assertEqual(r["final"], r"x = 2 κ\pi + \frac{\pi}{2}" + FAM)
        self.assertEqual(r["check"], T.TRIG_CHECK)


class Bounds(unittest.TestCase):
    CASES = [
        ("ημx >= 2", T.FIN_NONE),
        ("3συνx < -5", T.FIN_NONE),
        ("ημx >= -1", T.FIN_ALL + r"x \in \mathbb{R}"),
        ("ημx > 1", T.FIN_NONE),
        ("συνx <= 1", T.FIN_ALL + r"x \in \mathbb{R}"),
        ("ημ^2x + 1 > 0", T.FIN_ALL + r"x \in \mathbb{R}"),
    ]

    def test_always_and_never(self):
        for text, final in self.CASES:
            with self.subTest(text=text):
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r.get("err"))
                self.assertEqual(r["final"], final)
                self.assertIn("✓", r["check"])


class Refused(unittest.TestCase):
    # never one period of a periodic set: these routes are not taken, so the Greek refusal
    # (forms with several functions or |ημx| are answered in test_inequalities_trig_mixed)
    CASES = ["0 < ημx + x < 1/2", "ημx + x > 0", "ημ(x^2) < 1/2", "x ημx > 0",
             "ημx + ημ(√2 x) > 0"]

    def test_refused_in_greek(self):
        for text in self.CASES:
            with self.subTest(text=text):
                r = solve(text, "l2")
                self.assertFalse(r["ok"])
                self.assertEqual(r["err"], T.PERIODIC)


    def test_system_line_refused_not_intersected_on_one_period(self):
        r = solve("ημx > 1/2; x > 0", "l2")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], T.PERIODIC_SYSTEM)


if __name__ == "__main__":
    unittest.main()
