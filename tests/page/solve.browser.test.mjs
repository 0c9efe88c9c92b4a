// Preview and solving in Debian chromium with the real worker and engine: the live reading of
// the input, a typeset linear equation in the order the page promises, tables, outdated
// replies, and a screenshot of a solved exercise in each look.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { startServer, launch, openPage, engineState, pick, solve } from "./lib.mjs";

let server;
let chrome;
const SHOTS = process.env.ZELVO_SHOTS || join(tmpdir(), "zelvo-page-shots");

before(async () => {
  server = await startServer();
  chrome = await launch();
  mkdirSync(SHOTS, { recursive: true });
});

after(async () => {
  await chrome?.close();
  server?.stop();
});

async function ready(opts) {
  const p = await openPage(chrome.browser, server.url, opts);
  assert.equal(await engineState(p.page), "ready");
  return p;
}

// Every formula in the output was typeset: no KaTeX error box and no source shown as text.
async function allTypeset(page) {
  assert.equal(await page.$$eval("#out .katex-error, #preview .katex-error", (e) => e.length), 0, "katex-error");
  assert.deepEqual(await page.$$eval("#out .texsrc", (e) => e.map((x) => x.textContent)), [], "formula shown as source");
}

test("the preview typesets a valid input 250 ms after typing, marks a bad one with err, clears when empty", async () => {
  const { page, close } = await ready();
  await pick(page, "gym", "eq");
  await page.fill("#inp", "3(x-2) = x/2 + 4");
  await page.waitForSelector("#preview .katex");
  assert.equal(await page.$eval("#preview", (e) => e.classList.contains("err")), false);
  assert.match(await page.$eval("#preview annotation", (a) => a.textContent), /\\frac\{x\}\{2\}/);

  const bad = [
    ["|x - 2 = 1", "Λείπει μία κάθετος «|» από απόλυτη τιμή."],
    ["x =", "Λείπει ένα από τα δύο μέλη."],
    ["3(x-2 = 1", /^Δεν κατάλαβα τη γραφή «/],
  ];
  for (const [text, message] of bad) {
    await page.fill("#inp", text);
    await page.waitForSelector("#preview.err");
    const shown = await page.textContent("#preview");
    if (message instanceof RegExp) assert.match(shown, message, text);
    else assert.equal(shown, message, text);
    await page.fill("#inp", "x = 1");
    await page.waitForSelector("#preview:not(.err) .katex");
  }
  await page.fill("#inp", "   ");
  await page.waitForFunction(() => document.querySelector("#preview").childNodes.length === 0);
  assert.equal(await page.$eval("#preview", (e) => e.classList.contains("err")), false);

  // The reading follows the chosen kind: a system previews as cases.
  await pick(page, "gym", "sys");
  await page.fill("#inp", "2x + y = 5\nx - y = 1");
  await page.waitForSelector("#preview .katex");
  assert.match(await page.$eval("#preview annotation", (a) => a.textContent), /\\begin\{cases\}/);
  await close();
});

test("a linear equation is solved: input, numbered steps, answer box, check, all typeset", async () => {
  const { page, errors, close } = await ready();
  await pick(page, "gym", "eq");
  await solve(page, "3(x-2) = x/2 + 4");
  const order = await page.$$eval("#out > *", (es) => es.map((e) => e.className));
  assert.deepEqual(order.filter((c) => ["exin", "castag", "exsteps", "exans", "check", "note"].includes(c)), ["exin", "exsteps", "exans", "check"]);
  const steps = await page.$$eval("#out .exsteps > li", (ls) => ls.map((l) => ({ sub: l.classList.contains("sub"), text: l.textContent })));
  assert.ok(steps.length >= 3, `${steps.length} steps`);
  assert.ok(steps.some((s) => /αναγωγή ομοίων όρων/.test(s.text)));
  assert.ok(await page.$$eval("#out .exsteps .katex", (k) => k.length) > steps.length);
  // The answer is x = 4, typeset; the check line says so in words.
  assert.equal(await page.$eval("#out .exans annotation", (a) => a.textContent.replace(/\s/g, "")), "x=4");
  assert.match(await page.textContent("#out .exans .olbl"), /Απάντηση/);
  assert.match(await page.textContent("#out .check"), /Επαλήθευση/);
  await allTypeset(page);
  // Bold words of the step texts stay bold; nothing else of the engine's HTML gets through.
  assert.ok(await page.$$eval("#out .exsteps b", (b) => b.length) > 0);
  assert.deepEqual(errors, []);
  await close();
});

test("a failure of the engine shows its sentence in the error box", async () => {
  const { page, close } = await ready();
  await pick(page, "gym", "eq");
  await solve(page, "ημπ/2 = x");
  const box = await page.$$eval("#out > *", (es) => es.map((e) => [e.className, e.textContent]));
  assert.equal(box.length, 1);
  assert.equal(box[0][0], "oerr");
  assert.match(box[0][1], /Μετά τη συνάρτηση βάλε σε παρένθεση/);
  await close();
});

test("only the latest request is shown: a reply to an outdated solve is dropped", async () => {
  const { page, close } = await ready();
  await page.evaluate(() => {
    window.__answers = [];
    new MutationObserver(() => {
      const a = document.querySelector("#out .exans annotation");
      if (a) window.__answers.push(a.textContent.replace(/\s/g, ""));
    }).observe(document.querySelector("#out"), { childList: true, subtree: true });
  });
  await pick(page, "gym", "eq");
  // Both requests leave before the first reply can come back.
  await page.evaluate(() => {
    const inp = document.querySelector("#inp");
    for (const text of ["2x = 4", "3x = 9"]) {
      inp.value = text;
      inp.dispatchEvent(new Event("input", { bubbles: true }));
      document.querySelector("#go").click();
    }
  });
  await page.waitForSelector("#out .exans");
  await page.waitForTimeout(500);
  assert.deepEqual([...new Set(await page.evaluate(() => window.__answers))], ["x=3"]);
  await close();
});

test("a sign table is drawn as a table with the points between the intervals", async () => {
  const { page, close } = await ready();
  await pick(page, "l1", "ineq");
  await solve(page, "x^2 + x - 2 < 0");
  assert.equal(await page.$("#out .oerr"), null, "the inequality was not solved");
  assert.equal(await page.$$eval("#out table.tab.sign", (t) => t.length), 1, "no sign table");
  const table = await page.$eval("#out table.tab.sign", (tb) => ({
    head: [...tb.tHead.rows[0].cells].map((c) => c.textContent.trim()),
    rows: [...tb.tBodies[0].rows].map((r) => [...r.cells].map((c) => (c.querySelector("annotation") || c).textContent.trim())),
    scroll: getComputedStyle(tb.parentElement).overflowX,
  }));
  assert.equal(table.scroll, "auto");
  // x, edge −∞, then interval, point −2, interval, point 1, interval, edge +∞.
  assert.equal(table.head.length, 1 + 2 * 2 + 3);
  const last = table.rows.at(-1);
  assert.deepEqual(last.slice(2, 7), ["+", "0", "−", "0", "+"]);
  await allTypeset(page);
  await close();
});

test("a Horner scheme is drawn from the same head and rows record", async () => {
  const { page, close } = await ready();
  await pick(page, "l2", "expr");
  await solve(page, "x^3 - 6x^2 + 11x - 6", { op: "factor" });
  assert.equal(await page.$("#out .oerr"), null, "the factoring failed");
  assert.equal(await page.$$eval("#out table.tab.horner", (t) => t.length), 1, "no Horner table");
  const rows = await page.$eval("#out table.tab.horner", (tb) =>
    [...tb.rows].map((r) => [...r.cells].map((c) => (c.querySelector("annotation") || c).textContent.trim())));
  assert.deepEqual(rows[0], ["1", "-6", "11", "-6", "1"]);
  assert.deepEqual(rows.at(-1).slice(0, 4), ["1", "-5", "6", "0"]);
  await allTypeset(page);
  await close();
});

test("a narrow window keeps wide formulas and tables inside their own scrolling boxes", async () => {
  const { page, close } = await ready({ viewport: { width: 480, height: 800 } });
  await pick(page, "gym", "eq");
  await solve(page, "(x-1)/2 - (x+1)/3 + (2x-5)/6 - (x+7)/4 = 1 - (3x+2)/12");
  const widths = await page.evaluate(() => ({ doc: document.documentElement.scrollWidth, win: innerWidth }));
  assert.ok(widths.doc <= widths.win, JSON.stringify(widths));
  assert.equal(await page.$eval(".levels .clss", (e) => getComputedStyle(e).display), "inline");
  await close();
});

test("screenshots of a solved exercise in each look", async () => {
  for (const look of ["light", "dark", "contrast"]) {
    const { page, close } = await ready({ viewport: { width: 900, height: 1000 } });
    await page.goto(server.url + `?look=${look}#/gym?k=eq&q=3(x-2)%3Dx%2F2%2B4`);
    await page.waitForSelector("#out .exans", { timeout: 180000 });
    assert.equal(await page.getAttribute("html", "data-look"), look);
    await allTypeset(page);
    const file = join(SHOTS, `solved-${look}.png`);
    const png = await page.screenshot({ path: file, fullPage: true });
    assert.ok(png.length > 20000, `${file}: ${png.length} bytes`);
    await close();
  }
});
