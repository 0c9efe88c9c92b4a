// The real w.js in Debian chromium, served by scripts/serve.py from the built page folder.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launchChromium, startPageServer } from "../../scripts/page-server.mjs";
import { CSP_HEADER, messages, openHarness, post, startWorker, waitFor } from "./lib/harness.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const LOAD_MS = 90000;

const EQUATION = { kind: "eq", text: "3(x-2)=x/2+4", level: "gym" };
const requests = [
  { id: "first", q: JSON.stringify(EQUATION) },
  { id: 7, q: "this is not JSON" },
  { id: { n: 3 }, q: JSON.stringify({ kind: "preview", text: "x^2-1", of: "expr" }) },
  { id: 8, q: "[1, 2]" },
];

let server;
let context;
let page;
let log;

function nativeRun(request) {
  const code = "import sys, engine; sys.stdout.write(engine.run(sys.argv[1]))";
  return execFileSync("python3", ["-c", code, JSON.stringify(request)], {
    cwd: root,
    encoding: "utf8",
    env: { ...process.env, PYTHONDONTWRITEBYTECODE: "1" },
  });
}

const replies = () => log.filter((m) => m.data && "id" in m.data);
const events = (type) => log.filter((m) => m.data && m.data.type === type);

before(async () => {
  server = await startPageServer();
  const head = await fetch(new URL("w.js", server.url), { method: "HEAD" });
  context = await launchChromium();
  page = await openHarness(context, server.url, head.headers.get(CSP_HEADER));
  await startWorker(page, requests);
  log = await waitFor(
    page,
    (n) => window.__log.some((m) => m.data && m.data.type === "fatal") ||
      window.__log.filter((m) => m.data && "id" in m.data).length >= n,
    LOAD_MS,
    requests.length,
  );
});

after(async () => {
  await context?.close();
  server?.close();
});

test("the worker loads: no fatal, one ready, restored from the snapshot", () => {
  assert.deepEqual(events("fatal").map((m) => m.data.msg), []);
  assert.equal(events("ready").length, 1);
  assert.equal(events("ready")[0].data.snapshot, true);
  assert.deepEqual(log.filter((m) => m.error), []);
});

test("progress never falls and ends at 85 or more before ready", () => {
  const progress = events("progress");
  assert.ok(progress.length >= 3, `only ${progress.length} progress messages`);
  const pcts = progress.map((m) => m.data.pct);
  for (let i = 1; i < pcts.length; i++) assert.ok(pcts[i] >= pcts[i - 1], `fell: ${pcts}`);
  assert.ok(pcts.every((p) => p >= 15 && p <= 100), `out of range: ${pcts}`);
  assert.ok(pcts.at(-1) >= 85, `ended at ${pcts.at(-1)}`);
  const ready = log.findIndex((m) => m.data && m.data.type === "ready");
  assert.ok(log.indexOf(progress.at(-1)) < ready);
});

test("the download count reaches the build's total exactly", () => {
  const progress = events("progress");
  const total = progress[0].data.mb[1];
  assert.ok(total > 20e6, `PYSIZE ${total}`);
  const last = progress.at(-1).data; // the 85 stage: every runtime file and wheel is in
  assert.deepEqual(last.mb, [total, total]);
  const counts = progress.map((m) => m.data.mb[0]);
  for (let i = 1; i < counts.length; i++) assert.ok(counts[i] >= counts[i - 1]);
  assert.ok(progress.some((m) => m.data.msg === "" && m.data.pct > 15 && m.data.pct < 85),
    "no download progress between the stages");
});

test("requests posted while loading are answered in order, after ready", () => {
  const ready = log.findIndex((m) => m.data && m.data.type === "ready");
  const got = replies();
  assert.deepEqual(got.map((m) => m.data.id), requests.map((r) => r.id));
  assert.ok(got.every((m) => log.indexOf(m) > ready));
});

test("a request that is not a JSON object gets ok false with its own id", () => {
  for (const id of [7, 8]) {
    const reply = replies().find((m) => m.data.id === id).data;
    const out = JSON.parse(reply.out);
    assert.equal(out.ok, false);
    assert.equal(typeof out.err, "string");
    assert.match(out.err, /[\u0370-\u03ff]/, "the failure sentence is Greek");
  }
});

test("an equation gets the same result as the native engine", () => {
  const reply = replies().find((m) => m.data.id === "first").data;
  const inWorker = JSON.parse(reply.out);
  assert.equal(inWorker.ok, true, reply.out);
  assert.deepEqual(inWorker, JSON.parse(nativeRun(EQUATION)));
});

test("a request after ready is answered at once", async () => {
  const request = { kind: "preview", text: "2x+1", of: "eq" };
  await post(page, { id: "late", q: JSON.stringify(request) });
  const all = await waitFor(page, () => window.__log.some((m) => m.data && m.data.id === "late"),
    30000);
  const out = all.find((m) => m.data && m.data.id === "late").data.out;
  assert.deepEqual(JSON.parse(out), JSON.parse(nativeRun(request)));
  assert.equal((await messages(page)).filter((m) => m.data && m.data.id === "late").length, 1);
});

test("an exercise that breaks the runtime gets ok false and the worker goes on", async (t) => {
  let crashed = false;
  page.on("console", (m) => {
    if (m.text().includes("Pyodide has suffered a fatal error")) crashed = true;
  });
  const deep = { kind: "eq", text: `x${"^x".repeat(240)}=2`, level: "l1" };
  const next = { kind: "preview", text: "x-3", of: "expr" };
  await post(page, { id: "deep", q: JSON.stringify(deep) });
  await post(page, { id: "next", q: JSON.stringify(next) });
  const all = await waitFor(page, () => window.__log.some((m) => m.data && m.data.id === "next"),
    LOAD_MS);
  const reply = (id) => JSON.parse(all.find((m) => m.data && m.data.id === id).data.out);
  assert.equal(reply("deep").ok, false);
  assert.match(reply("deep").err, /[\u0370-\u03ff]/);
  assert.deepEqual(reply("next"), JSON.parse(nativeRun(next)));
  const states = all.filter((m) => m.data && ["ready", "fatal"].includes(m.data.type));
  assert.deepEqual(states.map((m) => m.data.type), ["ready"]);
  t.diagnostic(crashed ? "the runtime broke and was reloaded" : "the engine refused the exercise");
});
