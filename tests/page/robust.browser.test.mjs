// What a user or a link can do to the page, in Debian chromium under the program's own policy:
// crafted links and stored values, an exercise that runs too long or is stopped, replies for
// another kind, engine texts with HTML characters, the one limit of each field, an engine that
// does not load, and the link the address bar shows after a solve.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { startServer, launch, openPage, engineState, pick, solve, holdRuntime, PAGE_DIR } from "./lib.mjs";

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

const pressed = (page, sel) => page.$$eval(sel, (bs) => bs.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.dataset.c || b.dataset.k));

// Counts the workers the page starts, and collects what the policy refuses.
const watch = () => {
  window.__workers = 0;
  window.__refused = [];
  const Real = window.Worker;
  window.Worker = function Worker(...args) { window.__workers++; return new Real(...args); };
  window.Worker.prototype = Real.prototype;
  document.addEventListener("securitypolicyviolation", (e) => window.__refused.push(e.violatedDirective + " " + e.blockedURI));
};

test("the page runs under the program's policy, which allows no inline script", async () => {
  const head = await fetch(server.url);
  const policy = head.headers.get("content-security-policy");
  assert.equal(policy, readFileSync(process.env.ZELVO_CSP_FILE || join(PAGE_DIR, "..", "csp.txt"), "utf8").trim());
  const scripts = policy.split(";").map((d) => d.trim()).find((d) => d.startsWith("script-src "));
  assert.doesNotMatch(scripts, /'unsafe-inline'/);
  const { page, errors, close } = await openPage(chrome.browser, null, { init: watch });
  await page.goto(server.url + "#/l1?k=eq&q=x%5E2-5x%2B6%3D0");
  assert.equal(await engineState(page), "ready");
  await page.waitForSelector("#out .exans");
  assert.ok(await page.$("#out .exin .katex") && await page.$("#out .exans .katex"), "KaTeX typeset the solution");
  assert.equal(await page.$$eval("#out .texsrc, #out .katex-error", (k) => k.length), 0);
  assert.ok(await page.$("#preview .katex"), "and the preview");
  assert.deepEqual(await page.evaluate(() => window.__refused), []);
  assert.deepEqual(errors, []);
  await close();
});

test("crafted links and stored values change at most the level, and the page keeps working", async () => {
  for (const name of ["constructor", "__proto__", "toString", "hasOwnProperty"]) {
    const { page, errors, close } = await openPage(chrome.browser, null);
    await page.goto(server.url + `#/l1?k=${name}&q=x&op=${name}&method=${name}`);
    await page.waitForSelector("#kinds button");
    assert.deepEqual(await pressed(page, "#levels button"), ["l1"], name);
    assert.deepEqual(await pressed(page, "#kinds button"), ["eq"], name);
    assert.equal(await page.$$eval("#levels button", (b) => b.length), 4, name);
    assert.equal(await page.isHidden("#out"), true, name);
    assert.deepEqual(errors, [], name);
    await close();
  }
  const stored = () => {
    localStorage.setItem("zelvo:kind", "constructor");
    localStorage.setItem("zelvo:level", "__proto__");
  };
  const { page, errors, close } = await openPage(chrome.browser, server.url, { init: stored });
  assert.equal(await engineState(page), "ready");
  assert.deepEqual(await pressed(page, "#levels button"), ["gym"]);
  assert.deepEqual(await pressed(page, "#kinds button"), ["eq"]);
  await page.evaluate(() => { location.hash = "#/gym?k=toString&q=1"; });
  await solve(page, "2x = 4");
  assert.match(await page.textContent("#out .exans"), /x=2/);
  assert.deepEqual(errors, []);
  await close();
});

// A worker that answers at once, except that an exercise starting with "slow" never ends, one
// starting with "boom" ends the worker's script with an error, and one starting with "late" is
// answered after 300 ms (then a {late} message says so).
const blockingWorker = `
self.postMessage({ type: "progress", msg: "", pct: 15, mb: [0, 10] });
setTimeout(() => self.postMessage({ type: "ready" }), 20);
self.onmessage = (e) => {
  const q = JSON.parse(e.data.q);
  if (q.kind === "preview") { self.postMessage({ id: e.data.id, out: JSON.stringify({ ok: true, tex: "x" }) }); return; }
  if (q.text.startsWith("slow")) for (;;) {}
  if (q.text.startsWith("boom")) throw new Error("the runtime fell over");
  const reply = () => self.postMessage({ id: e.data.id, out: JSON.stringify({ ok: true, steps: [], final: "x = " + q.text.length }) });
  if (q.text.startsWith("late")) setTimeout(() => { reply(); self.postMessage({ late: true }); }, 300);
  else reply();
};`;

test("an exercise that runs past the time limit is stopped, the worker restarts, and the next is answered", async () => {
  const { page, context, errors, close } = await openPage(chrome.browser, null, { init: watch });
  await context.route(/\/w\.js$/, (route) => route.fulfill({ contentType: "text/javascript", body: blockingWorker }));
  await page.goto(server.url);
  assert.equal(await engineState(page), "ready");
  await pick(page, "gym", "eq");
  await page.fill("#inp", "slow = 1");
  await page.click("#go");
  await page.waitForSelector("#out .busy button.stop");
  assert.equal(await page.textContent("#engine .etxt"), "Η μηχανή λύνει την άσκηση…");
  const box = await page.waitForSelector("#out .oerr", { timeout: 90000 });
  assert.match(await box.textContent(), /^Ο υπολογισμός άργησε πάνω από 60 δευτερόλεπτα και σταμάτησε/);
  assert.equal(await engineState(page), "ready");
  assert.equal(await page.evaluate(() => window.__workers), 2, "a new worker replaced the stopped one");
  await solve(page, "abc");
  assert.match(await page.textContent("#out .exans"), /x=3/);
  assert.deepEqual(errors, []);
  await close();
});

test("a worker that dies while solving is replaced, and the next exercise is answered", async () => {
  const { page, context, errors, close } = await openPage(chrome.browser, null, { init: watch });
  await context.route(/\/w\.js$/, (route) => route.fulfill({ contentType: "text/javascript", body: blockingWorker }));
  await page.goto(server.url);
  assert.equal(await engineState(page), "ready");
  await pick(page, "gym", "eq");
  await solve(page, "boom = 1");
  assert.match(await page.textContent("#out .oerr"), /^Η μηχανή σταμάτησε απρόσμενα/);
  assert.equal(await engineState(page), "ready");
  await solve(page, "abcd");
  assert.match(await page.textContent("#out .exans"), /x=4/);
  assert.equal(await page.evaluate(() => window.__workers), 2);
  assert.deepEqual(errors, []);
  await close();
});

test("the stop button ends a solve of the real engine at once, and the next exercise is answered", async () => {
  const { page, errors, close } = await openPage(chrome.browser, server.url, { init: watch });
  assert.equal(await engineState(page), "ready");
  await pick(page, "l1", "expr");
  await page.fill("#inp", "(x+y+z+w+1)^20");
  // Stopped in the same task as it was asked: before any reply can come.
  await page.evaluate(() => {
    document.querySelector("#go").click();
    document.querySelector("#out .busy button.stop").click();
  });
  assert.equal(await page.textContent("#out .oerr"), "Σταμάτησες τη λύση.");
  assert.equal(await page.$("#out .busy"), null);
  assert.equal(await page.isDisabled("#go"), true, "the engine starts again");
  await page.click('#kinds button[data-k="eq"]');
  await page.fill("#inp", "2x + 1 = 7");
  await page.press("#inp", "Enter");
  await page.waitForSelector("#out .exans", { timeout: 120000 });
  assert.match(await page.textContent("#out .exans"), /x=3/);
  assert.equal(await page.evaluate(() => window.__workers), 2);
  assert.deepEqual(errors, []);
  await close();
});

test("a solution that comes back after the kind or level changed is not shown", async () => {
  // Records the ids of the solves posted and of every reply that came back.
  const replies = () => {
    window.__solves = [];
    window.__replied = [];
    const Real = window.Worker;
    window.Worker = function Worker(...args) {
      const w = new Real(...args);
      const post = w.postMessage.bind(w);
      w.postMessage = (m) => { if (m && JSON.parse(m.q).kind !== "preview") window.__solves.push(m.id); post(m); };
      w.addEventListener("message", (e) => { if (e.data && "id" in e.data) window.__replied.push(e.data.id); });
      return w;
    };
  };
  const { page, close } = await openPage(chrome.browser, server.url, { init: replies });
  assert.equal(await engineState(page), "ready");
  for (const [from, to] of [[["l1", "eq"], ["l1", "expr"]], [["l1", "eq"], ["l2", "eq"]]]) {
    await pick(page, ...from);
    await page.fill("#inp", "x^2 - 5x + 6 = 0");
    await page.click("#go");
    await pick(page, ...to);
    await page.waitForFunction(() => window.__replied.includes(window.__solves.at(-1)));
    assert.equal(await page.isHidden("#out"), true, `${from} → ${to}`);
    assert.equal(await page.$("#out .exans"), null);
    // Back on the first kind and level: the dropped solution does not appear there either.
    await pick(page, ...from);
    assert.equal(await page.isHidden("#out"), true);
    await page.fill("#inp", "");
  }
  await close();
});

test("a solution that comes back late, after the kind changed, is dropped and its busy box goes", async () => {
  const late = () => {
    window.__late = 0;
    const Real = window.Worker;
    window.Worker = function Worker(...args) {
      const w = new Real(...args);
      w.addEventListener("message", (e) => { if (e.data && e.data.late) window.__late++; });
      return w;
    };
  };
  const { page, context, close } = await openPage(chrome.browser, null, { init: late });
  await context.route(/\/w\.js$/, (route) => route.fulfill({ contentType: "text/javascript", body: blockingWorker }));
  await page.goto(server.url);
  assert.equal(await engineState(page), "ready");
  await pick(page, "l1", "eq");
  await page.fill("#inp", "late = 1");
  await page.click("#go");
  assert.equal(await page.isVisible("#out .busy"), true);
  await pick(page, "l1", "expr");
  assert.equal(await page.isHidden("#out"), true, "the busy box of the other kind is gone");
  await page.waitForFunction(() => window.__late === 1);
  assert.equal(await page.isHidden("#out"), true, "the late solution is not shown");
  await pick(page, "l1", "eq");
  assert.equal(await page.isHidden("#out"), true);
  assert.equal(await page.textContent("#engine .etxt"), "Η μηχανή είναι έτοιμη.");
  await close();
});

test("engine texts show their characters: no HTML codes in the preview or the error box", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  assert.equal(await engineState(page), "ready");
  await pick(page, "l1", "expr");
  for (const text of ["x > 2", 'x & "y"']) {
    await page.fill("#inp", text);
    await page.waitForSelector("#preview.err");
    await page.waitForFunction((t) => document.querySelector("#preview").textContent.includes("«" + t + "»"), text);
    await solve(page, text);
    const err = await page.textContent("#out .oerr");
    assert.ok(err.includes("«" + text + "»"), err);
    assert.doesNotMatch(err + (await page.textContent("#preview")), /&(gt|lt|amp|quot);/);
  }
  await close();
});

test("one limit per field, said the same way in the preview, the solve and a link", async () => {
  const { page, close } = await openPage(chrome.browser, server.url);
  assert.equal(await engineState(page), "ready");
  const said = "Η άσκηση είναι πολύ μεγάλη: γράψε το πολύ 500 χαρακτήρες.";
  await pick(page, "l1", "expr");
  await page.fill("#inp", "1+".repeat(250) + "1");
  await page.waitForSelector("#preview.err");
  assert.equal(await page.textContent("#preview"), said);
  await solve(page, "1+".repeat(50000) + "1");
  assert.equal(await page.textContent("#out .oerr"), said);
  // Exactly 500 characters are still read.
  await page.fill("#inp", "1+".repeat(249) + "11");
  await page.waitForSelector("#preview .katex");
  await page.evaluate(() => { location.hash = "#/l3?k=lim&q=" + "x".repeat(600) + "&at=" + "1".repeat(60); });
  await page.waitForFunction(() => document.querySelector("#inp").value.length > 0 && document.querySelector("#f-at"));
  assert.equal((await page.inputValue("#inp")).length, 500);
  assert.equal(await page.inputValue("#f-at"), "1".repeat(40));
  assert.equal(await page.$eval("#f-at", (e) => e.maxLength), 40);
  await close();
});

test("an engine that does not load says what to do, keeps a retry button, and Enter says why", async () => {
  const { page, context, errors, close } = await openPage(chrome.browser, null);
  // The runtime comes back by a switch in the handler: taking the route away (unroute) talks
  // to every worker the page started, and hangs when one of them is going away.
  let gone = true;
  await context.route(/pyodide\.asm\.wasm(\.gz)?$/, (route) => (gone ? route.fulfill({ status: 404, body: "gone" }) : route.continue()));
  await page.goto(server.url);
  assert.equal(await engineState(page), "fail");
  assert.match(await page.textContent("#engine .etxt"), /^Η μηχανή δεν φόρτωσε: .*\. Δοκίμασε ξανά ή ξαναφόρτωσε τη σελίδα/);
  assert.equal(await page.isVisible("#engRetry"), true);
  await pick(page, "gym", "eq");
  await page.fill("#inp", "2x = 4");
  await page.press("#inp", "Enter");
  assert.match(await page.textContent("#out .oerr"), /^Η άσκηση δεν λύθηκε: η μηχανή δεν φόρτωσε\. Δοκίμασε ξανά/);
  assert.equal(await page.isVisible("#out .oerr button.retry"), true);
  // With the runtime back, the retry loads the engine and the exercise is solved.
  gone = false;
  await page.click("#engRetry");
  assert.equal(await engineState(page), "ready");
  await solve(page, "2x = 4");
  assert.match(await page.textContent("#out .exans"), /x=2/);
  assert.deepEqual(errors, []);
  await close();
});

test("after a solve the address shows the exercise's link, without a new history entry, and it can be copied", async () => {
  const { page, context, close } = await openPage(chrome.browser, server.url);
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(server.url).origin });
  assert.equal(await engineState(page), "ready");
  const length = await page.evaluate(() => history.length);
  await pick(page, "l2", "sys");
  await solve(page, "x + y = 3\nx - y = 1", { method: "elim" });
  await page.waitForSelector("#out .exans");
  const link = "#/l2?k=sys&q=x+%2B+y+%3D+3%3B%3Bx+-+y+%3D+1&method=elim";
  assert.equal(new URL(page.url()).hash, link);
  assert.equal(await page.evaluate(() => history.length), length);
  assert.equal(await page.evaluate(() => window.__zelvoApp.current().h), link);
  await page.click("#out .olink button.copylink");
  await page.waitForFunction(() => document.querySelector("#out .olink .copied").textContent !== "");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), server.url + link);
  // The address opens the same exercise again.
  await page.reload();
  await page.waitForSelector("#out .exans", { timeout: 120000 });
  assert.equal(await page.inputValue("#inp"), "x + y = 3\nx - y = 1");
  await close();
});

test("the loading bar is a progress bar, the note says the indicator's size, the cas tag opens by keyboard", async () => {
  const { page, context, close } = await openPage(chrome.browser, null);
  const release = await holdRuntime(context);
  await page.goto(server.url);
  const bar = await page.$("#engine [role=progressbar]");
  assert.equal(await bar.getAttribute("aria-valuemin"), "0");
  assert.equal(await bar.getAttribute("aria-valuemax"), "100");
  await page.waitForFunction(() => Number(document.querySelector("#engine [role=progressbar]").getAttribute("aria-valuenow")) >= 15);
  // KaTeX is not read while the engine loads: nothing is typeset before it answers.
  assert.equal(await page.evaluate(() => typeof window.katex), "undefined");
  assert.equal(await page.$$eval("link[href*=katex], script[src*=katex]", (e) => e.length), 0);
  release();
  assert.equal(await engineState(page), "ready");
  const size = Number(/const PYSIZE = (\d+)/.exec(readFileSync(join(PAGE_DIR, "w.js"), "utf8"))[1]);
  assert.equal(await page.textContent("#engSize"), ` (περίπου ${Math.round(size / 1048576)} MB)`);
  // The preview is read with the input, not announced at every pause.
  assert.equal(await page.getAttribute("#preview", "aria-live"), null);
  assert.equal(await page.getAttribute("#inp", "aria-describedby"), "preview");
  await pick(page, "l2", "eq");
  await solve(page, "x^5 + x = 3");  // a quintic without a rational root: the algebra system's numbers
  await page.focus("#out .castag summary");
  assert.equal(await page.isVisible("#out .castag .caswhy"), false);
  await page.keyboard.press("Enter");
  assert.equal(await page.isVisible("#out .castag .caswhy"), true);
  assert.match(await page.textContent("#out .castag .caswhy"), /SymPy/);
  await close();
});
