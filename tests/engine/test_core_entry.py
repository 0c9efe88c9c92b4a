"""Engine entry: request defaults, result records, failures, formula letters across requests."""
import importlib.machinery
import json
import subprocess
import sys
import types
import unittest
from unittest import mock

import engine
from engine.core import Fail, Out, entry, run
from engine.core import budget, records


def call(req):
    return json.loads(run(json.dumps(req, ensure_ascii=False)))


class FakeSolvers:
    """A module standing in for a subsystem, recording the arguments its entries get."""

    def __init__(self, behaviour=None):
        self.calls = []
        self.behaviour = behaviour
        self.name = "engine._fake_solvers"
        self.module = types.ModuleType(self.name)
        self.module.__spec__ = importlib.machinery.ModuleSpec(self.name, None)
        for kind, (_, fn, _) in entry.SOLVERS.items():
            setattr(self.module, fn, self._entry(kind))

    def _entry(self, kind):
        def solve(*args):
            self.calls.append((kind, args))
            if self.behaviour:
                return self.behaviour(*args)
            out = Out()
            out.s("Βήμα", "x = 1")
            out.final = "x = 1"
            return out
        return solve

    def __enter__(self):
        sys.modules[self.name] = self.module
        table = {k: ("_fake_solvers", fn, params)
                 for k, (_, fn, params) in entry.SOLVERS.items()}
        self.patch = mock.patch.dict(entry.SOLVERS, table)
        self.patch.start()
        return self

    def __exit__(self, *exc):
        self.patch.stop()
        del sys.modules[self.name]


class Defaults(unittest.TestCase):
    def test_each_kind_gets_its_fields_with_defaults(self):
        cases = [
            ({"kind": "eq", "text": "x=1"}, ("x=1", "gym")),
            ({"kind": "expr", "text": "2+3"}, ("2+3", "auto", "gym")),
            ({"kind": "expr", "text": "x^2-1", "op": "factor", "level": "l1"},
             ("x^2-1", "factor", "l1")),
            ({"kind": "ineq", "text": "x>1", "level": "l2"}, ("x>1", "l2")),
            ({"kind": "sys", "text": "x+y=1\nx-y=2"}, ("x+y=1\nx-y=2", "gym", "auto")),
            ({"kind": "sys", "text": "x=1;y=2", "method": "det"}, ("x=1;y=2", "gym", "det")),
            ({"kind": "lim", "text": "1/x"}, ("1/x", "0", "", "gym")),
            ({"kind": "lim", "text": "1/x", "at": "+∞", "side": "-", "level": "l3"},
             ("1/x", "+∞", "-", "l3")),
            ({"kind": "der", "text": "x^3"}, ("x^3", "", 1, "gym")),
            ({"kind": "der", "text": "x^3", "order": "2", "at": "1"}, ("x^3", "1", "2", "gym")),
            ({"kind": "int", "text": "x"}, ("x", "", "", "gym")),
            ({"kind": "int", "text": "x", "lo": "0", "hi": "1", "extra": 5}, ("x", "0", "1", "gym")),
            ({"kind": "eq"}, ("", "gym")),
        ]
        for req, args in cases:
            with self.subTest(req=req), FakeSolvers() as fake:
                call(req)
                self.assertEqual(fake.calls, [(req["kind"], args)])

    def test_order_as_digit_text_stays_text(self):
        with FakeSolvers() as fake:
            call({"kind": "der", "text": "x^2", "order": "2"})
            self.assertIsInstance(fake.calls[0][1][2], str)


class Records(unittest.TestCase):
    def test_solved_record_keys_in_order(self):
        with FakeSolvers():
            text = run(json.dumps({"kind": "eq", "text": "x=1"}))
        r = json.loads(text)
        self.assertEqual(list(r), ["ok", "steps", "final", "check", "note", "cas", "input"])
        self.assertEqual(r["input"], "")
        self.assertEqual(r["steps"], [{"t": "Βήμα", "m": "x = 1"}])

    def test_input_set_by_solver(self):
        def solve(*args):
            out = Out()
            out.input = "x = 1"
            return out
        with FakeSolvers(solve):
            self.assertEqual(call({"kind": "eq", "text": "x=1"})["input"], "x = 1")

    def test_greek_kept_in_solved_escaped_in_preview(self):
        with FakeSolvers():
            solved = run(json.dumps({"kind": "eq", "text": "θ=1"}))
        self.assertIn("Βήμα", solved)
        prev = run(json.dumps({"kind": "preview", "text": "θ+1", "of": "expr"}))
        self.assertNotIn("θ", prev)
        self.assertIn("\\u03b8", prev)
        self.assertEqual(json.loads(prev), {"ok": True, "tex": "θ + 1"})

    def test_step_flags(self):
        out = Out()
        out.s("a")
        out.s("b", "", sub=True)
        out.table("Πίνακας", ["x", "f"], [["1", "+"]])
        out.table("Horner", ["1"], [["1"]], cls="horner")
        self.assertEqual(out.steps, [
            {"t": "a"}, {"t": "b", "m": "", "sub": True},
            {"t": "Πίνακας", "tab": {"head": ["x", "f"], "rows": [["1", "+"]], "cls": "sign"}},
            {"t": "Horner", "tab": {"head": ["1"], "rows": [["1"]], "cls": "horner"}}])
        self.assertEqual(out.dump({"input": "x"})["input"], "x")


class Failures(unittest.TestCase):
    def test_unknown_kind(self):
        for req in ({"text": "x"}, {"kind": "solve", "text": "x"}, {"kind": 3},
                    {"kind": ["eq"]}, {"kind": None}):
            with self.subTest(req=req):
                self.assertEqual(call(req), {"ok": False, "err": "Άγνωστο είδος άσκησης."})

    def test_fail_text_is_the_error(self):
        def solve(*args):
            raise Fail("Δεν λύνεται.")
        with FakeSolvers(solve):
            self.assertEqual(call({"kind": "eq", "text": "x"}),
                             {"ok": False, "err": "Δεν λύνεται."})

    def test_recursion_too_deep(self):
        def solve(*args):
            def down(n):
                return down(n + 1)
            return down(0)
        with FakeSolvers(solve):
            self.assertEqual(call({"kind": "eq", "text": "x"}),
                             {"ok": False, "err": "Η παράσταση είναι πολύ σύνθετη."})
        # and the next request still works
        self.assertTrue(call({"kind": "preview", "text": "x+1"})["ok"])

    def test_bug_gets_generic_message_and_debug(self):
        def solve(*args):
            raise ZeroDivisionError("x" * 500)
        with FakeSolvers(solve):
            r = call({"kind": "eq", "text": "x"})
        self.assertEqual(list(r), ["ok", "err", "debug"])
        self.assertEqual(r["err"], "Κάτι πήγε στραβά στον υπολογισμό (ZeroDivisionError). "
                                   "Δοκίμασε να το γράψεις αλλιώς.")
        self.assertEqual(len(r["debug"]), 300)
        self.assertTrue(r["debug"].startswith("ZeroDivisionError("))

    def test_unserialisable_result_is_a_failure(self):
        def solve(*args):
            out = Out()
            out.final = object()
            return out
        with FakeSolvers(solve):
            r = call({"kind": "eq", "text": "x"})
        self.assertFalse(r["ok"])
        self.assertIn("TypeError", r["err"])

    def test_not_json_object_raises(self):
        for js in ("", "{", "[1, 2]", "3", "null", '"eq"'):
            with self.subTest(js=js):
                with self.assertRaises((ValueError, TypeError)):
                    run(js)

    def test_text_must_be_text(self):
        with FakeSolvers() as fake:
            r = call({"kind": "eq", "text": 12})
        self.assertEqual(r, {"ok": False, "err": "Η άσκηση πρέπει να δοθεί ως κείμενο."})
        self.assertEqual(fake.calls, [])

    def test_overlong_text(self):
        with FakeSolvers() as fake:
            r = call({"kind": "eq", "text": "x+" * 2000 + "1=2"})
        self.assertFalse(r["ok"])
        self.assertEqual(r["err"], "Η άσκηση είναι πολύ μεγάλη: γράψε το πολύ {} χαρακτήρες.".format(entry.MAX_TEXT))
        self.assertEqual(fake.calls, [])


class Choices(unittest.TestCase):
    def test_level_op_and_method_must_be_known_texts(self):
        cases = [
            ({"kind": "expr", "text": "x+1", "level": {"a": 1}}, "Άγνωστη τάξη."),
            ({"kind": "eq", "text": "x=1", "level": 2}, "Άγνωστη τάξη."),
            ({"kind": "eq", "text": "x=1", "level": "l9"}, "Άγνωστη τάξη."),
            ({"kind": "expr", "text": "x+1", "op": {"a": 1}}, "Άγνωστη πράξη."),
            ({"kind": "expr", "text": "x+1", "op": "differentiate"}, "Άγνωστη πράξη."),
            ({"kind": "sys", "text": "x+y=1\nx-y=2", "method": ["det"]},
             "Άγνωστη μέθοδος λύσης."),
        ]
        for req, err in cases:
            with self.subTest(req=req), FakeSolvers() as fake:
                self.assertEqual(call(req), {"ok": False, "err": err})
                self.assertEqual(fake.calls, [])

    def test_fields_a_kind_does_not_read_are_not_checked(self):
        with FakeSolvers() as fake:
            self.assertTrue(call({"kind": "eq", "text": "x=1", "op": {"a": 1}})["ok"])
            self.assertTrue(call({"kind": "preview", "text": "x", "level": 3})["ok"])
            self.assertEqual(len(fake.calls), 1)


class Bounds(unittest.TestCase):
    def test_a_request_that_runs_too_long_is_stopped(self):
        import time

        def solve(*args):
            while True:  # checks as the engine's loops do: the worker has no alarm
                budget.check()
        with FakeSolvers(solve), mock.patch.object(entry, "REQUEST_SECONDS", 0.3):
            t0 = time.monotonic()
            r = call({"kind": "eq", "text": "x"})
            self.assertLess(time.monotonic() - t0, 2)
        self.assertEqual(r, {"ok": False, "err": "Ο υπολογισμός κρατάει πάρα πολύ και τον "
                                                "σταμάτησα. Δοκίμασε να γράψεις την άσκηση "
                                                "πιο απλά."})
        # and the next request runs in full
        self.assertTrue(call({"kind": "preview", "text": "x+1"})["ok"])

    def test_a_final_of_several_kilobytes_is_refused(self):
        def solve(*args):
            out = Out()
            out.final = "x + " * 2000
            return out
        with FakeSolvers(solve):
            r = call({"kind": "expr", "text": "x"})
        self.assertEqual(r, {"ok": False,
                             "err": "Το αποτέλεσμα βγαίνει πολύ μεγάλο για να το δείξω."})

    def test_numbers_too_long_to_print(self):
        def solve(*args):
            raise ValueError("Exceeds the limit (4300 digits) for integer string conversion")
        with FakeSolvers(solve):
            r = call({"kind": "expr", "text": "x"})
        self.assertEqual(r, {"ok": False, "err": "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι "
                                                "για να τους υπολογίσω."})

    def test_real_requests_that_grew_without_bound(self):
        big = "Οι αριθμοί της άσκησης είναι πολύ μεγάλοι για να τους υπολογίσω."
        cases = [({"kind": "expr", "text": "10^(10^4)"}, big),
                 ({"kind": "expr", "text": "x^x^x^x^x"}, "Η παράσταση είναι πολύ σύνθετη."),
                 ({"kind": "expr", "text": "x^x^x^x^x^x"}, "Η παράσταση είναι πολύ σύνθετη."),
                 ({"kind": "expr", "text": "(x+1)^999"},
                  "Ο εκθέτης είναι πολύ μεγάλος για να κάνω τις πράξεις: γράψε εκθέτη έως 100."),
                 ({"kind": "expr", "text": "(x+1)^9999"},
                  "Ο εκθέτης είναι πολύ μεγάλος για να κάνω τις πράξεις: γράψε εκθέτη έως 100."),
                 ({"kind": "expr", "text": "ln(ln(ln(ln(ln(ln(ln(x)))))))"},
                  "Η παράσταση είναι πολύ σύνθετη."),
                 ({"kind": "expr", "text": "ημ(" * 18 + "x" + ")" * 18},
                  "Η παράσταση είναι πολύ σύνθετη."),
                 ({"kind": "expr", "text": "oo"}, "Δεν κατάλαβα τη γραφή «oo». Έλεγξε τις "
                  "συναρτήσεις και τις παρενθέσεις (π.χ. ln|x|, ημ(2x), √(x+1)).")]
        for req, err in cases:
            with self.subTest(req=req["text"]):
                self.assertEqual(call(req), {"ok": False, "err": err})


class NotAvailable(unittest.TestCase):
    def test_missing_module_or_function(self):
        cases = [("lim", ("no_such_subsystem", "solve_lim")), ("der", ("core", "no_such_entry"))]
        for kind, (mod, fn) in cases:
            with self.subTest(kind=kind):
                params = entry.SOLVERS[kind][2]
                with mock.patch.dict(entry.SOLVERS, {kind: (mod, fn, params)}):
                    r = call({"kind": kind, "text": "x"})
                self.assertEqual(r, {"ok": False, "err": "Η λύση ασκήσεων του είδους «{}» δεν είναι ακόμη διαθέσιμη.".format(
                    records.KINDS[kind])})

    def test_import_error_inside_existing_module_is_not_hidden(self):
        name = "engine._broken_solvers"
        module = types.ModuleType(name)
        module.__spec__ = importlib.machinery.ModuleSpec(name, None)

        def solve(text, level):
            import engine._no_such_helper  # noqa: F401  a bug in a solver
        module.solve_eq = solve
        sys.modules[name] = module
        try:
            with mock.patch.dict(entry.SOLVERS, {"eq": ("_broken_solvers", "solve_eq",
                                                        entry.SOLVERS["eq"][2])}):
                r = call({"kind": "eq", "text": "x"})
        finally:
            del sys.modules[name]
        self.assertIn("ModuleNotFoundError", r["err"])
        self.assertIn("debug", r)


class FormulaLetters(unittest.TestCase):
    def solve(self, out):
        out.s("Ο τύπος: το α είναι ο συντελεστής του x^2 και $αx^2 + βx + γ$ με "
              r"$\text{αβγ}$ και ${α}$", r"Δ = β^2 - 4αγ, \text{γ}, {β}")
        return out

    def test_on_for_one_request_and_off_for_the_next(self):
        with FakeSolvers(lambda *a: self.solve(Out())):
            on = call({"kind": "eq", "text": "αx+β=0"})["steps"][0]
            off = call({"kind": "eq", "text": "x+1=0"})["steps"][0]
        self.assertEqual(on["t"], "Ο τύπος: το A είναι ο συντελεστής του x^2 και "
                                  r"$Ax^2 + Bx + Γ$ με $\text{αβγ}$ και ${α}$")
        self.assertEqual(on["m"], r"Δ = B^2 - 4AΓ, \text{γ}, {β}")
        self.assertEqual(off["t"], "Ο τύπος: το α είναι ο συντελεστής του x^2 και "
                                   r"$αx^2 + βx + γ$ με $\text{αβγ}$ και ${α}$")

    def test_flag_follows_every_request_and_ends_with_it(self):
        seen = []
        with FakeSolvers(lambda *a: seen.append(Out().letters) or Out()):
            for text, on in (("β+1=0", True), ("x+1=0", False), ("γ=1", True), ("δ=1", False)):
                with self.subTest(text=text):
                    call({"kind": "eq", "text": text})
                    self.assertIs(seen[-1], on)
                    # nothing of the request outlives it
                    self.assertFalse(records.formula_letters_on())
                    self.assertFalse(Out().letters)
        run(json.dumps({"kind": "nothing", "text": "α"}))
        run(json.dumps({"kind": "preview", "text": "α"}))
        self.assertFalse(records.formula_letters_on())

    def test_table_steps_keep_letters(self):
        with records.formula_letters(True):
            out = Out()
            out.table("το α ", ["α"], [["β"]])
            self.assertEqual(out.steps[0]["t"], "το α ")
        self.assertFalse(records.formula_letters_on())


@unittest.skipIf(sys.platform == "emscripten", "no processes in the browser runtime")
class CommandLine(unittest.TestCase):
    def test_prints_the_reading(self):
        req = '{"kind":"preview","text":"3(x-2)=x/2+4","of":"eq"}'
        p = subprocess.run([sys.executable, "-m", "engine", req], capture_output=True,
                           text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(json.loads(p.stdout),
                         {"ok": True, "tex": r"3 \left(x - 2\right) = \frac{x}{2} + 4"})

    def test_bad_request_is_refused(self):
        for args in ([], ["not json"], ["[1]"]):
            with self.subTest(args=args):
                p = subprocess.run([sys.executable, "-m", "engine", *args],
                                   capture_output=True, text=True, timeout=120)
                self.assertEqual(p.returncode, 2)
                self.assertTrue(p.stderr)

    def test_package_exports_run(self):
        self.assertIs(engine.run, run)


if __name__ == "__main__":
    unittest.main()
