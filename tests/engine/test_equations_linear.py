"""Linear equations by the school method, and the term-moving helpers."""
import json
import unittest

import sympy as sp

from engine.core import Out, run
from engine.equations import (IFF, _clear_num_den, _has_par, _mterm, _open_par, lin_chain,
                              split_coef)

x = sp.Symbol("x", real=True)
a = sp.Symbol("a", real=True)


def solve(text, level="gym"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


def texts(r):
    return [s["t"] for s in r["steps"]]


class LinearEquations(unittest.TestCase):
    # text, final answer, step texts that must appear (by start)
    CASES = [
        ("3(x-2) = x/2 + 4", "x = 4",
         ["<b>Απαλοιφή παρονομαστών:</b> ΕΚΠ$(2) = 2$", "<b>Βγάζω τις παρενθέσεις</b> (επιμ",
          "<b>Χωρίζω", "Κάνω <b>αναγωγή", "Διαιρώ"]),
        ("x/2 + x/3 = 5", "x = 6", ["<b>Απαλοιφή παρονομαστών:</b> ΕΚΠ$(2, 3) = 6$"]),
        ("-x = 4", "x = -4", ["Διαιρώ"]),
        ("-3(x - 2) = 12", "x = -2", ["<b>Βγάζω τις παρενθέσεις</b> (επιμ"]),
        ("5 - (x + 2) = 1", "x = 2", ["<b>Βγάζω τις παρενθέσεις</b> (το «−»"]),
        ("0,5x + 1,2 = 3", r"x = \frac{18}{5}", ["<b>Απαλοιφή παρονομαστών:</b> ΕΚΠ$(2, 5) = 10$"]),
        ("2θ + 1 = 7", "θ = 3", ["<b>Χωρίζω"]),
        ("(x+1)/3 - (x-1)/2 = 1", "x = -1", ["<b>Απαλοιφή παρονομαστών:</b> ΕΚΠ$(2, 3) = 6$"]),
        ("4x - 7 = 2x + 3", "x = 5", ["<b>Χωρίζω"]),
        ("3x = 2", r"x = \frac{2}{3}", ["Διαιρώ"]),
        ("x = 5", "x = 5", []),
    ]

    def test_solved_with_a_real_check(self):
        for text, final, starts in self.CASES:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual(r["final"], final)
                self.assertEqual(r["check"], "Επαλήθευση: βάζοντας τη λύση στην αρχική εξίσωση, τα δύο μέλη βγαίνουν ίσα ✓")
                self.assertFalse(r["cas"])
                got = texts(r)
                for st in starts:
                    self.assertTrue(any(t.startswith(st) for t in got), (st, got))

    def test_school_chain_of_the_textbook_example(self):
        r = solve("x/2 + x/3 = 5")
        maths = [s.get("m", "") for s in r["steps"]]
        self.assertIn(r"3 x + 2 x = 30", maths[0])
        self.assertIn(r"5 x = 30", maths)
        self.assertIn(r"x = \dfrac{30}{5}" + IFF + "x = 6", maths)

    def test_division_by_minus_one_is_short(self):
        r = solve("-x = 4")
        self.assertEqual(r["steps"][-1]["m"], "x = -4")

    def test_identity_and_impossible(self):
        cases = [("2(x+1) = 2x + 2", "\\text{{Ταυτότητα: αληθεύει για κάθε }}{x} \\in \\mathbb{{R}}".format(x="x"), "Έλεγχος με τον υπολογιστή: αληθεύει για κάθε {name} ✓".format(name="x"),
                  "Η εξίσωση γίνεται $0{x} = 0$, που αληθεύει για κάθε ${x}$: είναι <b>ταυτότητα</b> (αόριστη).".format(x="x")),
                 ("2x + 1 = 2x + 3", "\\text{Αδύνατη (καμία λύση)}", "Έλεγχος με τον υπολογιστή: πράγματι δεν έχει λύση ✓", "Η εξίσωση γίνεται $0{x} = {b}$, που δεν αληθεύει για κανένα ${x}$: είναι <b>αδύνατη</b>.".format(x="x", b="2")),
                 ("3(x - 1) - 3x = -3", "\\text{{Ταυτότητα: αληθεύει για κάθε }}{x} \\in \\mathbb{{R}}".format(x="x"), "Έλεγχος με τον υπολογιστή: αληθεύει για κάθε {name} ✓".format(name="x"),
                  "Η εξίσωση γίνεται $0{x} = 0$, που αληθεύει για κάθε ${x}$: είναι <b>ταυτότητα</b> (αόριστη).".format(x="x"))]
        for text, final, check, last in cases:
            with self.subTest(text):
                r = solve(text)
                self.assertTrue(r["ok"], r)
                self.assertEqual((r["final"], r["check"]), (final, check))
                self.assertEqual(r["steps"][-1]["t"], last)
                self.assertFalse(r["cas"])

    def test_identity_shows_distributive_step(self):
        r = solve("2(x+1) = 2x + 2")
        self.assertTrue(texts(r)[0].startswith("<b>Βγάζω τις παρενθέσεις</b> (επιμ"))

    def test_answer_is_right(self):
        # every answer, put back into the typed equation, makes the sides equal
        from engine.core import P
        for text, final, _ in self.CASES:
            with self.subTest(text):
                var, val = final.split(" = ")
                sym = sp.Symbol(var, real=True)
                l, r = text.split("=")
                v = sp.sympify(val.replace(r"\frac{18}{5}", "18/5").replace(r"\frac{2}{3}", "2/3"))
                self.assertEqual(sp.simplify((P(l) - P(r)).subs(sym, v)), 0)


class Helpers(unittest.TestCase):
    def test_split_coef(self):
        half = sp.Mul(x, sp.Pow(2, -1, evaluate=False), evaluate=False)
        cases = [(sp.Integer(5), (5, 1)),
                 (sp.Mul(3, sp.Add(x, -2, evaluate=False), evaluate=False), (3, x - 2)),
                 (half, (sp.Rational(1, 2), x)),
                 (sp.Pow(2, 3, evaluate=False), (8, 1)),
                 (x, (1, x))]
        for term, (c, b) in cases:
            with self.subTest(str(term)):
                got = split_coef(term)
                self.assertEqual(got[0], c)
                self.assertEqual(sp.simplify(got[1] - b), 0)

    def test_mterm_and_has_par(self):
        t = _mterm(6, x - 2)
        self.assertTrue(_has_par(t))
        self.assertEqual(sp.expand(t), 6 * x - 12)
        self.assertEqual(_mterm(4, sp.S.One), 4)
        self.assertEqual(_mterm(3, x), 3 * x)
        self.assertFalse(_has_par(3 * x))
        self.assertTrue(_has_par(sp.Pow(x + 1, 2, evaluate=False)))

    def test_inequality_gets_the_sense_remark(self):
        out = Out()
        half = sp.Mul(x, sp.Pow(2, -1, evaluate=False), evaluate=False)
        _clear_num_den(out, [half], [sp.Integer(3)], x, "<")
        self.assertIn(" (με θετικό αριθμό, άρα η φορά μένει ίδια)", out.steps[0]["t"])
        out = Out()
        _clear_num_den(out, [half], [sp.Integer(3)], x, "=")
        self.assertNotIn(" (με θετικό αριθμό, άρα η φορά μένει ίδια)", out.steps[0]["t"])

    def test_no_denominators_no_step(self):
        out = Out()
        self.assertEqual(_clear_num_den(out, [2 * x], [sp.Integer(3)], x), ([2 * x], [3]))
        self.assertEqual(out.steps, [])

    def test_only_zero_term_is_kept(self):
        out = Out()
        lt, rt = _open_par(out, [sp.Add(x, -x, evaluate=False)], [sp.Integer(0)])
        self.assertEqual(lt, [0])
        self.assertEqual(rt, [0])


class Chain(unittest.TestCase):
    def test_forms(self):
        cases = [
            ((2 * x, 4), "2 x = 4" + IFF + r"x = \dfrac{4}{2}" + IFF + "x = 2"),
            ((3 * x, 2), "3 x = 2" + IFF + r"x = \frac{2}{3}"),
            ((x - 1, 0), "x - 1 = 0" + IFF + "x = 1"),
            ((-x, 3), "- x = 3" + IFF + "x = -3"),
            ((sp.Add(2 * x, 1, evaluate=False), sp.Add(x, 4, evaluate=False)),
             "2 x + 1 = x + 4" + IFF + "2 x - x = 4 - 1" + IFF + "x = 3"),
        ]
        for (l, r), want in cases:
            with self.subTest(want):
                self.assertEqual(lin_chain(l, r, x), want)

    def test_not_first_degree(self):
        self.assertIsNone(lin_chain(x ** 2, 4, x))
        self.assertIsNone(lin_chain(a * x, 3, x))
        self.assertIsNone(lin_chain(x + a, 0, x))

    def test_symbols_allowed_and_name(self):
        self.assertEqual(lin_chain(x + a, 0, x, allow_sym=True), "a + x = 0" + IFF + "x = - a")
        self.assertEqual(lin_chain(2 * x, 1, x, name=r"\text{ημ}\,x"),
                         r"2 \text{ημ}\,x = 1" + IFF + r"\text{ημ}\,x = \frac{1}{2}")


if __name__ == "__main__":
    unittest.main()
