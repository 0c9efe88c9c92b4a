// Runs Pyodide's own Python in Node for build steps (bytecode, engine bundle).
import { readFile, readdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const scriptsDir = path.dirname(fileURLToPath(import.meta.url));
export const rootDir = path.dirname(scriptsDir);
export const pyodideDir = path.join(rootDir, "node_modules", "pyodide");

// A plain runtime from the npm package; the build's Python modules are importable.
export async function startPython(options = {}) {
  const { loadPyodide } = await import(pathToFileURL(path.join(pyodideDir, "pyodide.mjs")).href);
  const py = await loadPyodide({ indexURL: pyodideDir + path.sep, ...options });
  py.FS.mkdirTree("/build/scripts");
  py.FS.mkdirTree("/build/in");
  py.FS.mkdirTree("/build/out");
  for (const name of ["pack_wheels.py", "pyc_zip.py", "engine_bundle.py"]) {
    py.FS.writeFile(`/build/scripts/${name}`, await readFile(path.join(scriptsDir, name)));
  }
  py.runPython("import sys; sys.path.insert(0, '/build/scripts')");
  return py;
}

export async function copyIn(py, hostPath, fsPath) {
  py.FS.mkdirTree(path.posix.dirname(fsPath));
  py.FS.writeFile(fsPath, new Uint8Array(await readFile(hostPath)));
}

// Every file under dir, as paths relative to it with "/" separators, sorted.
export async function listFiles(dir) {
  const entries = await readdir(dir, { recursive: true, withFileTypes: true });
  return entries
    .filter((e) => e.isFile())
    .map((e) => path.relative(dir, path.join(e.parentPath ?? e.path, e.name)))
    .map((rel) => rel.split(path.sep).join("/"))
    .sort();
}
