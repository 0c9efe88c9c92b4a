// Facts of the page's files that must agree with the rest of the program (no browser needed).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import vm from "node:vm";

const read = (path) => readFileSync(new URL("../../" + path, import.meta.url), "utf8");

test("the page, its offline cache and the program carry one version", () => {
  const project = /project\(zelvo VERSION ([0-9.]+)/.exec(read("CMakeLists.txt"))[1];
  const record = JSON.parse(read("page/version.json"));
  assert.equal(record.version, project);
  assert.equal(JSON.parse(read("package.json")).version, project);
  assert.equal(/const VERSION = "([^"]+)"/.exec(read("page/sw.js"))[1], project);
});

test("index.html loads its scripts in the order the adapter relies on, none of them inline", () => {
  const html = read("page/index.html");
  const scripts = [...html.matchAll(/<script(?: type="module")?(?: src="([^"]+)")?[^>]*>/g)].map((m) => m[1] || "(inline)");
  assert.deepEqual(scripts, ["engine-start.js", "exercise.js", "et-app.js", "et-desktop.js", "themes.js", "xmas.js", "app.js", "et-mcp.js"]);
  // KaTeX comes when the page first asks for it (render.js), once the engine is ready.
  assert.doesNotMatch(html, /katex\.min/);
  assert.match(html, /<script src="xmas\.js" defer><\/script>/);
  // The page's modules run after parsing, in order with the deferred assistant script.
  assert.match(html, /<script type="module" src="app\.js"><\/script>\s*<script src="et-mcp\.js" defer><\/script>/);
  for (const page of ["page/index.html", "page/help.html"]) {
    assert.doesNotMatch(read(page), /<script(?![^>]*\ssrc=)[^>]*>/, page + " has an inline script");
    assert.doesNotMatch(read(page), /\son[a-z]+\s*=/i, page + " has an inline event handler");
  }
  for (const id of ["view-home", "homeH1", "homeSub", "kinds", "stage", "inpLbl", "inrow", "inp", "preview", "extra", "keys", "go", "engine", "exs", "out"]) {
    assert.match(html, new RegExp(`id="${id}"`), id);
  }
  // KaTeX's trust stays off.
  const render = read("page/render.js");
  assert.match(render, /trust: false/);
  assert.doesNotMatch(render, /trust: true/);
});

test("the page's kinds and levels are the engine's", () => {
  const ctx = vm.createContext({ window: {} });
  vm.runInContext(read("page/exercise.js"), ctx);
  const X = ctx.window.ZelvoExercise;
  const page = {
    levels: Object.fromEntries(X.LEVELS.map((l) => [l, X.LEVEL_NAMES[l]])),
    kinds: Object.fromEntries(X.KIND_ORDER.map((k) => [k, X.KINDS[k].noun])),
  };
  const script = [
    "import json",
    "from engine.core.records import KINDS, LEVELS",
    "print(json.dumps({'levels': LEVELS, 'kinds': {k: v for k, v in KINDS.items() if k != 'preview'}}))",
  ].join("\n");
  const done = spawnSync("python3", ["-c", script], { encoding: "utf8", cwd: new URL("../../", import.meta.url).pathname });
  assert.equal(done.status, 0, done.stderr);
  const engine = JSON.parse(done.stdout);
  assert.deepEqual(JSON.parse(JSON.stringify(page)), engine);
  assert.deepEqual(Object.keys(page.kinds), Object.keys(engine.kinds), "in the same order");
  // Calculus only at the last level.
  assert.deepEqual([...X.KIND_ORDER].filter((k) => !X.offered(k, "l2")), ["lim", "der", "int"]);
});

test("names that every object has are not kinds, levels or choices", () => {
  const ctx = vm.createContext({ window: {} });
  vm.runInContext(read("page/exercise.js"), ctx);
  const X = ctx.window.ZelvoExercise;
  for (const name of ["constructor", "__proto__", "toString", "hasOwnProperty", "valueOf", ""]) {
    assert.equal(X.isKind(name), false, name);
    assert.equal(X.isLevel(name), false, name);
    assert.equal(X.offered(name, "l3"), false, name);
    assert.equal(X.offered("eq", name), false, name);
    assert.equal(X.isChoice(name, "auto"), false, name);
    assert.deepEqual(JSON.parse(JSON.stringify(X.readLink(`#/l1?k=${name}&q=x`, "gym"))), { level: "l1" }, name);
  }
  // A link cuts its text at the same limit as the field, in characters, not UTF-16 units.
  const read2 = X.readLink("#/l2?k=eq&q=" + encodeURIComponent("𝑥".repeat(X.TEXT_MAX + 5)), "gym");
  assert.equal(Array.from(read2.text).length, X.TEXT_MAX);
  assert.equal(X.TEXT_MAX, 500);
});

test("the offline cache lists every KaTeX font the build ships", () => {
  const list = /const FONTS = \[([^\]]*)\]/.exec(read("page/sw.js"))[1];
  const cached = [...list.matchAll(/"([^"]+)"/g)].map((m) => `KaTeX_${m[1]}.woff2`).sort();
  const shipped = readdirSync(new URL("../../node_modules/katex/dist/fonts/", import.meta.url))
    .filter((n) => n.endsWith(".woff2")).sort();
  assert.deepEqual(cached, shipped);
});

test("every example of the page is read by the engine as written", async () => {
  const { EXAMPLES: examples } = await import("../../page/tables.js");
  const list = [];
  for (const [kind, byLevel] of Object.entries(examples)) {
    for (const [level, items] of Object.entries(byLevel)) for (const ex of items) list.push({ kind, level, text: ex.q });
  }
  assert.ok(list.length > 60);
  const script = [
    "import json, sys",
    "from engine import run",
    "for ex in json.load(sys.stdin):",
    "    r = json.loads(run(json.dumps({'kind': 'preview', 'text': ex['text'], 'of': ex['kind']})))",
    "    print(json.dumps([ex['kind'], ex['level'], ex['text'], r.get('err')], ensure_ascii=False))",
  ].join("\n");
  const done = spawnSync("python3", ["-c", script], { input: JSON.stringify(list), encoding: "utf8", cwd: new URL("../../", import.meta.url).pathname });
  assert.equal(done.status, 0, done.stderr);
  const unread = done.stdout.trim().split("\n").map((l) => JSON.parse(l)).filter((r) => r[3] !== undefined && r[3] !== null);
  assert.deepEqual(unread, []);
});
