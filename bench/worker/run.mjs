// Worker benchmark: start-up against the bare floor, and per-request time against native CPython.
//   node bench/worker/run.mjs [--runs N] [--repeat N]      (after scripts/build)
// (a) floor: plain Pyodide + unpacked wheels without bytecode + import sympy (Node);
// (b) w.js from start to ready, in Node and in chromium; targets (b)/(a) <= 0.35;
// (c) each request of bench/engine_cases in the chromium worker vs bench/engine.py natively;
//     target: median of worker/native <= 2.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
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

async function chromiumRun(server, csp, requests) {
  const context = await launchChromium();
  try {
    const page = await openHarness(context, server.url, csp);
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
      const ask = (q) => new Promise((resolve) => {
        worker.onmessage = (e) => resolve(e.data.out);
        worker.postMessage({ id: 0, q });
      });
      const times = [];
      for (const r of requests) {
        const each = [];
        for (let i = 0; i < repeat; i++) {
          const s = performance.now();
          await ask(JSON.stringify(r));
          each.push(performance.now() - s);
        }
        each.sort((a, b) => a - b);
        times.push(each[Math.floor(each.length / 2)]);
      }
      worker.terminate();
      return { ready, times };
    }, { requests, repeat: requests.length ? repeat : 0 });
  } finally {
    await context.close();
  }
}

async function startUp(dir, wheels) {
  execFileSync("python3", [path.join(root, "scripts", "pack_wheels.py"), wheels],
    { stdio: "ignore" });
  const floors = Array.from({ length: runs }, () => node("floor.mjs", wheels));
  const inNode = Array.from({ length: runs }, () => node("ready.mjs", path.join(dir, "w.js")));
  return {
    floor: median(floors.map((f) => f.total)),
    parts: Object.fromEntries(["load", "unpack", "import"]
      .map((k) => [k, median(floors.map((f) => f[k]))])),
    node: median(inNode.map((r) => r.ready)),
  };
}

// Start-up in chromium over `runs` fresh profiles; the last one also times the requests.
async function inChromium(dir, requests) {
  const server = await startPageServer(dir);
  try {
    const head = await fetch(new URL("w.js", server.url), { method: "HEAD" });
    const csp = head.headers.get("content-security-policy");
    const starts = [];
    let times;
    for (let i = 0; i < runs; i++) {
      const last = i === runs - 1;
      const result = await chromiumRun(server, csp, last ? requests : []);
      starts.push(result.ready);
      if (last) times = result.times;
    }
    return { ready: median(starts), times };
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

function report(start, chromium, requests, native) {
  const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
  const ratio = (ms) => `ratio ${(ms / start.floor).toFixed(2)} (target <= 0.35)`;
  const parts = Object.entries(start.parts).map(([k, ms]) => `${k} ${s(ms)}`).join(", ");
  console.log(`(a) floor, plain Pyodide + unpacked wheels + import sympy (Node): ` +
    `${s(start.floor)} (${parts})`);
  console.log(`(b) w.js start to ready, Node:     ${s(start.node)}  ${ratio(start.node)}`);
  console.log(`(b) w.js start to ready, chromium: ${s(chromium.ready)}  ${ratio(chromium.ready)}`);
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
  try {
    const requests = cases();
    const start = await startUp(dir, wheels);
    const chromium = await inChromium(dir, requests);
    report(start, chromium, requests, nativeTimes(requests));
  } finally {
    rmSync(wheels, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(`bench/worker: ${err.message ?? err}`);
  process.exit(1);
});
