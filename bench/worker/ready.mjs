// w.js in a Node worker thread: ms from starting it to its ready message, as JSON.
//   node bench/worker/ready.mjs PATH/TO/w.js
import { startNodeWorker, untilReady } from "../../tests/worker/lib/node_worker.mjs";

const t0 = performance.now();
const worker = startNodeWorker(process.argv[2]);
await untilReady(worker, 120000);
console.log(JSON.stringify({ ready: performance.now() - t0 }));
await worker.terminate();
