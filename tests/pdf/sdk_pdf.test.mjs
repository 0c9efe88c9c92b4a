// An assistant's export_pdf through the official MCP SDK client against the real program under
// Xvfb: the exercise opened in the window with show_in_app, then written to a PDF that poppler
// reads; an existing file is never replaced; a refused path is the tool's error.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import * as program from "../lib/program.mjs";
import { freePort, makeHome, homeEnv, connectHttp, resultText as text } from "../lib/program.mjs";

const DRIVER = new URL("../mcp/window-driver.js", import.meta.url).pathname;
const KEY = "0df0df0df0df0df0df0df0df0df0dfaa";
const homes = [];
const children = [];

after(() => {
  for (const c of children) try { process.kill(-c.pid, "SIGKILL"); } catch { /* gone */ }
  for (const h of homes) rmSync(h, { recursive: true, force: true });
});

function startProgram(port) {
  const home = makeHome("zelvo-sdk-pdf-", { enabled: true, key: KEY, port });
  homes.push(home);
  // A process group of its own, so that the web view's helpers end with it.
  const app = program.startProgram(homeEnv(home, { HOME: home, ZELVO_TEST_SCRIPT: DRIVER }), { detached: true });
  children.push(app.child);
  return { home, ...app };
}

const connect = (port) => connectHttp(port, KEY, "zelvo-pdf-test");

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
