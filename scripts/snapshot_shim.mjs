// Runs the built w.js in a Node worker thread to make the engine snapshot (see
// make-snapshot.mjs). Randomness and clocks are fixed first, so that the same build makes
// the same snapshot, byte for byte.
import { createRequire } from "node:module";
import { parentPort, workerData } from "node:worker_threads";

process.removeAllListeners("warning");
process.on("warning", (w) => {
  if (w.code !== "MODULE_TYPELESS_PACKAGE_JSON") console.warn(`${w.name}: ${w.message}`);
});

let state = 0x9e3779b9;
function fill(view) {
  const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
  for (let i = 0; i < bytes.length; i++) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 255;
  }
  return view;
}
createRequire(import.meta.url)("node:crypto").randomFillSync = fill;
globalThis.crypto.getRandomValues = fill;
let seed = 1;
Math.random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
let now = Date.UTC(2026, 0, 1);
Date.now = () => (now += 1);
let ticks = 0;
performance.now = () => (ticks += 0.25);

globalThis.self = globalThis;
globalThis.postMessage = (message, transfer) => parentPort.postMessage(message, transfer);
globalThis.ZELVO_SNAPSHOT_BUILD = true;
await import(workerData.url);
