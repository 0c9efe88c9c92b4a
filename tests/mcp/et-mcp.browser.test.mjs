// et-mcp.js with the real engine worker (w.js, Pyodide) in Debian chromium: the page served by
// scripts/serve.py, the shell stood in by an adapter object that records mcp_reply.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startPageServer, launchChromium } from "../../scripts/page-server.mjs";

let server, browser, page;

before(async () => {
  server = await startPageServer();
  browser = await launchChromium();
  page = await browser.newPage();
  await page.addInitScript(() => {
    window.__replies = {};
    window.EtDesktop = {
      get app() { return window.__ET_APP__ || {}; },
      invoke(cmd, args) {
        if (cmd === "mcp_reply") window.__replies[args.id] = args.body;
        return Promise.resolve(null);
      },
      makePdf: () => Promise.reject(new Error("Η εφαρμογή δεν βγάζει ακόμα PDF.")),
      message() {},
    };
    window.__etDesktop = {};
  });
  await page.goto(server.url + "index.html");
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function call(n, name, args) {
  await page.evaluate(([n, body]) => window.__etMCP(n, body),
    [n, JSON.stringify({ jsonrpc: "2.0", id: n, method: "tools/call", params: { name, arguments: args } })]);
  await page.waitForFunction((n) => window.__replies[n] !== undefined, n, { timeout: 120000 });
  return JSON.parse(await page.evaluate((n) => window.__replies[n], n));
}

test("solve and check_input run on the assistant's own engine worker", { timeout: 240000 }, async () => {
  const eq = await call(1, "solve", { kind: "eq", text: "3(x-2) = x/2 + 4" });
  assert.equal(eq.id, 1);
  assert.equal(eq.result.isError, false, eq.result.content[0].text);
  // x = 4: 3(4 − 2) = 6 = 4/2 + 4.
  assert.match(eq.result.content[0].text, /Αποτέλεσμα: \$\$x = 4\$\$/);
  const check = await call(2, "check_input", { text: "x^2 - 5x + 6" });
  assert.equal(JSON.parse(check.result.content[0].text).ok, true);
  const bad = await call(3, "check_input", { text: "(((" });
  assert.equal(bad.result.isError, true);
  assert.ok(bad.result.content[0].text.length > 0);
  // The page's own worker and the assistant's are two: the tools did not touch the window.
  assert.equal(await page.evaluate(() => location.hash), "");
});
