// The web edition's offline cache in Debian chromium: after one visit the page, KaTeX and the
// runtime are cached, and with the server gone the page still loads, gets its engine ready and
// solves. Inside the program (its local-host address) no service worker is ever registered.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { startServer, launch, openPage, engineState, PAGE_DIR } from "./lib.mjs";

let chrome;

before(async () => {
  chrome = await launch();
});

after(async () => {
  await chrome?.close();
});

const version = JSON.parse(readFileSync(join(PAGE_DIR, "version.json"), "utf8")).version;
const cached = (page, name) => page.evaluate(async (cacheName) => {
  const cache = await caches.open(cacheName);
  return (await cache.keys()).map((r) => new URL(r.url).pathname);
}, name);

test("after the first visit the web edition loads and solves with the server gone", async () => {
  const server = await startServer();
  const { page, errors, close } = await openPage(chrome.browser, server.url);
  try {
    assert.equal(await engineState(page), "ready");
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cacheName = "zelvo-" + version;
    await page.waitForFunction(async (name) => {
      const keys = await (await caches.open(name)).keys();
      return keys.some((r) => r.url.endsWith(".wasm")) && keys.some((r) => r.url.includes("sympy-"));
    }, cacheName, { timeout: 60000, polling: 500 });
    const paths = await cached(page, cacheName);
    for (const want of ["/index.html", "/w.js", "/themes.css", "/katex/katex.min.js", "/katex/fonts/KaTeX_Main-Regular.woff2", "/help.html"]) {
      assert.ok(paths.includes(want), want);
    }
    for (const want of ["pyodide.mjs", "pyodide.asm.wasm", "python_stdlib.zip", "mpmath-"]) {
      assert.ok(paths.some((p) => p.startsWith("/py/") && p.includes(want)), want);
    }
    // The engine's modules, which a full start without the network reads.
    assert.ok(paths.some((p) => /^\/py\/[^/]+\/engine-[0-9a-f]{16}\.txt$/.test(p)), "the engine's file");

    server.stop();
    await page.waitForTimeout(300);
    await assert.rejects(fetch(server.url), "the server is still answering");
    await page.goto(server.url + "#/gym?k=eq&q=4x-7%3D9");
    assert.equal(await engineState(page), "ready");
    await page.waitForSelector("#out .exans", { timeout: 60000 });
    assert.equal(await page.$eval("#out .exans annotation", (a) => a.textContent.replace(/\s/g, "")), "x=4");
    assert.equal(await page.$$eval("#out .katex-error, #out .texsrc", (e) => e.length), 0);
    // The help page too, with its look.
    await page.goto(server.url + "help.html?look=dark");
    assert.match(await page.textContent("h1"), /Οδηγός χρήσης/);
    assert.deepEqual(errors, []);
  } finally {
    server.stop();
    await close();
  }
});

test("the program's page registers no service worker", async () => {
  const server = await startServer();
  const { page, context, close } = await openPage(chrome.browser, null);
  try {
    // The program's page under its local-host form, with the files of the built folder.
    await context.route("http://zelvo.localhost/**", async (route) => {
      const path = new URL(route.request().url()).pathname;
      const response = await route.fetch({ url: server.url + path.slice(1) });
      await route.fulfill({ response });
    });
    await context.route("http://ipc.localhost/**", (route) => route.fulfill({ status: 400, contentType: "application/json", body: '"no shell here"' }));
    await page.goto("http://zelvo.localhost/index.html");
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains("desktop-app")), true);
    assert.equal(await engineState(page), "ready");
    await page.waitForTimeout(1000);
    assert.deepEqual(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), 0);
  } finally {
    server.stop();
    await close();
  }
});
