// A broken runtime ends loading with one fatal message instead of a silent hang; a broken
// snapshot only costs the fast start.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchChromium, pageDir, startPageServer } from "../../scripts/page-server.mjs";
import { CSP_HEADER, messages, openHarness, post, startWorker, waitFor } from "./lib/harness.mjs";

const FATAL_MS = 30000;
const QUIET_MS = 1500;
const REQUEST = { id: 1, q: JSON.stringify({ kind: "preview", text: "x+1", of: "expr" }) };

let context;
const cleanups = [];

before(async () => {
  context = await launchChromium();
});

after(async () => {
  await context?.close();
  for (const clean of cleanups.reverse()) clean();
});

function runtimeFolder(dir) {
  const [name] = readdirSync(path.join(dir, "py"));
  return `py/${name}/`;
}

async function served(dir) {
  const server = await startPageServer(dir);
  cleanups.push(() => server.close());
  const head = await fetch(new URL("w.js", server.url), { method: "HEAD" });
  return { server, csp: head.headers.get(CSP_HEADER) };
}

// Starts the worker with a request posted at once; returns the log after the fatal message
// and a quiet spell, or fails when no fatal message comes.
async function fatalLog(page) {
  await startWorker(page, [REQUEST]);
  await waitFor(page, () => window.__log.some((m) => m.data && m.data.type === "fatal"), FATAL_MS);
  await post(page, { ...REQUEST, id: 2 });
  await new Promise((resolve) => setTimeout(resolve, QUIET_MS));
  return messages(page);
}

function assertOneFatal(log, pattern) {
  const fatal = log.filter((m) => m.data && m.data.type === "fatal");
  assert.equal(fatal.length, 1, JSON.stringify(log));
  assert.match(fatal[0].data.msg, pattern);
  assert.ok(fatal[0].data.msg.length <= 200);
  assert.equal(log.filter((m) => m.data && m.data.type === "ready").length, 0);
  const replies = log.filter((m) => m.data && "id" in m.data);
  assert.deepEqual(replies, [], "a fatal worker answers nothing");
  const index = log.indexOf(fatal[0]);
  assert.equal(index, log.length - 1, "nothing is posted after the fatal message");
}

test("a missing wasm file gives one fatal message", async () => {
  const copy = mkdtempSync(path.join(os.tmpdir(), "zelvo-broken-"));
  cleanups.push(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(pageDir(), copy, { recursive: true });
  // Both forms: the fast start fetches the compressed one, the full start the plain one.
  for (const name of ["pyodide.asm.wasm", "pyodide.asm.wasm.gz"]) {
    rmSync(path.join(copy, runtimeFolder(copy), name));
  }
  const { server, csp } = await served(copy);
  const page = await openHarness(context, server.url, csp);
  assertOneFatal(await fatalLog(page), /pyodide\.asm\.wasm.*404/);
});

test("a wasm file served with the wrong type gives one fatal message", async () => {
  const { server, csp } = await served(pageDir());
  const page = await openHarness(context, server.url, csp);
  // The fast start takes the compressed wasm as bytes: the type matters to the full start.
  await page.route("**/*.snap", (route) => route.fulfill({ status: 404, body: "gone" }));
  await page.route("**/*.wasm", async (route) => {
    const resp = await route.fetch();
    const headers = { ...resp.headers(), "content-type": "application/octet-stream" };
    await route.fulfill({ response: resp, headers });
  });
  assertOneFatal(await fatalLog(page), /application\/wasm/);
});

test("a missing wheel gives one fatal message", async () => {
  const copy = mkdtempSync(path.join(os.tmpdir(), "zelvo-broken-"));
  cleanups.push(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(pageDir(), copy, { recursive: true });
  const folder = path.join(copy, runtimeFolder(copy));
  const wheel = readdirSync(folder).find((n) => n.startsWith("mpmath-"));
  rmSync(path.join(folder, wheel));
  const { server, csp } = await served(copy);
  const page = await openHarness(context, server.url, csp);
  assertOneFatal(await fatalLog(page), /mpmath-.*404/);
});

test("a damaged snapshot falls back once to the full start, which answers", async () => {
  const { server, csp } = await served(pageDir());
  const page = await openHarness(context, server.url, csp);
  const notes = [];
  page.on("console", (m) => {
    if (m.text().includes("engine snapshot not used")) notes.push(m.text());
  });
  await page.route("**/*.snap", async (route) => {
    const resp = await route.fetch();
    const body = await resp.body();
    if (body.length > 65536) body[body.length >> 1] ^= 0x5a; // the memory, not the headers
    await route.fulfill({ response: resp, body });
  });
  await startWorker(page, [REQUEST]);
  const log = await waitFor(page, () => window.__log.some((m) => m.data && "id" in m.data ||
    m.data && m.data.type === "fatal"), 90000);
  const ready = log.filter((m) => m.data && m.data.type === "ready");
  assert.deepEqual(ready.map((m) => m.data), [{ type: "ready", snapshot: false }]);
  assert.equal(log.filter((m) => m.data && m.data.type === "fatal").length, 0);
  const reply = log.find((m) => m.data && m.data.id === 1).data;
  assert.equal(JSON.parse(reply.out).ok, true, reply.out);
  const pcts = log.filter((m) => m.data && m.data.type === "progress").map((m) => m.data.pct);
  for (let i = 1; i < pcts.length; i++) assert.ok(pcts[i] >= pcts[i - 1], `fell: ${pcts}`);
  assert.equal(notes.length, 1, notes.join("\n"));
  assert.match(notes[0], /damaged/);
});
