// An assistant's export_pdf through the official MCP SDK client against the real program under
// Xvfb: the exercise opened in the window with show_in_app, then written to a PDF that poppler
// reads; an existing file is never replaced; a refused path is the tool's error.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const BIN = process.env.ZELVO_BIN || "build/src/zelvo";
const DRIVER = new URL("../mcp/window-driver.js", import.meta.url).pathname;
const KEY = "0df0df0df0df0df0df0df0df0df0dfaa";
const IDENT = "com.kwern.zelvo.desktop";
const homes = [];
const children = [];

after(() => {
  for (const c of children) try { process.kill(-c.pid, "SIGKILL"); } catch { /* gone */ }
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

function startProgram(port) {
  const home = mkdtempSync(join(tmpdir(), "zelvo-sdk-pdf-"));
  homes.push(home);
  mkdirSync(join(home, "cfg", IDENT), { recursive: true, mode: 0o700 });
  writeFileSync(join(home, "cfg", IDENT, "mcp.json"), JSON.stringify({ enabled: true, key: KEY, port }), { mode: 0o600 });
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "cfg"), XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"), ZELVO_TEST_EVENTS: "1", ZELVO_TEST_SCRIPT: DRIVER,
  };
  // A process group of its own, so that the web view's helpers end with it.
  const child = spawn(BIN, [], { env, stdio: ["ignore", "ignore", "pipe"], detached: true });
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
  const waitFor = (re, ms = 60000) => {
    const seen = lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      waiters.push({ re, resolve });
      setTimeout(() => reject(new Error("no line " + re + " in:\n" + lines.join("\n"))), ms).unref();
    });
  };
  return { home, child, lines, waitFor };
}

async function connect(port) {
  const end = Date.now() + 90000;
  for (;;) {
    const client = new Client({ name: "zelvo-pdf-test", version: "1.0.0" });
    const transport = new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), {
      requestInit: { headers: { Authorization: `Bearer ${KEY}` } },
    });
    try {
      await client.connect(transport);
      return client;
    } catch (e) {
      if (Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

const text = (r) => r.content.map((c) => c.text).join("\n");

function pdfText(path) {
  const info = spawnSync("pdfinfo", [path], { encoding: "utf8" });
  assert.equal(info.status, 0, info.stderr);
  assert.match(info.stdout, /^Pages:\s+[1-9]/m);
  assert.match(info.stdout, /^Page size:\s+595(\.\d+)? x 842(\.\d+)? pts/m);
  const t = spawnSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8" });
  assert.equal(t.status, 0, t.stderr);
  return t.stdout;
}

test("an assistant opens an exercise and writes its PDF", { timeout: 300000 }, async () => {
  const port = await freePort();
  const app = startProgram(port);
  await app.waitFor(/assistant server listening on 127\.0\.0\.1:/);
  const client = await connect(port);

  const tools = await client.listTools();
  const pdfTool = tools.tools.find((t) => t.name === "export_pdf");
  // It never replaces a file: a name already taken gets " (2)".
  assert.deepEqual(pdfTool.annotations, { readOnlyHint: false, destructiveHint: false, openWorldHint: false });

  const shown = await client.callTool({ name: "show_in_app", arguments: { kind: "eq", text: "2x + 1 = 7", level: "gym" } });
  assert.equal(shown.isError, false, text(shown));
  mkdirSync(join(app.home, "out"));
  writeFileSync(join(app.home, "out", "λύση.pdf"), "not mine to lose");

  // Right after show_in_app: the page waits for the window's solution before printing.
  const first = await client.callTool({ name: "export_pdf", arguments: { path: "~/out/λύση.pdf" } });
  const written = join(app.home, "out", "λύση (2).pdf");
  assert.equal(first.isError, false, text(first));
  assert.equal(text(first), "Γράφτηκε το PDF: " + written);
  assert.equal(readFileSync(join(app.home, "out", "λύση.pdf"), "utf8"), "not mine to lose");
  const t = pdfText(written);
  assert.match(t, /Zelvo βήμα βήμα · Γυμνάσιο · /);
  assert.match(t, /Εξίσωση: 2x \+ 1 = 7/);
  assert.match(t, /x\s*=\s*3/);
  assert.doesNotMatch(t, /Λύσε βήμα βήμα|Παραδείγματα/);
  assert.deepEqual(readdirSync(join(app.home, "out")).sort(), ["λύση (2).pdf", "λύση.pdf"]);

  // No path: Documents/Zelvo, named after the exercise.
  const second = await client.callTool({ name: "export_pdf", arguments: {} });
  const docs = join(app.home, "Documents", "Zelvo", "Εξίσωση 2x + 1 = 7.pdf");
  assert.equal(text(second), "Γράφτηκε το PDF: " + docs);
  assert.ok(existsSync(docs));

  const refused = await client.callTool({ name: "export_pdf", arguments: { path: "/tmp/x.pdf" } });
  assert.equal(refused.isError, true);
  assert.equal(text(refused), "PDFs can only be written inside the home folder");
  await client.close();
});
