// The desktop adapter's scripts in Debian chromium (playwright-core), under the program's
// local-host address, with the shell's command channel ("ipc") answered by the test.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";

export const ORIGIN = "http://zelvo.localhost";

// playwright starts chromium with a fresh profile of its own and passes --no-sandbox itself.
export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
}

// The adapter's scripts and a stand-in page that loads them, followed by `body`.
export function desktopFiles(body) {
  const desktop = new URL("../../page/desktop/", import.meta.url);
  return {
    "/exercise.js": readFileSync(new URL("../exercise.js", desktop), "utf8"),
    "/et-app.js": readFileSync(new URL("et-app.js", desktop), "utf8"),
    "/et-desktop.js": readFileSync(new URL("et-desktop.js", desktop), "utf8"),
    "/index.html": `<!doctype html><meta charset="utf-8"><title>Zelvo</title>
<script src="/exercise.js"></script><script src="/et-app.js"></script><script src="/et-desktop.js"></script>
${body}`,
  };
}

// A new context whose page shows `files` under `origin`; every command on the channel goes to
// `answer(request, cmd)`, which gives [status, value]. Preflights are answered with CORS for
// `allowHeaders`.
export async function openDesktop(browser, files, answer, { origin = ORIGIN, allowHeaders = "Content-Type", context: opts = {} } = {}) {
  const context = await browser.newContext(opts);
  const page = await context.newPage();
  await page.route(origin + "/**", (route) => {
    const path = new URL(route.request().url()).pathname;
    const body = files[path === "/" ? "/index.html" : path];
    if (body === undefined) return route.fulfill({ status: 404, body: "" });
    const type = path.endsWith(".js") ? "text/javascript" : "text/html";
    return route.fulfill({ status: 200, contentType: type + "; charset=utf-8", body });
  });
  await page.route("http://ipc.localhost/**", async (route) => {
    const req = route.request();
    const cors = { "Access-Control-Allow-Origin": origin, "Access-Control-Allow-Headers": allowHeaders };
    if (req.method() === "OPTIONS") return route.fulfill({ status: 204, headers: cors, body: "" });
    const cmd = decodeURIComponent(new URL(req.url()).pathname.slice(1));
    const [status, value] = await answer(req, cmd);
    return route.fulfill({ status, headers: cors, contentType: "application/json", body: JSON.stringify(value) });
  });
  await page.goto(origin + "/index.html");
  return { context, page, close: () => context.close() };
}

// What `fn` gives once it is truthy, asked up to `tries` times `every` ms apart.
export async function waitUntil(fn, what, tries, every) {
  for (let i = 0; i < tries; i++) {
    const v = await fn();
    if (v) return v;
    await new Promise((r) => setTimeout(r, every));
  }
  assert.fail("timed out waiting for " + what);
}
