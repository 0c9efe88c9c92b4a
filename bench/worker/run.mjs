// Worker benchmark: start-up against the bare floor, and per-request time against native CPython.
//   node bench/worker/run.mjs [--runs N] [--repeat N]      (after scripts/build)
// (a) floor: plain Pyodide + unpacked wheels without bytecode + import sympy (Node);
// (b) w.js from start to ready, in Node and in chromium, restored from the engine snapshot
//     (target (b)/(a) <= 0.10) and with the full start (the same w.js without its snapshot,
//     target <= 0.35);
// (c) each request of bench/engine_cases in the chromium worker vs bench/engine.py natively;
//     target: median of worker/native <= 2; and the first request (1 s after ready) against
//     the same request asked again (target <= 2).
import { execFileSync } from "node:child_process";
import {
  mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync,
} from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launchChromium, pageDir, startPageServer } from "../../scripts/page-server.mjs";
import { openHarness } from "../../tests/worker/lib/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const { values } = parseArgs({
  options: { runs: { type: "string", default: "3" }, repeat: { type: "string", default: "5" } },
});
const runs = Math.max(1, Number(values.runs));
const repeat = Math.max(1, Number(values.repeat));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const node = (script, ...args) => JSON.parse(
  execFileSync(process.execPath, [path.join(here, script), ...args], { encoding: "utf8" }));

function cases() {
  const folder = path.join(root, "bench", "engine_cases");
  return readdirSync(folder).filter((n) => n.endsWith(".json")).sort()
    .flatMap((n) => JSON.parse(readFileSync(path.join(folder, n), "utf8")));
}

async function chromiumRun(server, csp, requests, workerText) {
  const context = await launchChromium();
  try {
    const page = await openHarness(context, server.url, csp);
    if (workerText) {
      await page.route("**/w.js", async (route) => {
        const resp = await route.fetch();
        await route.fulfill({ response: resp, body: workerText });
      });
    }
    return await page.evaluate(async ({ requests, repeat }) => {
      const t0 = performance.now();
      const worker = new Worker("/w.js", { type: "module" });
      await new Promise((resolve, reject) => {
        worker.onmessage = (e) => {
          if (e.data.type === "ready") resolve();
          if (e.data.type === "fatal") reject(new Error(e.data.msg));
        };
      });
      const ready = performance.now() - t0;
      // A pupil's first exercise comes a moment after ready, not in the same millisecond.
      if (requests.length) await new Promise((resolve) => setTimeout(resolve, 1000));
      const ask = (q) => new Promise((resolve) => {
        worker.onmessage = (e) => resolve(e.data.out);
        worker.postMessage({ id: 0, q });
      });
      const times = [];
      let first = null;
      let again = null;
      for (const r of requests) {
        const each = [];
        for (let i = 0; i < repeat; i++) {
          const s = performance.now();
          await ask(JSON.stringify(r));
          each.push(performance.now() - s);
        }
        if (first === null) {
          const later = each.slice(1).sort((a, b) => a - b);
          [first, again] = [each[0], later[Math.floor(later.length / 2)]];
        }
        each.sort((a, b) => a - b);
        times.push(each[Math.floor(each.length / 2)]);
      }
      worker.terminate();
      return { ready, times, first, again };
    }, { requests, repeat: requests.length ? repeat : 0 });
  } finally {
    await context.close();
  }
}

// A copy of the page folder (big files linked) whose w.js has no snapshot: the full start.
function fullStartPage(dir, into) {
  const worker = readFileSync(path.join(dir, "w.js"), "utf8");
  const pydir = JSON.parse(/^const PYDIR = (.*);$/m.exec(worker)[1]);
  mkdirSync(path.join(into, pydir), { recursive: true });
  for (const name of readdirSync(dir)) {
    if (name !== "w.js" && name !== "py") symlinkSync(path.join(dir, name), path.join(into, name));
  }
  for (const name of readdirSync(path.join(dir, pydir))) {
    if (!name.endsWith(".snap")) {
      symlinkSync(path.join(dir, pydir, name), path.join(into, pydir, name));
    }
  }
  const full = worker.replace(/^const SNAPSHOT = .*;$/m, "const SNAPSHOT = [];");
  if (full === worker) throw new Error("w.js has no SNAPSHOT constant");
  writeFileSync(path.join(into, "w.js"), full);
  return into;
}

async function startUp(dir, full, wheels) {
  execFileSync("python3", [path.join(root, "scripts", "pack_wheels.py"), wheels],
    { stdio: "ignore" });
  const floors = [];
  const inNode = [];
  const fullNode = [];
  for (let i = 0; i < runs; i++) {
    floors.push(node("floor.mjs", wheels));
    inNode.push(node("ready.mjs", path.join(dir, "w.js")));
    fullNode.push(node("ready.mjs", path.join(full, "w.js")));
  }
  return {
    floor: median(floors.map((f) => f.total)),
    parts: Object.fromEntries(["load", "unpack", "import"]
      .map((k) => [k, median(floors.map((f) => f[k]))])),
    node: median(inNode.map((r) => r.ready)),
    fullNode: median(fullNode.map((r) => r.ready)),
  };
}

// Start-up in chromium over `runs` fresh profiles; the last one also times the requests.
async function inChromium(dir, requests, workerText) {
  const server = await startPageServer(dir);
  try {
    const head = await fetch(new URL("w.js", server.url), { method: "HEAD" });
    const csp = head.headers.get("content-security-policy");
    const starts = [];
    let last;
    for (let i = 0; i < runs; i++) {
      last = await chromiumRun(server, csp, i === runs - 1 ? requests : [], workerText);
      starts.push(last.ready);
    }
    return { ...last, ready: median(starts) };
  } finally {
    server.close();
  }
}

function nativeTimes(requests) {
  const script = path.join(root, "bench", "engine.py");
  const out = execFileSync("python3", [script, "--json", "-n", String(repeat)],
    { encoding: "utf8", cwd: root });
  const rows = JSON.parse(out).rows;
  if (rows.length !== requests.length) throw new Error("bench/engine.py ran other requests");
  return rows.map((row) => row.median_ms);
}

function report(start, chromium, full, requests, native) {
  const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
  const ratio = (ms, target) => `ratio ${(ms / start.floor).toFixed(2)} (target <= ${target})`;
  const parts = Object.entries(start.parts).map(([k, ms]) => `${k} ${s(ms)}`).join(", ");
  console.log(`(a) floor, plain Pyodide + unpacked wheels + import sympy (Node): ` +
    `${s(start.floor)} (${parts})`);
  console.log(`(b) w.js start to ready from the snapshot, Node:     ${s(start.node)}  ` +
    ratio(start.node, "0.10"));
  console.log(`(b) w.js start to ready from the snapshot, chromium: ${s(chromium.ready)}  ` +
    ratio(chromium.ready, "0.10"));
  console.log(`(b) w.js full start to ready, Node:     ${s(start.fullNode)}  ` +
    ratio(start.fullNode, "0.35"));
  console.log(`(b) w.js full start to ready, chromium: ${s(full.ready)}  ` +
    ratio(full.ready, "0.35"));
  for (const [how, run] of [["from the snapshot", chromium], ["after the full start", full]]) {
    console.log(`(c) first request 1 s after ready ${how}: ${run.first.toFixed(1)} ms, the same ` +
      `again ${run.again.toFixed(1)} ms: ratio ${(run.first / run.again).toFixed(2)} (target <= 2)`);
  }
  console.log(`(c) per request, chromium worker / native CPython ` +
    `(${requests.length} requests, median of ${repeat}):`);
  const ratios = native.map((ms, i) => chromium.times[i] / Math.max(ms, 0.01));
  requests.forEach((r, i) => {
    const text = String(r.text).replace(/\n/g, "⏎").slice(0, 40);
    const [worker, cpython] = [chromium.times[i], native[i]]
      .map((ms) => ms.toFixed(1).padStart(8));
    console.log(`  ${ratios[i].toFixed(2).padStart(6)}x ${worker} ms vs ${cpython} ms  ${r.kind} ${text}`);
  });
  console.log(`(c) median ratio ${median(ratios).toFixed(2)} (target <= 2); start-up: ` +
    `median of ${runs} runs`);
}

async function main() {
  const dir = pageDir();
  const wheels = mkdtempSync(path.join(os.tmpdir(), "zelvo-bench-wheels-"));
  const copy = mkdtempSync(path.join(os.tmpdir(), "zelvo-bench-full-"));
  try {
    const requests = cases();
    const full = fullStartPage(dir, copy);
    const start = await startUp(dir, full, wheels);
    const chromium = await inChromium(dir, requests);
    const fullText = readFileSync(path.join(full, "w.js"), "utf8");
    const fullChromium = await inChromium(dir, requests.slice(0, 1), fullText);
    report(start, chromium, fullChromium, requests, nativeTimes(requests));
  } finally {
    rmSync(wheels, { recursive: true, force: true });
    rmSync(copy, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(`bench/worker: ${err.message ?? err}`);
  process.exit(1);
});
