// The page at phone width (390 × 844) in every look, in Debian chromium with the real engine:
// each kind's longest example, a long answer, a Horner scheme and the help page all fit the
// screen; answers wrap, and the boxes that scroll sideways say so.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { startServer, launch, openPage, engineState, pick, solve } from "./lib.mjs";
import { EXAMPLES } from "../../page/tables.js";

let server;
let chrome;
const SHOTS = process.env.ZELVO_SHOTS || join(tmpdir(), "zelvo-page-shots");
const PHONE = { width: 390, height: 844 };
const LOOKS = ["light", "dark", "contrast"];

before(async () => {
  server = await startServer();
  chrome = await launch();
  mkdirSync(SHOTS, { recursive: true });
});

after(async () => {
  await chrome?.close();
  server?.stop();
});

// Each kind's longest example, at the level that offers it, and two known wide results.
function cases() {
  const list = [];
  for (const [kind, byLevel] of Object.entries(EXAMPLES)) {
    let best = null;
    for (const [level, items] of Object.entries(byLevel)) {
      for (const ex of items) if (!best || ex.q.length > best.ex.q.length) best = { level, ex };
    }
    list.push({ kind, level: best.level, ex: best.ex });
  }
  list.push({ kind: "eq", level: "l2", ex: { q: "2συν^2x - συνx - 1 = 0" } });
  list.push({ kind: "expr", level: "l2", ex: { q: "x^3 - 6x^2 + 11x - 6", op: "factor" } });
  return list;
}

async function setLook(page, look) {
  await page.click("#lookBtn");
  await page.click(`.lookmenu [data-look="${look}"]`);
  assert.equal(await page.getAttribute("html", "data-look"), look);
}

// What sticks out: the page's own width, the level pill out of its card, answers that do not
// wrap, and boxes that hide part of themselves without saying so.
const measure = () => {
  const doc = document.documentElement.scrollWidth;
  const hero = document.querySelector(".hero").getBoundingClientRect();
  const pill = document.querySelector(".levels").getBoundingClientRect();
  const answers = [...document.querySelectorAll("#out .exans .mathd")].map((b) => b.scrollWidth - b.clientWidth);
  const silent = [...document.querySelectorAll("#out .mathd, #out .tabwrap, #preview .mathd")]
    .filter((b) => b.scrollWidth - b.clientWidth > 1 && !(b.classList.contains("scrolls") && b.classList.contains("more-r")))
    .map((b) => b.className);
  return { doc, pillOut: Math.max(0, pill.right - hero.right, hero.left - pill.left), answers, silent };
};

test("at 390 px every kind's longest example fits the screen in every look", async () => {
  const { page, errors, close } = await openPage(chrome.browser, server.url, { viewport: PHONE });
  assert.equal(await engineState(page), "ready");
  for (const { kind, level, ex } of cases()) {
    await pick(page, level, kind);
    const fields = {};
    for (const f of ["op", "method", "at", "side", "order", "lo", "hi"]) if (ex[f] != null) fields[f] = ex[f];
    await solve(page, ex.q, fields);
    // What the engine answers is the solver suites' business: here a solution or an error box
    // must fit the screen.
    for (const look of LOOKS) {
      await setLook(page, look);
      const m = await page.evaluate(measure);
      const what = `${kind} «${ex.q}» in ${look}: ${JSON.stringify(m)}`;
      assert.ok(m.doc <= PHONE.width, what);
      assert.equal(m.pillOut, 0, what);
      assert.ok(m.answers.every((w) => w <= 1), what);
      assert.deepEqual(m.silent, [], what);
    }
    await page.screenshot({ path: join(SHOTS, `phone-${kind}-${level}.png`), fullPage: true });
  }
  // A Horner scheme scrolls in its own box; the long trigonometric answer shows all three
  // families and "κ ∈ ℤ" inside its box.
  await pick(page, "l2", "expr");
  await solve(page, "x^3 - 6x^2 + 11x - 6", { op: "factor" });
  assert.ok(await page.$("#out .tabwrap table.tab.horner"), await page.textContent("#out"));
  // A box that scrolls takes the keyboard focus, and the arrow keys scroll it.
  const wide = await page.$("#out .scrolls.more-r");
  assert.ok(wide, "no formula scrolls at this width");
  assert.equal(await wide.getAttribute("tabindex"), "0");
  await wide.focus();
  await page.keyboard.press("ArrowRight");
  await page.waitForFunction((b) => b.scrollLeft > 0 && b.classList.contains("more-l"), wide);
  await pick(page, "l2", "eq");
  await solve(page, "2συν^2x - συνx - 1 = 0");
  const box = await page.$eval("#out .exans .mathd", (b) => ({ parts: b.querySelectorAll(".apart").length, text: b.textContent, over: b.scrollWidth - b.clientWidth }));
  assert.ok(box.parts >= 4 && box.over <= 1, JSON.stringify(box));
  assert.match(box.text, /κ∈Z|κ∈ℤ/);
  assert.deepEqual(errors, []);
  await close();
});

test("at 390 px the help page fits the screen in every look", async () => {
  const { page, close } = await openPage(chrome.browser, server.url + "help.html", { viewport: PHONE });
  for (const look of LOOKS) {
    await setLook(page, look);
    const wide = await page.evaluate(() => ({
      doc: document.documentElement.scrollWidth,
      out: [...document.querySelectorAll("main *")].filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5 && !e.closest("pre")).map((e) => e.tagName + "." + e.className).slice(0, 5),
    }));
    assert.ok(wide.doc <= PHONE.width, `${look}: ${JSON.stringify(wide)}`);
    assert.deepEqual(wide.out, [], look);
    await page.screenshot({ path: join(SHOTS, `phone-help-${look}.png`), fullPage: true });
  }
  await close();
});
