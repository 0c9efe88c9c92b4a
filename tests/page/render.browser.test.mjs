// How the page draws result records, in Debian chromium, with a scripted worker in place of
// w.js so that every shape of record can be given: sign tables with and without points and
// with an excluded value, a Horner scheme, sub-steps, the cas tag, formulas KaTeX refuses, and
// engine HTML that carries elements it must not.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launch, openPage, engineState } from "./lib.mjs";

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

const sign = (head, rows) => ({ t: "Φτιάχνω τον <b>πίνακα προσήμων</b>:", tab: { cls: "sign", head, rows } });
const RESULTS = {
  tables: {
    ok: true,
    steps: [
      { t: "Οι ρίζες του αριθμητή και του παρονομαστή:", m: "x = -1, \\quad x = 1" },
      sign(["-\\infty", "-1", "1", "+\\infty"], [
        ["x + 1", "−", "0", "+", "", "+"],
        ["x - 1", "−", "", "−", "0", "+"],
        ["\\textbf{Πηλίκο}", "+", "0", "−", "‖", "+"],
      ]),
      { t: "Η τιμή $1$ μηδενίζει τον παρονομαστή, άρα <b>εξαιρείται</b>.", sub: true },
      sign(["-\\infty", "+\\infty"], [["x^{2} + 1", "+"], ["\\textbf{Σύνολο}", "+"]]),
      { t: "Κάνω τη διαίρεση με το <b>σχήμα Horner</b>:", tab: { cls: "horner", head: ["1", "-6", "11", "-6", "1"], rows: [["", "1", "-5", "6", ""], ["1", "-5", "6", "0", ""]] } },
      { t: "Άλλος πίνακας:", tab: { cls: "values", head: ["x", "f(x)"], rows: [["0", "1"], ["1", "e"]] } },
    ],
    final: "x \\in \\left[-1,\\, 1\\right)",
    check: "Έλεγχος με $x = 0$: $\\frac{0 + 1}{0 - 1} = -1 \\leq 0$ ✓",
    note: "Η ανίσωση λύθηκε <i>με πίνακα</i>.",
    cas: true,
    input: "\\frac{x + 1}{x - 1} \\leq 0",
  },
  broken: {
    ok: true,
    steps: [
      { t: "Κακός τύπος $\\frac{1}{$ εδώ, καλός $x &lt; 3$ εκεί, και <b onclick=\"window.__pwned=1\">έντονα</b>.", m: "\\frac{1}{2" },
      { t: "<img src=x onerror=\"window.__pwned=1\"><script>window.__pwned=1</script><a href=\"javascript:window.__pwned=1\">σύνδεσμος</a> &lt;b&gt; ως κείμενο" },
      { t: "Ένα μόνο σύμβολο $ δολαρίου." },
    ],
    final: "\\sqrt{",
    check: null,
    note: null,
    cas: false,
    input: "",
  },
  fail: { ok: false, err: "Δεν κατάλαβα τη γραφή «<img src=x onerror=window.__pwned=1>»." },
};

// Answers like w.js does: progress, ready, then one reply per request, here from the table.
const scriptedWorker = `
const RESULTS = ${JSON.stringify(RESULTS)};
self.postMessage({ type: "progress", msg: "", pct: 15, mb: [0, 10] });
setTimeout(() => self.postMessage({ type: "ready" }), 50);
self.onmessage = (e) => {
  const q = JSON.parse(e.data.q);
  const out = q.kind === "preview" ? { ok: true, tex: "x" } : RESULTS[q.text.split(" ")[0]];
  self.postMessage({ id: e.data.id, out: JSON.stringify(out) });
};`;

async function show(name) {
  const p = await openPage(chrome.browser, null, { init: () => { window.__pwned = undefined; } });
  await p.context.route(/\/w\.js$/, (route) => route.fulfill({ contentType: "text/javascript", body: scriptedWorker }));
  // The exercise text names the record; its unknown is x.
  await p.page.goto(server.url + `#/l1?k=ineq&q=${name}+x`);
  assert.equal(await engineState(p.page), "ready");
  await p.page.waitForSelector("#out .exsteps, #out .oerr");
  return p;
}

const cellTexts = (page, sel) => page.$$eval(sel, (tables) => tables.map((tb) =>
  [...tb.rows].map((r) => [...r.cells].map((c) => ({ cls: c.className, text: (c.querySelector("annotation") || c).textContent.trim() })))));

test("sign tables: points between intervals, zeros, the double bar, a table without points", async () => {
  const { page, errors, close } = await show("tables");
  const [withPoints, noPoints] = await cellTexts(page, "#out table.tab.sign");
  // Corner, edge −∞, interval, −1, interval, 1, interval, edge +∞.
  assert.deepEqual(withPoints[0].map((c) => c.text), ["x", "-\\infty", "", "-1", "", "1", "", "+\\infty"]);
  for (const row of withPoints) assert.equal(row.length, 8);
  assert.deepEqual(withPoints[3].map((c) => c.text), ["\\textbf{Πηλίκο}", "", "+", "0", "−", "‖", "+", ""]);
  assert.match(withPoints[3][5].cls, /\bbar\b/);
  assert.match(withPoints[1][2].cls, /\bsm\b/);
  assert.deepEqual(noPoints[0].map((c) => c.text), ["x", "-\\infty", "", "+\\infty"]);
  assert.deepEqual(noPoints[1].map((c) => c.text), ["x^{2} + 1", "", "+", ""]);
  // Each table scrolls inside its own box.
  assert.deepEqual(await page.$$eval("#out table.tab", (ts) => ts.map((t) => getComputedStyle(t.parentElement).overflowX)), ["auto", "auto", "auto", "auto"]);
  assert.deepEqual(errors, []);
  await close();
});

test("a Horner scheme and any other table come from the same head and rows", async () => {
  const { page, close } = await show("tables");
  const [horner] = await cellTexts(page, "#out table.tab.horner");
  assert.deepEqual(horner.map((r) => r.map((c) => c.text)), [["1", "-6", "11", "-6", "1"], ["", "1", "-5", "6", ""], ["1", "-5", "6", "0", ""]]);
  assert.ok(horner.every((r) => /\broot\b/.test(r[4].cls)), "the root's column is set apart");
  assert.match(horner[2][3].cls, /\brem\b/);
  const [other] = await cellTexts(page, "#out table.tab.generic");
  assert.deepEqual(other.map((r) => r.map((c) => c.text)), [["x", "f(x)"], ["0", "1"], ["1", "e"]]);
  await close();
});

test("the solution's parts in order; sub-steps are unnumbered and indented", async () => {
  const { page, close } = await show("tables");
  const parts = await page.$$eval("#out > *", (es) => es.map((e) => e.className));
  assert.deepEqual(parts, ["exin", "castag", "exsteps", "exans", "check", "note", "olink"]);
  const items = await page.$$eval("#out .exsteps > li", (ls) => ls.map((l) => ({
    sub: l.classList.contains("sub"),
    mark: getComputedStyle(l, "::before").content,
    border: getComputedStyle(l).borderTopStyle,
    left: l.getBoundingClientRect().left,
  })));
  assert.equal(items.length, 6);
  assert.deepEqual(items.map((i) => i.sub), [false, false, true, false, false, false]);
  assert.equal(items[2].mark, "none");
  assert.equal(items[2].border, "dashed");
  assert.ok(items[2].left > items[1].left);
  assert.ok(items.filter((i) => !i.sub).every((i) => i.mark !== "none"));
  // Numbers skip the sub-step: the fourth item is step 3.
  const numbers = await page.$$eval("#out .exsteps > li:not(.sub)", (ls) => ls.map((l) => getComputedStyle(l).counterIncrement));
  assert.ok(numbers.every((n) => /^st 1$/.test(n)), numbers.join());
  assert.match(await page.textContent("#out .note"), /με πίνακα/);
  assert.equal(await page.$$eval("#out .note i", (i) => i.length), 1);
  assert.equal(await page.$$eval("#out .check .katex", (k) => k.length), 2);
  assert.equal(await page.$$eval("#out .katex-error, #out .texsrc", (e) => e.length), 0);
  await close();
});

test("formulas KaTeX refuses show their source as text; engine HTML keeps only plain formatting", async () => {
  const { page, errors, close } = await show("broken");
  assert.deepEqual(await page.$$eval("#out .texsrc", (e) => e.map((x) => x.textContent)), ["\\frac{1}{", "\\frac{1}{2", "\\sqrt{"]);
  assert.equal(await page.$$eval("#out .katex-error", (e) => e.length), 0);
  // The good formula next to the bad one is typeset, its &lt; read as "<".
  assert.equal(await page.$eval("#out .exsteps li .katex annotation", (a) => a.textContent), "x < 3");
  assert.equal(await page.$$eval("#out img, #out script, #out a, #out [onclick]", (e) => e.length), 0);
  assert.equal(await page.$eval("#out .exsteps b", (b) => [b.textContent, b.attributes.length].join("|")), "έντονα|0");
  assert.match(await page.textContent("#out .exsteps > li:nth-child(2)"), /σύνδεσμος <b> ως κείμενο/);
  assert.match(await page.textContent("#out .exsteps > li:nth-child(3)"), /Ένα μόνο σύμβολο \$ δολαρίου\./);
  assert.equal(await page.$("#out .exin"), null, "an empty input record shows no heading");
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(errors, []);
  await close();
});

test("a failure's text is shown as text in the error box", async () => {
  const { page, close } = await show("fail");
  assert.equal(await page.textContent("#out .oerr"), RESULTS.fail.err);
  assert.equal(await page.$$eval("#out .oerr *", (e) => e.length), 0);
  assert.equal(await page.$$eval("#out > *", (e) => e.length), 1);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await close();
});
