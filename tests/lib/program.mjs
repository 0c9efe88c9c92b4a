// The real program for the node suites and benchmarks: a settings folder of its own, its test
// events (ZELVO_TEST_EVENTS=1, "zelvo-test: …" lines on stderr) collected so a test can wait on
// one, and the endpoint reached by plain requests or the official MCP SDK client.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

export const BIN = process.env.ZELVO_BIN || "build/src/zelvo";
export const IDENT = "com.kwern.zelvo.desktop";

// A port nothing listens on right now.
export function freePort() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A fresh home folder whose assistant settings are `settings`; the caller removes it.
export function makeHome(prefix, settings) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  mkdirSync(join(home, "cfg", IDENT), { recursive: true, mode: 0o700 });
  writeFileSync(join(home, "cfg", IDENT, "mcp.json"), JSON.stringify(settings), { mode: 0o600 });
  return home;
}

// The caller's environment with the XDG folders under `home` and the test events on; an
// `extra` value of undefined removes that variable.
export function homeEnv(home, extra = {}) {
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: join(home, "cfg"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    ZELVO_TEST_EVENTS: "1",
    ...extra,
  };
  for (const [k, v] of Object.entries(extra)) if (v === undefined) delete env[k];
  return env;
}

// The program's stderr as lines; `waitFor(re)` resolves with the first line that matches.
export function collectLines(stream) {
  const lines = [];
  const waiters = [];
  let buf = "";
  let ended = false;
  const endedError = (re) =>
    new Error("the program ended with no line " + re + " in:\n" + lines.slice(-40).join("\n"));
  // A program that ends cannot print the line any more: its waiters fail at once, with what it
  // printed (the timer below does not keep the test's event loop alive).
  const take = (line) => {
    lines.push(line);
    for (const w of [...waiters]) if (w.re.test(line)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(line); }
  };
  stream.setEncoding("utf8");
  stream.on("data", (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf("\n")) >= 0) {
      take(buf.slice(0, i));
      buf = buf.slice(i + 1);
    }
  });
  stream.on("end", () => {
    if (buf) take(buf);
    ended = true;
    for (const w of waiters.splice(0)) w.reject(endedError(w.re));
  });
  const waitFor = (re, ms = 60000) => {
    const seen = lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    if (ended) return Promise.reject(endedError(re));
    return new Promise((resolve, reject) => {
      waiters.push({ re, resolve, reject });
      setTimeout(() => reject(new Error("no line " + re + " in:\n" + lines.slice(-40).join("\n"))), ms).unref();
    });
  };
  return { lines, waitFor };
}

// The real program with `env`; `detached` gives it a process group of its own, so that the web
// view's helpers can be ended with it.
export function startProgram(env, { detached = false } = {}) {
  const child = spawn(BIN, [], { env, stdio: ["ignore", "ignore", "pipe"], detached });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, exited, ...collectLines(child.stderr) };
}

// One POST to the endpoint; `body` is a string as sent or a value to send as JSON.
export async function post(port, key, body, ms = 60000) {
  const r = await fetch(`http://127.0.0.1:${port}/mcp`, {
    signal: AbortSignal.timeout(ms),
    method: "POST",
    headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: typeof body === "string" ? body : JSON.stringify(body),
  });
  return { status: r.status, headers: r.headers, text: await r.text() };
}

// The page itself answers ping (not the shell's not-ready reply): the window is alive.
export async function pageAnswers(port, key, ms = 60000) {
  const r = await post(port, key, { jsonrpc: "2.0", id: "alive", method: "ping" }, ms);
  return r.status === 200 && JSON.parse(r.text).result !== undefined;
}

export async function waitReady(port, key, ms = 90000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try {
      if (await pageAnswers(port, key, 10000)) return;
    } catch { /* not listening yet */ }
    await new Promise((res) => setTimeout(res, 300));
  }
  throw new Error("the page never answered ping");
}

// The official SDK client over streamable HTTP with the bearer key, tried again until the
// endpoint takes it or `ms` have passed (0: one try only).
export async function connectHttp(port, key, name, ms = 90000) {
  const end = Date.now() + ms;
  for (;;) {
    const client = new Client({ name, version: "1.0.0" });
    const transport = new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), {
      requestInit: { headers: { Authorization: `Bearer ${key}` } },
    });
    try {
      await client.connect(transport);
      return client;
    } catch (e) {
      if (Date.now() >= end) throw e;
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

// A tool result's text.
export const resultText = (result) => result.content.map((c) => c.text).join("\n");
