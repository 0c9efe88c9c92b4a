// The web edition's offline cache holds the engine snapshot: with the server gone, the page's
// worker still starts from it (no note that it fell back to the full start).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { launchChromium, pageDir, startPageServer } from "../../scripts/page-server.mjs";

const dir = pageDir();
const worker = readFileSync(path.join(dir, "w.js"), "utf8");
const constant = (name) => JSON.parse(worker.match(new RegExp(`^const ${name} = (.*);$`, "m"))[1]);
const version = JSON.parse(readFileSync(path.join(dir, "version.json"), "utf8")).version;
const READY_MS = 120000;

const ready = (page) => page.waitForSelector("#engine.ready", { timeout: READY_MS });

test("the offline cache holds the snapshot's parts and the offline start restores it", async () => {
  const server = await startPageServer(dir);
  const context = await launchChromium();
  try {
    const page = await context.newPage();
    const notes = [];
    page.on("console", (m) => {
      if (m.text().includes("engine snapshot not used")) notes.push(m.text());
    });
    await page.goto(server.url);
    await ready(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const wanted = constant("SNAPSHOT").map((n) => `/${constant("PYDIR")}${n}`);
    await page.waitForFunction(async ({ name, wanted }) => {
      const keys = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
      return wanted.every((p) => keys.includes(p));
    }, { name: `zelvo-${version}`, wanted }, { timeout: 60000, polling: 500 });

    server.close();
    await assert.rejects(fetch(server.url), "the server is still answering");
    await page.reload();
    await ready(page);
    assert.deepEqual(notes, []);
  } finally {
    server.close();
    await context.close();
  }
});
