// Compiles every module under engine/ with Pyodide's Python into the worker's PY_B64 text.
//   node scripts/bundle-engine.mjs ENGINE_DIR OUT_FILE
import { rename, writeFile } from "node:fs/promises";
import path from "node:path";
import { copyIn, listFiles, startPython } from "./pyodide_node.mjs";

async function main([engineDir, outFile]) {
  if (!engineDir || !outFile) throw new Error("usage: bundle-engine.mjs ENGINE_DIR OUT_FILE");
  const py = await startPython();
  py.FS.mkdirTree("/build/src/engine");
  for (const rel of await listFiles(engineDir)) {
    if (rel.endsWith(".py") && !rel.split("/").includes("__pycache__")) {
      await copyIn(py, path.join(engineDir, rel), `/build/src/engine/${rel}`);
    }
  }
  const [text, count] = py.pyimport("engine_bundle").bundle("/build/src").toJs();
  if (count === 0) console.warn("bundle-engine: engine/ holds no modules yet");
  const tmp = `${outFile}.tmp`;
  await writeFile(tmp, text);
  await rename(tmp, outFile);
  console.log(`engine: ${count} modules, ${text.length} characters of base64`);
}

main(process.argv.slice(2)).catch((err) => {
  console.error(`bundle-engine: ${err.message ?? err}`);
  process.exit(1);
});
