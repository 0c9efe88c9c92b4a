// Builds the worker's runtime folder: Pyodide's files from the npm package, the
// standard library and the two wheels with bytecode compiled by Pyodide's Python.
//   node scripts/build-runtime.mjs SOURCE_WHEELS_DIR OUT_DIR
import { copyFile, mkdir, readFile, readdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { copyIn, pyodideDir, startPython } from "./pyodide_node.mjs";
import { patchRuntime } from "./runtime_patches.mjs";

// Where the worker puts each file in the runtime's file system; code objects name it.
const STDLIB_AT = "/lib/python314.zip";
const WHEELS_AT = "/lib/python3.14/site-packages";
const COPIED = ["pyodide.mjs", "pyodide.asm.wasm", "pyodide-lock.json"];
// Copied with the changes that make its start cheaper.
const LOADER = "pyodide.asm.mjs";

async function main([wheelsDir, outDir]) {
  if (!wheelsDir || !outDir) throw new Error("usage: build-runtime.mjs SOURCE_WHEELS_DIR OUT_DIR");
  const wheels = (await readdir(wheelsDir)).filter((n) => n.endsWith(".whl")).sort();
  if (wheels.length !== 2) {
    throw new Error(`expected two wheels in ${wheelsDir}, found ${wheels.length}`);
  }
  await rm(outDir, { recursive: true, force: true });
  await mkdir(outDir, { recursive: true });
  for (const name of COPIED) await copyFile(path.join(pyodideDir, name), path.join(outDir, name));
  const loader = await readFile(path.join(pyodideDir, LOADER), "utf8");
  await writeFile(path.join(outDir, LOADER), patchRuntime(loader));

  const py = await startPython();
  const pyc = py.pyimport("pyc_zip");
  await copyIn(py, path.join(pyodideDir, "python_stdlib.zip"), "/build/in/python_stdlib.zip");
  pyc.compile_stdlib("/build/in/python_stdlib.zip", "/build/out/python_stdlib.zip", STDLIB_AT);
  for (const name of wheels) {
    await copyIn(py, path.join(wheelsDir, name), `/build/in/${name}`);
    pyc.compile_wheel(`/build/in/${name}`, `/build/out/${name}`, `${WHEELS_AT}/${name}`);
  }
  for (const name of ["python_stdlib.zip", ...wheels]) {
    const bytes = py.FS.readFile(`/build/out/${name}`);
    await writeFile(path.join(outDir, name), bytes);
    console.log(`${name}: ${bytes.length} bytes`);
  }
}

main(process.argv.slice(2)).catch((err) => {
  console.error(`build-runtime: ${err.message ?? err}`);
  process.exit(1);
});
