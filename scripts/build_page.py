#!/usr/bin/env python3
"""Assembles the built page folder.

    python3 scripts/build_page.py --page page --runtime RUNTIME_DIR \
        --engine ENGINE_B64 --katex node_modules/katex/dist --out OUT_DIR \
        [--snapshot-cache DIR | --no-snapshot]

The folder gets the page's top-level files as they are, the desktop adapter
at its root, KaTeX's script, style and woff2 fonts under katex/, the runtime
under py/<pyodide version>-<8 hex of its content hash>/ with the engine's
modules (engine-<16 hex>.txt, which the full start reads), and w.js with its
constants filled in. It is built beside OUT_DIR and then put in its place, so
nothing stale is left over.

The runtime folder also gets the engine's memory snapshot, made by running the
assembled w.js in Node (scripts/make-snapshot.mjs), in parts engine-<id>.<n>.snap:
the first holds the headers alone (the worker sets the runtime up as soon as it has
them), the others the memory, gzip-compressed, downloaded side by side; and the
runtime's wasm gzip-compressed for the fast start. Its id
hashes everything the snapshot is made from (the worker's source, the engine,
the runtime and the scripts that make it), so any change makes a fresh one;
--snapshot-cache keeps the latest one to skip remaking it when nothing changed.
"""

import argparse
import concurrent.futures
import gzip
import hashlib
import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NOT_PAGE_FILES = {"CMakeLists.txt", "w.js"}
RUNTIME_FILES = ["pyodide.mjs", "pyodide.asm.mjs", "pyodide.asm.wasm",
                 "python_stdlib.zip", "pyodide-lock.json"]
# What the worker fetches while loading (the loader modules are imported, not fetched).
FETCHED = ["python_stdlib.zip", "pyodide.asm.wasm"]
KATEX_FILES = ["katex.min.js", "katex.min.css"]
# What the snapshot is made with, besides the worker, the engine and the runtime.
SNAPSHOT_SCRIPTS = ["make-snapshot.mjs", "snapshot_shim.mjs"]
SNAPSHOT_PARTS = 4
WASM_GZ = "pyodide.asm.wasm.gz"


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


def lock_info(runtime):
    """The `info` of the runtime's lock file, which the worker gives Pyodide in its place."""
    try:
        info = json.loads((runtime / "pyodide-lock.json").read_text(encoding="utf-8"))["info"]
    except (OSError, ValueError, KeyError, TypeError) as err:
        raise BuildError(f"{runtime}/pyodide-lock.json has no readable info: {err}") from err
    if not isinstance(info, dict) or not isinstance(info.get("abi_version"), str):
        raise BuildError(f"{runtime}/pyodide-lock.json: its info names no ABI version")
    return info


def fill_worker(source, values, script="w.js"):
    """Replaces each `/*@NAME@*/ default;` of the script with the JSON of its value."""
    out = source
    for name, value in values.items():
        pattern = re.compile(r"/\*@" + name + r"@\*/[^;\n]*;")
        if len(pattern.findall(out)) != 1:
            raise BuildError(f"{script}: expected one placeholder for {name}")
        text = json.dumps(value, ensure_ascii=True)
        out = pattern.sub(lambda _m: text + ";", out)
    return out


def snapshot_id(worker_source, engine, folder):
    digest = hashlib.sha256()
    for part in [worker_source, engine, folder,
                 *((ROOT / "scripts" / n).read_text(encoding="utf-8") for n in SNAPSHOT_SCRIPTS)]:
        data = part.encode("utf-8")
        digest.update(f"{len(data)}\0".encode())
        digest.update(data)
    return digest.hexdigest()[:16]


def make_snapshot(args, out, folder, snapid):
    """Makes the snapshot of the assembled folder `out` (or takes it from the cache) and writes
    its parts into the runtime folder; returns their names."""
    cache = Path(args.snapshot_cache) if args.snapshot_cache else None
    whole = (cache or out) / f"engine-{snapid}.snap"
    if not (cache and whole.is_file()):
        if cache:
            cache.mkdir(parents=True, exist_ok=True)
            for stale in cache.glob("*.snap"):
                stale.unlink()
        made = subprocess.run([args.node, str(ROOT / "scripts" / "make-snapshot.mjs"), str(out),
                               str(whole)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
        if made.returncode != 0:
            raise BuildError(made.stderr.strip() or "make-snapshot failed")
    data = whole.read_bytes()
    if not cache:
        whole.unlink()
    # The file: "ZELVOSNP", the header's length, the header (JSON), padding to 16, then
    # Pyodide's own header (`front` bytes) and the memory.
    length = int.from_bytes(data[8:12], "little")
    front = -(-(12 + length) // 16) * 16 + json.loads(data[12:12 + length])["front"]
    rest = data[front:]
    size = -(-len(rest) // SNAPSHOT_PARTS)
    # The memory's parts travel gzip-compressed (the worker inflates them as they arrive: the
    # web view moves bytes slowly, and DecompressionStream is native); reproducibly: no
    # time stamp, no file name.
    with concurrent.futures.ThreadPoolExecutor(SNAPSHOT_PARTS) as pool:
        parts = [data[:front]] + list(pool.map(
            lambda n: gzip.compress(rest[n * size:(n + 1) * size], compresslevel=9, mtime=0),
            range(SNAPSHOT_PARTS)))
    names = []
    for n, part in enumerate(parts):
        names.append(f"engine-{snapid}.{n}.snap")
        (out / "py" / folder / names[-1]).write_bytes(part)
    return names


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
    source = (page / "w.js").read_text(encoding="utf-8")
    modules = f"engine-{hashlib.sha256(engine.encode('ascii')).hexdigest()[:16]}.txt"
    (out / "py" / folder / modules).write_text(engine, encoding="ascii")
    size += len(engine)
    values = {"ENGINE": modules, "PYDIR": f"py/{folder}/", "WHEELS": wheels, "PYSIZE": size,
              "SNAPSHOT": [], "SNAPID": "", "WASM_GZ": "", "HANDED": [],
              "LOCK_INFO": lock_info(runtime)}
    if not args.no_snapshot:
        values["SNAPID"] = snapshot_id(source, engine, folder)
    (out / "w.js").write_text(fill_worker(source, values), encoding="utf-8")
    if values["SNAPID"]:
        # The parts and the byte count are the worker's own business: the snapshot is made
        # before they are known, and filled in afterwards. The fast start fetches the
        # runtime's wasm gzip-compressed, in place of the plain one.
        values["SNAPSHOT"] = make_snapshot(args, out, folder, values["SNAPID"])
        wasm = out / "py" / folder / "pyodide.asm.wasm"
        packed = wasm.with_name(WASM_GZ)
        packed.write_bytes(gzip.compress(wasm.read_bytes(), compresslevel=9, mtime=0))
        values["WASM_GZ"] = WASM_GZ
        # What the fast start fetches: the standard library, the wheels, the compressed wasm
        # and the snapshot.
        fast = [n for n in FETCHED if n != wasm.name] + wheels + [WASM_GZ, *values["SNAPSHOT"]]
        values["PYSIZE"] = size = sum((out / "py" / folder / n).stat().st_size for n in fast)
        # The files the desktop program hands the worker whole, in the order it needs them:
        # the worker waits for these, the page asks for them, the program decodes them as it
        # starts (handed.txt).
        values["HANDED"] = [f"/py/{folder}/{n}" for n in (
            "pyodide.asm.wasm", "pyodide.asm.mjs", "pyodide.mjs", "python_stdlib.zip",
            *values["SNAPSHOT"], *wheels)]
        (out / "w.js").write_text(fill_worker(source, values), encoding="utf-8")
    (out / "handed.txt").write_text("".join(f"{path}\n" for path in values["HANDED"]),
                                    encoding="utf-8")
    start = out / "engine-start.js"
    start.write_text(fill_worker(start.read_text(encoding="utf-8"),
                                 {"HANDED": values["HANDED"]}, "engine-start.js"),
                     encoding="utf-8")
    return folder, size


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--katex", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--pyodide-version", default=None)
    parser.add_argument("--node", default="node", help="the Node.js that makes the snapshot")
    snapshot = parser.add_mutually_exclusive_group()
    snapshot.add_argument("--snapshot-cache", default=None,
                          help="folder that keeps the latest snapshot between builds")
    snapshot.add_argument("--no-snapshot", action="store_true",
                          help="build without the engine snapshot (the full start only)")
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
