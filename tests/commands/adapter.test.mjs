// The desktop adapter's exercise link, file record and file names, run in a bare script context.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const root = new URL("../../page/desktop/", import.meta.url);
const exerciseJs = readFileSync(new URL("../exercise.js", root), "utf8");
const appJs = readFileSync(new URL("et-app.js", root), "utf8");
const desktopJs = readFileSync(new URL("et-desktop.js", root), "utf8");

// Just enough of a window for the adapter to set itself up.
function load(href) {
  const u = new URL(href);
  const classes = new Set();
  const win = {
    location: { href, protocol: u.protocol, hostname: u.hostname, hash: u.hash },
    document: {
      documentElement: { classList: { add: (c) => classes.add(c) } },
      addEventListener() {},
      getElementById: () => null,
      title: ""
    },
    navigator: {},
    URL, TextEncoder, setTimeout: () => 0, clearTimeout() {},
    addEventListener() {},
    fetch: () => Promise.reject(new Error("no shell here"))
  };
  win.window = win;
  const ctx = vm.createContext(win);
  vm.runInContext(exerciseJs, ctx);
  vm.runInContext(appJs, ctx);
  vm.runInContext(desktopJs, ctx);
  return { win, classes };
}

const { win } = load("zelvo://localhost/index.html");
const D = win.EtDesktop;
// Values made inside the context have their own prototypes: compare them as plain data.
const plainOf = (v) => JSON.parse(JSON.stringify(v));

test("detects the program and does nothing in a browser tab", () => {
  for (const href of ["zelvo://localhost/index.html", "http://zelvo.localhost/index.html"]) {
    const { win: w, classes } = load(href);
    assert.ok(w.__etDesktop && w.EtDesktop, href);
    assert.ok(classes.has("desktop-app"), href);
  }
  for (const href of ["https://e-tovrika.gr/zelvo/", "http://localhost:8000/", "file:///tmp/index.html"]) {
    const { win: w, classes } = load(href);
    assert.equal(w.__etDesktop, undefined, href);
    assert.equal(w.EtDesktop, undefined, href);
    assert.equal(classes.size, 0, href);
  }
});

test("the application record", () => {
  assert.deepEqual(plainOf(win.__ET_APP__), {
    slug: "zelvo", product: "Zelvo", title: "Zelvo", site: "https://e-tovrika.gr", version: "0.1.6",
    file: { ext: "zelvo", name: "Άσκηση Zelvo" }
  });
});

test("the link builder writes the fields in order and encodes texts", () => {
  const cases = [
    [{ level: "l1", kind: "eq", text: "3(x-2) = x/2 + 4" }, "#/l1?k=eq&q=3(x-2)+%3D+x%2F2+%2B+4"],
    [{ kind: "lim", text: "sin x / x", at: "0", side: "+" }, "#/l3?k=lim&q=sin+x+%2F+x&side=%2B&at=0"],
    [{ level: "gym", kind: "sys", text: "x+y=3\ny-x=1" }, "#/gym?k=sys&q=x%2By%3D3%3B%3By-x%3D1"],
    [{ level: "l2", kind: "sys", text: "x=1\r\ny=2", method: "det" }, "#/l2?k=sys&q=x%3D1%3B%3By%3D2&method=det"],
    [{ level: "l3", kind: "int", text: "x^2", lo: "0", hi: "3", op: "", at: null }, "#/l3?k=int&q=x%5E2&lo=0&hi=3"],
    [{ level: "l3", kind: "der", text: "ημx", order: "2", at: "π" },
      "#/l3?k=der&q=%CE%B7%CE%BCx&order=2&at=%CF%80"],
    [{ level: "l1", kind: "expr", text: "a%20b", op: "factor" }, "#/l1?k=expr&q=a%2520b&op=factor"]
  ];
  for (const [ex, link] of cases) assert.equal(D.linkOf(ex), link, JSON.stringify(ex));
});

test("the link reader gives back what the builder wrote", () => {
  const exercises = [
    { level: "l1", kind: "eq", text: "3(x-2) = x/2 + 4" },
    { level: "gym", kind: "sys", text: "x+y=3\ny-x=1", method: "elim" },
    { level: "l2", kind: "ineq", text: "x^2 - 5x + 6 <= 0" },
    { level: "l1", kind: "expr", text: "a%20b + c", op: "simplify" },
    { level: "l3", kind: "lim", text: "(1+1/x)^x", at: "+∞", side: "-" },
    { level: "l3", kind: "int", text: "ln x", lo: "1", hi: "e" },
    { level: "l3", kind: "der", text: "x^3 e^x", order: "3", at: "2" }
  ];
  for (const ex of exercises) assert.deepEqual(plainOf(D.readLink(D.linkOf(ex))), ex, JSON.stringify(ex));
});

test("the link reader cuts long values and ignores bad ones", () => {
  const long = "x".repeat(550);
  const read = plainOf(D.readLink(D.linkOf({ level: "l3", kind: "lim", text: long, at: "1".repeat(60) })));
  assert.equal(read.text.length, 500);
  assert.equal(read.at.length, 40);

  assert.deepEqual(plainOf(D.readLink("#/l1?k=eq&q=x%3D1&op=zz&method=none&side=x&order=9")),
    { level: "l1", kind: "eq", text: "x=1" });
  assert.deepEqual(plainOf(D.readLink("#/l1?k=eq&q=%E0%A4%A&at=1")), { level: "l1" }, "q cannot be decoded");
  assert.deepEqual(plainOf(D.readLink("#/gym?k=lim&q=1%2Fx&at=0")), { level: "gym" }, "limits only at l3");
  assert.deepEqual(plainOf(D.readLink("#/l2?k=zz&q=1")), { level: "l2" });
  assert.deepEqual(plainOf(D.readLink("#/l2?k=eq")), { level: "l2" });
  assert.deepEqual(plainOf(D.readLink("#?k=der&q=x%5E2")), { level: "l3", kind: "der", text: "x^2" });
  assert.deepEqual(plainOf(D.readLink("#l1?k=eq&q=+x+")), { level: "l1", kind: "eq", text: "x" });
  // Read as the page reads it: the first of repeated fields, a bare field as empty.
  assert.deepEqual(plainOf(D.readLink("#/l1?k=eq&q=x%3D1&q=x%3D2&k=lim")), { level: "l1", kind: "eq", text: "x=1" });
  assert.deepEqual(plainOf(D.readLink("#/l1?k=eq&q")), { level: "l1", kind: "eq", text: "" });
  assert.deepEqual(plainOf(D.readLink("#/l1?__proto__=1&constructor&k=eq&q=1&&")), { level: "l1", kind: "eq", text: "1" });
  assert.equal(D.readLink("#/l4?k=eq&q=1"), null);
  assert.equal(D.readLink("#section"), null);
});

test("the exercise file record", () => {
  const name = "Εξίσωση: " + "α".repeat(70);
  const rec = plainOf(D.exerciseRecord({ name, h: "#/l1?k=eq&q=x%3D1", level: "l1" }));
  assert.equal(rec.name.length, 60);
  assert.deepEqual(rec.data, { app: "zelvo", v: 1, name: rec.name, h: "#/l1?k=eq&q=x%3D1" });
  assert.equal(JSON.stringify(rec.data, null, 1),
    '{\n "app": "zelvo",\n "v": 1,\n "name": "' + rec.name + '",\n "h": "#/l1?k=eq&q=x%3D1"\n}');

  const good = { app: "zelvo", v: 1, name: "x", h: "#/gym?k=eq&q=x" };
  assert.equal(D.isExerciseRecord(good), true);
  for (const bad of [null, [], "x", { ...good, app: "other" }, { ...good, h: "#/l4?k=eq" },
    { ...good, h: "#l1?k=eq&q=x" }, { ...good, h: "#/?k=eq&q=x" }, { ...good, h: 7 }, { app: "zelvo" }]) {
    assert.equal(D.isExerciseRecord(bad), false, JSON.stringify(bad));
  }
});

test("file names of saved exercises", () => {
  const cases = [
    ["x<=2", "x≤2"], ["x>=2", "x≥2"], ["x<2", "x＜2"], ["x>2", "x＞2"], ["a/b", "a∕b"], ["2*x", "2·x"],
    ["Εξίσωση: x=1", "Εξίσωση x=1"], ['a\\b?c"d|e#f', "a b c d e f"], ["x+y=3\ny=1", "x+y=3 y=1"],
    ["  a   b  ", "a b"], ["", "arxeio"], [":::", "arxeio"], [null, "arxeio"],
    ["α".repeat(100), "α".repeat(80)], ["a".repeat(79) + " b", "a".repeat(79)]
  ];
  for (const [given, want] of cases) assert.equal(D.fileName(given), want, String(given));
});

test("addresses of the program become addresses of the site", () => {
  const cases = [
    ["zelvo://localhost/index.html#/l1?k=eq", "https://e-tovrika.gr/index.html#/l1?k=eq"],
    ["http://zelvo.localhost/#/l1", "https://e-tovrika.gr/#/l1"],
    ["https://zelvo.localhost", "https://e-tovrika.gr/"],
    ["see zelvo://localhost/", "see zelvo://localhost/"],
    ["https://example.org/", "https://example.org/"]
  ];
  for (const [given, want] of cases) assert.equal(D.toSite(given), want, given);
  assert.equal(D.toSite(42), 42);
});

test("plain text of the engine's HTML", () => {
  assert.equal(D.plain("Λύνω<br>την <b>εξίσωση</b>&nbsp;$x&lt;2$ &amp; <BR/>τέλος"),
    "Λύνω\nτην εξίσωση $x<2$ & \nτέλος");
});
