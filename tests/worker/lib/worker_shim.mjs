// Runs a browser worker script in a Node worker thread: `self`, postMessage and onmessage.
// As in a browser, messages sent before the script has run wait for it.
import { parentPort, workerData } from "node:worker_threads";

// w.js is a module by its use, not by a package.json: keep Node from warning about that.
process.removeAllListeners("warning");
process.on("warning", (w) => {
  if (w.code !== "MODULE_TYPELESS_PACKAGE_JSON") console.warn(`${w.name}: ${w.message}`);
});

globalThis.self = globalThis;
globalThis.postMessage = (message) => parentPort.postMessage(message);
let early = [];
parentPort.on("message", (data) => {
  if (early) early.push(data);
  else globalThis.onmessage?.({ data });
});
await import(workerData.url);
for (const data of early) globalThis.onmessage?.({ data });
early = null;
