"""Trigonometric inequalities answered as families with κ, judged from outside: the final
LaTeX is read back to functions of κ and sampled against the inequality, written as a plain
Python predicate, over three periods on each side of 0, at the family ends and beside them.
Beside the basic forms: several functions or angles (by an identity, by one sine
R·ημ(x + φ), or by the sign over one period), |ημx|, chains, systems, and degrees."""
import math
import unittest

from engine.inequalities import texts as T
from engine.inequalities import trig_texts as TT
from tests.engine.ineqjudge import solve
from tests.engine.trigjudge import cot, ge, gt, le, lt, tan, truth, wrong_points

pi = math.pi
sin, cos = math.sin, math.cos


def d(t):
    """Degrees to radians, for the predicates of exercises in degrees."""
    return t * pi / 180


# text, predicate, period of x, the answer when it is worth pinning
BASIC = [
    ("2ημx > 1", lambda t: gt(2 * sin(t) - 1), 2 * pi, None),
    ("συνx <= -1/2", lambda t: le(cos(t) + 0.5), 2 * pi, None),
    ("εφx > 1", lambda t: gt(tan(t) - 1), pi, None),
    ("ημ(2x + π/3) < 1/2", lambda t: lt(sin(2 * t + pi / 3) - 0.5), pi,
     r"κ\pi + \frac{\pi}{4} < x < κ\pi + \frac{11 \pi}{12}"),
    ("2ημ^2x - 3ημx + 1 > 0", lambda t: gt(2 * sin(t) ** 2 - 3 * sin(t) + 1), 2 * pi, None),
    ("ημ^2x < 1", lambda t: lt(sin(t) ** 2 - 1), 2 * pi, None),
    ("ημx < 1", lambda t: lt(sin(t) - 1), 2 * pi, r"x \neq 2 κ\pi + \frac{\pi}{2}"),
    ("σφx > 1", lambda t: gt(cot(t) - 1), pi, r"κ\pi < x < κ\pi + \frac{\pi}{4}"),
    ("ημx > 1/3", lambda t: gt(sin(t) - 1 / 3), 2 * pi, None),
    ("ημ(π/3 - 2x) <= 1/2", lambda t: le(sin(pi / 3 - 2 * t) - 0.5), pi, None),
    # degrees: x is a number of degrees, the answer too
    ("ημ(x + 30°) > 1/2", lambda t: gt(sin(d(t + 30)) - 0.5), 360,
     r"κ\cdot 360° < x < κ\cdot 360° + 120°"),
    ("2συνx° >= 1", lambda t: ge(2 * cos(d(t)) - 1), 360,
     r"κ\cdot 360° - 60° \leq x \leq κ\cdot 360° + 60°"),
    ("εφ(2x - 60°) <= 1", lambda t: le(tan(d(2 * t - 60)) - 1), 90, None),
    # a whole period out of the lower end: κ·360° − 360° written κ·360°
    # a very short period: the ends of the families are told apart relative to it
    ("ημ(1000x) > 1/2", lambda t: gt(sin(1000 * t) - 0.5), 2 * pi / 1000, None),
    ("ημ(30° - x) < 1/2", lambda t: lt(sin(d(30 - t)) - 0.5), 360,
     r"κ\cdot 360° < x < κ\cdot 360° + 240°"),
]

MIXED = [
    # a number in disguise
    ("ημ^2x + συν^2x > 1", lambda t: gt(sin(t) ** 2 + cos(t) ** 2 - 1), 2 * pi,
     r"\text{Αδύνατη (καμία λύση)}"),
    ("ημ2x >= 2ημx συνx", lambda t: ge(sin(2 * t) - 2 * sin(t) * cos(t)), 2 * pi,
     TT.IDENTITY[:12]),
    # to one function by an identity
    ("ημ^2x + συνx > 1", lambda t: gt(sin(t) ** 2 + cos(t) - 1), 2 * pi, TT.TO_ONE_SQ[:12]),
    ("2συν^2x + 3ημx < 3", lambda t: lt(2 * cos(t) ** 2 + 3 * sin(t) - 3), 2 * pi,
     TT.TO_ONE_SQ[:12]),
    ("συν2x + ημx > 0", lambda t: gt(cos(2 * t) + sin(t)), 2 * pi, TT.TO_ONE_DOUBLE[:12]),
    ("συν2x >= συνx", lambda t: ge(cos(2 * t) - cos(t)), 2 * pi, TT.TO_ONE_DOUBLE[:12]),
    ("εφx + σφx > 2", lambda t: gt(tan(t) + cot(t) - 2), pi, None),
    ("|ημx| < 1/2", lambda t: lt(abs(sin(t)) - 0.5), 2 * pi, None),
    ("|συνx| >= 1/2", lambda t: ge(abs(cos(t)) - 0.5), 2 * pi, None),
    ("1/ημx > 2", lambda t: gt(1 / sin(t) - 2), 2 * pi, None),
    # irrational roots in t: exact (never a long fraction in place of a root)
    ("-συν(2x) + 2ημ^2(2x) <= √2/2",
     lambda t: le(-cos(2 * t) + 2 * sin(2 * t) ** 2 - math.sqrt(2) / 2), pi, None),
    # t⁴ roots the algebra system leaves as CRootOf, written with radicals (then π/8)
    ("ημ^4x + συν^4x > 3/4", lambda t: gt(sin(t) ** 4 + cos(t) ** 4 - 0.75), 2 * pi, None),
    ("|ημx| > |συνx|", lambda t: gt(abs(sin(t)) - abs(cos(t))), 2 * pi, TT.ABS_SQUARES[:12]),
    ("|ημ2x| < |ημx|", lambda t: lt(abs(sin(2 * t)) - abs(sin(t))), pi, None),
    # one sine: α·ημx + β·συνx = R·ημ(x + φ)
    ("ημx > συνx", lambda t: gt(sin(t) - cos(t)), 2 * pi, TT.LINCOMB[:12]),
    ("ημx + συνx > 1", lambda t: gt(sin(t) + cos(t) - 1), 2 * pi, TT.LINCOMB[:12]),
    ("√3ημx + συνx <= 1", lambda t: le(math.sqrt(3) * sin(t) + cos(t) - 1), 2 * pi,
     TT.LINCOMB[:12]),
    ("ημ2x - συν2x < -1", lambda t: lt(sin(2 * t) - cos(2 * t) + 1), pi, TT.LINCOMB[:12]),
    ("ημx° + συνx° > 1", lambda t: gt(sin(d(t)) + cos(d(t)) - 1), 360, TT.LINCOMB[:12]),
    # φ no known angle: exact with τοξεφ
    ("ημx > 2συνx", lambda t: gt(sin(t) - 2 * cos(t)), 2 * pi,
     r"2 κ\pi + \text{τοξεφ}\,2 < x < 2 κ\pi + \text{τοξεφ}\,2 + \pi"),
    ("3ημx + 4συνx < 2", lambda t: lt(3 * sin(t) + 4 * cos(t) - 2), 2 * pi, TT.LINCOMB[:12]),
    # the sign over one period
    ("ημ2x > ημx", lambda t: gt(sin(2 * t) - sin(t)), 2 * pi, TT.PER_PERIOD[:12]),
    ("ημ2x <= συνx", lambda t: le(sin(2 * t) - cos(t)), 2 * pi, TT.PER_PERIOD[:12]),
    ("ημx συνx > 1/4", lambda t: gt(sin(t) * cos(t) - 0.25), pi, None),
    ("εφx > 2ημx", lambda t: gt(tan(t) - 2 * sin(t)), 2 * pi, TT.PER_PERIOD[:12]),
    ("ημ3x >= ημx", lambda t: ge(sin(3 * t) - sin(t)), 2 * pi, None),
    # εφx·σφx = 1 where both are defined (a shortest period by numbers alone, κπ/12, is wrong)
    ("εφx σφx > 0", lambda t: gt(tan(t) * cot(t)), pi, TT.IDENTITY[:12]),
    ("ημ(2x°) > ημx°", lambda t: gt(sin(d(2 * t)) - sin(d(t))), 360, TT.PER_PERIOD[:12]),
    # chains
    ("0 < ημx < 1/2", lambda t: gt(sin(t)) and lt(sin(t) - 0.5), 2 * pi, None),
    ("ημx < 1/2 < συνx", lambda t: lt(sin(t) - 0.5) and gt(cos(t) - 0.5), 2 * pi,
     TT.PER_ALL[:12]),
    ("-1 <= ημx + συνx < 1", lambda t: ge(sin(t) + cos(t) + 1) and lt(sin(t) + cos(t) - 1),
     2 * pi, None),
    # systems of trigonometric lines only
    ("ημx > 0; συνx < 1/2", lambda t: gt(sin(t)) and lt(cos(t) - 0.5), 2 * pi, None),
    ("2ημx >= 1; εφx < 1", lambda t: ge(2 * sin(t) - 1) and lt(tan(t) - 1), 2 * pi, None),
]


class Judged(unittest.TestCase):
    def judge(self, cases):
        for text, pred, period, want in cases:
            with self.subTest(text=text):
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r.get("err"))
                self.assertNotRegex(r["final"], r"\d{12}")
                self.assertIn("✓", r["check"])
                self.assertEqual(wrong_points(r["final"], pred, period), [], r["final"])
                step = want and any(v.startswith(want) for v in vars(TT).values()
                                    if isinstance(v, str))
                if want == r"\text{Αδύνατη (καμία λύση)}":
                    self.assertEqual(r["final"], want)
                elif step:
                    # the route taken: the beginning of its first text
                    self.assertIn(want, " ".join(s["t"] for s in r["steps"]))
                elif want:
                    self.assertEqual(r["final"], want + r", \quad κ \in \mathbb{Z}")

    def test_basic_forms(self):
        self.judge(BASIC)

    def test_several_functions_chains_and_systems(self):
        self.judge(MIXED)


class BoundedSystems(unittest.TestCase):
    """The families of the trigonometric lines kept inside the set of the other lines."""
    # text, predicate, the pieces (lo, hi, lo closed, hi closed), answer
    CASES = [
        ("ημx > 1/2; 0 <= x <= 2π", lambda t: gt(sin(t) - 0.5) and 0 <= t <= 2 * pi,
         [(pi / 6, 5 * pi / 6, False, False)], r"\frac{\pi}{6} < x < \frac{5 \pi}{6}"),
        ("εφx >= 1; 0 < x < 2π", lambda t: ge(tan(t) - 1) and 0 < t < 2 * pi,
         [(pi / 4, pi / 2, True, False), (5 * pi / 4, 3 * pi / 2, True, False)],
         r"x \in \left[\frac{\pi}{4},\, \frac{\pi}{2}\right) \cup "
         r"\left[\frac{5 \pi}{4},\, \frac{3 \pi}{2}\right)"),
        ("ημ2x > ημx; -π < x < π; x != 0", lambda t: gt(sin(2 * t) - sin(t)) and -pi < t < pi,
         [(-pi, -pi / 3, False, False), (0, pi / 3, False, False)],
         r"x \in \left(- \pi,\, - \frac{\pi}{3}\right) \cup \left(0,\, \frac{\pi}{3}\right)"),
        ("συνx° > 1/2; 0 <= x <= 720", lambda t: gt(cos(d(t)) - 0.5) and 0 <= t <= 720,
         [(0, 60, True, False), (300, 420, False, False), (660, 720, False, True)],
         r"x \in \left[0°,\, 60°\right) \cup \left(300°,\, 420°\right) \cup "
         r"\left(660°,\, 720°\right]"),
        # bounds typed with °: x is a number of degrees, 360° bounds it by 360 (not 2π)
        ("ημx > 1/2; 0° <= x <= 360°", lambda t: gt(sin(d(t)) - 0.5) and 0 <= t <= 360,
         [(30, 150, False, False)], r"30° < x < 150°"),
        ("2ημx° >= 1; 0 <= x° <= 360°", lambda t: ge(2 * sin(d(t)) - 1) and 0 <= t <= 360,
         [(30, 150, True, True)], r"30° \leq x \leq 150°"),
        ("ημ(x + 30°) > 1/2; -360 <= x <= 360",
         lambda t: gt(sin(d(t + 30)) - 0.5) and -360 <= t <= 360,
         [(-360, -240, False, False), (0, 120, False, False)],
         r"x \in \left(-360°,\, -240°\right) \cup \left(0°,\, 120°\right)"),
    ]

    @staticmethod
    def inside(pieces, t):
        return any(a < t < b or (ac and abs(t - a) < 1e-9) or (bc and abs(t - b) < 1e-9)
                   for a, b, ac, bc in pieces)

    def test_pieces_inside_the_bounds(self):
        for text, pred, pieces, final in self.CASES:
            with self.subTest(text=text):
                lo, hi = pieces[0][0] - 3, pieces[-1][1] + 3
                pts = [lo + (hi - lo) * (i + 0.41) / 1500 for i in range(1500)]
                pts += [e + s for a, b, _, _ in pieces for e in (a, b) for s in (-1e-5, 0, 1e-5)]
                self.assertEqual([t for t in pts if truth(pred, t) != self.inside(pieces, t)],
                                 [], "expected set is wrong")
                r = solve(text, "l2")
                self.assertTrue(r["ok"], r.get("err"))
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], TT.SYS_TRIG_CHECK)

    def test_many_pieces_quickly_or_refused(self):
        # 32 pieces of εφx > 1 inside (0, 100): exact, and no long union for the algebra system
        r = solve("εφx > 1; 0 < x < 100", "l2")
        self.assertTrue(r["ok"], r.get("err"))
        self.assertEqual(r["final"].count(r"\cup"), 31)
        self.assertTrue(r["final"].endswith(r"\left(\frac{125 \pi}{4},\, \frac{63 \pi}{2}\right)"))
        r = solve("εφx > 1; 0 < x < 1000", "l2")
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], TT.SYS_TOO_MANY.format(n=40))
        # single points in one brace
        r = solve("ημx >= 1; -10 < x < 10", "l2")
        self.assertEqual(r["final"], r"x \in \left\{- \frac{3 \pi}{2}; \frac{\pi}{2}; "
                                     r"\frac{5 \pi}{2}\right\}")

    def test_unbounded_other_lines_are_refused(self):
        for text in ["ημx > 1/2; x > 0", "ημ2x > ημx; x != π"]:
            with self.subTest(text=text):
                r = solve(text, "l2")
                self.assertFalse(r["ok"])
                self.assertEqual(r["err"], T.PERIODIC_SYSTEM)


class Steps(unittest.TestCase):
    def test_one_sine_shows_r_and_phi(self):
        r = solve("ημx + συνx > 1", "l2")
        self.assertIn(r"\sqrt{2}\,\text{ημ}\left(x + \frac{\pi}{4}\right) - 1 > 0", r["steps"][0]["m"])
        self.assertEqual(r["final"], r"2 κ\pi < x < 2 κ\pi + \frac{\pi}{2}, \quad κ \in \mathbb{Z}")

    def test_sign_table_over_one_period(self):
        r = solve("ημ2x > ημx", "l2")
        tabs = [s["tab"] for s in r["steps"] if "tab" in s]
        self.assertEqual(len(tabs), 1)
        self.assertEqual(tabs[0]["head"], ["0", r"\frac{\pi}{3}", r"\pi", r"\frac{5 \pi}{3}",
                                           r"2 \pi"])
        # the factors ημx and 2συνx − 1, then the product
        self.assertEqual(len(tabs[0]["rows"]), 3)
        self.assertEqual(tabs[0]["rows"][-1][1:], ["+", "0", T.MINUS, "0", "+", "0", T.MINUS])
        self.assertEqual(r["final"], r"2 κ\pi < x < 2 κ\pi + \frac{\pi}{3} \;\text{ ή }\; "
                                     r"2 κ\pi + \pi < x < 2 κ\pi + \frac{5 \pi}{3}, \quad κ \in \mathbb{Z}")

    def test_the_substitute_is_not_the_unknown(self):
        r = solve("2ημ^2t - 3ημt + 1 > 0", "l2")
        self.assertTrue(r["ok"], r.get("err"))
        self.assertIn(r"Θέτω $w = \text{ημ}\,t$", r["steps"][0]["t"])

    def test_degrees_in_steps_and_input(self):
        r = solve("ημ(x + 30°) > 1/2", "l2")
        self.assertEqual(r["input"], r"\text{ημ}\,\left(x + 30°\right) > \frac{1}{2}")
        shown = " ".join(s["t"] + s.get("m", "") for s in r["steps"])
        self.assertIn(r"30° < x + 30° < 150°", shown)
        self.assertIn("360°", shown)
        self.assertNotIn(r"\pi", shown)
        # the Greek words keep their π
        self.assertIn("πρώτα", shown)


class Refused(unittest.TestCase):
    CASES = [
        ("ημx° > 1/3", TT.DEG_ANGLE),          # no rational number of degrees
        ("ημx° > συν(x + 30°)", TT.DEG_MIXED),  # x° beside a bare x
        ("ημx + x > 0", T.PERIODIC),
        ("ημ(√2 x) + ημx > 0", T.PERIODIC),     # no common period
        ("0 < ημx + x < 1/2", T.PERIODIC),
    ]

    def test_refused_in_greek(self):
        for text, err in self.CASES:
            with self.subTest(text=text):
                r = solve(text, "l2")
                self.assertFalse(r["ok"], r.get("final"))
                self.assertEqual(r["err"], err)


if __name__ == "__main__":
    unittest.main()
