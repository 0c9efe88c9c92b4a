// What any local process or web page may send to the real program's endpoint (under Xvfb): each
// hostile request ends only its own connection, and a proper client is served after it; ids come
// back byte for byte; the program still closes with exit code 0 while connections hang.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from "node:fs";
import { createServer, connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const BIN = process.env.ZELVO_BIN || "build/src/zelvo";
const X11 = process.env.ZELVO_X11_INPUT || "build/tests/shell/zelvo_x11_input";
const KEY = "0badc0de0badc0de0badc0de0badc0de";
const IDENT = "com.kwern.zelvo.desktop";
const homes = [];
const children = [];

after(() => {
  for (const c of children) try { c.kill("SIGKILL"); } catch { /* gone */ }
  for (const h of homes) rmSync(h, { recursive: true, force: true });
});

function freePort() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function makeHome(settings) {
  const home = mkdtempSync(join(tmpdir(), "zelvo-hostile-"));
  homes.push(home);
  mkdirSync(join(home, "cfg", IDENT), { recursive: true, mode: 0o700 });
  writeFileSync(join(home, "cfg", IDENT, "mcp.json"), JSON.stringify(settings), { mode: 0o600 });
  return home;
}

function envFor(home, extra = {}) {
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

function startProgram(home) {
  const child = spawn(BIN, [], { env: envFor(home, { ET_MCP: "1" }), stdio: ["ignore", "ignore", "pipe"] });
  children.push(child);
  const lines = [];
  const waiters = [];
  let buf = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf("\n")) >= 0) {
      const line = buf.slice(0, i);
      buf = buf.slice(i + 1);
      lines.push(line);
      for (const w of [...waiters]) if (w.re.test(line)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(line); }
    }
  });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const waitFor = (re, ms = 60000) => {
    const seen = lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { re, resolve };
      waiters.push(w);
      setTimeout(() => reject(new Error("no line " + re + " in:\n" + lines.slice(-30).join("\n"))), ms).unref();
    });
  };
  return { child, lines, waitFor, exited };
}

// Raw bytes in; the status of the answer (0: closed without one) and the whole answer out.
function exchange(port, bytes, ms = 40000) {
  return new Promise((resolve) => {
    const s = connect(port, "127.0.0.1");
    const chunks = [];
    const done = () => {
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString("utf8");
      const m = /^HTTP\/1\.1 (\d{3}) /.exec(text);
      resolve({ status: m ? Number(m[1]) : 0, text, body: text.slice(text.indexOf("\r\n\r\n") + 4) });
    };
    const timer = setTimeout(() => { s.destroy(); done(); }, ms);
    s.on("data", (d) => chunks.push(d));
    s.on("error", () => {});
    s.on("close", done);
    s.write(bytes, () => {});
  });
}

function head(port, extra) {
  return `POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${KEY}\r\n${extra}`;
}

async function post(port, body) {
  const r = await fetch(`http://127.0.0.1:${port}/mcp`, {
    method: "POST",
    signal: AbortSignal.timeout(60000),
    headers: { Authorization: `Bearer ${KEY}`, "Content-Type": "application/json" },
    body,
  });
  return { status: r.status, headers: r.headers, text: await r.text() };
}

// The page itself answers (not the shell's not-ready reply): the window is alive.
async function pageAnswers(port) {
  const r = await post(port, JSON.stringify({ jsonrpc: "2.0", id: "alive", method: "ping" }));
  return r.status === 200 && JSON.parse(r.text).result !== undefined;
}

async function waitReady(port, ms = 90000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try {
      if (await pageAnswers(port)) return;
    } catch { /* not listening yet */ }
    await new Promise((res) => setTimeout(res, 300));
  }
  throw new Error("the page never answered ping");
}

test("hostile requests against the real program", { timeout: 600000 }, async (t) => {
  const port = await freePort();
  const home = makeHome({ enabled: false, key: KEY, port });
  const app = startProgram(home);
  await app.waitFor(/assistant server listening on 127\.0\.0\.1:/);
  await waitReady(port);

  const ping = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" });
  const len = `Content-Length: ${Buffer.byteLength(ping)}\r\n`;
  const kib64 = "v".repeat(65536);
  const mib = "v".repeat(1 << 20);
  const cases = [
    ["64 KiB header value", head(port, `X-Big: ${kib64}\r\n${len}\r\n${ping}`), 200],
    ["1 MiB header value", head(port, `Cookie: ${mib}\r\n${len}\r\n${ping}`), 200],
    ["64 KiB header name", head(port, `${kib64}: v\r\n${len}\r\n${ping}`), 200],
    ["1 MiB header name", head(port, `${mib}: v\r\n${len}\r\n${ping}`), 200],
    ["cookies of a web page, no key", `GET /x HTTP/1.1\r\nHost: localhost:${port}\r\nCookie: ${"c=".padEnd(78000, "x")}\r\n\r\n`, 404],
    ["chunked", head(port, `Transfer-Encoding: chunked\r\n\r\n${ping.length.toString(16)}\r\n${ping}\r\n0\r\n\r\n`), 411],
    ["chunked with a length", head(port, `Transfer-Encoding: chunked\r\n${len}\r\n${ping}`), 411],
    ["length +40", head(port, `Content-Length: +${ping.length}\r\n\r\n${ping}`), 200],
    ["length abc", head(port, `Content-Length: abc\r\n\r\n${ping}`), 200],
    ["length -1", head(port, `Content-Length: -1\r\n\r\n${ping}`), 200],
    ["two lengths", head(port, `${len}${len}\r\n${ping}`), 400],
    ["evil host, then ours", `POST /mcp HTTP/1.1\r\nHost: evil.test\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${KEY}\r\n${len}\r\n${ping}`, 400],
    ["two origins", head(port, `Origin: http://evil.test\r\nOrigin: http://localhost\r\n${len}\r\n${ping}`), 400],
    ["two keys", head(port, `Authorization: Bearer nothing\r\n${len}\r\n${ping}`), 400],
    ["request line of one field", "HELLO\r\n\r\n", 400],
    ["head never finished", head(port, "X-Slow: 1\r\n"), 0],
  ];
  for (const [name, bytes, want] of cases) {
    const r = await exchange(port, bytes);
    assert.equal(r.status, want, `${name}: ${r.text.slice(0, 200)}`);
    if (name.startsWith("length ") && name !== "length +40")
      assert.equal(JSON.parse(r.body).error.code, -32700, name); // an empty message: the page's parse error
    if (want === 200 && !name.startsWith("length ") || name === "length +40")
      assert.deepEqual(JSON.parse(r.body), { jsonrpc: "2.0", id: 1, result: {} }, name);
    assert.ok(await pageAnswers(port), `after ${name}`);
    assert.equal(app.child.exitCode, null, `the program ended after ${name}`);
  }

  // 100 sockets that send half a head and stall: a real client is served at once.
  const held = [];
  for (let i = 0; i < 100; i++) {
    const s = connect(port, "127.0.0.1");
    s.on("error", () => {});
    s.write("POST /mcp HTTP/1.1\r\n");
    held.push(s);
  }
  await Promise.all(held.map((s) => new Promise((res) => s.once("connect", res))));
  // A client that honours Retry-After, as the bridge does, is served once the sockets stall.
  const t0 = Date.now();
  let r;
  for (;;) {
    r = await post(port, JSON.stringify({ jsonrpc: "2.0", id: "behind", method: "ping" }));
    if (r.status !== 503 || Date.now() - t0 > 20000) break;
    await new Promise((res) => setTimeout(res, 1000 * Number(r.headers.get("retry-after"))));
  }
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(JSON.parse(r.text), { jsonrpc: "2.0", id: "behind", result: {} });
  t.diagnostic(`served behind 100 stalled sockets in ${Date.now() - t0} ms`);
  for (const s of held) s.destroy();

  // The id goes back exactly as it came, through the page's JavaScript.
  for (const id of ["9007199254740993", "123456789012345678901234567890", "1e400", "-0", '"\\u00e9"']) {
    const r = await post(port, `{"jsonrpc":"2.0","id":${id},"method":"ping"}`);
    assert.equal(r.text, `{"jsonrpc":"2.0","id":${id},"result":{}}`, id);
  }
  for (const id of ["{}", "[1]", "true"]) {
    const r = JSON.parse((await post(port, `{"jsonrpc":"2.0","id":${id},"method":"ping"}`)).text);
    assert.equal(r.error.code, -32600, id);
    assert.equal(r.id, null);
  }
  const noMethod = JSON.parse((await post(port, '{"jsonrpc":"2.0","id":5}')).text);
  assert.deepEqual(noMethod, { jsonrpc: "2.0", id: 5, error: { code: -32600, message: 'Invalid Request: the member "method" is missing' } });

  // The official client still works after all of it.
  const client = new Client({ name: "zelvo-hostile-test", version: "1.0.0" });
  await client.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), {
    requestInit: { headers: { Authorization: `Bearer ${KEY}` } },
  }));
  const tools = await client.listTools();
  assert.ok(tools.tools.some((tool) => tool.name === "solve"));
  await client.close();

  // Closing the window while connections hang: the program ends, with code 0, and cuts them.
  const hanging = [
    head(port, "X-Never: ends\r\n"),
    head(port, "Content-Length: 1000\r\n\r\n{\"id\":"),
  ].map((bytes) => exchange(port, bytes, 120000));
  // Connections are accepted in order: once a later request is answered, both are in.
  assert.ok(await pageAnswers(port));
  const closed = spawnSync(X11, ["close", "Zelvo"], { timeout: 20000 });
  assert.equal(closed.status, 0, String(closed.stderr));
  const { code, signal } = await app.exited;
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
  assert.ok(app.lines.includes("zelvo-test: - exit 0"), app.lines.slice(-10).join("\n"));
  for (const r of await Promise.all(hanging)) assert.equal(r.status, 0);
});

test("the bridge with no display and nothing running answers at once", { timeout: 60000 }, async () => {
  const port = await freePort();
  const home = makeHome({ enabled: false, key: KEY, port });
  const env = envFor(home, { DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
  const client = new Client({ name: "zelvo-hostile-test", version: "1.0.0" });
  const transport = new StdioClientTransport({ command: BIN, args: ["--mcp-bridge"], env });
  // Within the 30 s given here, the bridge's own answer, not the client's time-out.
  await assert.rejects(client.connect(transport, { timeout: 30000 }), (e) => {
    assert.match(e.message, /Zelvo is not running with its MCP server on/);
    return true;
  });
  await client.close();
});
