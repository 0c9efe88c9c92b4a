// Offline cache of the web edition. On the first visit it stores the page, its looks, KaTeX,
// the engine worker and the Python runtime with its wheels; afterwards everything of this
// folder is answered from the cache, so the page solves without a network. The desktop
// program never registers it (its files come from the program itself).
"use strict";

const VERSION = "0.1.6";
const CACHE = "zelvo-" + VERSION;
const PREFIX = "zelvo-";

const PAGE = [
  "./", "index.html", "help.html", "w.js", "themes.js", "themes.css", "xmas.js", "xmas.css",
  "exercise.js", "engine-start.js", "app.js", "engine.js", "input.js", "render.js", "tables.js",
  "favicon.svg", "version.json", "katex/katex.min.js", "katex/katex.min.css",
];
const FONTS = [
  "AMS-Regular", "Caligraphic-Bold", "Caligraphic-Regular", "Fraktur-Bold", "Fraktur-Regular",
  "Main-Bold", "Main-BoldItalic", "Main-Italic", "Main-Regular", "Math-BoldItalic", "Math-Italic",
  "SansSerif-Bold", "SansSerif-Italic", "SansSerif-Regular", "Script-Regular", "Size1-Regular",
  "Size2-Regular", "Size3-Regular", "Size4-Regular", "Typewriter-Regular",
].map((name) => "katex/fonts/KaTeX_" + name + ".woff2");
// Files of the desktop build that the web edition may lack; cached when present.
const OPTIONAL = ["et-app.js", "et-desktop.js", "et-mcp.js"];
const RUNTIME = ["pyodide.mjs", "pyodide.asm.mjs", "pyodide.asm.wasm", "python_stdlib.zip"];

const here = (path) => new URL(path, self.registration.scope).href;

// The runtime folder, the wheels, the engine's modules, its snapshot and the compressed wasm are
// named by the built worker.
function runtimeOf(workerText) {
  const dir = /const PYDIR\s*=\s*("(?:[^"\\]|\\.)*")\s*;/.exec(workerText);
  const wheels = /const WHEELS\s*=\s*(\[[^\]]*\])\s*;/.exec(workerText);
  const snapshot = /const SNAPSHOT\s*=\s*(\[[^\]]*\])\s*;/.exec(workerText);
  const wasm = /const WASM_GZ\s*=\s*("(?:[^"\\]|\\.)*")\s*;/.exec(workerText);
  const engine = /const ENGINE\s*=\s*("(?:[^"\\]|\\.)*")\s*;/.exec(workerText);
  if (!dir) return [];
  const folder = JSON.parse(dir[1]);
  const names = RUNTIME.concat(wheels ? JSON.parse(wheels[1]) : [],
    snapshot ? JSON.parse(snapshot[1]) : [], wasm ? [JSON.parse(wasm[1])] : [],
    engine ? [JSON.parse(engine[1])] : []);
  return names.filter((n) => typeof n === "string" && n).map((n) => folder + n);
}

async function fill() {
  const cache = await caches.open(CACHE);
  await cache.addAll(PAGE.concat(FONTS).map(here));
  const worker = await cache.match(here("w.js"));
  const runtime = runtimeOf(worker ? await worker.text() : "");
  await cache.addAll(runtime.map(here));
  await Promise.all(OPTIONAL.map(async (name) => {
    try {
      const resp = await fetch(here(name));
      if (resp.ok) await cache.put(here(name), resp);
    } catch { /* not part of this edition */ }
  }));
}

self.addEventListener("install", (event) => {
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET") return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin || !url.href.startsWith(self.registration.scope)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // A page address with a query (?look=dark) or a fragment is still the same page.
    const hit = await cache.match(req, { ignoreSearch: req.mode === "navigate" });
    if (hit) return hit;
    const resp = await fetch(req);
    if (resp.ok && resp.type === "basic") cache.put(req, resp.clone()).catch(() => {});
    return resp;
  })());
});
