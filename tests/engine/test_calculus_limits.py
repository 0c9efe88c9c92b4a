"""Limits through the engine's entry: values, named steps, failures and the checks.

Every expected value is confirmed apart from the engine: the same function written with
mpmath is evaluated nearer and nearer the point, from each side asked (50 digits), and the
table's value must be where those numbers go.
"""
import json
import unittest
from unittest import mock

import mpmath as mp
import sympy as sp

from engine.core import run, sym
from engine.calculus import limit_texts as T

mp.mp.dps = 50
INF = mp.inf
X = sym("x")


def ask(text, at="0", side="", **extra):
    q = {"kind": "lim", "text": text, "at": at, "side": side, "level": "l3"}
    q.update(extra)
    return json.loads(run(json.dumps(q, ensure_ascii=False)))


# --- the independent reference -----------------------------------------------------------

def points(a, s, ks=(4, 6, 8, 10)):
    """Points nearer and nearer a from side s ("-"/"+"), or farther out at ±∞."""
    if a == INF:
        return [mp.mpf(10) ** k for k in ks]
    if a == -INF:
        return [-mp.mpf(10) ** k for k in ks]
    sign = 1 if s == "+" else -1
    return [a + sign * mp.mpf(10) ** (-k) for k in ks]


def tends(fn, a, s, v):
    """True when fn's values from side s go to v (a number or ±inf)."""
    vals = [fn(p) for p in points(a, s)]
    if any(isinstance(u, mp.mpc) and abs(u.imag) > 1e-30 for u in vals):
        return False
    vals = [mp.re(u) for u in vals]
    if v in (INF, -INF):
        sign = 1 if v == INF else -1
        return all(sign * u > 0 for u in vals) and abs(vals[-1]) > 10 * abs(vals[0]) \
            and abs(vals[-1]) > 1e3 or (all(sign * u > 0 for u in vals)
                                        and all(abs(q) > abs(p) for p, q in zip(vals, vals[1:]))
                                        and abs(vals[-1]) > 15)
    errs = [abs(u - v) for u in vals]
    return errs[-1] < 1e-3 * (1 + abs(v)) and errs[-1] <= errs[0]


def sides_of(a, side):
    if a in (INF, -INF):
        return ["+"]
    return [side] if side else ["-", "+"]


def no_limit(fn, a):
    """True when the numbers show no two-sided limit: the sides go apart, or the values keep
    sweeping an interval of width above 1 however near the point."""
    if a in (INF, -INF):
        near = [mp.mpf(10) ** 6 + j * mp.mpf("0.37") for j in range(40)]
        vals = [fn(p) for p in near]
        return max(vals) - min(vals) > 1
    left = [fn(p) for p in points(a, "-")]
    right = [fn(p) for p in points(a, "+")]
    if abs(left[-1] - right[-1]) > 0.5 * (1 + min(abs(left[-1]), abs(right[-1]))):
        return True
    near = [a + mp.mpf(10) ** -6 * (1 + mp.mpf(j) / 7) for j in range(40)]
    vals = [fn(p) for p in near]
    return max(vals) - min(vals) > 1


# (text, at, side, the function in mpmath, value, its LaTeX)
VALUES = [
    ("(x^2-4)/(x-2)", "2", "", lambda x: (x ** 2 - 4) / (x - 2), 4, "4"),
    ("(√(x+1)-1)/x", "0", "", lambda x: (mp.sqrt(x + 1) - 1) / x, mp.mpf(1) / 2,
     r"\frac{1}{2}"),
    ("(2x^2+1)/(3x^2-x)", "∞", "", lambda x: (2 * x ** 2 + 1) / (3 * x ** 2 - x),
     mp.mpf(2) / 3, r"\frac{2}{3}"),
    ("√(x^2+x)-x", "∞", "", lambda x: mp.sqrt(x ** 2 + x) - x, mp.mpf(1) / 2, r"\frac{1}{2}"),
    ("√x", "0", "", mp.sqrt, 0, "0"),
    ("x·ημ(1/x)", "0", "", lambda x: x * mp.sin(1 / x), 0, "0"),
    ("x^x", "0", "+", lambda x: x ** x, 1, "1"),
    ("e^x-x", "∞", "", lambda x: mp.exp(x) - x, INF, r"+\infty"),
    ("ημx/x", "0", "", lambda x: mp.sin(x) / x, 1, "1"),
    ("(1+1/x)^x", "∞", "", lambda x: (1 + 1 / x) ** x, mp.e, "e"),
    ("1/x^2", "0", "+", lambda x: 1 / x ** 2, INF, r"+\infty"),
    ("1/(x-1)", "1", "-", lambda x: 1 / (x - 1), -INF, r"-\infty"),
    ("|x-1|/(x-1)", "1", "+", lambda x: abs(x - 1) / (x - 1), 1, "1"),
    ("x ln x", "0", "+", lambda x: x * mp.log(x), 0, "0"),
    ("ln x", "0", "+", mp.log, -INF, r"-\infty"),
    ("ln(x^2+1)", "∞", "", lambda x: mp.log(x ** 2 + 1), INF, r"+\infty"),
    ("(x+ημx)/(2x-1)", "∞", "", lambda x: (x + mp.sin(x)) / (2 * x - 1), mp.mpf(1) / 2,
     r"\frac{1}{2}"),
    ("(x+ημx)/x", "∞", "", lambda x: (x + mp.sin(x)) / x, 1, "1"),
    ("(x^3-1)/(x^2-1)", "1", "", lambda x: (x ** 3 - 1) / (x ** 2 - 1), mp.mpf(3) / 2,
     r"\frac{3}{2}"),
    ("(x-3)/(√(x+1)-2)", "3", "", lambda x: (x - 3) / (mp.sqrt(x + 1) - 2), 4, "4"),
    ("(1-συνx)/x^2", "0", "", lambda x: (1 - mp.cos(x)) / x ** 2, mp.mpf(1) / 2,
     r"\frac{1}{2}"),
    ("εφx/x", "0", "", lambda x: mp.tan(x) / x, 1, "1"),
    ("(e^x-1)/x", "0", "", lambda x: (mp.exp(x) - 1) / x, 1, "1"),
    ("(2^x-1)/x", "0", "", lambda x: (2 ** x - 1) / x, mp.log(2), r"\ln 2"),
    ("ln(x)/x", "∞", "", lambda x: mp.log(x) / x, 0, "0"),
    ("x^2/e^x", "∞", "", lambda x: x ** 2 / mp.exp(x), 0, "0"),
    ("x^2 e^x", "-∞", "", lambda x: x ** 2 * mp.exp(x), 0, "0"),
    ("2^x", "-∞", "", lambda x: 2 ** x, 0, "0"),
    ("√(x+1)-√x", "∞", "", lambda x: mp.sqrt(x + 1) - mp.sqrt(x), 0, "0"),
    ("√(x^2+1)/x", "-∞", "", lambda x: mp.sqrt(x ** 2 + 1) / x, -1, "-1"),
    ("(3x^3-x)/(x^2+1)", "-∞", "", lambda x: (3 * x ** 3 - x) / (x ** 2 + 1), -INF,
     r"-\infty"),
    ("(1+2/x)^x", "∞", "", lambda x: (1 + 2 / x) ** x, mp.e ** 2, "e^{2}"),
    ("x^(1/x)", "∞", "", lambda x: x ** (1 / x), 1, "1"),
    ("ln(x)-ln(x+1)", "∞", "", lambda x: mp.log(x) - mp.log(x + 1), 0, "0"),
    ("x-ln x", "∞", "", lambda x: x - mp.log(x), INF, r"+\infty"),
    ("x^2 συν(1/x)", "0", "", lambda x: x ** 2 * mp.cos(1 / x), 0, "0"),
    ("√(1-x^2)", "1", "", lambda x: mp.sqrt(1 - x ** 2), 0, "0"),
    ("log_2(x)", "∞", "", lambda x: mp.log(x, 2), INF, r"+\infty"),
    ("x/(x^2+1)", "0,5", "", lambda x: x / (x ** 2 + 1), mp.mpf(2) / 5, r"\frac{2}{5}"),
    ("5", "∞", "", lambda x: mp.mpf(5), 5, "5"),
    ("x·σφx", "0", "", lambda x: x * mp.cot(x), 1, "1"),
    ("x(e^(1/x)-1)", "∞", "", lambda x: x * (mp.exp(1 / x) - 1), 1, "1"),
    ("x·ημ(1/x)", "∞", "", lambda x: x * mp.sin(1 / x), 1, "1"),
    # a value the printer writes with \text{ημ}: still a value, not "does not exist"
    ("ημx+x^3", "1", "", lambda x: mp.sin(x) + x ** 3, mp.sin(1) + 1, r"\text{ημ}\,1 + 1"),
    ("x·√(1/x^2+1)", "0", "-", lambda x: x * mp.sqrt(1 / x ** 2 + 1), -1, "-1"),
    ("(x-1)√(1/(x-1)^3)", "1", "+", lambda x: (x - 1) * mp.sqrt(1 / (x - 1) ** 3), INF,
     r"+\infty"),
]

ONLY_RIGHT = {("√x", "0"): "+", ("√(1-x^2)", "1"): "-"}

# (text, at, the function in mpmath, the check's reason)
NO_LIMIT = [
    ("1/x", "0", lambda x: 1 / x, T.CHK_SIDES),
    ("ημ(1/x)", "0", lambda x: mp.sin(1 / x), T.CHK_OSC),
    ("συν(1/x)", "0", lambda x: mp.cos(1 / x), T.CHK_OSC),
    ("e^(1/x)/(x+1)", "0", lambda x: mp.exp(1 / x) / (x + 1), T.CHK_SIDES),
    ("e^(1/x)", "0", lambda x: mp.exp(1 / x), T.CHK_SIDES),
    ("|x|/x", "0", lambda x: abs(x) / x, T.CHK_SIDES),
    ("εφx", "π/2", mp.tan, T.CHK_SIDES),
    ("(x^2+1)/(x-1)", "1", lambda x: (x ** 2 + 1) / (x - 1), T.CHK_SIDES),
    ("1/ln x", "1", lambda x: 1 / mp.log(x), T.CHK_SIDES),
    ("ημx", "∞", mp.sin, T.CHK_OSC),
]


def point(at):
    return {"∞": INF, "-∞": -INF, "π/2": mp.pi / 2, "0,5": mp.mpf("0.5")}.get(at) \
        if at in ("∞", "-∞", "π/2", "0,5") else mp.mpf(at)


class Values(unittest.TestCase):
    def test_the_table_is_right_by_the_numbers(self):
        for text, at, side, fn, v, _ in VALUES:
            sides = [ONLY_RIGHT[(text, at)]] if (text, at) in ONLY_RIGHT else \
                sides_of(point(at), side)
            for s in sides:
                with self.subTest(text=text, at=at, side=s):
                    self.assertTrue(tends(fn, point(at), s, v))

    def test_each_value_with_a_check(self):
        for text, at, side, _, _, tex in VALUES:
            with self.subTest(text=text, at=at, side=side):
                r = ask(text, at, side)
                self.assertTrue(r["ok"], r.get("err"))
                self.assertTrue(r["final"].endswith(" = " + tex), r["final"])
                self.assertIn("✓", r["check"] or "")
                self.assertTrue(r["steps"])

    def test_no_limit(self):
        for text, at, fn, reason in NO_LIMIT:
            with self.subTest(text=text, at=at):
                self.assertTrue(no_limit(fn, point(at)))
                r = ask(text, at)
                self.assertTrue(r["ok"], r.get("err"))
                self.assertTrue(r["final"].startswith(r"\text{Το } \lim_{"), r["final"])
                self.assertTrue(r["final"].endswith(r"\;\text{δεν υπάρχει}"))
                self.assertEqual(r["check"], reason)

    def test_sides_of_a_limit_that_does_not_exist(self):
        cases = [("1/x", "0", lambda x: 1 / x, (r"-\infty", -INF), (r"+\infty", INF)),
                 ("e^(1/x)/(x+1)", "0", lambda x: mp.exp(1 / x) / (x + 1), ("0", 0),
                  (r"+\infty", INF)),
                 ("|x|/x", "0", lambda x: abs(x) / x, ("-1", -1), ("1", 1))]
        for text, at, fn, (ltex, lv), (rtex, rv) in cases:
            for side, tex, v in (("-", ltex, lv), ("+", rtex, rv)):
                with self.subTest(text=text, side=side):
                    self.assertTrue(tends(fn, point(at), side, v))
                    r = ask(text, at, side)
                    self.assertTrue(r["final"].endswith(" = " + tex), r["final"])
                    self.assertIn("✓", r["check"])

    def test_the_point_and_its_forms(self):
        cases = [("x^2", "", "", "0"), ("x^2", "3", "", "9"), ("x^2+1", "-1/2", "",
                                                             r"\frac{5}{4}"),
                 ("1/x", "άπειρο", "", "0"), ("1/x", "inf", "", "0"), ("x", "e", "", "e"),
                 ("x^2", "π", "", r"\pi^{2}"), ("1/x", "+∞", "-", "0")]
        for text, at, side, tex in cases:
            with self.subTest(text=text, at=at):
                r = ask(text, at, side)
                self.assertTrue(r["final"].endswith(" = " + tex), r["final"])

    def test_the_head_and_the_input(self):
        r = ask("√x", "0")
        self.assertEqual(r["input"], r"\lim_{x \to 0} \sqrt{x}")
        self.assertTrue(r["final"].startswith(r"\lim_{x \to 0} \sqrt{x} = "))
        self.assertEqual(r["check"], T.CHK_SAME + T.CHK_SIDE.format(side=T.FROM_RIGHT))
        r = ask("x+1", "2", "-")
        self.assertEqual(r["input"], r"\lim_{x \to 2^{-}} \left(x + 1\right)")
        r = ask("1/x", "∞", "+")
        self.assertEqual(r["input"], r"\lim_{x \to +\infty} \frac{1}{x}")


# (text, at, side, the texts that must appear among the steps, in order)
STEPS = [
    ("(x^2-4)/(x-2)", "2", "", ["απροσδιόριστη μορφή", "Παραγοντοποιώ αριθμητή και παρονομαστή",
                                "απλοποιώ τον παράγοντα", "<b>αντικατάσταση</b>"]),
    ("(√(x+1)-1)/x", "0", "", ["απροσδιόριστη μορφή", "Ο αριθμητής έχει ρίζα",
                               "<b>αντικατάσταση</b>"]),
    ("(x-3)/(√(x+1)-2)", "3", "", ["Ο παρονομαστής έχει ρίζα"]),
    ("(2x^2+1)/(3x^2-x)", "∞", "", ["<b>μεγιστοβάθμιων όρων</b>"]),
    ("x^3-2x", "-∞", "", ["<b>μεγιστοβάθμιου όρου</b>"]),
    ("√(x^2+x)-x", "∞", "", ["<b>συζυγή παράσταση</b>", "βγάζω από κάθε ρίζα",
                             "Βγάζω κοινό παράγοντα τη μεγαλύτερη δύναμη"]),
    ("1/x", "0", "", ["Εξετάζω τα πλευρικά όρια", "Τα πλευρικά όρια είναι διαφορετικά"]),
    ("1/x^2", "0", "+", ["κανόνας των προσήμων"]),
    ("√x", "0", "", ["Η συνάρτηση ορίζεται μόνο <b>δεξιά</b>"]),
    ("ημ(1/x)", "0", "", ["η γωνία", "<b>το όριο δεν υπάρχει</b>"]),
    ("x·ημ(1/x)", "0", "", ["<b>φραγμένο</b>", "Πολλαπλασιάζω με το", "ίδιο όριο",
                            "<b>κριτήριο παρεμβολής</b>"]),
    ("(x+ημx)/(2x-1)", "∞", "", ["<b>φραγμένος</b>", "<b>κριτήριο παρεμβολής</b>",
                                 "Παίρνω το όριο κάθε όρου"]),
    ("x^x", "0", "+", ["<b>και στη βάση και στον εκθέτη</b>", "όριο του <b>εκθέτη</b>",
                       "De L'Hospital", "η $e^u$ είναι συνεχής"]),
    ("ημx/x", "0", "", ["De L'Hospital", "γνωστό βασικό όριο"]),
    ("ln x", "0", "+", ["Γνωστό όριο της λογαριθμικής συνάρτησης"]),
    ("ln(x^2+1)", "∞", "", ["Θέτω $u = x^{2} + 1$"]),
    ("e^(1/x)", "0", "", ["Από αριστερά", "Από δεξιά", "Τα πλευρικά όρια είναι διαφορετικά ("]),
    ("|x|/x", "0", "", ["Για $x < 0$", "Για $x > 0$", "Τα πλευρικά όρια είναι διαφορετικά"]),
    ("x ln x", "0", "+", ["ως κλάσμα", "De L'Hospital"]),
    ("x^2 ln x", "0", "+", ["De L'Hospital"]),
    ("e^x-x", "∞", "", ["Βγάζω κοινό παράγοντα τον όρο", "Η παρένθεση τείνει στο $1$"]),
    ("εφx", "π/2", "", ["Γράφω την εφαπτομένη ως πηλίκο"]),
    ("x^2 e^x", "-∞", "", ["$0 \\cdot \\infty$", "De L'Hospital"]),
    ("x·σφx", "0", "", ["Γράφω τη συνεφαπτομένη ως πηλίκο", "De L'Hospital"]),
    ("x·ημ(1/x)", "∞", "", ["<b>πηλίκο</b>", "De L'Hospital",
                            "Το συνημίτονο είναι συνεχής συνάρτηση"]),
    ("x·√(1/x^2+1)", "0", "-", ["<b>μέσα στη ρίζα</b>", "μένει ένα «$-$» μπροστά"]),
]


class Steps(unittest.TestCase):
    def test_named_steps(self):
        for text, at, side, want in STEPS:
            with self.subTest(text=text, at=at, side=side):
                r = ask(text, at, side)
                self.assertTrue(r["ok"], r.get("err"))
                self.assertFalse(r["cas"])
                texts = [s["t"] for s in r["steps"]]
                i = 0
                for w in want:
                    while i < len(texts) and w not in texts[i]:
                        i += 1
                    self.assertLess(i, len(texts), "%r missing after the earlier ones" % w)

    def test_every_formula_is_balanced(self):
        for text, at, side, _ in STEPS:
            r = ask(text, at, side)
            for s in r["steps"]:
                m = s.get("m", "")
                with self.subTest(text=text, m=m[:60]):
                    self.assertEqual(m.count("{"), m.count("}"))
                    self.assertEqual(m.count(r"\left"), m.count(r"\right"))

    def test_by_the_computer_is_marked(self):
        r = ask("e^(1/x)/(x+1)", "0")
        self.assertTrue(r["cas"])
        self.assertEqual(r["steps"][-1]["t"], T.BY_COMPUTER)
        # no school method for the arc tangent: the system's limit, confirmed by the numbers
        self.assertTrue(tends(mp.atan, INF, "+", mp.pi / 2))
        r = ask("τοξεφ(x)", "∞")
        self.assertTrue(r["cas"])
        self.assertEqual([s["t"] for s in r["steps"]], [T.BY_COMPUTER])
        self.assertTrue(r["final"].endswith(r" = \frac{\pi}{2}"), r["final"])
        self.assertEqual(r["check"], T.CHK_SAME)


class Failures(unittest.TestCase):
    def test_failures(self):
        cases = [("x", "a+1", "", T.POINT), ("x", "i", "", T.POINT), ("x", "√(-1)", "", T.POINT),
                 ("ln x - ln(-x)", "1", "", T.NOT_DEFINED), ("√x", "0", "-", T.NOT_DEFINED),
                 ("ln x", "0", "-", T.NOT_DEFINED), ("√(x-1)", "1", "-", T.NOT_DEFINED),
                 ("x^x", "0", "-", T.NOT_DEFINED), ("√x", "-∞", "", T.NOT_DEFINED),
                 ("ln(-x)", "∞", "", T.NOT_DEFINED), ("x", "0", "++", T.SIDE),
                 ("x", "0", "αριστερά", T.SIDE), ("1/0 + x", "0", "", T.UNDEFINED),
                 ("x+a", "1", "", T.ONE_VARIABLE.format(names="a"))]
        for text, at, side, err in cases:
            with self.subTest(text=text, at=at, side=side):
                self.assertEqual(ask(text, at, side), {"ok": False, "err": err})

    def test_fields_of_the_wrong_type(self):
        for extra, err in (({"at": True}, T.POINT), ({"at": []}, T.POINT),
                           ({"at": None}, T.POINT), ({"side": 3}, T.SIDE),
                           ({"side": ["-"]}, T.SIDE)):
            with self.subTest(extra=extra):
                q = {"kind": "lim", "text": "x", "level": "l3"}
                q.update(extra)
                self.assertEqual(json.loads(run(json.dumps(q))), {"ok": False, "err": err})
        q = {"kind": "lim", "text": "x^2", "at": 3, "level": "l3"}
        self.assertTrue(json.loads(run(json.dumps(q)))["final"].endswith(" = 9"))


class Mends(unittest.TestCase):
    def test_library_limits_are_taken_from_both_sides(self):
        from engine.calculus.limit_values import _lim2, _sided
        f = sp.exp(1 / X) / (X + 1)
        self.assertEqual(_sided(f, X, 0, "-"), 0)
        self.assertEqual(_sided(f, X, 0, "+"), sp.oo)
        self.assertIs(_lim2(f, X, 0), sp.nan)

    def test_a_side_where_the_function_is_not_defined(self):
        for text in ("√x", "ln x", "x^x"):
            with self.subTest(text=text):
                self.assertEqual(ask(text, "0", "-"), {"ok": False, "err": T.NOT_DEFINED})
                self.assertTrue(ask(text, "0", "+")["ok"])

    def test_could_not_compute_is_a_failure_of_its_own(self):
        from engine.calculus.limit_values import as_value
        self.assertIsNone(as_value(sp.Limit(sp.sin(X) / X, X, 0)))
        unevaluated = lambda e, x, a, d="+": sp.Limit(e, x, a, d)  # noqa: E731
        with mock.patch("sympy.limit", unevaluated):
            r = ask("e^(1/x)/(x+1)", "0")
        self.assertEqual(r, {"ok": False, "err": T.NOT_COMPUTED})

    def test_the_reference_decides_and_says_so(self):
        from engine.calculus import limit_substitution as S

        def wrong(self, out, q, ctx):
            out.s("wrong")
            return sp.Integer(5)
        with mock.patch.object(S.Substitution, "solve", wrong):
            r = ask("x+1", "1")
        self.assertTrue(r["final"].endswith(" = 2"), r["final"])
        self.assertEqual(r["steps"][-1]["t"], T.CORRECTED)
        self.assertTrue(r["steps"][-1]["m"].endswith(" = 2"))
        self.assertTrue(r["cas"])
        self.assertNotEqual(r["check"], T.CHK_SAME)

    def test_a_reference_the_numbers_refute_does_not_win(self):
        from engine.calculus import limits
        with mock.patch.object(limits, "lib_limit", lambda e, x, a, d=None: sp.oo):
            r = ask("2^x", "-∞")
        self.assertTrue(r["final"].endswith(" = 0"), r["final"])
        self.assertEqual(r["check"], T.CHK_NUMERIC)

    def test_a_library_answer_the_numbers_refute_is_no_answer(self):
        from engine.calculus import limits
        with mock.patch.object(limits, "_lim_steps", lambda out, q, ctx: None), \
                mock.patch.object(limits, "lib_limit", lambda e, x, a, d=None: sp.Integer(7)):
            self.assertEqual(ask("1/x", "∞"), {"ok": False, "err": T.NOT_COMPUTED})

    def test_hospital_says_nothing_when_the_derivatives_have_no_limit(self):
        from engine.calculus.limit_context import LimCtx, LimQ
        from engine.calculus.limit_driver import _lim_steps
        from engine.calculus.limit_hospital import _lhospital
        from engine.calculus.limit_values import head_of
        from engine.core import Out
        f = (X + sp.sin(X)) / X
        q = LimQ(f, X, sp.oo, "", head_of(X, sp.oo, ""), 0)
        self.assertIsNone(_lhospital(Out(), q, LimCtx("l3", _lim_steps)))


if __name__ == "__main__":
    unittest.main()
