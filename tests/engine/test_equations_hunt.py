"""The equation hunt: many equations a pupil would type, each answer judged
independently (tests/engine/eqcheck.py) by substitution into the typed
equation, its typed domain, sampling of the real line for missed roots, and
several members of each family. A ✓ must mean right and complete."""
import json
import random
import unittest

import sympy as sp

from engine.core import run
from engine.equations.final import dec
from tests.engine.eqcheck import (Typed, Verdict, _judge, judge, judge_steps, read_answer,
                                  tex_to_text)

x = sp.Symbol("x", real=True)
# the check of roots found by a numerical search, which may have missed others: no ✓
FOUND = ("Επαλήθευση: οι τιμές που βρέθηκαν ικανοποιούν την εξίσωση· δεν αποδείχθηκε όμως "
         "ότι δεν έχει κι άλλες ρίζες.")


def solve(text, level="l2"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


CORPUS = {
    "linear": [
        "3(x-2) = x/2 + 4", "2x - 3 = 5x + 9", "-x = 4", "x/2 + x/3 = 5",
        "(x-1)/3 - (2x+1)/6 = 1/2", "0,2x - 1,5 = 0,3(x - 1)", "2,5(x - 0,4) = 1,5x + 2",
        "3[2(x-1) - 1] = x", "5 - 2(3 - x) = 4x - (x + 1)", "(2x-1)/4 + 1 = (x+3)/2 - x/4",
        "x - (x+1)/2 = (x-1)/2", "2(x+3) = 2x + 6", "2(x+3) = 2x + 5", "0,1x = 0,01",
        "x/0,5 = 4", "(3x - 2)/5 = (x + 4)/3", "√2 x = 2", "π x = 1", "2λ - 3 = λ + 1",
        "3(θ - 1) = θ", "x/2 = x/3", "0x = 0", "(x+2)(x-2) = x^2 - 4", "(x+1)^2 = x^2 + 1",
    ],
    "polynomial": [
        "x^2 - 5x + 6 = 0", "x^2 = 9", "x^2 + 1 = 0", "2x^2 - 3x - 2 = 0", "x^2 - 2x + 1 = 0",
        "x^2 + x - 1 = 0", "4x^2 = 4x - 1", "3x^2 = 2x", "x(x - 3) = 2(x - 3)",
        "(2x-1)^2 = (x+2)^2", "x^2 - 0,5x = 0", "x^2 - 2√2 x + 2 = 0", "x^3 - x = 0",
        "x^3 + 8 = 0", "x^4 - 5x^2 + 4 = 0", "x^4 = 16", "2x^3 - x^2 - 2x + 1 = 0",
        "x^3 - 3x + 1 = 0", "x^5 - x - 1 = 0", "x^4 + 1 = 0", "x^6 - 1 = 0", "(x-2)^3 = 0",
        "x^4 - 2x^2 + 1 = 0",
    ],
    "rational": [
        "1/x = 2", "x/(x-1) = 1/(x-1)", "(x^2-4)/(x-2) = 4", "(x^2-4)/(x-2) = x + 2",
        "1/(x-1) + 1/(x+1) = 2/(x^2-1)", "3/(x-2) = 5/(x+2)", "(x+1)/(x-1) = (x-1)/(x+1)",
        "x + 1/x = 2", "x + 1/x = 1", "2/x - 1/(x^2) = 1", "x^2/x = 2", "x/x = 1",
        "(2x)/(x^2-1) = 1/(x-1)", "5/(x^2 - 4) + 1/(x + 2) = 1/(x - 2)",
        "x/(x-2) - 2/(x+2) = 8/(x^2-4)", "(x+3)/(x^2 + x) = 1/x",
    ],
    "radical": [
        "√x = 3", "√x = -1", "√(x-1) = x - 3", "√(2x+1) = √(x-1)", "√(x^2 - 9) = 4",
        "√(x+1) + √(x-1) = 2", "√(3x+1) - √(x-1) = 2", "x = √(2 - x)", "2√x = x",
        "√(x^2) = x", "x^(1/3) = -2", "x^(3/2) = 8", "√(4 - x^2) = x", "√x·√x = x",
    ],
    "absolute": [
        "|x| = 3", "|x-1| = -2", "|x| = |x-2|", "|x-1| + |x+1| = 2", "|x| = x",
        "|x^2 - 4| = 3x", "|x - 3| = 2x + 1", "|x+1| = |2x - 1|", "||x| - 2| = 1", "|x| = 0",
    ],
    "exponential": [
        "2^x = 8", "2^x = -8", "e^x = 5", "3^(2x) - 4·3^x + 3 = 0", "4^x - 3·2^x + 2 = 0",
        "2^(x^2) = 16", "(1/2)^x = 4", "9^x = 27", "2^x = 3^x", "2^(x-1) + 2^x = 12",
        "10^x = 0,01", "2^x + 2^(-x) = 2", "x^2 e^x = e^x", "e^x = x + 1", "2^x = x^2",
        "e^x = 3 - x", "x^x = 27", "x^x = 1",
    ],
    "logarithmic": [
        "ln x = 1", "ln(x) + ln(x-1) = ln 6", "log x = 2", "log_2(x-1) + log_2(x+1) = 3",
        "ln(x^2) = 2ln(x)", "ln(x^2) = 2", "log(x) + log(x - 3) = 1", "log_3(x) = -1",
        "ln(x - 1) = ln(3 - x)", "log_2(x)^2 - 3log_2(x) + 2 = 0", "(ln x)^2 = ln x",
        "ln|x| = 1", "2log(x) = log(4)", "log_x(8) = 3", "ln(x) = -x", "x ln x = 0",
        "log_2(x^2 - 1) = 3", "ln(x) - ln(x) = 0",
    ],
    "trigonometric": [
        "ημx = 1/2", "συνx = 2", "ημ(2x) = ημx", "εφx = 1", "ημx = συνx", "ημx = 0",
        "συνx = -1", "συν(2x) = 1/2", "σφx = 1", "2ημ^2x - ημx - 1 = 0", "ημ(x + 30°) = 1/2",
        "συν(3x) = συν(x)", "ημx + συνx = 1", "ημ(x)^2 + συν(x)^2 = 1", "ημ(3x) = 1",
        "ημ(x) = x/2", "εφ(2x) = 1", "ημ(x) = 1/3", "συν(x) = 0,3", "συν(2x) + συνx = 0",
        "ημ(3x) = ημ(x/2)", "εφx = εφ(2x)", "ημ^2x = 1/4", "ln(ln x) = 0", "√(x + √x) = 2",
        "x^(1/2) = x^(1/4)",
    ],
    "parameters": [
        "a x = 3", "a x = a", "x^2 = a", "a x + b = 0", "(a-1)x = a^2 - 1", "x^2 - a x = 0",
        "x^2 + a = 0", "a/x = 1", "√x = a", "|x| = a", "ημx = a", "e^x = a", "ln x = a",
        "λx - 2 = x + λ", "x^2 - 2m x + m^2 = 0", "(x - a)(x - b) = 0", "1/(x - a) = 1",
        "x + a = x + 1",
    ],
}


def _faults(case, texts):
    for text in texts:
        with case.subTest(text):
            v = judge(text)
            case.assertEqual(v.faults, [], repr(v))


class Corpus(unittest.TestCase):
    """Hand-picked equations of every family, identities and impossible ones."""


def _corpus_test(name):
    return lambda self: _faults(self, CORPUS[name])


for _name in CORPUS:
    setattr(Corpus, "test_" + _name, _corpus_test(_name))


# --- seeded random equations ------------------------------------------------------

def _n(r, lo=-9, hi=9):
    return r.choice([v for v in range(lo, hi + 1) if v != 0])


def _lin(r):
    return "%dx %+d" % (_n(r), _n(r))


def _linear(r):
    return r.choice([
        lambda: "%d(%s) = %s" % (_n(r), _lin(r), _lin(r)),
        lambda: "(%s)/%d + %d = (%s)/%d" % (_lin(r), _n(r, 2, 6), _n(r), _lin(r), _n(r, 2, 6)),
        lambda: "%d,%dx - %d,%d = %d,%d(x - %d)" % (r.randint(0, 5), r.randint(1, 9),
                                                   r.randint(0, 5), r.randint(1, 9),
                                                   r.randint(0, 5), r.randint(1, 9),
                                                   _n(r, 1, 5)),
        lambda: "%d - (%s) = %d(x %+d) - x" % (_n(r), _lin(r), _n(r), _n(r)),
        lambda: "x/%d - (x - %d)/%d = %d" % (_n(r, 2, 5), _n(r, 1, 5), _n(r, 2, 5), _n(r)),
        lambda: "%d[%d(x - %d) %+d] = %dx" % (_n(r), _n(r), _n(r, 1, 5), _n(r), _n(r)),
    ])()


def _quadratic(r):
    a, b, k = _n(r, -6, 6), _n(r, -6, 6), _n(r, 1, 3)
    s, p = -(a + b) * k, a * b * k
    return r.choice([
        lambda: "%dx^2 %+dx %+d = 0" % (k, s, p),
        lambda: "%dx^2 = %dx %+d" % (k, -s, -p),
        lambda: "(x %+d)(x %+d) = %d" % (-a, -b, _n(r, -5, 5)),
        lambda: "x^2 %+d = %d" % (_n(r), _n(r)),
        lambda: "(%dx %+d)^2 = %d" % (_n(r, 1, 3), _n(r), _n(r, -4, 25)),
    ])()


def _rational(r):
    a, b, c = _n(r, -5, 5), _n(r, -5, 5), _n(r, -5, 5)
    return r.choice([
        lambda: "%d/(x %+d) = %d/(x %+d)" % (_n(r), a, _n(r), b),
        lambda: "x/(x %+d) + %d/(x %+d) = %d" % (a, _n(r), b, _n(r)),
        lambda: "(x^2 - %d)/(x %+d) = x %+d" % (a * a, -a, c),
        lambda: "1/x + 1/(x %+d) = %d/(x^2 %+dx)" % (a, _n(r), a),
        lambda: "(x %+d)/(x %+d) = (x %+d)/(x %+d)" % (a, b, c, a),
    ])()


def _radical(r):
    a, b = _n(r, -6, 6), _n(r, -6, 6)
    return r.choice([
        lambda: "√(x %+d) = x %+d" % (a, b),
        lambda: "√(%dx %+d) = %d" % (_n(r, 1, 4), a, _n(r, -3, 6)),
        lambda: "√(x^2 %+d) = x %+d" % (a, b),
        lambda: "√(x %+d) + √(x %+d) = %d" % (a, b, _n(r, 1, 6)),
    ])()


def _absolute(r):
    a, b = _n(r, -6, 6), _n(r, -6, 6)
    return r.choice([
        lambda: "|x %+d| = %d" % (a, _n(r, -3, 7)),
        lambda: "|%dx %+d| = x %+d" % (_n(r, 1, 3), a, b),
        lambda: "|x %+d| = |%dx %+d|" % (a, _n(r, 1, 3), b),
        lambda: "|x %+d| + |x %+d| = %d" % (a, b, _n(r, 1, 9)),
        lambda: "|x^2 %+d| = %d" % (a, _n(r, 1, 9)),
    ])()


def _exponential(r):
    b = r.choice([2, 3, 5, 10])
    return r.choice([
        lambda: "%d^(x %+d) = %d" % (b, _n(r), b ** r.randint(0, 3)),
        lambda: "%d^(2x) %+d·%d^x %+d = 0" % (b, _n(r), b, _n(r)),
        lambda: "%d^x = %d" % (b, _n(r, -5, 30)),
        lambda: "e^(%dx) = %d" % (_n(r), _n(r, -3, 9)),
        lambda: "%d^(x^2 %+d) = %d" % (b, _n(r), b ** r.randint(0, 4)),
    ])()


def _logarithmic(r):
    a, b = _n(r, -5, 5), _n(r, -5, 5)
    return r.choice([
        lambda: "log_2(x %+d) = %d" % (a, r.randint(-2, 4)),
        lambda: "ln(x %+d) = ln(%dx %+d)" % (a, _n(r, 1, 3), b),
        lambda: "log(x %+d) + log(x %+d) = %d" % (a, b, r.randint(0, 2)),
        lambda: "ln(x^2 %+d) = ln(%d)" % (a, _n(r, 1, 20)),
        lambda: "log_3(x) + log_3(x %+d) = %d" % (a, r.randint(0, 3)),
        lambda: "ln(x)^2 %+d ln(x) %+d = 0" % (_n(r), _n(r)),
    ])()


def _trigonometric(r):
    f = r.choice(["ημ", "συν"])
    arg = r.choice(["x", "2x", "(x/2)", "(x + π/3)", "(3x - π/4)", "(x + 45°)"])
    val = r.choice(["0", "1", "-1", "1/2", "-1/2", "√2/2", "√3/2", "2", "1/3", "0,2"])
    return r.choice([
        lambda: "%s%s = %s" % (f, arg, val),
        lambda: "εφ%s = %s" % (arg, r.choice(["1", "-1", "√3", "0", "2"])),
        lambda: "2%s^2x %+d%s x %+d = 0" % (f, _n(r, -3, 3), f, _n(r, -3, 3)),
        lambda: "%s(%s) = %s(%s)" % (f, r.choice(["2x", "3x", "x + 1"]), f,
                                     r.choice(["x", "π/6"])),
    ])()


MAKERS = [_linear, _quadratic, _rational, _radical, _absolute, _exponential, _logarithmic,
          _trigonometric]
SEED, PER_FAMILY = 2026, 5


class Random(unittest.TestCase):
    """A fixed seed: the same equations on every run."""

    def test_seeded_equations(self):
        r = random.Random(SEED)
        for make in MAKERS:
            _faults(self, [make(r) for _ in range(PER_FAMILY)])


class StepChains(unittest.TestCase):
    """Each displayed form of a first-degree solution has the answer's solutions."""

    def test_linear_chains_are_equivalences(self):
        r = random.Random(SEED + 1)
        texts = CORPUS["linear"] + [_linear(r) for _ in range(12)]
        for text in texts:
            with self.subTest(text):
                self.assertEqual(judge_steps(text), [])

    def test_translator_reads_the_printer(self):
        self.assertEqual(tex_to_text(r"x = \dfrac{30}{5}"), "x = ((30)/(5))")
        self.assertEqual(tex_to_text(r"6\cdot \left(x - 2\right) = 0{,}5"), "6* (x - 2) = 0,5")


# --- the judge itself -----------------------------------------------------------

class Judge(unittest.TestCase):
    """Planted wrong finals are caught, right ones pass: the judge reads only the final."""

    CASES = [
        ("x^2 = 4", "x = 2", "missed the root"),
        ("x^2 = 4", r"x \in \left\{-2, 2, 3\right\}", "does not solve it"),
        ("√x = x - 2", r"x \in \left\{1, 4\right\}", "does not solve it"),
        ("1/(x-1) = 1/(x-1)", r"\text{Ταυτότητα: αληθεύει για κάθε }x \in \mathbb{R}",
         "undefined"),
        ("ln(x^2) = 2ln(x)", r"\text{Ταυτότητα: αληθεύει για κάθε }x \in \mathbb{R}",
         "undefined"),
        ("x + 1 = x", r"\text{Ταυτότητα: αληθεύει για κάθε }x \in \mathbb{R}", "false"),
        ("e^x = x + 2", r"\text{Αδύνατη (καμία λύση)}", "solves it"),
        ("ημx = 0", r"x = 2 κ\pi, \quad κ \in \mathbb{Z}", "missed the root"),
        ("x^2 = 2", r"x \in \left\{1{,}4142, -1{,}4142\right\}", "not labelled"),
        ("ln(x^2) = 2ln(x)", r"x \in \left[0,\, +\infty\right)", "is in the answer"),
        ("x^2 = 2", r"x = \sqrt{2} + \frac{1}{10^{9}}", "does not solve it"),
        ("x^2 = 2", r"x = \mathrm{what}", "cannot be read"),
        # the root 1 lies on the sampling grid, 0.92457 right beside it
        ("2x^4+2x^3-4x^2-5x+5=0", "x = 1", "missed the root x ≈ 0.924568"),
    ]

    def test_planted_faults_are_found(self):
        for text, final, what in self.CASES:
            with self.subTest(text=text, final=final):
                v = Verdict(text, {"ok": True, "final": final, "check": None}, None, x)
                ans = read_answer(final, x)
                if ans.kind == "unread":
                    v.fault("the final cannot be read")
                else:
                    _judge(v, Typed(text, x), ans)
                self.assertTrue(any(what in f for f in v.faults), v.faults)

    def test_right_answers_pass(self):
        cases = [("x^2 = 4", r"x \in \left\{-2, 2\right\}"), ("√x = x - 2", "x = 4"),
                 ("ημx = 0", r"x = κ\pi, \quad κ \in \mathbb{Z}"),
                 ("1/(x-1) = 1/(x-1)", r"\text{Αληθεύει για κάθε }x \neq 1"),
                 ("x^2 = -1", r"\text{Αδύνατη (καμία λύση)}"),
                 ("ln(x^2) = 2ln(x)", r"x \in \left(0,\, +\infty\right)"),
                 ("x^2 = 2", r"x \approx -1{,}4142, \quad x \approx 1{,}4142"),
                 ("x^2 = 2", r"x \in \left\{- \sqrt{2}, \sqrt{2}\right\} \quad\left("
                             r"\approx -1{,}4142, \approx 1{,}4142\right)"),
                 # SymPy's equals takes this root for no root; 50 digits say it is one
                 ("2^x = 3^(x-1)", r"x = - \frac{\ln 3}{- \ln 3 + \ln 2}")]
        for text, final in cases:
            with self.subTest(text=text, final=final):
                v = Verdict(text, {"ok": True, "final": final, "check": None}, None, x)
                _judge(v, Typed(text, x), read_answer(final, x))
                self.assertEqual(v.faults, [])

    def test_the_judge_does_not_touch_the_engine(self):
        # it reads the record only: nothing of the solver is imported or replaced
        import tests.engine.eqcheck as eqcheck
        with open(eqcheck.__file__, encoding="utf-8") as f:
            src = f.read()
        self.assertNotIn("engine.equations", src)
        self.assertNotIn("_final_eq", src)

# --- regressions of faults the hunt found --------------------------------------------

class Regressions(unittest.TestCase):
    def test_identity_on_a_half_line_is_not_all_reals(self):
        # SymPy takes ln(x^2) = 2 ln x for every real x
        cases = [("ln(x^2) = 2ln(x)", r"x \in \left(0,\, +\infty\right)"),
                 ("√x·√x = x", r"x \in \left[0,\, +\infty\right)"),
                 ("ln(x) - ln(x) = 0", r"x \in \left(0,\, +\infty\right)")]
        for text, final in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertNotIn(r"\mathbb{R}", r["final"])

    def test_approximations_round_their_last_digit(self):
        # 0.8660254: five digits are 0.86603, not the 0.86602 of a short binary value
        self.assertEqual(dec(sp.sqrt(3) / 2, 5), "0{,}86603")
        r = random.Random(7)
        for _ in range(300):
            v = sp.sqrt(r.randint(2, 10 ** 6)) / r.randint(1, 999)
            want = "%.4e" % float(sp.N(v, 30))
            m, e = want.split("e")
            self.assertAlmostEqual(float(dec(v, 5).replace("{,}", ".")), float(want),
                                   delta=abs(float(want)) * 1e-9, msg=str(v))

    def test_double_root_found_numerically_is_exact(self):
        # Newton stops near 0 at the double root of e^x - x - 1: not x ≈ -0.0000000329; a
        # numerical search may miss roots, so no ✓
        r = solve("e^x = x + 1")
        self.assertEqual((r["final"], r["check"]), ("x = 0", FOUND))

    def test_exact_numeric_roots_stay_exact_among_decimals(self):
        r = solve("2^x = x^2")
        self.assertEqual(r["final"], r"x \approx -0{,}76666, \quad x = 2, \quad x = 4")
        self.assertEqual(r["check"], FOUND)

    def test_incomplete_families_are_not_given(self):
        # SymPy's families of ημ3x = ημ(x/2) miss x = 2π + 4κπ; the school rule for equal
        # sines gives them all (judged over several periods)
        v = judge("ημ(3x) = ημ(x/2)")
        self.assertEqual(v.faults, [], repr(v))
        self.assertTrue(v.checked, repr(v))
        self.assertFalse(v.result["cas"])

    def test_values_wrong_for_some_parameters_are_discussed(self):
        # √x = a gives x = a² only for a ≥ 0: never x = a² for every a
        for text in ("√x = a",):
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertNotEqual(r["final"], "x = a^{2}")
                self.assertIn(r"a < 0: \; \text{αδύνατη}", r["final"])

    def test_trigonometric_parameter_answer_is_families_without_check(self):
        # the principal values alone missed every other period; |a| > 1 has no solution
        r = solve("ημx = a")
        self.assertTrue(r["ok"], r)
        self.assertIn(r"κ \in \mathbb{Z}", r["final"])
        self.assertIn(r"2 κ\pi", r["final"])
        self.assertIsNone(r["check"])

    def test_complex_members_of_a_finite_set_are_dropped(self):
        # solveset leaves (0, oo) ∩ {e^(1/2 ± i√19/2)}: no real solution, not a region
        r = solve("ln(x)^2 - ln(x) + 5 = 0")
        self.assertEqual((r["final"], r["check"]), ("\\text{Αδύνατη (καμία λύση)}", "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"))

    def test_unbounded_equations_are_answered(self):
        # the check simplified nested radicals for minutes; quartics came as Cardano's
        # formulas: numbers now, judged by the roots they round
        cases = [("√(x+7) = x^2-2", r"x \approx -2{,}0552, \quad x \approx 2{,}2451"),
                 ("(x-5)^4 = 4(5/3x+0,8)", r"x \approx 2{,}8323, \quad x \approx 7{,}7191"),
                 ("9x^2-2 = √(x+7)", r"x \approx -0{,}70777, \quad x \approx 0{,}72878"),
                 ("(x-8)^4 = |x+9|", r"x \approx 6{,}031, \quad x \approx 10{,}09"),
                 # three real roots that radicals write with i: numbers, all three
                 ("x^3 - 3x + 1 = 0",
                  r"x \approx -1{,}8794, \quad x \approx 0{,}3473, \quad x \approx 1{,}5321"),
                 ("x^3 + x - 1 = 0", r"x \approx 0{,}68233"),
                 # exact root objects of degree 34 took seconds each to evaluate
                 ("x^34 - 3x + 1 = 0", r"x \approx 0{,}33333, \quad x \approx 1{,}0216"),
                 # short radicals stay: (x - 1)^3 = 2
                 ("x^3 - 3x^2 + 3x - 3 = 0",
                  r"x = 1 + \sqrt[3]{2} \quad\left(\approx 2{,}2599\right)")]
        for text, final in cases:
            with self.subTest(text):
                v = judge(text)
                self.assertEqual(v.result["final"], final)
                self.assertEqual(v.faults, [], repr(v))
                self.assertNotIn(r"\sqrt[3]{\frac", v.result["final"])

    def test_logarithms_of_numbers_are_worked_out(self):
        cases = [("log2 + log5 = x", "x = 1"),
                 ("x + log_2(12) - log_2(3) = 0", "x = -2"),
                 ("log_2(3)·log_3(8) = x", "x = 3"),
                 # and values the solving left as such numbers
                 ("x·log5 + x·log2 = 3", "x = 3"),
                 ("(1/3)^x = 9", "x = -2")]
        for text, final in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertEqual(r["final"], final)
                self.assertEqual(judge(text).faults, [])
                if "x" not in text.split("=")[0] or text.startswith("x +"):
                    self.assertEqual(r["steps"][0]["t"],
                                     "Υπολογίζω τους λογαρίθμους των αριθμών:")
        r = solve("log2 + log5 = x^3 + 3x^2 - 4x - 12")
        self.assertEqual(r["steps"][0]["m"], r"\log 2 + \log 5 = 1")
        self.assertEqual(judge("log2 + log5 = x^3 + 3x^2 - 4x - 12").faults, [])
        # and with no unknown: the equality holds
        self.assertEqual(solve("log2 + log5 = 1")["final"], r"\text{Ισχύει}")

    def test_variable_base_at_zero_is_not_sampled_as_a_root(self):
        r = solve("x^x = 1")
        self.assertEqual((r["final"], r["check"]), ("x = 1", FOUND))


if __name__ == "__main__":
    unittest.main()
