// The bare floor: plain Pyodide from the npm package, the wheels unpacked without bytecode,
// `import sympy`. Prints {load, unpack, import, total} in ms as JSON.
//   node bench/worker/floor.mjs SOURCE_WHEELS_DIR
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { pyodideDir } from "../../scripts/pyodide_node.mjs";

const wheelsDir = process.argv[2];
const t0 = performance.now();
const { loadPyodide } = await import(pathToFileURL(path.join(pyodideDir, "pyodide.mjs")).href);
const py = await loadPyodide({ indexURL: pyodideDir + path.sep });
const t1 = performance.now();
const site = py.runPython("import site; site.getsitepackages()[0]");
for (const name of (await readdir(wheelsDir)).filter((n) => n.endsWith(".whl"))) {
  const bytes = new Uint8Array(await readFile(path.join(wheelsDir, name)));
  py.unpackArchive(bytes, "wheel", { extractDir: site });
}
const t2 = performance.now();
py.runPython("import importlib; importlib.invalidate_caches(); import sympy");
const t3 = performance.now();
console.log(JSON.stringify({ load: t1 - t0, unpack: t2 - t1, import: t3 - t2, total: t3 - t0 }));
