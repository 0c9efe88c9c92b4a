// The official MCP SDK client against the real program under Xvfb: streamable HTTP with the
// bearer key, and stdio through `zelvo --mcp-bridge`, including the start of the program.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import * as program from "../lib/program.mjs";
import { BIN, IDENT, freePort, connectHttp, resultText as text } from "../lib/program.mjs";

const DRIVER = new URL("./window-driver.js", import.meta.url).pathname;
const KEY = "5ec7e75ec7e75ec7e75ec7e75ec7e7aa";
const homes = [];
const children = [];

function makeHome(settings) {
  const home = program.makeHome("zelvo-sdk-", settings);
  homes.push(home);
  return home;
}

// export_pdf writes under the home folder: the test's own.
const envFor = (home, driver = DRIVER) => program.homeEnv(home, { HOME: home, ZELVO_TEST_SCRIPT: driver });

// The real program, with its test events collected.
function startProgram(home, driver) {
  const app = program.startProgram(envFor(home, driver));
  children.push(app.child);
  return app;
}

// The program with its endpoint on, once the page answers through it.
async function startServing() {
  const port = await freePort();
  const home = makeHome({ enabled: true, key: KEY, port });
  const app = startProgram(home);
  await app.waitFor(/assistant server listening on 127\.0\.0\.1:/);
  await waitReady(port);
  return { port, home, app };
}

const post = (port, body, key = KEY, ms = 60000) => program.post(port, key, body, ms);
const waitReady = (port) => program.waitReady(port, KEY);

// Processes started by the bridge live on: find them by their settings folder (the web view's
// own processes carry it too).
function pidsWithHome(home, exe) {
  const pids = [];
  for (const p of readdirSync("/proc")) {
    if (!/^\d+$/.test(p)) continue;
    try {
      if (!readFileSync(`/proc/${p}/environ`, "latin1").includes(`XDG_CONFIG_HOME=${join(home, "cfg")}\0`)) continue;
      if (!exe || readlinkSync(`/proc/${p}/exe`) === exe) pids.push(Number(p));
    } catch { /* gone */ }
  }
  return pids;
}

after(() => {
  for (const c of children) try { c.kill("SIGKILL"); } catch { /* gone */ }
  for (const h of homes) {
    for (const pid of pidsWithHome(h)) try { process.kill(pid, "SIGKILL"); } catch { /* gone */ }
    rmSync(h, { recursive: true, force: true });
  }
});

async function exercise(client) {
  const tools = await client.listTools();
  assert.deepEqual(tools.tools.map((t) => t.name), ["solve", "show_in_app", "check_input", "export_pdf"]);
  const eq = await client.callTool({ name: "solve", arguments: { kind: "eq", text: "3(x-2) = x/2 + 4" } });
  assert.equal(eq.isError, false, text(eq));
  // 3(4 − 2) = 6 and 4/2 + 4 = 6: the answer x = 4 checks by substitution.
  assert.match(text(eq), /^Εξίσωση \(Α΄ Λυκείου\): 3\(x-2\) = x\/2 \+ 4\n\nΛύση βήμα βήμα:\n1\. /);
  assert.match(text(eq), /Αποτέλεσμα: \$\$x = 4\$\$/);
  return eq;
}

test("streamable HTTP with the bearer key against the program", { timeout: 240000 }, async (t) => {
  const { port, home, app } = await startServing();

  const client = await connectHttp(port, KEY, "zelvo-test", 0);
  assert.equal(client.getServerVersion().name, "zelvo");
  assert.equal(client.getServerVersion().version, "0.1.6");
  assert.match(client.getInstructions(), /^Zelvo: άλγεβρα/);
  await exercise(client);
  // The assistant's engine started from the files the program hands over, as the window's did.
  const listed = readFileSync(join(dirname(BIN), "..", "page", "handed.txt"), "utf8").split("\n").filter(Boolean);
  const handed = app.lines.filter((l) => l.startsWith("zelvo-test: - file-handed "))
    .map((l) => l.slice("zelvo-test: - file-handed ".length));
  assert.deepEqual(handed.sort(), [...listed, ...listed].sort());

  const ineq = await client.callTool({ name: "solve", arguments: { kind: "ineq", text: "x^2 - 5x + 6 <= 0" } });
  if (ineq.isError) {
    // The engine of this build has no inequalities yet: the tool passes its message on.
    assert.match(text(ineq), /δεν είναι ακόμη διαθέσιμη/);
    t.diagnostic("inequalities not in this engine yet");
  } else {
    assert.match(text(ineq), /^Ανίσωση \(Α΄ Λυκείου\)/);
    assert.match(text(ineq), /Αποτέλεσμα: \$\$.*2.*3.*\$\$/);
  }

  const check = await client.callTool({ name: "check_input", arguments: { text: "x^2 - 5x + 6" } });
  assert.equal(check.isError, false, text(check));
  assert.equal(JSON.parse(text(check)).ok, true);
  const bad = await client.callTool({ name: "solve", arguments: { kind: "lim", text: "x", level: "l2" } });
  assert.deepEqual(bad.content, [{ type: "text", text: "Όρια, παράγωγοι και ολοκληρώματα: μόνο στη Γ΄ Λυκείου (level l3)." }]);
  assert.equal(bad.isError, true);

  const shown = await client.callTool({ name: "show_in_app", arguments: { kind: "eq", text: "2x + 1 = 7", level: "gym" } });
  assert.match(text(shown), /^Άνοιξε στο παράθυρο \(Γυμνάσιο, εξίσωση\): 2x \+ 1 = 7\nΣύνδεσμος για το site: https?:\/\/[^/]+\/#\/gym\?k=eq&q=2x\+%2B\+1\+%3D\+7$/);
  // The window solves it: 2·3 + 1 = 7.
  const solved = await app.waitFor(/mcp-solved #\/gym\?k=eq&q=2x\+%2B\+1\+%3D\+7 .*x\s*=\s*3/, 60000);
  assert.ok(solved);

  const pdf = await client.callTool({ name: "export_pdf", arguments: {} });
  assert.equal(pdf.isError, false, text(pdf));
  assert.equal(text(pdf), "Γράφτηκε το PDF: " + join(home, "Documents", "Zelvo", "Εξίσωση 2x + 1 = 7.pdf"));
  await client.close();
  app.child.kill("SIGTERM");
});

test("the program under load: every request answered or refused, none lost", { timeout: 240000 }, async () => {
  const { port, app } = await startServing();
  let answered = 0, refused = 0;
  const clients = Array.from({ length: 64 }, (_, c) => (async () => {
    for (let i = 0; i < 20; i++) {
      const id = c * 100 + i;
      const r = await post(port, { jsonrpc: "2.0", id, method: "ping" });
      if (r.status === 503) { refused++; continue; }
      assert.equal(r.status, 200, r.text);
      assert.deepEqual(JSON.parse(r.text), { jsonrpc: "2.0", id, result: {} });
      answered++;
    }
  })());
  await Promise.all(clients);
  assert.equal(answered + refused, 64 * 20);
  assert.ok(answered > 0);
  const after = await post(port, { jsonrpc: "2.0", id: "after", method: "ping" });
  assert.equal(JSON.parse(after.text).id, "after");
  app.child.kill("SIGTERM");
});

test("stdio through --mcp-bridge while the program runs", { timeout: 240000 }, async () => {
  const { home, app } = await startServing();
  const client = new Client({ name: "zelvo-test", version: "1.0.0" });
  const transport = new StdioClientTransport({ command: BIN, args: ["--mcp-bridge"], env: envFor(home), stderr: "pipe" });
  let errText = "";
  transport.stderr?.on("data", (d) => { errText += d; });
  await client.connect(transport);
  assert.equal(client.getServerVersion().name, "zelvo");
  await exercise(client);
  await client.close();
  assert.equal(errText, ""); // the bridge writes nothing to standard error
  app.child.kill("SIGTERM");
});

test("stdio bridge starts the program when nothing listens", { timeout: 240000 }, async (t) => {
  const port = await freePort();
  // Switched off in the file: the started program is on for its run through ET_MCP.
  const home = makeHome({ enabled: false, key: KEY, port });
  assert.deepEqual(pidsWithHome(home, realpathSync(BIN)), []);
  const client = new Client({ name: "zelvo-test", version: "1.0.0" });
  const transport = new StdioClientTransport({ command: BIN, args: ["--mcp-bridge"], env: envFor(home) });
  const t0 = Date.now();
  // The bridge waits up to 60 s for the program it starts.
  await client.connect(transport, { timeout: 120000 });
  t.diagnostic(`started and answered in ${Date.now() - t0} ms`);
  assert.equal(client.getServerVersion().name, "zelvo");
  await exercise(client);
  await client.close();
  const started = pidsWithHome(home, realpathSync(BIN));
  assert.equal(started.length, 1, "one program started");
  assert.equal(JSON.parse(readFileSync(join(home, "cfg", IDENT, "mcp.json"), "utf8")).enabled, false);
});

test("the settings dialog switches, moves the port and renews the key", { timeout: 240000 }, async () => {
  const [port, port2] = [await freePort(), await freePort()];
  const home = makeHome({ enabled: true, key: KEY, port });
  // The driver learns the second port from a script line of its own.
  const driver = join(home, "driver.js");
  writeFileSync(driver, `window.__testPort2 = ${port2};\n` + readFileSync(new URL("./dialog-driver.js", import.meta.url), "utf8"));
  const app = startProgram(home, driver);
  const states = {};
  for (const step of ["shown", "off", "port80", "port2", "on", "renewed", "closed"]) {
    const line = await app.waitFor(new RegExp(`mcp-dialog ${step} `), 60000);
    states[step] = JSON.parse(line.slice(line.indexOf(`mcp-dialog ${step} `) + `mcp-dialog ${step} `.length));
  }
  const file = () => JSON.parse(readFileSync(join(home, "cfg", IDENT, "mcp.json"), "utf8"));
  const shown = states.shown;
  assert.equal(shown.heading, "Βοηθοί AI (MCP)");
  assert.equal(shown.enabled, true);
  assert.equal(shown.status, `Ακούει στο 127.0.0.1:${port}`);
  assert.deepEqual(shown.boxes.map((b) => b.title), ["Claude Desktop", "Claude Code", "Άλλοι βοηθοί (HTTP, π.χ. LM Studio)"]);
  const exe = realpathSync(BIN);
  assert.deepEqual(JSON.parse(shown.boxes[0].shown), { mcpServers: { zelvo: { command: exe, args: ["--mcp-bridge"] } } });
  assert.equal(shown.boxes[1].shown, `claude mcp add zelvo -- "${exe}" --mcp-bridge`);
  const http = JSON.parse(shown.boxes[2].shown);
  assert.equal(http.url, `http://127.0.0.1:${port}/mcp`);
  assert.equal(http.headers.Authorization, "Bearer ••••••••" + KEY.slice(-4)); // never shown whole
  assert.equal(states.off.enabled, false);
  assert.equal(states.off.status, "Κλειστός");
  assert.equal(states.port80.port, String(port)); // out of range: back to the current port
  assert.equal(states.port2.port, String(port2));
  assert.equal(states.on.status, `Ακούει στο 127.0.0.1:${port2}`);
  assert.equal(states.renewed.boxes[2].shown.includes(KEY.slice(-4)), false);
  assert.equal(states.closed, null);
  const saved = file();
  assert.equal(saved.enabled, true);
  assert.equal(saved.port, port2);
  assert.match(saved.key, /^[0-9a-f]{32}$/);
  assert.notEqual(saved.key, KEY);
  assert.equal((await post(port2, { jsonrpc: "2.0", id: 1, method: "ping" }, saved.key)).status, 200);
  assert.equal((await post(port2, { jsonrpc: "2.0", id: 1, method: "ping" })).status, 401);
  app.child.kill("SIGTERM");
});

test("the bridge without standard input ends at once with exit code 0", () => {
  const home = makeHome({ enabled: true, key: KEY, port: 1 });
  const r = spawnSync("sh", ["-c", `exec "$0" --mcp-bridge <&-`, BIN], { env: envFor(home), timeout: 10000 });
  assert.equal(r.status, 0);
  assert.equal(r.stdout.length + r.stderr.length, 0);
  assert.deepEqual(pidsWithHome(home, realpathSync(BIN)), []); // nothing was started
});
