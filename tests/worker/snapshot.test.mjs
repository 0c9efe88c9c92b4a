// The fast start from the engine snapshot, in Node worker threads: the restored engine answers
// as the native one does, and every kind of bad snapshot falls back once to the full start.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync,
} from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { Worker } from "node:worker_threads";
import { gunzipSync, gzipSync } from "node:zlib";
import { pageDir } from "../../scripts/page-server.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const dir = pageDir();
const LOAD_MS = 120000;
const NOTE = "zelvo: engine snapshot not used";

const worker = readFileSync(path.join(dir, "w.js"), "utf8");
const constant = (name) => JSON.parse(worker.match(new RegExp(`^const ${name} = (.*);$`, "m"))[1]);
const runtime = path.join(dir, constant("PYDIR"));
const parts = constant("SNAPSHOT");

const isGzip = (bytes) => bytes[0] === 0x1f && bytes[1] === 0x8b;

// The snapshot file: its parts (the memory's gzip-compressed), inflated, one after the other.
function snapshotFile() {
  const all = parts.map((name) => {
    const bytes = readFileSync(path.join(runtime, name));
    return isGzip(bytes) ? gunzipSync(bytes) : bytes;
  });
  return new Uint8Array(Buffer.concat(all));
}

const copies = [];
after(() => {
  for (const copy of copies) rmSync(copy, { recursive: true, force: true });
});

// The native engine's answers to the requests, in one process.
function nativeRuns(requests) {
  const code = "import json, sys, engine\n" +
    "print(json.dumps([engine.run(json.dumps(r)) for r in json.load(sys.stdin)]))";
  const out = execFileSync("python3", ["-c", code], {
    cwd: root, input: JSON.stringify(requests), encoding: "utf8", maxBuffer: 64 << 20,
    env: { ...process.env, PYTHONDONTWRITEBYTECODE: "1" },
  });
  return JSON.parse(out);
}

// Starts w.js of `folder` in a worker thread, posts the requests at once, and collects the
// messages until every request has its reply (or a fatal message), with the worker's stderr.
function runWorker(folder, requests) {
  const shim = new URL("./lib/worker_shim.mjs", import.meta.url);
  const url = pathToFileURL(path.join(folder, "w.js")).href;
  const thread = new Worker(shim, { workerData: { url }, stderr: true });
  let stderr = "";
  thread.stderr.on("data", (chunk) => (stderr += chunk));
  const log = [];
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => finish(new Error(`no answers within ${LOAD_MS} ms`)), LOAD_MS);
    const finish = (err) => {
      clearTimeout(timer);
      thread.terminate().then(() => (err ? reject(err) : resolve({ log, stderr })));
    };
    thread.on("message", (m) => {
      log.push(m);
      const replies = log.filter((x) => x && "id" in x).length;
      if ((m && m.type === "fatal") || replies === requests.length) finish();
    });
    thread.on("error", finish);
    requests.forEach((q, id) => thread.postMessage({ id, q: JSON.stringify(q) }));
  });
}

// A copy of the page folder whose big files are links, with its own snapshot file, split into
// the worker's parts again, the memory's gzip-compressed unless `raw` (`keep` says which parts
// to write, `damage` may change a part as written).
function pageWithSnapshot(bytes, keep = () => true, { raw = false, damage = null } = {}) {
  const copy = mkdtempSync(path.join(os.tmpdir(), "zelvo-snapshot-"));
  copies.push(copy);
  const folder = path.join(copy, constant("PYDIR"));
  execFileSync("mkdir", ["-p", folder]);
  writeFileSync(path.join(copy, "w.js"), worker);
  for (const name of readdirSync(runtime)) {
    if (!parts.includes(name)) symlinkSync(path.join(runtime, name), path.join(folder, name));
  }
  const size = bytes ? Math.ceil(bytes.length / parts.length) : 0;
  parts.forEach((name, i) => {
    if (bytes && keep(i)) {
      const part = bytes.subarray(i * size, (i + 1) * size);
      const written = i && !raw ? new Uint8Array(gzipSync(part, { level: 1 })) : part;
      if (damage) damage(i, written);
      writeFileSync(path.join(folder, name), written);
    }
  });
  return copy;
}

// The snapshot file split into its header and body, and put together again.
function parse(file) {
  const length = new DataView(file.buffer, file.byteOffset).getUint32(8, true);
  const head = JSON.parse(new TextDecoder().decode(file.subarray(12, 12 + length)));
  return { head, body: file.subarray(Math.ceil((12 + length) / 16) * 16) };
}

function compose(head, body) {
  const text = new TextEncoder().encode(JSON.stringify(head));
  const start = Math.ceil((12 + text.length) / 16) * 16;
  const file = new Uint8Array(start + body.length);
  file.set(new TextEncoder().encode("ZELVOSNP"));
  new DataView(file.buffer).setUint32(8, text.length, true);
  file.set(text, 12);
  file.set(body, start);
  return file;
}

// The worker's checksum, for a fixture that must pass it.
function checksum(bytes) {
  const w = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >>> 2);
  let [a0, b0, a1, b1] = [1, 0, 2, 0];
  const n = w.length & ~1;
  for (let i = 0; i < n; i += 2) {
    a0 = (a0 + w[i]) | 0;
    b0 = (b0 + a0) | 0;
    a1 = ((a1 ^ w[i + 1]) + 0x9e3779b9) | 0;
    b1 = (b1 + a1) | 0;
  }
  if (n < w.length) b0 = (b0 + w[n]) | 0;
  return [a0, b0, a1, b1].map((x) => (x >>> 0).toString(16).padStart(8, "0")).join("");
}

function cases() {
  const folder = path.join(root, "bench", "engine_cases");
  return ["core.json", "equations.json", "operations.json"]
    .flatMap((n) => JSON.parse(readFileSync(path.join(folder, n), "utf8")));
}

function assertStarted(log, snapshot) {
  assert.deepEqual(log.filter((m) => m.type === "fatal"), []);
  const ready = log.filter((m) => m.type === "ready");
  assert.equal(ready.length, 1);
  assert.equal(ready[0].snapshot, snapshot);
  const pcts = log.filter((m) => m.type === "progress").map((m) => m.pct);
  for (let i = 1; i < pcts.length; i++) assert.ok(pcts[i] >= pcts[i - 1], `fell: ${pcts}`);
  assert.ok(log.indexOf(ready[0]) < log.findIndex((m) => "id" in m));
}

test("the build's snapshot is of this build and covers its memory", () => {
  const file = snapshotFile();
  const { head, body } = parse(file);
  assert.equal(head.id, constant("SNAPID"));
  assert.equal(body.length, head.stored);
  assert.equal(checksum(body), head.sum);
  assert.ok(head.memory > 20e6 && head.memory % 65536 === 0, `memory ${head.memory}`);
  assert.ok(file.length < head.memory, "zero pages are left out");
  assert.ok(parts.length > 1, "the parts download side by side");
  const stored = parts.slice(1).map((name) => readFileSync(path.join(runtime, name)));
  assert.ok(stored.every(isGzip), "the memory travels gzip-compressed");
});

test("the restored engine answers the core, equation and expression cases as native", async () => {
  const requests = cases();
  const { log, stderr } = await runWorker(dir, requests);
  assertStarted(log, true);
  assert.doesNotMatch(stderr, new RegExp(NOTE));
  const replies = log.filter((m) => "id" in m).sort((a, b) => a.id - b.id);
  const native = nativeRuns(requests);
  assert.equal(replies.length, requests.length);
  replies.forEach((reply, i) => {
    assert.deepEqual(JSON.parse(reply.out), JSON.parse(native[i]), JSON.stringify(requests[i]));
  });
});

test("memory parts that a web server inflated on the way are taken as they come", async () => {
  const request = { kind: "eq", text: "x^2-5x+6=0", level: "gym" };
  const folder = pageWithSnapshot(snapshotFile(), () => true, { raw: true });
  const { log, stderr } = await runWorker(folder, [request]);
  assertStarted(log, true);
  assert.doesNotMatch(stderr, new RegExp(NOTE));
  const reply = log.find((m) => "id" in m);
  assert.deepEqual(JSON.parse(reply.out), JSON.parse(nativeRuns([request])[0]));
});

const original = () => snapshotFile();
const fallbacks = [
  ["a missing snapshot", () => null, /ENOENT/],
  ["a snapshot with a part missing", () => [original(), (i) => i !== 2], /ENOENT/],
  ["a damaged snapshot", () => {
    const file = original();
    file[file.length >> 1] ^= 0x5a;
    return file;
  }, /damaged/],
  ["a snapshot cut short", () => original().subarray(0, 20e6), /cut short/],
  ["a snapshot with a damaged compressed part", () => [original(), () => true, {
    damage: (i, part) => {
      if (i === 1) part[part.length >> 1] ^= 0x5a;
    },
  }], /incorrect|invalid|damaged|unexpected/],
  ["a snapshot of another build", () => {
    const { head, body } = parse(original());
    return compose({ ...head, id: "0123456789abcdef" }, body);
  }, /another build \(0123456789abcdef\)/],
  ["a snapshot of another runtime build, whole and with a good sum", () => {
    const { head, body } = parse(original());
    const copy = new Uint8Array(body);
    copy.fill(0x41, 16, 48); // the runtime's build id in Pyodide's own header
    return compose({ ...head, sum: checksum(copy) }, copy);
  }, /build id mismatch/],
  ["a snapshot whose engine answers its check differently", () => {
    const { head, body } = parse(original());
    return compose({ ...head, probe: { ...head.probe, out: `${head.probe.out} ` } },
      body);
  }, /answered its check differently/],
];

for (const [name, make, reason] of fallbacks) {
  test(`${name} falls back once to the full start and still answers`, async () => {
    const request = { kind: "eq", text: "x^2-5x+6=0", level: "gym" };
    const made = make();
    const folder = Array.isArray(made) ? pageWithSnapshot(...made) : pageWithSnapshot(made);
    const { log, stderr } = await runWorker(folder, [request]);
    assertStarted(log, false);
    const notes = stderr.split("\n").filter((line) => line.includes(NOTE));
    assert.equal(notes.length, 1, stderr);
    assert.match(notes[0], reason);
    const reply = log.find((m) => "id" in m);
    assert.deepEqual(JSON.parse(reply.out), JSON.parse(nativeRuns([request])[0]));
  });
}
