"""The engine's shape: every module imports on its own, no import circles, and a bug is never
taken for "this method does not apply"."""
import ast
import json
import os
import pkgutil
import subprocess
import sys
import unittest
from unittest import mock

import engine
from engine.core import run

ROOT = os.path.dirname(os.path.dirname(engine.__file__))

# Circles still inside a package that has not been reshaped yet: a circle whose modules all
# lie in one of these packages is known; any other fails. Every package is reshaped now.
KNOWN_CIRCLES = ()


def engine_modules():
    """Module name -> file of every module under engine/."""
    mods = {"engine": engine.__file__}
    for info in pkgutil.walk_packages(engine.__path__, "engine."):
        spec = info.module_finder.find_spec(info.name)
        mods[info.name] = spec.origin
    return mods


def import_graph(mods):
    """Module -> the engine modules it imports, at its top or inside a function."""
    graph = {}
    for name, path in mods.items():
        pkg = name if path.endswith("__init__.py") else name.rpartition(".")[0]
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read())
        edges = set()
        for node in ast.walk(tree):
            if isinstance(node, ast.Import):
                edges |= {a.name for a in node.names if a.name in mods}
            elif isinstance(node, ast.ImportFrom):
                base = node.module or ""
                if node.level:
                    parts = pkg.split(".")[:len(pkg.split(".")) - (node.level - 1)]
                    base = ".".join(parts + ([node.module] if node.module else []))
                for a in node.names:
                    if base + "." + a.name in mods:
                        edges.add(base + "." + a.name)
                    elif base in mods:
                        edges.add(base)
        edges.discard(name)
        graph[name] = edges
    return graph


def circles(graph):
    """The strongly connected parts of more than one module (Tarjan's algorithm, iterative)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            v, it = work[-1]
            w = next(it, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                elif w in on:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                part = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    part.append(w)
                    if w == v:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def known(part):
    return any(all(m == pkg or m.startswith(pkg + ".") for m in part) for pkg in KNOWN_CIRCLES)


class Imports(unittest.TestCase):
    def test_every_module_imports_alone_in_a_fresh_interpreter(self):
        names = sorted(engine_modules())
        code = ("import importlib, sys\n"
                "for n in sys.argv[1:]:\n"
                "    importlib.import_module(n)\n")
        p = subprocess.run([sys.executable, "-c", code] + names, cwd=ROOT, capture_output=True,
                           text=True, timeout=300)
        self.assertEqual(p.returncode, 0, p.stderr[-2000:])

    def test_each_package_imports_first_in_a_fresh_interpreter(self):
        # a package that reaches another while half initialised fails only when imported first
        mods = engine_modules()
        packages = sorted(n for n, p in mods.items()
                          if n.count(".") == 1 and p.endswith("__init__.py"))
        for name in packages:
            with self.subTest(package=name):
                p = subprocess.run([sys.executable, "-c", "import " + name], cwd=ROOT,
                                   capture_output=True, text=True, timeout=300)
                self.assertEqual(p.returncode, 0, p.stderr[-2000:])

    def test_no_import_circles_outside_the_known_ones(self):
        parts = circles(import_graph(engine_modules()))
        new = [p for p in parts if not known(p)]
        self.assertEqual(new, [])

    def test_the_walk_finds_a_circle(self):
        graph = {"a": {"b"}, "b": {"c"}, "c": {"a"}, "d": {"a"}}
        self.assertEqual(circles(graph), [["a", "b", "c"]])
        self.assertEqual(circles({"a": {"b"}, "b": set()}), [])

    def test_no_catch_all_in_the_engine(self):
        # the entry's internal-failure path is the one place that takes every exception
        entry = os.path.join(ROOT, "engine", "core", "entry.py")
        for name, path in sorted(engine_modules().items()):
            if path == entry:
                continue
            with open(path, encoding="utf-8") as f:
                tree = ast.parse(f.read())
            for node in ast.walk(tree):
                if isinstance(node, ast.ExceptHandler):
                    caught = node.type.elts if isinstance(node.type, ast.Tuple) else [node.type]
                    with self.subTest(module=name, line=node.lineno):
                        self.assertFalse(node.type is None or any(
                            isinstance(c, ast.Name) and c.id in ("Exception", "BaseException")
                            for c in caught))


def ask(text, op="auto"):
    return json.loads(run(json.dumps({"kind": "expr", "text": text, "op": op, "level": "l1"})))


class FailureKinds(unittest.TestCase):
    """A planted bug reaches the entry's internal-failure path with its debug field: it is
    never taken for "not my form", for "cannot read" or for the algebra system's turn."""

    def boom(self, *args, **kwargs):
        raise KeyError("planted")

    def test_the_exercises_answer_without_a_plant(self):
        for text, op, final in (
                ("x^2 - 6x + 9", "factor", r"x^{2} - 6 x + 9 = \left(x - 3\right)^{2}"),
                ("2x^2 - 3x + 1", "factor",
                 r"2 x^{2} - 3 x + 1 = \left(2 x - 1\right)\left(x - 1\right)"),
                ("x^2 + xy + 1", "factor", "x^{2} + x y + 1"),
                ("(x+3)^2 - x(x-1)", "auto", "7 x + 9"),
                ("x^2 + 1", "auto", "x^{2} + 1"),
                ("2 + 3·4 - (5 - 2)^2", "auto", "5"),
                ("(x^2-4)/(x^2+4x+4)", "auto", r"\dfrac{x - 2}{x + 2}"),
                ("ημ30° + συν60°", "auto", r"\text{ημ}\,30° + \text{συν}\,60° = 1")):
            with self.subTest(text=text):
                self.assertEqual(ask(text, op)["final"], final)

    def test_a_planted_bug_in_a_recognition_test(self):
        import engine.operations.expansion as expansion
        import engine.operations.factoring as factoring
        import engine.operations.known_angles  # noqa: F401
        import engine.operations.rational  # noqa: F401
        import engine.operations.special_products as special
        cases = ((special.PerfectSquare, "applies", "x^2 - 6x + 9", "factor"),
                 (factoring.OneSymbol, "applies", "2x^2 - 3x + 1", "factor"),
                 (expansion, "is_poly", "(x+3)^2 - x(x-1)", "auto"),
                 (engine.core.reader, "_shape", "x^2 + 1", "auto"),
                 (engine.operations.known_angles.KnownAngles, "applies", "ημ30° + συν60°", "auto"),
                 (engine.operations.rational.Simplification, "applies", "(x^2-4)/(x^2+4x+4)",
                  "auto"))
        for owner, name, text, op in cases:
            with self.subTest(name=name, text=text), mock.patch.object(owner, name, self.boom):
                r = ask(text, op)
                self.assertFalse(r["ok"])
                self.assertIn("planted", r.get("debug", ""))

    def test_a_planted_bug_in_a_method(self):
        import engine.operations.factoring as factoring
        import engine.operations.known_angles  # noqa: F401
        import engine.operations.numbers  # noqa: F401
        import engine.operations.special_products as special
        cases = ((special.PerfectSquare, "solve", "x^2 - 6x + 9", "factor"),
                 (factoring, "_factor_trinomial", "2x^2 - 3x + 1", "factor"),
                 (factoring.ByComputer, "solve", "x^2 + xy + 1", "factor"),
                 (engine.operations.expansion, "_expand_steps", "(x+3)^2 - x(x-1)", "auto"),
                 (engine.operations.numbers.Numbers, "solve", "2 + 3·4 - (5 - 2)^2", "auto"),
                 (engine.operations.known_angles.KnownAngles, "solve", "ημ30° + συν60°", "auto"))
        for owner, name, text, op in cases:
            with self.subTest(name=name, text=text), mock.patch.object(owner, name, self.boom):
                r = ask(text, op)
                self.assertFalse(r["ok"])
                self.assertIn("planted", r.get("debug", ""))


def solve(text, level="l2"):
    return json.loads(run(json.dumps({"kind": "eq", "text": text, "level": level})))


class EquationFailureKinds(unittest.TestCase):
    """The same for the equation methods: a planted bug in a recognition test or in a
    method's solve is never taken for "not this method" or for the algebra system's turn."""

    def boom(self, *args, **kwargs):
        raise KeyError("planted")

    def test_the_exercises_answer_without_a_plant(self):
        for text, final in (("|x-1| = 2", r"x \in \left\{-1, 3\right\}"),
                            ("3(x-2) = x/2 + 4", "x = 4"),
                            ("x e^x = 0", "x = 0"),
                            ("2^x = 8", "x = 3"),
                            ("√(x+3) = x - 3", "x = 6"),
                            ("ημx = 1/2", r"x = 2 κ\pi + \frac{\pi}{6} \;\text{ ή }\; "
                             r"x = 2 κ\pi + \frac{5 \pi}{6}, \quad κ \in \mathbb{Z}")):
            with self.subTest(text=text):
                r = solve(text)
                self.assertEqual(r["final"], final)
                self.assertFalse(r["cas"])

    def test_a_planted_bug_in_a_recognition_test(self):
        import engine.equations.absolute as absolute
        import engine.equations.mixed as mixed
        import engine.equations.polynomial as polynomial
        import engine.equations.power  # noqa: F401
        import engine.equations.radical as radical
        cases = ((mixed.MixedProduct, "applies", "3(x-2) = x/2 + 4"),   # the first row
                 (absolute.AbsoluteValue, "applies", "|x-1| = 2"),
                 (radical.SquareRoot, "applies", "√(x+3) = x - 3"),
                 (polynomial.Polynomial, "applies", "3(x-2) = x/2 + 4"),
                 (mixed, "_mixed", "2^x = 8"),
                 (engine.equations.power, "is_poly", "3(x-2) = x/2 + 4"))
        for owner, name, text in cases:
            with self.subTest(name=name, text=text), mock.patch.object(owner, name, self.boom):
                r = solve(text)
                self.assertFalse(r["ok"])
                self.assertIn("planted", r.get("debug", ""))

    def test_a_planted_bug_in_a_method(self):
        import engine.equations.absolute as absolute
        import engine.equations.exponential as exponential
        import engine.equations.mixed as mixed
        import engine.equations.polynomial as polynomial
        import engine.equations.trigonometric as trigonometric
        cases = ((absolute.AbsoluteValue, "solve", "|x-1| = 2"),
                 (absolute, "abs_eq", "|x-1| = 2"),
                 (polynomial, "poly_eq", "3(x-2) = x/2 + 4"),
                 (mixed, "_prod_eq", "x e^x = 0"),              # run as a trial
                 (exponential, "exp_eq", "2^x = 8"),
                 (trigonometric, "trig_branch", "ημx = 1/2"),
                 (polynomial, "linear_eq", "3(x-2) = x/2 + 4"))
        for owner, name, text in cases:
            with self.subTest(name=name, text=text), mock.patch.object(owner, name, self.boom):
                r = solve(text)
                self.assertFalse(r["ok"])
                self.assertIn("planted", r.get("debug", ""))

    def test_a_planted_bug_in_an_inequality_method(self):
        import engine.inequalities.linear as linear
        for attr in ("applies", "solve"):
            with self.subTest(attr=attr), mock.patch.object(linear.METHOD, attr, self.boom):
                r = json.loads(run(json.dumps({"kind": "ineq", "text": "2x - 3 < 5",
                                               "level": "gym"})))
                self.assertFalse(r["ok"])
                self.assertIn("planted", r.get("debug", ""))


if __name__ == "__main__":
    unittest.main()
