// The adapter's PDF flow (makePdf, the replaced window.print, pdfName) in a bare script context,
// with the command channel answered by the test.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const root = new URL("../../page/desktop/", import.meta.url);
const sources = [new URL("../exercise.js", root), new URL("et-app.js", root), new URL("et-desktop.js", root)]
  .map((u) => readFileSync(u, "utf8"));

function load(answers = {}) {
  const calls = [];
  const events = [];
  const timers = [];
  const listeners = {};
  const win = {
    location: { href: "zelvo://localhost/index.html", protocol: "zelvo:", hostname: "localhost", hash: "" },
    document: {
      documentElement: { classList: { add() {} } },
      addEventListener() {},
      getElementById: () => null,
      title: "",
    },
    navigator: {},
    URL, TextEncoder, Event,
    setTimeout: (fn, ms) => { timers.push({ fn, ms }); return timers.length; },
    clearTimeout: (id) => { if (timers[id - 1]) timers[id - 1].fn = null; },
    addEventListener: (type, fn) => { (listeners[type] ||= []).push(fn); },
    removeEventListener: (type, fn) => { listeners[type] = (listeners[type] || []).filter((f) => f !== fn); },
    dispatchEvent: (ev) => { events.push(ev.type); for (const fn of listeners[ev.type] || []) fn(ev); return true; },
    fetch: (url, init) => {
      const cmd = decodeURIComponent(String(url).split("/").pop());
      calls.push({ cmd, args: JSON.parse(init.body) });
      const [status, body] = answers[cmd] || [200, "null"];
      return Promise.resolve({ ok: status === 200, status, text: () => Promise.resolve(body) });
    },
  };
  win.window = win;
  const ctx = vm.createContext(win);
  for (const s of sources) vm.runInContext(s, ctx);
  // Runs the timers that are due after `ms`, as the clock would.
  const elapse = (ms) => {
    for (const t of timers) if (t.fn && t.ms <= ms) { const fn = t.fn; t.fn = null; fn(); }
  };
  return { win, D: win.EtDesktop, calls, events, elapse };
}

const tick = () => new Promise((r) => setImmediate(r));

test("the PDF's name comes from the title, made safe and short", async () => {
  const cases = [
    ["x <= 2 / y >= 3: a*b?\"c\"<d>|e#f\r\ng\\h", "x ≤ 2 y ≥ 3 a b c d e f g h"],
    ["   ", ""],  // the shell names a blank "Zelvo.pdf"
    ["α".repeat(100), "α".repeat(80)],
    ["", "Zelvo"],
  ];
  for (const [title, name] of cases) {
    const { win, D, calls } = load({ pdf_page: [200, JSON.stringify("/home/u/x.pdf")] });
    D.pdf({ print() { win.document.title = title; win.print(); } });
    assert.equal(await D.makePdf({ dialog: false, open: false, path: null }), "/home/u/x.pdf");
    const pdf = calls.find((c) => c.cmd === "pdf_page");
    assert.equal(pdf.args.name, name, title);
  }
});

test("the request's own name and arguments go to pdf_page, and the print events come round it", async () => {
  const { win, D, calls, events } = load({ pdf_page: [200, JSON.stringify("/h/a.pdf")] });
  D.pdf({ print() { win.print(); } });
  let seenAfter = null;
  win.addEventListener("afterprint", () => { seenAfter = calls.length; });
  const path = await D.makePdf({ dialog: true, open: true, path: "~/a.pdf", name: "Δικό μου" });
  assert.equal(path, "/h/a.pdf");
  assert.deepEqual(JSON.parse(JSON.stringify(calls)), [
    { cmd: "pdf_page", args: { dialog: true, open: true, path: "~/a.pdf", name: "Δικό μου" } },
  ]);
  assert.deepEqual(events, ["beforeprint", "afterprint"]);
  assert.equal(seenAfter, 1);
});

test("refusals: no preparation, one at a time, nothing to print, and the shell's error", async () => {
  let w = load();
  await assert.rejects(w.D.makePdf({}), { message: "Η εφαρμογή δεν βγάζει ακόμα PDF." });

  w = load();
  w.D.pdf({ print: () => "Γράψε και λύσε πρώτα μια άσκηση: το PDF έχει τη λύση της." });
  await assert.rejects(w.D.makePdf({}), { message: "Γράψε και λύσε πρώτα μια άσκηση: το PDF έχει τη λύση της." });

  // A preparation that never prints: the request gives up after 15 s, and a second one waits
  // for it to end.
  w = load();
  w.D.pdf({ print() {} });
  const first = w.D.makePdf({});
  await assert.rejects(w.D.makePdf({}), { message: "Ετοιμάζεται ήδη ένα PDF." });
  await tick();
  w.elapse(15000);
  await assert.rejects(first, { message: "Δεν υπάρχει κάτι για PDF σε αυτή τη σελίδα." });
  assert.equal(w.calls.length, 0);

  w = load({ pdf_page: [400, JSON.stringify("the PDF took too long")] });
  w.D.pdf({ print() { w.win.print(); } });
  await assert.rejects(w.D.makePdf({}), { message: "the PDF took too long" });
  assert.deepEqual(w.events, ["beforeprint", "afterprint"]);
  // And the next export may start.
  await assert.rejects(w.D.makePdf({}), { message: "the PDF took too long" });
});

test("window.print without an export asks the shell's print dialog", async () => {
  const { win, calls, events, elapse } = load();
  win.print();
  await tick();
  await tick();
  assert.deepEqual(calls.map((c) => c.cmd), ["print_page"]);
  assert.deepEqual(events, ["beforeprint"]);
  elapse(1500);
  assert.deepEqual(events, ["beforeprint", "afterprint"]);
});
