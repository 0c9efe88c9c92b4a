// Exercise links and current() in Debian chromium with the real worker and engine: links read
// at start and on every change of the fragment, what they may and may not change, the link
// the page gives for its exercise, and user text that never runs as HTML.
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

// Records every request the page posts to its worker, and whether the engine was ready then.
const recordPosts = () => {
  window.__posts = [];
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (m) {
    try {
      window.__posts.push({ q: JSON.parse(m.q), ready: !!document.querySelector("#engine.ready") });
    } catch { /* not a request */ }
    return post.apply(this, arguments);
  };
};
const solves = (page) => page.evaluate(() => window.__posts.filter((p) => p.q.kind !== "preview"));
const current = (page) => page.evaluate(() => window.__zelvoApp.current());
const pressed = (page, sel) => page.$$eval(sel, (bs) => bs.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.dataset.c || b.dataset.k));

test("a limit link at l3 with a point at +∞, opened before ready, is solved as soon as ready arrives", async () => {
  const { page, context, close } = await openPage(chrome.browser, null, { init: recordPosts });
  const release = await holdRuntime(context);
  await page.goto(server.url + "#/l3?k=lim&q=(2x%5E2%2B3x)%2F(x%5E2-1)&at=%2B%E2%88%9E");
  assert.equal(await page.$("#engine.ready"), null);
  assert.equal(await page.isDisabled("#go"), true);
  assert.deepEqual(await pressed(page, "#levels button"), ["l3"]);
  assert.deepEqual(await pressed(page, "#kinds button"), ["lim"]);
  assert.equal(await page.inputValue("#inp"), "(2x^2+3x)/(x^2-1)");
  assert.equal(await page.inputValue("#f-at"), "+∞");
  assert.match(await page.textContent("#out"), /μόλις φορτώσει η μηχανή/);
  assert.deepEqual(await solves(page), []);
  release();
  assert.equal(await engineState(page), "ready");
  await page.waitForSelector("#out .exsteps, #out .exans, #out .oerr", { timeout: 60000 });
  const sent = await solves(page);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].ready, true);
  assert.deepEqual(sent[0].q, { kind: "lim", text: "(2x^2+3x)/(x^2-1)", level: "l3", at: "+∞" });
  await close();
});

test("a limit link at gym is not taken: only the level changes, nothing is solved", async () => {
  const { page, close } = await openPage(chrome.browser, null, { init: recordPosts });
  await page.goto(server.url + "#/gym?k=lim&q=1%2Fx&at=0");
  assert.equal(await engineState(page), "ready");
  await page.waitForTimeout(300);
  assert.deepEqual(await pressed(page, "#levels button"), ["gym"]);
  assert.deepEqual(await pressed(page, "#kinds button"), ["eq"]);
  assert.equal(await page.inputValue("#inp"), "");
  assert.equal(await page.isHidden("#out"), true);
  assert.deepEqual(await solves(page), []);
  // A link that names an unknown kind or has no q changes at most the level, too.
  for (const hash of ["#/l2?k=proof&q=x", "#/l1?k=eq"]) {
    await page.evaluate((h) => { location.hash = h; }, hash);
    await page.waitForFunction((lv) => document.querySelector(`#levels [data-c="${lv}"]`).getAttribute("aria-pressed") === "true", hash.slice(2, 4));
    assert.deepEqual(await pressed(page, "#kinds button"), ["eq"], hash);
  }
  assert.deepEqual(await solves(page), []);
  await close();
});

test("a two-line system travels in its link as one line with ;;, and comes back as two lines", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  await pick(page, "l1", "sys");
  await page.fill("#inp", "2x + y = 5\nx - y = 1");
  await page.selectOption("#f-method", "elim");
  const cur = await current(page);
  assert.equal(cur.level, "l1");
  assert.equal(cur.h, "#/l1?k=sys&q=2x+%2B+y+%3D+5%3B%3Bx+-+y+%3D+1&method=elim");
  assert.ok(!cur.h.includes("%0A"));
  assert.equal(decodeURIComponent(cur.h.split("q=")[1].split("&")[0].replace(/\+/g, " ")), "2x + y = 5;;x - y = 1");
  assert.match(cur.name, /^Σύστημα: 2x \+ y = 5; x - y = 1/);

  const fresh = await openPage(chrome.browser, server.url + cur.h);
  assert.deepEqual(await pressed(fresh.page, "#kinds button"), ["sys"]);
  assert.equal(await fresh.page.inputValue("#inp"), "2x + y = 5\nx - y = 1");
  assert.equal(await fresh.page.inputValue("#f-method"), "elim");
  assert.equal((await current(fresh.page)).h, cur.h);
  await fresh.close();
  await close();
});

test("current() is null for an empty input and carries only the chosen kind's non-empty fields", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  await pick(page, "l3", "int");
  assert.equal(await current(page), null);
  await page.fill("#inp", "   ");
  assert.equal(await current(page), null);
  const cases = [
    ["int", "x^2", { lo: "0", hi: "3" }, "#/l3?k=int&q=x%5E2&lo=0&hi=3"],
    ["int", "x*e^x", { lo: "", hi: " " }, "#/l3?k=int&q=x*e%5Ex"],
    ["der", "x^3", { order: "2", at: "1" }, "#/l3?k=der&q=x%5E3&order=2&at=1"],
    ["lim", "1/(x-2)", { at: "2", side: "+" }, "#/l3?k=lim&q=1%2F(x-2)&side=%2B&at=2"],
    ["expr", "x^2 - 9", { op: "factor" }, "#/l3?k=expr&q=x%5E2+-+9&op=factor"],
  ];
  for (const [kind, text, fields, link] of cases) {
    await pick(page, "l3", kind);
    await page.fill("#inp", text);
    for (const [name, value] of Object.entries(fields)) {
      if ((await page.$eval(`#f-${name}`, (e) => e.tagName)) === "SELECT") await page.selectOption(`#f-${name}`, value);
      else await page.fill(`#f-${name}`, value);
    }
    const cur = await current(page);
    assert.equal(cur.h, link, kind);
    assert.equal(cur.level, "l3");
    assert.ok(cur.name.length > text.length, cur.name);
  }
  await close();
});

test("link values: + is a blank, bad choices are ignored, lengths are cut, undecodable values skipped", async () => {
  const { page, close } = await openPage(chrome.browser, server.url, { init: recordPosts });
  assert.equal(await engineState(page), "ready");
  const long = "1".repeat(60);
  const hash = `#/l3?k=der&q=x%5E2+%2B+1&order=7&at=${long}&side=%2B&junk=%E0%A4%A`;
  await page.evaluate((h) => { location.hash = h; }, hash);
  await page.waitForSelector("#out .exsteps, #out .exans, #out .oerr", { timeout: 60000 });
  assert.equal(await page.inputValue("#inp"), "x^2 + 1");
  assert.equal(await page.inputValue("#f-order"), "1");
  assert.equal(await page.inputValue("#f-at"), long.slice(0, 40));
  const sent = (await solves(page)).at(-1).q;
  assert.deepEqual(sent, { kind: "der", text: "x^2 + 1", level: "l3", order: "1", at: long.slice(0, 40) });

  // A text is cut to the field's 500 characters; a value that does not decode is skipped.
  await page.evaluate((h) => { location.hash = h; }, "#/gym?k=expr&q=" + "1%2B".repeat(300) + "1&op=%E0%A4");
  await page.waitForFunction(() => document.querySelector("#inp").value.length > 0);
  assert.equal((await page.inputValue("#inp")).length, 500);
  assert.equal(await page.inputValue("#f-op"), "auto");
  // The path's level alone, with the optional slash left out.
  await page.evaluate(() => { location.hash = "#l2?k=eq&q=x%3D1"; });
  await page.waitForFunction(() => document.querySelector('#levels [data-c="l2"]').getAttribute("aria-pressed") === "true");
  assert.equal(await page.inputValue("#inp"), "x=1");
  await close();
});

test("a link opened after ready is solved at once, and the level it names is kept", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  assert.equal(await engineState(page), "ready");
  await page.evaluate(() => { location.hash = "#/l2?k=eq&q=7x-3%3D2x%2B12"; });
  await page.waitForSelector("#out .exans");
  assert.equal(await page.$eval("#out .exans annotation", (a) => a.textContent.replace(/\s/g, "")), "x=3");
  await page.goto(server.url);
  assert.deepEqual(await pressed(page, "#levels button"), ["l2"]);
  await close();
});

test("user text never runs as HTML: a link whose q is an <img onerror> shows it as text", async () => {
  const { page, errors, close } = await openPage(chrome.browser, null);
  const dialogs = [];
  page.on("dialog", (d) => { dialogs.push(d.message()); d.dismiss(); });
  const payload = "<img src=x onerror=\"window.__pwned=1;alert(1)\">";
  for (const kind of ["eq", "expr", "ineq"]) {
    await page.goto("about:blank");
    await page.goto(server.url + `#/gym?k=${kind}&q=` + encodeURIComponent(payload));
    assert.equal(await engineState(page), "ready");
    await page.waitForSelector("#out .oerr, #out .exans, #out .exsteps", { timeout: 60000 });
    await page.waitForSelector("#preview.err, #preview .katex");
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.__pwned), undefined, kind);
    assert.equal(await page.$$eval("img[src=x], #out img, #preview img", (i) => i.length), 0, kind);
    // Failure texts that may quote the input are plain text, never elements.
    assert.equal(await page.$$eval("#out .oerr *, #preview.err *", (e) => e.length), 0, kind);
    assert.equal(await page.inputValue("#inp"), payload);
  }
  assert.deepEqual(dialogs, []);
  assert.deepEqual(errors, []);
  await close();
});
