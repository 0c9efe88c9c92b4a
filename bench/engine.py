#!/usr/bin/env python3
"""Native engine benchmark: every request of bench/engine_cases/*.json through engine.run.

Prints the median time of each request over several repetitions and the overall figures, each
also as a ratio to a fixed plain-SymPy reference task run beside it (parse, factor and print a
trinomial), so figures from different machines compare. With --json it prints one JSON object
instead: the native baseline the worker benchmark compares with.
"""
import argparse
import glob
import json
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)

from engine import run  # noqa: E402


def load_cases(folder, only=None):
    cases = []
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        name = os.path.basename(path)
        if only and name not in only:
            continue
        with open(path, encoding="utf-8") as f:
            requests = json.load(f)
        if not isinstance(requests, list):
            raise SystemExit("%s: expected a JSON list of requests" % name)
        cases.extend((name, i, q) for i, q in enumerate(requests))
    return cases


def measure(q, repeat, cold):
    from sympy.core.cache import clear_cache
    js = json.dumps(q, ensure_ascii=False)
    times, out = [], None
    for _ in range(repeat):
        if cold:
            clear_cache()
        t0 = time.perf_counter()
        out = run(js)
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times), json.loads(out).get("ok", False)


def reference(repeat):
    """Median ms of a fixed plain-SymPy task: the unit the ratios are given in."""
    from sympy import factor, latex
    from sympy.core.cache import clear_cache
    from sympy.parsing.sympy_parser import parse_expr
    times = []
    for _ in range(max(repeat, 5)):
        clear_cache()
        t0 = time.perf_counter()
        latex(factor(parse_expr("x**2 - 5*x + 6")))
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-n", "--repeat", type=int, default=5, help="repetitions per request")
    ap.add_argument("--cold", action="store_true",
                    help="clear SymPy's cache before every call")
    ap.add_argument("--json", action="store_true", help="print the figures as one JSON object")
    ap.add_argument("--cases", default=os.path.join(ROOT, "bench", "engine_cases"),
                    help="folder of *.json request lists")
    ap.add_argument("files", nargs="*", help="only these case files (e.g. core.json)")
    args = ap.parse_args(argv)
    if args.repeat < 1:
        ap.error("--repeat must be at least 1")
    cases = load_cases(args.cases, set(args.files))
    if not cases:
        raise SystemExit("no requests found in %s" % args.cases)
    # warm-up, as the worker does before it answers
    run(json.dumps({"kind": "preview", "text": "x^2 ημx", "level": "l3"}))
    ref = reference(args.repeat)
    rows = []
    for name, i, q in cases:
        med, ok = measure(q, args.repeat, args.cold)
        rows.append({"file": name, "index": i, "kind": q.get("kind"), "text": q.get("text", ""),
                     "median_ms": round(med, 3), "ratio": round(med / ref, 3), "ok": ok})
    medians = [r["median_ms"] for r in rows]
    total = sum(medians)
    overall = {"requests": len(rows), "total_median_ms": round(total, 3),
               "median_ms": round(statistics.median(medians), 3),
               "reference_ms": round(ref, 3), "total_ratio": round(total / ref, 3)}
    if args.json:
        print(json.dumps({"runtime": "native", "python": sys.version.split()[0],
                          "repeat": args.repeat, "cold": args.cold, "rows": rows,
                          "overall": overall}, ensure_ascii=False))
        return 0
    print("reference task (plain SymPy): %.2f ms = 1.0" % ref)
    for r in rows:
        text = str(r["text"]).replace("\n", "⏎")
        print("%8.2f ms %7.2fx  %-2s %-18s %-8s %s" % (
            r["median_ms"], r["ratio"], "ok" if r["ok"] else "--",
            "%s#%d" % (r["file"], r["index"]), r["kind"], text[:50]))
    print("%d requests, %d repetitions%s: sum of medians %.1f ms (%.1fx the reference), "
          "median %.2f ms" % (overall["requests"], args.repeat, ", cold" if args.cold else "",
                              total, overall["total_ratio"], overall["median_ms"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
