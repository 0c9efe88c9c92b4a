"""Absolute-value, radical and power equations by the school method.

Every answer is judged independently (tests/engine/eqcheck.py: substitution at high
precision, sampling for missed roots), never by the engine's own check.
"""
import json
import unittest

import sympy as sp

from engine.core import run
from engine.core import EV, P, split_rel
from tests.engine.eqcheck import judge, tex_to_text

CHK_ONE = "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"
CHK_MANY = "Επαλήθευση: βάζοντας κάθε λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓"
CHK_NONE = "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓"
CHK_REGION = "Επαλήθευση: δοκιμαστικές τιμές από το σύνολο των λύσεων επαληθεύουν την εξίσωση ✓"
NONE = r"\text{Αδύνατη (καμία λύση)}"


def solve(text, level="l1"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


def texts(r):
    return [s["t"] for s in r["steps"]]


class SchoolMethods(unittest.TestCase):
    # text, final, check, step texts that must appear (by start)
    CASES = [
        # absolute values
        ("|3x-1| = 5", r"x \in \left\{- \frac{4}{3}, 2\right\}", CHK_MANY,
         [r"Ισχύει $|α| = θ \Leftrightarrow α = θ$ ή $α = -θ$"]),
        ("|2x-1| = 3", r"x \in \left\{-1, 2\right\}", CHK_MANY, []),
        ("|x-4| = 2x+1", "x = 1", CHK_ONE,
         [r"Πρέπει $2 x + 1 \geq 0$", r"Απορρίπτονται (δεν ικανοποιούν $2 x + 1 \geq 0$): $x = -5$."]),
        ("|x-1| + |x+2| = 5", r"x \in \left\{-3, 2\right\}", CHK_MANY,
         ["Υπάρχουν περισσότερα από ένα απόλυτα", "<b>1η περίπτωση:</b> $x < -2$",
          r"<b>2η περίπτωση:</b> $-2 \leq x < 1$", r"<b>3η περίπτωση:</b> $x \geq 1$"]),
        ("|x-1| + |x+1| = 2", r"x \in \left[-1,\, 1\right]", CHK_REGION,
         ["Ενώνω τις λύσεις όλων των περιπτώσεων."]),
        ("|x| = -2", NONE, CHK_NONE, ["Μια απόλυτη τιμή δεν είναι ποτέ αρνητική"]),
        ("|x-1| = -2", NONE, CHK_NONE, []),
        ("|x-1| = |2x+1|", r"x \in \left\{-2, 0\right\}", CHK_MANY,
         [r"Ισχύει $|α| = |β| \Leftrightarrow α = β$ ή $α = -β$:"]),
        ("2|x-3| + 1 = 7", r"x \in \left\{0, 6\right\}", CHK_MANY, ["Απομονώνω την απόλυτη τιμή:"]),
        ("||x-1|-2| = 1", r"x \in \left\{-2, 0, 2, 4\right\}", CHK_MANY,
         ["Υπάρχει απόλυτο μέσα σε απόλυτο"]),
        ("|x+2| = 0", "x = -2", CHK_ONE, [r"Ισχύει $|α| = 0 \Leftrightarrow α = 0$:"]),
        # |f| = g that holds on a whole interval goes on to the cases
        ("|x| + x = 0", r"x \in \left(-\infty,\, 0\right]", CHK_REGION, ["Ο άγνωστος υπάρχει και έξω"]),
        ("|x^2-1| = x^2-1", r"x \in \left(-\infty,\, -1\right] \cup \left[1,\, +\infty\right)",
         CHK_REGION, []),
        # square roots
        ("√(2x+3) = x", "x = 3", CHK_ONE, ["<b>Περιορισμοί:</b> $2 x + 3 \\geq 0$ (υπόρριζο)"]),
        ("√(x+3) = x - 3", "x = 6", CHK_ONE,
         ["Ελέγχω τους περιορισμούς: απορρίπτεται $x = 1$."]),
        ("√(x-1) = -2", NONE, CHK_NONE, ["Το δεύτερο μέλος είναι αρνητικό"]),
        ("√(x+7) - √x = 1", "x = 9", CHK_ONE,
         ["Αφήνω <b>μόνη της τη μία ρίζα</b>", "Έμεινε <b>μία</b> ρίζα.",
          "Όταν υψώνω στο τετράγωνο μπορεί να εμφανιστούν <b>ξένες ρίζες</b>"]),
        ("sqrt(3x+1) - sqrt(x+4) = 1", "x = 5", CHK_ONE, []),
        # no root is left after the first squaring
        ("√x = √(2x-1)", "x = 1", CHK_ONE, ["Όταν υψώνω στο τετράγωνο"]),
        ("√(x-1) + √(x-2) = 0", NONE, CHK_NONE, []),
        ("x - 3√x + 2 = 0", r"x \in \left\{1, 4\right\}", CHK_MANY, []),
        # powers
        ("x^3 = -8", "x = -2", CHK_ONE, ["Ο εκθέτης $3$ είναι <b>περιττός</b> και το δεύτερο μέλος"]),
        ("(x-1)^3 = -8", "x = -1", CHK_ONE, []),
        ("(2x+1)^4 = -1", NONE, CHK_NONE, ["Μια δύναμη με <b>άρτιο</b> εκθέτη"]),
        ("(x-3)^2 = 0", "x = 3", CHK_ONE, ["Μια δύναμη είναι $0$ μόνο όταν"]),
        ("2(x+1)^2 - 18 = 0", r"x \in \left\{-4, 2\right\}", CHK_MANY,
         ["Απομονώνω τη δύναμη", "Ο εκθέτης $2$ είναι <b>άρτιος</b>"]),
        # the school convention: a rational exponent needs a non-negative base, -8 is no root
        ("x^(2/3) = 4", "x = 8", CHK_ONE, [r"<b>Περιορισμός:</b> $x \geq 0$"]),
        ("x^(3/2) = -1", NONE, None, ["Το δεύτερο μέλος είναι αρνητικό"]),
    ]

    def test_solved_by_the_school_method(self):
        for text, final, check, starts in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                if check is not None:
                    self.assertEqual(r["check"], check)
                self.assertFalse(r["cas"])
                got = texts(r)
                for st in starts:
                    self.assertTrue(any(t.startswith(st) for t in got), (st, got))

    def test_answers_judged_independently(self):
        for text, _final, _check, _starts in self.CASES:
            if text.startswith("x^("):
                continue  # the judge reads x^(2/3) over the reals: the convention differs
            with self.subTest(text):
                self.assertEqual(judge(text, "l1").faults, [])

    def test_a_region_holds_inside_and_nowhere_else(self):
        r = solve("|x-1| + |x+1| = 2")
        self.assertEqual(r["final"], r"x \in \left[-1,\, 1\right]")
        for k in range(-40, 41):
            v = sp.Rational(k, 10)
            holds = abs(v - 1) + abs(v + 1) == 2
            self.assertEqual(holds, -1 <= v <= 1, v)

    def test_rejected_values_are_roots_of_the_squared_equation_only(self):
        # x = 1 solves x + 3 = (x - 3)^2 but not the equation: it must not be in the answer
        r = solve("√(x+3) = x - 3")
        self.assertNotIn("1", r["final"].replace("x = 6", ""))


class Fallbacks(unittest.TestCase):
    def test_e_to_x_equals_x_is_impossible_with_the_sampling_check(self):
        r = solve("e^x = x", "l3")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["final"], NONE)
        self.assertFalse(r["cas"])
        self.assertEqual(judge("e^x = x", "l3").faults, [])

    def test_x_to_the_x(self):
        r = solve("x^x = 27", "l3")
        self.assertEqual(r["final"], "x = 3")
        self.assertFalse(r["cas"])


CHK_PARAM_ONE = "Επαλήθευση: η λύση ικανοποιεί την εξίσωση για κάθε τιμή της παραμέτρου ✓"
CHK_PARAM_CASES = "Επαλήθευση: η λύση ικανοποιεί την εξίσωση και οι ειδικές περιπτώσεις ελέγχθηκαν ✓"
SAMPLES = (-3, -1, 0, sp.Rational(1, 2), 1, 2, sp.Rational(7, 3), 5)


def _rows(final):
    """(answer, conditions) rows of a cases final; one bare answer holds everywhere."""
    if not final.startswith(r"\begin{cases}"):
        return [(final, [])]
    body = final[len(r"\begin{cases} "):-len(r" \end{cases}")]
    rows = []
    for row in body.split(r" \\ "):
        ans, cond = row.split(", & ")
        rows.append((ans, cond.split(", ")))
    return rows


def _holds(cond, p, v):
    lhs, rhs = cond.split(r" \neq ") if r"\neq" in cond else cond.split(" = ")
    same = sp.sympify(P(tex_to_text(rhs))) == v
    return not same if r"\neq" in cond else same


def _expected(text, x, p, v):
    """The real solution set of the typed equation at p = v, by the algebra system."""
    sides, _ = split_rel(text)
    le, re_ = [EV(P(t, evaluate=False)).subs(p, v) for t in sides]
    if le.has(sp.zoo, sp.nan) or re_.has(sp.zoo, sp.nan):
        return sp.S.EmptySet   # undefined at this value: no solution
    return sp.solveset(sp.together(le - re_), x, sp.S.Reals)


class Parameters(unittest.TestCase):
    # text, parameter, final, check
    CASES = [
        ("(m-1)x = m^2-1", "m",
         r"\begin{cases} x = m + 1, & m \neq 1 \\ \text{ταυτότητα}, & m = 1 \end{cases}",
         CHK_PARAM_CASES),
        ("λx = 2", "λ",
         r"\begin{cases} x = \frac{2}{λ}, & λ \neq 0 \\ \text{αδύνατη}, & λ = 0 \end{cases}",
         CHK_PARAM_CASES),
        # a parameter in a denominator is a restriction: no solution for a = 0
        ("x/a = 3", "a",
         r"\begin{cases} x = 3 a, & a \neq 0 \\ \text{αδύνατη}, & a = 0 \end{cases}",
         CHK_PARAM_CASES),
        ("m(m-1)x = m", "m",
         r"\begin{cases} x = \frac{1}{m - 1}, & m \neq 0, m \neq 1 \\ \text{ταυτότητα}, & m = 0 "
         r"\\ \text{αδύνατη}, & m = 1 \end{cases}", CHK_PARAM_CASES),
        ("(m^2+1)x = m", "m", r"x = \frac{m}{m^{2} + 1}", CHK_PARAM_ONE),
        # the unknown in a denominator: x = 2a is the forbidden value x = a when a = 0
        ("x/(x-a) = 2", "a",
         r"\begin{cases} x = 2 a, & a \neq 0 \\ \text{αδύνατη}, & a = 0 \end{cases}",
         CHK_PARAM_CASES),
        ("(x+m)/(x-1) = 2", "m",
         r"\begin{cases} x = m + 2, & m \neq -1 \\ \text{αδύνατη}, & m = -1 \end{cases}",
         CHK_PARAM_CASES),
        ("1/(x-a) = 1", "a", "x = a + 1",
         "Επαλήθευση: η λύση ικανοποιεί την εξίσωση για κάθε επιτρεπτή τιμή της παραμέτρου ✓"),
        ("2x + a = 5", "a", r"x = - \frac{a}{2} + \frac{5}{2}", CHK_PARAM_ONE),
    ]

    def test_cases_of_the_parameter(self):
        x = sp.Symbol("x", real=True)
        for text, name, final, check in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], check)
                self.assertIsNone(r["note"])
                p = [s_ for s_ in EV(P(text.split("=")[0], evaluate=False) - P(
                    text.split("=")[1], evaluate=False)).free_symbols if s_.name == name][0]
                x = [s_ for s_ in EV(P(text.split("=")[0], evaluate=False)).free_symbols
                     if s_.name == "x"][0]
                rows = _rows(r["final"])
                for v in SAMPLES + tuple(sp.sympify(P(tex_to_text(c.split(" = ")[1])))
                                         for _a, cs in rows for c in cs if " = " in c):
                    got = [a for a, cs in rows if all(_holds(c, p, v) for c in cs)]
                    self.assertEqual(len(got), 1, (v, rows))
                    want = _expected(text, x, p, v)
                    if got[0] == r"\text{αδύνατη}":
                        self.assertEqual(want, sp.S.EmptySet, v)
                    elif got[0] == r"\text{ταυτότητα}":
                        self.assertEqual(want, sp.S.Reals, v)
                    else:
                        val = P(tex_to_text(got[0].split(" = ", 1)[1])).subs(p, v)
                        self.assertEqual(want, sp.FiniteSet(sp.nsimplify(val)), v)

    QUAD = [
        ("x^2 - 2x + m = 0",
         r"\begin{array}{l}m < 1: \; x = - \sqrt{- m + 1} + 1 \;\text{ ή }\; x = \sqrt{- m + 1} + 1 "
         r"\\[4pt] m = 1: \; x = 1 \text{ (διπλή)} \\[4pt] m > 1: \; \text{αδύνατη στο } "
         r"\mathbb{R}\end{array}"),
        # the leading coefficient vanishes at m = 0: a first-degree row of its own
        ("m x^2 + 2x + 1 = 0", None),
        ("(m-1)x^2 - 2m x + m + 2 = 0", None),
        ("x^2 + m x + 1 = 0", None),
        ("x^2 - 2m x + m^2 = 0", r"x = m \text{ (διπλή)}"),
        ("x^2 - a x = 0", None),
        # an absolute value equal to an expression of the parameter: by its sign
        ("|x-1| = a", r"\begin{array}{l}a < 0: \; \text{αδύνατη} \\[4pt] a = 0: \; x = 1 "
                      r"\\[4pt] a > 0: \; x = - a + 1 \;\text{ ή }\; x = a + 1\end{array}"),
        ("|2x+1| = m - 3", None),
        ("|x| = a^2", None),
    ]

    def test_second_degree_and_absolute_value_by_signs(self):
        for text, final in self.QUAD:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                if final:
                    self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], "Έλεγχος με τον υπολογιστή για δοκιμαστικές τιμές "
                                             "της παραμέτρου ✓")
                self.assertFalse(r["cas"])
                v = judge(text, "l1")
                self.assertEqual(v.faults, [], repr(v))

    def test_cases_judged_independently(self):
        for text, _name, _final, _check in self.CASES:
            with self.subTest(text):
                v = judge(text, "l1")
                self.assertEqual(v.faults, [], repr(v))

    def test_the_judge_refutes_a_wrong_row(self):
        from tests.engine.eqcheck import Typed, Verdict, _judge_params, read_answer
        from tests.engine.eqcheck import unknown_of
        wrong = (r"\begin{array}{l}m < 1: \; \text{αδύνατη στο } \mathbb{R} \\[4pt] m = 1: \; "
                 r"x = 1 \text{ (διπλή)} \\[4pt] m > 1: \; \text{αδύνατη στο } \mathbb{R}\end{array}")
        x = unknown_of("x^2 - 2x + m = 0", "x = 1")
        t = Typed("x^2 - 2x + m = 0", x)
        ans = read_answer(wrong, x)
        self.assertEqual(ans.kind, "cases")
        v = Verdict("x^2 - 2x + m = 0", {"check": "✓"}, ans, x)
        _judge_params(v, t, ans)
        self.assertTrue(v.faults)

    def test_more_parameters_than_one_keep_the_note_and_no_check(self):
        r = solve("a x = b")
        self.assertTrue(r["ok"], r)
        self.assertIsNone(r["check"])
        self.assertIn("δεν εξετάζονται", r["note"])


if __name__ == "__main__":
    unittest.main()
