// Makes the engine's memory snapshot from a built page folder: its w.js runs the full start
// in Node with Pyodide's snapshot option and posts the file.
//   node scripts/make-snapshot.mjs PAGE_DIR OUT_FILE
import { rename, writeFile } from "node:fs/promises";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { Worker } from "node:worker_threads";

const LIMIT_MS = 300000;

function snapshotOf(workerFile) {
  const shim = new URL("./snapshot_shim.mjs", import.meta.url);
  const worker = new Worker(shim, {
    workerData: { url: pathToFileURL(path.resolve(workerFile)).href },
    argv: [],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("no snapshot within 300 s")), LIMIT_MS);
    let settled = false;
    const end = (fn, value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      worker.terminate().finally(() => fn(value));
    };
    worker.on("message", (m) => {
      if (m && m.type === "snapshot") end(resolve, m.file);
      else if (m && m.type === "fatal") end(reject, new Error(m.msg));
    });
    worker.on("error", (err) => end(reject, err));
    worker.on("exit", (code) => end(reject, new Error(`the worker ended (${code})`)));
  });
}

async function main([pageDir, outFile]) {
  if (!pageDir || !outFile) throw new Error("usage: make-snapshot.mjs PAGE_DIR OUT_FILE");
  const file = await snapshotOf(path.join(pageDir, "w.js"));
  const tmp = `${outFile}.tmp`;
  await writeFile(tmp, file);
  await rename(tmp, outFile);
  console.log(`snapshot: ${file.length} bytes`);
}

main(process.argv.slice(2)).catch((err) => {
  console.error(`make-snapshot: ${err.message ?? err}`);
  process.exit(1);
});
