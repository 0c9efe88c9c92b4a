// The built w.js and runtime folder: constants filled in, every engine module bundled,
// wheels and standard library carrying bytecode beside their sources.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gunzipSync } from "node:zlib";
import { pageDir } from "../../scripts/page-server.mjs";
import { copyIn, listFiles, startPython } from "../../scripts/pyodide_node.mjs";
import { patchRuntime, RUNTIME_PATCHES } from "../../scripts/runtime_patches.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const dir = pageDir();
const worker = readFileSync(path.join(dir, "w.js"), "utf8");
const constant = (name) => {
  const m = worker.match(new RegExp(`^const ${name} = (.*);$`, "m"));
  assert.ok(m, `no ${name} in w.js`);
  return JSON.parse(m[1]);
};

let py;
before(async () => {
  py = await startPython();
});

test("the build filled in every constant", () => {
  assert.doesNotMatch(worker, /\/\*@\w+@\*\//);
  const pydir = constant("PYDIR");
  assert.match(pydir, /^py\/314\.0\.8-[0-9a-f]{8}\/$/);
  assert.deepEqual(readdirSync(path.join(dir, "py")), [pydir.split("/")[1]]);
  const wheels = constant("WHEELS");
  assert.deepEqual(wheels, ["mpmath-1.3.0-py3-none-any.whl", "sympy-1.14.0-py3-none-any.whl"]);
  // The fast start fetches the snapshot's parts too, and that is the start the worker counts.
  const snapid = constant("SNAPID");
  assert.match(snapid, /^[0-9a-f]{16}$/);
  const parts = constant("SNAPSHOT");
  assert.deepEqual(parts, parts.map((_, n) => `engine-${snapid}.${n}.snap`));
  assert.ok(parts.length > 1);
  // It fetches the runtime's wasm gzip-compressed.
  assert.equal(constant("WASM_GZ"), "pyodide.asm.wasm.gz");
  const wasm = readFileSync(path.join(dir, pydir, "pyodide.asm.wasm"));
  const packed = readFileSync(path.join(dir, pydir, constant("WASM_GZ")));
  assert.ok(gunzipSync(packed).equals(wasm), "the compressed wasm is the runtime's own");
  const fetched = ["python_stdlib.zip", constant("WASM_GZ"), ...wheels, ...parts];
  const size = fetched.reduce((sum, n) => sum + statSync(path.join(dir, pydir, n)).size, 0);
  assert.equal(constant("PYSIZE"), size);
  // Pyodide is given the lock file's info in place of the file, which no start fetches.
  const lock = JSON.parse(readFileSync(path.join(dir, pydir, "pyodide-lock.json"), "utf8"));
  assert.deepEqual(constant("LOCK_INFO"), lock.info);
  const snapshots = readdirSync(path.join(dir, pydir)).filter((n) => n.endsWith(".snap"));
  assert.deepEqual(snapshots.sort(), [...parts].sort());
});

test("the engine's file holds every module under engine/, compiled for Python 3.14", async () => {
  const expected = new Set();
  for (const rel of await listFiles(path.join(root, "engine"))) {
    if (!rel.endsWith(".py") || rel.includes("__pycache__/")) continue;
    const parts = ["engine", ...rel.slice(0, -3).split("/")];
    if (parts.at(-1) === "__init__") parts.pop();
    expected.add(parts.join("."));
  }
  const modules = constant("ENGINE");
  assert.match(modules, /^engine-[0-9a-f]{16}\.txt$/);
  py.globals.set("_m", readFileSync(path.join(dir, constant("PYDIR"), modules), "ascii"));
  const names = py.runPython(`
import base64, marshal, zlib
mods = marshal.loads(zlib.decompress(base64.b64decode(_m)))
assert all(code is None or code.co_filename.startswith("engine/") for _, code in mods.values())
sorted(name for name, (_, code) in mods.items() if code is not None)
`).toJs();
  assert.deepEqual(names, [...expected].sort());
  assert.ok(names.includes("engine"));
});

test("wheels and standard library carry unchecked-hash bytecode in place of each source", async () => {
  const pydir = path.join(dir, constant("PYDIR"));
  for (const name of ["python_stdlib.zip", ...constant("WHEELS")]) {
    await copyIn(py, path.join(pydir, name), `/build/in/${name}`);
    const [modules, left, badFlags] = py.runPython(`
import zipfile
with zipfile.ZipFile("/build/in/${name}") as zf:
    names = set(zf.namelist())
    compiled = [n for n in names if n.endswith(".pyc")]
    left = [n for n in names if n.endswith(".py")]
    # PEP 552 flags: 0b01 hash-based, 0b10 checked; unchecked hash is exactly 1
    flags = {int.from_bytes(zf.read(n)[4:8], "little") for n in compiled}
[len(compiled), left[:5], sorted(flags - {1})]
`).toJs();
    assert.ok(modules > 40, `${name}: only ${modules} modules`);
    assert.deepEqual(left, [], `${name}: sources left in`);
    assert.deepEqual(badFlags, [], `${name}: bytecode that is not unchecked-hash`);
  }
});

test("the wheels leave out tests folders and list their files in RECORD", async () => {
  for (const name of constant("WHEELS")) {
    await copyIn(py, path.join(dir, constant("PYDIR"), name), `/build/in/${name}`);
    const problems = py.runPython(`
import base64, hashlib, zipfile
problems = []
with zipfile.ZipFile("/build/in/${name}") as zf:
    names = [n for n in zf.namelist() if not n.endswith("/")]
    problems += [n for n in names if "/tests/" in "/" + n]
    record = next(n for n in names if n.endswith(".dist-info/RECORD"))
    listed = {}
    for line in zf.read(record).decode().splitlines():
        path, digest, size = line.rsplit(",", 2)
        listed[path] = digest
    problems += [n for n in names if n not in listed]
    for n, digest in listed.items():
        if digest:
            got = base64.urlsafe_b64encode(hashlib.sha256(zf.read(n)).digest()).rstrip(b"=")
            if digest != "sha256=" + got.decode():
                problems.append("hash of " + n)
problems[:5]
`).toJs();
    assert.deepEqual(problems, [], name);
  }
});

test("the runtime's loader carries the start changes, and a change that no longer applies stops the build", () => {
  const pydir = path.join(dir, constant("PYDIR"));
  const original = readFileSync(path.join(root, "node_modules/pyodide/pyodide.asm.mjs"), "utf8");
  assert.equal(readFileSync(path.join(pydir, "pyodide.asm.mjs"), "utf8"), patchRuntime(original));
  const [first] = RUNTIME_PATCHES;
  assert.throws(() => patchRuntime(original.replace(first.find, "")), /reserve the exports.*missing/);
  assert.throws(() => patchRuntime(original + first.find), /more than once/);
});

test("the changed loader sets up the same function table as Pyodide's own", async () => {
  const table = async (folder) => {
    const url = pathToFileURL(path.join(folder, "pyodide.mjs")).href;
    const { loadPyodide } = await import(url);
    const other = await loadPyodide({ indexURL: folder + path.sep });
    const t = other._module.wasmTable;
    return Array.from({ length: t.length }, (_, i) => (t.get(i) ? t.get(i).name : null));
  };
  const ours = await table(path.join(dir, constant("PYDIR")));
  const theirs = await table(path.join(root, "node_modules/pyodide"));
  assert.ok(ours.length > 10000, `${ours.length} slots`);
  assert.deepEqual(ours, theirs);
});
