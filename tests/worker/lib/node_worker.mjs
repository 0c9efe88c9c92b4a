// Starts the built w.js in a Node worker thread, as a page would start it in a browser.
import path from "node:path";
import { pathToFileURL } from "node:url";
import { Worker } from "node:worker_threads";

export function startNodeWorker(workerFile) {
  const shim = new URL("./worker_shim.mjs", import.meta.url);
  return new Worker(shim, { workerData: { url: pathToFileURL(path.resolve(workerFile)).href } });
}

// Collects the worker's messages; resolves when ready (or rejects on fatal) within limitMs.
export function untilReady(worker, limitMs, seen = []) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ready within ${limitMs} ms`)), limitMs);
    worker.on("message", (m) => {
      seen.push(m);
      if (m && m.type === "ready") { clearTimeout(timer); resolve(seen); }
      if (m && m.type === "fatal") { clearTimeout(timer); reject(new Error(`fatal: ${m.msg}`)); }
    });
    worker.on("error", (err) => { clearTimeout(timer); reject(err); });
  });
}
