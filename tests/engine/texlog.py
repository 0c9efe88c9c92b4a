"""Every formula the engine's suites make it print: python3 -m tests.engine.texlog OUT.json

Runs the engine's own suites (tests/engine/test_*.py) in this process with `run` wrapped, and
writes each distinct piece of mathematics of their results: the input, the final answer, the
displayed formulas, table cells and the inline $…$ of step texts, checks and notes, with
whether the page shows it as a display formula. A suite's own failures do not matter here:
only what the engine printed does. The KaTeX test (katex.test.mjs) renders the file.
"""
import html
import json
import os
import sys
import unittest

import engine
import engine.core
import engine.core.entry

HERE = os.path.dirname(os.path.abspath(__file__))
# exercises that once printed formulas KaTeX refused or that grew without bound, sent besides
# the suites' own requests
PROBES = [("expr", "factor", t) for t in ("1/(πt)", "πr^2+2πr", "2πr^2+6πr", "πx+π", "ex+e")] + [
    ("expr", "auto", t) for t in ("x/(x-2)+2/(2-x)", "log2+log5", "10^(2log3)", "ημ30°+συν60°",
                                  "√(0,25)+√(0,09)", "1/(√3-1)", "(a^2-ab)/(a^2-b^2)",
                                  "(1+εφ^2x)συν^2x", "συν0°", "4/(√5+1)", "(x+1)^60")] + [
    ("eq", None, t) for t in ("x^2=a", "x^2-2x+λ=0", "√(x+7)=x^2-2", "(x-5)^4=4(5/3x+0,8)",
                              "log2+log5=x", "log(x)+log(x-3)=1", "log(2x+1)=log(x+3)",
                              "9x^2-2=√(x+7)", "(x-8)^4=|x+9|", "e^x=3-x", "ημx=1/3",
                              "ln(x^2)=2ln(x)", "x^3-3x+1=0", "2αx=β")]


def pieces(result):
    """(tex, display) of every formula of one result record."""
    if not isinstance(result, dict) or not result.get("ok"):
        return []
    out = []
    for key, display in (("input", True), ("final", True)):
        if isinstance(result.get(key), str) and result[key].strip():
            out.append((result[key], display))
    texts = [result.get("check"), result.get("note")]
    for st in result.get("steps") or []:
        texts.append(st.get("t"))
        if isinstance(st.get("m"), str) and st["m"].strip():
            out.append((st["m"], True))
        tab = st.get("tab")
        if isinstance(tab, dict):
            cells = list(tab.get("head") or [])
            for row in tab.get("rows") or []:
                cells.extend(row)
            out.extend((str(c), False) for c in cells if str(c).strip())
    for t in texts:
        if not isinstance(t, str):
            continue
        parts = t.split("$")
        # odd pieces between two signs; a last unmatched sign leaves text
        for i in range(1, len(parts) - 1, 2):
            if parts[i].strip():
                out.append((html.unescape(parts[i]), False))
    return out


def collect(names=None):
    """Runs the suites (all when names is None) and returns the formulas they printed."""
    seen = {}
    original = engine.core.entry.run

    def run(js):
        res = original(js)
        try:
            for tex, display in pieces(json.loads(res)):
                seen.setdefault((tex, display), js[:200])
        except ValueError:
            pass
        return res

    engine.run = engine.core.run = engine.core.entry.run = run
    try:
        if names is None:
            names = sorted(f[:-3] for f in os.listdir(HERE)
                           if f.startswith("test_") and f.endswith(".py"))
        suite = unittest.defaultTestLoader.loadTestsFromNames(
            ["tests.engine." + n for n in names])
        with open(os.devnull, "w") as null:
            unittest.TextTestRunner(stream=null, verbosity=0).run(suite)
        for kind, op, text in PROBES:
            q = {"kind": kind, "text": text, "level": "l2"}
            if op:
                q["op"] = op
            run(json.dumps(q, ensure_ascii=False))
    finally:
        engine.run = engine.core.run = engine.core.entry.run = original
    return [{"tex": tex, "display": display, "from": src}
            for (tex, display), src in seen.items()]


def main(argv):
    if not argv:
        print("usage: python3 -m tests.engine.texlog OUT.json [suite ...]", file=sys.stderr)
        return 2
    found = collect(argv[1:] or None)
    tmp = argv[0] + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(found, f, ensure_ascii=False)
    os.replace(tmp, argv[0])
    print("%d formulas" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
