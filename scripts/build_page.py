#!/usr/bin/env python3
"""Assembles the built page folder.

    python3 scripts/build_page.py --page page --runtime RUNTIME_DIR \
        --engine ENGINE_B64 --katex node_modules/katex/dist --out OUT_DIR

The folder gets the page's top-level files as they are, the desktop adapter
at its root, KaTeX's script, style and woff2 fonts under katex/, the runtime
under py/<pyodide version>-<8 hex of its content hash>/, and w.js with its
constants filled in. It is built beside OUT_DIR and then put in its place, so
nothing stale is left over.
"""

import argparse
import hashlib
import json
import re
import shutil
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NOT_PAGE_FILES = {"CMakeLists.txt", "w.js"}
RUNTIME_FILES = ["pyodide.mjs", "pyodide.asm.mjs", "pyodide.asm.wasm",
                 "python_stdlib.zip", "pyodide-lock.json"]
# What the worker fetches while loading (the loader modules are imported, not fetched).
FETCHED = ["pyodide-lock.json", "python_stdlib.zip", "pyodide.asm.wasm"]
KATEX_FILES = ["katex.min.js", "katex.min.css"]


class BuildError(Exception):
    pass


def plain_files(folder):
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.iterdir() if p.is_file() and not p.name.startswith("."))


def runtime_files(runtime):
    wheels = sorted(p.name for p in runtime.glob("*.whl"))
    if len(wheels) != 2:
        raise BuildError(f"{runtime}: expected the SymPy and mpmath wheels, found {wheels}")
    for name in RUNTIME_FILES:
        if not (runtime / name).is_file():
            raise BuildError(f"{runtime}: {name} is missing")
    return RUNTIME_FILES + wheels, wheels


def content_hash(folder, names):
    digest = hashlib.sha256()
    for name in sorted(names):
        data = (folder / name).read_bytes()
        digest.update(f"{name}\0{len(data)}\0".encode())
        digest.update(data)
    return digest.hexdigest()[:8]


def fill_worker(source, values):
    """Replaces each `/*@NAME@*/ default;` of the worker with the JSON of its value."""
    out = source
    for name, value in values.items():
        pattern = re.compile(r"/\*@" + name + r"@\*/[^;\n]*;")
        if len(pattern.findall(out)) != 1:
            raise BuildError(f"w.js: expected one placeholder for {name}")
        text = json.dumps(value, ensure_ascii=True)
        out = pattern.sub(lambda _m: text + ";", out)
    return out


def pyodide_version():
    package = ROOT / "node_modules" / "pyodide" / "package.json"
    return json.loads(package.read_text(encoding="utf-8"))["version"]


def assemble(args, out):
    page = Path(args.page)
    for path in plain_files(page):
        if path.name not in NOT_PAGE_FILES:
            shutil.copy2(path, out / path.name)
    for path in plain_files(page / "desktop"):
        if (out / path.name).exists():
            raise BuildError(f"desktop/{path.name} clashes with a page file of the same name")
        shutil.copy2(path, out / path.name)

    katex = Path(args.katex)
    (out / "katex" / "fonts").mkdir(parents=True)
    for name in KATEX_FILES:
        shutil.copy2(katex / name, out / "katex" / name)
    fonts = sorted((katex / "fonts").glob("*.woff2"))
    if not fonts:
        raise BuildError(f"{katex}/fonts holds no woff2 fonts")
    for font in fonts:
        shutil.copy2(font, out / "katex" / "fonts" / font.name)

    runtime = Path(args.runtime)
    names, wheels = runtime_files(runtime)
    folder = f"{args.pyodide_version}-{content_hash(runtime, names)}"
    (out / "py" / folder).mkdir(parents=True)
    for name in names:
        shutil.copy2(runtime / name, out / "py" / folder / name)

    size = sum((runtime / n).stat().st_size for n in FETCHED + wheels)
    engine = Path(args.engine).read_text(encoding="ascii").strip()
    worker = fill_worker((page / "w.js").read_text(encoding="utf-8"), {
        "PY_B64": engine, "PYDIR": f"py/{folder}/", "WHEELS": wheels, "PYSIZE": size})
    (out / "w.js").write_text(worker, encoding="utf-8")
    return folder, size


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--katex", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--pyodide-version", default=None)
    args = parser.parse_args(argv)
    if args.pyodide_version is None:
        args.pyodide_version = pyodide_version()

    out = Path(args.out)
    tmp = out.with_name(out.name + ".tmp")
    old = out.with_name(out.name + ".old")
    for stale in (tmp, old):
        shutil.rmtree(stale, ignore_errors=True)
    tmp.mkdir(parents=True)
    try:
        folder, size = assemble(args, tmp)
    except (BuildError, OSError) as err:
        shutil.rmtree(tmp, ignore_errors=True)
        print(f"build_page: {err}", file=sys.stderr)
        return 1
    if out.exists():
        out.rename(old)
    tmp.rename(out)
    shutil.rmtree(old, ignore_errors=True)
    print(f"page: {out} (runtime py/{folder}/, {size} bytes fetched while loading)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
