// What any local process or web page may send to the real program's endpoint (under Xvfb): each
// hostile request ends only its own connection, and a proper client is served after it; ids come
// back byte for byte; the program still closes with exit code 0 while connections hang.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { rmSync } from "node:fs";
import { connect } from "node:net";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import * as program from "../lib/program.mjs";
import { BIN, freePort, connectHttp } from "../lib/program.mjs";

const X11 = process.env.ZELVO_X11_INPUT || "build/tests/shell/zelvo_x11_input";
const KEY = "0badc0de0badc0de0badc0de0badc0de";
const homes = [];
const children = [];

after(() => {
  for (const c of children) try { c.kill("SIGKILL"); } catch { /* gone */ }
  for (const h of homes) rmSync(h, { recursive: true, force: true });
});

function makeHome(settings) {
  const home = program.makeHome("zelvo-hostile-", settings);
  homes.push(home);
  return home;
}

const envFor = program.homeEnv;

function startProgram(home) {
  const app = program.startProgram(envFor(home, { ET_MCP: "1" }));
  children.push(app.child);
  return app;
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

const post = (port, body) => program.post(port, KEY, body);
const pageAnswers = (port) => program.pageAnswers(port, KEY);
const waitReady = (port) => program.waitReady(port, KEY);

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
  const client = await connectHttp(port, KEY, "zelvo-hostile-test", 0);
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
