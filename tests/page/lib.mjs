// Shared set-up of the page suites: the built page folder on the static server, Debian
// chromium through playwright-core, and small helpers that wait on what the page shows.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { launchChromium } from "../lib/browser.mjs";

const ROOT = new URL("../../", import.meta.url).pathname;

export const PAGE_DIR = process.env.ZELVO_PAGE_DIR || join(ROOT, process.env.ZELVO_BUILD || "build", "page");
export const READY_MS = 180000;

// Starts scripts/serve.py on a free port; resolves with its base URL and a stop function.
export async function startServer(dir = PAGE_DIR) {
  if (!existsSync(join(dir, "index.html")) || !existsSync(join(dir, "w.js"))) {
    throw new Error(`no built page in ${dir}: build the zelvo_page target first`);
  }
  const child = spawn("python3", [join(ROOT, "scripts/serve.py"), dir, "--port", "0"], {
    stdio: ["ignore", "pipe", process.env.ZELVO_SERVE_LOG ? "inherit" : "ignore"],
  });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the static server did not start")), 15000);
    lines.once("line", (line) => { clearTimeout(timer); resolve(line.trim()); });
    child.once("exit", (code) => { clearTimeout(timer); reject(new Error(`serve.py exited with ${code}`)); });
  });
  return {
    url: url.endsWith("/") ? url : url + "/",
    stop: () => { lines.close(); child.kill(); },
  };
}

// Chromium by the launcher the other browser suites use.
export async function launch() {
  const browser = await launchChromium();
  return {
    browser,
    close: () => browser.close(),
  };
}

// A fresh context and page; page errors are collected so a test can assert there were none.
export async function openPage(browser, url, { init, viewport = { width: 1100, height: 900 }, context: opts = {} } = {}) {
  const context = await browser.newContext({ viewport, locale: "el-GR", ...opts });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (err) => errors.push(String(err)));
  if (url) await page.goto(url);
  return { context, page, errors, close: () => context.close() };
}

// Waits until the engine indicator says ready or fail; returns which.
export async function engineState(page, timeout = READY_MS) {
  await page.waitForSelector("#engine.ready, #engine.fail", { timeout });
  return page.$eval("#engine", (e) => (e.classList.contains("ready") ? "ready" : "fail"));
}

export async function pick(page, level, kind) {
  await page.click(`#levels button[data-c="${level}"]`);
  if (kind) await page.click(`#kinds button[data-k="${kind}"]`);
}

// Types the exercise and solves it; resolves when the output holds an answer or an error box.
export async function solve(page, text, fields = {}) {
  await page.fill("#inp", text);
  for (const [name, value] of Object.entries(fields)) {
    const tag = await page.$eval(`#f-${name}`, (e) => e.tagName);
    if (tag === "SELECT") await page.selectOption(`#f-${name}`, value);
    else await page.fill(`#f-${name}`, value);
  }
  await page.click("#go");
  await page.waitForSelector("#out .exsteps, #out .exans, #out .oerr", { timeout: 60000 });
}

// The engine's answer when a kind is not built yet; tests of that kind skip on it.
export async function notAvailable(page) {
  const err = await page.$("#out .oerr");
  if (!err) return false;
  return /δεν είναι ακόμη διαθέσιμη/.test(await err.textContent());
}

// Holds the runtime's WebAssembly file back until release() is called, so that a test can
// look at the page while the engine is certainly still loading.
export async function holdRuntime(context) {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  await context.route(/pyodide\.asm\.wasm(\.gz)?$/, async (route) => { await gate; await route.continue(); });
  return release;
}
