// The solver page's controls in Debian chromium, against the built page on the static server
// with the real worker and engine: levels and kinds, one text per kind, stored choices,
// refused storage, symbol keys, examples, looks, the seasonal decoration and the engine states.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launch, openPage, engineState, pick, holdRuntime } from "./lib.mjs";

let server;
let chrome;

before(async () => {
  server = await startServer();
  chrome = await launch();
});

after(async () => {
  await chrome?.close();
  server?.stop();
});

const kindsShown = (page) => page.$$eval("#kinds button", (bs) => bs.map((b) => b.dataset.k));
const pressed = (page, sel) => page.$$eval(sel, (bs) => bs.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.dataset.c || b.dataset.k));

test("calculus kinds are offered only at l3, and leaving l3 falls back to an equation", async () => {
  const { page, errors, close } = await openPage(chrome.browser, server.url);
  const table = [
    ["gym", ["expr", "eq", "ineq", "sys"]],
    ["l1", ["expr", "eq", "ineq", "sys"]],
    ["l2", ["expr", "eq", "ineq", "sys"]],
    ["l3", ["expr", "eq", "ineq", "sys", "lim", "der", "int"]],
  ];
  for (const [level, kinds] of table) {
    await pick(page, level);
    assert.deepEqual(await kindsShown(page), kinds, level);
    assert.deepEqual(await pressed(page, "#levels button"), [level]);
  }
  await pick(page, "l3", "lim");
  assert.deepEqual(await pressed(page, "#kinds button"), ["lim"]);
  assert.equal(await page.textContent("#inpLbl"), "Όριο της συνάρτησης f(x)");
  assert.deepEqual(await page.$$eval("#extra [data-f]", (fs) => fs.map((f) => f.dataset.f)), ["at", "side"]);
  await pick(page, "gym");
  assert.deepEqual(await pressed(page, "#kinds button"), ["eq"]);
  // Each level button carries its name, in a long and a short form.
  const names = await page.$$eval("#levels button", (bs) => bs.map((b) => [b.getAttribute("aria-label"), b.querySelector(".clss").textContent]));
  assert.deepEqual(names, [["Γυμνάσιο", "Γυμν."], ["Α΄ Λυκείου", "Α΄ Λυκ."], ["Β΄ Λυκείου", "Β΄ Λυκ."], ["Γ΄ Λυκείου", "Γ΄ Λυκ."]]);
  assert.deepEqual(errors, []);
  await close();
});

test("each kind keeps its own text; a system is typed in a text area", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  await pick(page, "l1", "eq");
  await page.fill("#inp", "2x + 1 = 5");
  await pick(page, "l1", "ineq");
  assert.equal(await page.inputValue("#inp"), "");
  await page.fill("#inp", "x > 3");
  await pick(page, "l1", "sys");
  assert.equal(await page.$eval("#inp", (e) => e.tagName), "TEXTAREA");
  await page.fill("#inp", "x + y = 2\nx - y = 0");
  await pick(page, "l1", "eq");
  assert.equal(await page.$eval("#inp", (e) => e.tagName), "INPUT");
  assert.equal(await page.inputValue("#inp"), "2x + 1 = 5");
  await pick(page, "l1", "ineq");
  assert.equal(await page.inputValue("#inp"), "x > 3");
  await pick(page, "l1", "sys");
  assert.equal(await page.inputValue("#inp"), "x + y = 2\nx - y = 0");
  await close();
});

test("level and kind are restored after a reload; stored values that do not fit are dropped", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  await pick(page, "l3", "der");
  await page.reload();
  assert.deepEqual(await pressed(page, "#levels button"), ["l3"]);
  assert.deepEqual(await pressed(page, "#kinds button"), ["der"]);

  const cases = [
    [{ "zelvo:level": "l2", "zelvo:kind": "ineq" }, "l2", "ineq"],
    [{ "zelvo:level": "gym", "zelvo:kind": "lim" }, "gym", "eq"],
    [{ "zelvo:level": "l9", "zelvo:kind": "sys" }, "gym", "sys"],
    [{ "zelvo:level": "l3", "zelvo:kind": "nonsense" }, "l3", "eq"],
  ];
  for (const [stored, level, kind] of cases) {
    await page.evaluate((s) => { localStorage.clear(); for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, stored);
    await page.reload();
    assert.deepEqual(await pressed(page, "#levels button"), [level], JSON.stringify(stored));
    assert.deepEqual(await pressed(page, "#kinds button"), [kind], JSON.stringify(stored));
  }
  await close();
});

test("a refused storage changes nothing: defaults at start, choices still work, no errors", async () => {
  const refusals = {
    "no storage at all": () => {
      Object.defineProperty(window, "localStorage", { configurable: true, get() { throw new DOMException("refused", "SecurityError"); } });
    },
    "writes refused": () => {
      Storage.prototype.setItem = () => { throw new DOMException("full", "QuotaExceededError"); };
    },
  };
  for (const [name, init] of Object.entries(refusals)) {
    const { page, errors, close } = await openPage(chrome.browser, server.url, { init });
    assert.deepEqual(await pressed(page, "#levels button"), ["gym"], name);
    assert.deepEqual(await pressed(page, "#kinds button"), ["eq"], name);
    await pick(page, "l3", "int");
    assert.deepEqual(await pressed(page, "#kinds button"), ["int"], name);
    await page.click("#lookBtn");
    await page.click('.lookmenu [data-look="dark"]');
    assert.equal(await page.getAttribute("html", "data-look"), "dark", name);
    await page.reload();
    assert.deepEqual(await pressed(page, "#levels button"), ["gym"], name);
    assert.deepEqual(errors, [], name);
    await close();
  }
});

test("symbol keys insert at the caret, with the caret inside roots and bars", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  await pick(page, "l1", "eq");
  const press = (label) => page.click(`#keys button:text-is("${label}")`);
  await page.fill("#inp", "2 = x");
  await page.$eval("#inp", (e) => e.setSelectionRange(0, 0));
  await press("√");
  await page.keyboard.type("x+1");
  assert.equal(await page.inputValue("#inp"), "√(x+1)2 = x");
  await page.fill("#inp", "");
  await press("|x|");
  await page.keyboard.type("x-2");
  await press("x²");
  assert.equal(await page.inputValue("#inp"), "|x-2^2|");

  const keys = async () => page.$$eval("#keys button", (bs) => bs.map((b) => b.textContent));
  const common = ["(", ")", "x²", "xⁿ", "√", "|x|", "/", "π", "e", "ημ", "συν", "εφ", "ln", "log"];
  for (const [level, kind, extra] of [["l1", "ineq", ["≤", "≥", "<", ">", "≠"]], ["l1", "eq", ["="]], ["l1", "sys", ["="]],
    ["l3", "lim", ["∞"]], ["l3", "der", []], ["l1", "expr", []]]) {
    await pick(page, level, kind);
    assert.deepEqual(await keys(), common.concat(extra), kind);
  }
  // The infinity key writes into the limit's point when that field was used last.
  await pick(page, "l3", "lim");
  await page.fill("#f-at", "+");
  await page.click("#f-at");
  await press("∞");
  assert.equal(await page.inputValue("#f-at"), "+∞");
  await close();
});

test("examples by kind and level, in the counts of a school book; a chip fills and solves", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  const chips = () => page.$$eval("#exs .chips button", (bs) => bs.length);
  for (const [level, kind, count] of [["gym", "expr", 7], ["l1", "expr", 5], ["l2", "expr", 7], ["l3", "expr", 3], ["l3", "der", 9], ["l3", "int", 11]]) {
    await pick(page, level, kind);
    assert.equal(await chips(), count, `${kind} at ${level}`);
  }
  for (const level of ["gym", "l1", "l2", "l3"]) {
    for (const kind of ["eq", "ineq", "sys"]) {
      await pick(page, level, kind);
      assert.ok((await chips()) >= 2, `${kind} at ${level}`);
    }
  }
  assert.equal(await engineState(page), "ready");
  await pick(page, "gym", "eq");
  await page.click("#exs .chips button >> nth=0");
  assert.equal(await page.inputValue("#inp"), "3(x-2) = x/2 + 4");
  await page.waitForSelector("#out .exans");
  assert.match(await page.textContent("#out .exans"), /x=4/);
  await close();
});

test("the solve button waits for the engine; a runtime that cannot load shows fail and keeps it disabled", async () => {
  const { page, errors, context, close } = await openPage(chrome.browser, null);
  await context.route(/pyodide\.asm\.wasm(\.gz)?$/, (route) => route.fulfill({ status: 404, body: "gone" }));
  await page.goto(server.url + "#/gym?k=eq&q=2x%3D4");
  assert.equal(await page.isDisabled("#go"), true);
  assert.equal(await engineState(page), "fail");
  assert.equal(await page.isDisabled("#go"), true);
  const text = await page.textContent("#engine .etxt");
  assert.match(text, /^Η μηχανή δεν φόρτωσε: .*pyodide\.asm\.wasm/);
  // The link that waited for the engine says why it was not solved.
  assert.match(await page.textContent("#out .oerr"), /η μηχανή δεν φόρτωσε/);
  assert.deepEqual(errors, []);
  await close();
});

test("the engine indicator shows progress that never goes back, then ready", async () => {
  const { page, context, close } = await openPage(chrome.browser, null);
  const release = await holdRuntime(context);
  await page.addInitScript(() => {
    window.__widths = [];
    new MutationObserver(() => {
      const bar = document.querySelector("#engine .bar i");
      if (bar) window.__widths.push(parseFloat(bar.style.width) || 0);
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
  });
  await page.goto(server.url);
  assert.equal(await page.isDisabled("#go"), true);
  assert.match(await page.textContent("#engine .etxt"), /μηχανή/);
  release();
  assert.equal(await engineState(page), "ready");
  assert.equal(await page.isDisabled("#go"), false);
  const widths = await page.evaluate(() => window.__widths);
  assert.ok(widths.length >= 3, `progress seen ${widths.length} times`);
  assert.ok(widths.every((w, i) => i === 0 || w >= widths[i - 1]), widths.join(","));
  assert.ok(widths.at(-1) >= 85);
  assert.equal(await page.isVisible("#engine .bar"), false);
  await close();
});

test("without a worker the page runs the worker script itself and still solves", async () => {
  const init = () => { window.Worker = function Worker() { throw new Error("workers are off"); }; };
  const { page, errors, close } = await openPage(chrome.browser, server.url + "#/gym?k=eq&q=3x-1%3D8", { init });
  assert.equal(await engineState(page), "ready");
  await page.waitForSelector("#out .exans", { timeout: 60000 });
  assert.match(await page.textContent("#out .exans"), /x=3/);
  assert.deepEqual(errors, []);
  await close();
});

test("looks: the menu sets and keeps a look; a query parameter overrides it for one page", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  assert.equal(await page.getAttribute("html", "data-look"), "light");
  const labels = await page.$$eval(".lookmenu [role=menuitemradio]", (bs) => bs.map((b) => b.textContent));
  assert.deepEqual(labels, ["Φωτεινή", "Σκοτεινή", "Υψηλή αντίθεση", "Όπως το σύστημα"]);
  await page.click("#lookBtn");
  assert.equal(await page.isVisible(".lookmenu"), true);
  await page.click('.lookmenu [data-look="contrast"]');
  assert.equal(await page.isVisible(".lookmenu"), false);
  assert.equal(await page.getAttribute("html", "data-look"), "contrast");
  assert.equal(await page.evaluate(() => localStorage.getItem("et:look")), "contrast");
  const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(bg, "rgb(255, 255, 255)");
  await page.reload();
  assert.equal(await page.getAttribute("html", "data-look"), "contrast");

  await page.goto(server.url + "?look=dark");
  assert.equal(await page.getAttribute("html", "data-look"), "dark");
  assert.equal(await page.evaluate(() => localStorage.getItem("et:look")), "contrast");
  await page.goto(server.url + "?look=purple");
  assert.equal(await page.getAttribute("html", "data-look"), "contrast");
  await page.goto(server.url + "help.html");
  assert.equal(await page.getAttribute("html", "data-look"), "contrast");
  await page.click("#lookBtn");
  await page.click('.lookmenu [data-look=""]');
  assert.equal(await page.evaluate(() => localStorage.getItem("et:look")), null);
  assert.equal(await page.getAttribute("html", "data-look"), "light");
  await close();
});

test("the seasonal decoration shows from 27 November to 7 January, above the content", async () => {
  const days = [
    ["2026-11-26T12:00:00", false], ["2026-11-27T09:00:00", true], ["2026-12-31T23:00:00", true],
    ["2027-01-07T20:00:00", true], ["2027-01-08T08:00:00", false], ["2027-07-15T12:00:00", false],
  ];
  for (const [day, on] of days) {
    const { page, context, close } = await openPage(chrome.browser, null);
    await context.clock.setFixedTime(new Date(day));
    await page.goto(server.url);
    await page.waitForLoadState("load");
    assert.equal(await page.$$eval(".xmas-garland", (g) => g.length), on ? 1 : 0, day);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains("xmas")), on, day);
    await close();
  }
  // In season, nothing of it lies over the input or the solution.
  const { page, context, close } = await openPage(chrome.browser, null, { viewport: { width: 480, height: 800 } });
  await context.clock.setFixedTime(new Date("2026-12-24T10:00:00"));
  await page.goto(server.url + "#/gym?k=eq&q=2x%2B1%3D7");
  await page.waitForSelector("#out .exans", { timeout: 180000 });
  const boxes = await page.evaluate(() => {
    const r = (e) => { const b = e.getBoundingClientRect(); return { l: b.left + scrollX, t: b.top + scrollY, r: b.right + scrollX, b: b.bottom + scrollY }; };
    return {
      deco: [...document.querySelectorAll(".xmas-garland, .xmas-tree")].map(r),
      content: ["#stage", "#out", "#inp"].map((s) => r(document.querySelector(s))),
    };
  });
  const overlap = (a, b) => a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
  for (const d of boxes.deco) for (const c of boxes.content) assert.equal(overlap(d, c), false, JSON.stringify([d, c]));
  const off = await page.goto(server.url + "?xmas=0").then(() => page.$$eval(".xmas-garland", (g) => g.length));
  assert.equal(off, 0);
  await close();
});

test("the help page is a Greek guide that covers every part of the program", async () => {
  const { page, errors, close } = await openPage(chrome.browser, server.url + "help.html");
  assert.equal(await page.getAttribute("html", "lang"), "el");
  const heads = await page.$$eval("section h2", (hs) => hs.map((h) => h.textContent));
  for (const word of ["Πρώτα βήματα", "Τάξεις", "Πώς γράφω", "είδη ασκήσεων", "πλήκτρα", "λύση", "Σύνδεσμοι", "Αρχεία", "PDF", "Εμφάνιση", "Ενημερώσεις", "MCP", "Χωρίς σύνδεση"]) {
    assert.ok(heads.some((h) => h.includes(word)), word);
  }
  // Its example links open exercises on the solver page.
  await page.click('a[href^="index.html#/gym?k=eq"]');
  await page.waitForSelector("#out .exans", { timeout: 180000 });
  assert.match(await page.textContent("#out .exans"), /x=4/);
  assert.deepEqual(errors, []);
  await close();
});
