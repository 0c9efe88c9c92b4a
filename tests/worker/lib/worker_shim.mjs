// Runs a browser worker script in a Node worker thread: `self`, postMessage and onmessage.
// As in a browser, messages sent before the script has run wait for it.
import { parentPort, workerData } from "node:worker_threads";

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
