// Facts of the page's files that must agree with the rest of the program (no browser needed).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

const read = (path) => readFileSync(new URL("../../" + path, import.meta.url), "utf8");

test("the page, its offline cache and the program carry one version", () => {
  const project = /project\(zelvo VERSION ([0-9.]+)/.exec(read("CMakeLists.txt"))[1];
  const record = JSON.parse(read("page/version.json"));
  assert.equal(record.version, project);
  assert.equal(JSON.parse(read("package.json")).version, project);
  assert.equal(/const VERSION = "([^"]+)"/.exec(read("page/sw.js"))[1], project);
});

test("index.html loads its scripts in the order the adapter relies on", () => {
  const html = read("page/index.html");
  const scripts = [...html.matchAll(/<script(?: src="([^"]+)")?[^>]*>/g)].map((m) => m[1] || "(inline)");
  assert.deepEqual(scripts, ["et-app.js", "et-desktop.js", "themes.js", "xmas.js", "katex/katex.min.js", "(inline)", "et-mcp.js"]);
  assert.match(html, /<script src="xmas\.js" defer><\/script>/);
  for (const id of ["view-home", "homeH1", "homeSub", "kinds", "stage", "inpLbl", "inrow", "inp", "preview", "extra", "keys", "go", "engine", "exs", "out"]) {
    assert.match(html, new RegExp(`id="${id}"`), id);
  }
  // KaTeX's trust stays off.
  assert.match(html, /trust: false/);
  assert.doesNotMatch(html, /trust: true/);
});

test("the offline cache lists every KaTeX font the build ships", () => {
  const list = /const FONTS = \[([^\]]*)\]/.exec(read("page/sw.js"))[1];
  const cached = [...list.matchAll(/"([^"]+)"/g)].map((m) => `KaTeX_${m[1]}.woff2`).sort();
  const shipped = readdirSync(new URL("../../node_modules/katex/dist/fonts/", import.meta.url))
    .filter((n) => n.endsWith(".woff2")).sort();
  assert.deepEqual(cached, shipped);
});

test("every example of the page is read by the engine as written", () => {
  const html = read("page/index.html");
  const src = html.slice(html.indexOf("const EXAMPLES = {"), html.indexOf("// ---- small helpers"));
  const examples = new Function(src + "; return EXAMPLES;")();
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
