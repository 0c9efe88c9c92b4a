// The update card of the desktop adapter in Debian chromium, with the shell's update commands
// answered by the test: quiet automatic checks, the offer, progress, success and failure.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { desktopFiles, launchChromium, openDesktop, waitUntil } from "../lib/browser.mjs";

const files = desktopFiles('<body><main id="view-home"></main></body>');
const OFFLINE = "the update manifest could not be fetched: Could not resolve host: downloads.e-tovrika.gr";

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

// The page under the program's local-host address; `replies[cmd]` gives [status, value] or a
// promise of it, so a test can hold a command's reply.
async function openApp(replies, colorScheme = "light") {
  const calls = [];
  const app = await openDesktop(browser, files, async (req, cmd) => {
    calls.push({ cmd, args: JSON.parse(req.postData() || "null") });
    const reply = typeof replies[cmd] === "function" ? await replies[cmd]() : replies[cmd];
    return reply === undefined ? [200, null] : reply;
  }, { context: { colorScheme } });
  return { page: app.page, calls, close: app.close };
}

const dialogTexts = (page) => page.$$eval(".etd p", (ps) => ps.map((p) => p.textContent));
const card = (page) => page.evaluate(() => {
  const el = document.getElementById("etu");
  if (!el) return null;
  const t = (sel) => { const e = el.querySelector(sel); return e ? e.textContent : null; };
  return { title: t("b"), status: t(".etu-status"), error: t(".etu-err"),
    texts: Array.from(el.querySelectorAll("p")).map((p) => p.textContent),
    width: (el.querySelector(".etu-fill") || {}).style?.width ?? null,
    buttons: Array.from(el.querySelectorAll("button")).map((b) => b.textContent),
    focused: document.activeElement && document.activeElement.textContent };
});
const waitFor = (fn, what) => waitUntil(fn, what, 200, 25);
const offer = { opened_files: [200, []], update_check: [200, ["0.1.7", "Διορθώσεις\nστις ανισώσεις"]] };

test("an automatic check without network shows nothing; a manual one shows the error", async () => {
  const { page, calls, close } = await openApp({ opened_files: [200, []], update_check: [400, OFFLINE] });
  await page.evaluate(() => __etDesktop.checkUpdate(false));
  assert.deepEqual(calls.filter((c) => c.cmd === "update_check").map((c) => c.args), [{ auto: true }]);
  assert.deepEqual(await dialogTexts(page), []);
  assert.equal(await card(page), null);
  await page.evaluate(() => __etDesktop.checkUpdate(true));
  assert.deepEqual(calls.filter((c) => c.cmd === "update_check").at(-1).args, { auto: false });
  assert.deepEqual(await dialogTexts(page), [
    "Ο έλεγχος για ενημερώσεις δεν έγινε. Είστε συνδεδεμένοι στο internet;\n\n" + OFFLINE]);
  assert.equal(await card(page), null);
  await close();
});

test("no update: quiet when automatic, the latest version named when manual", async () => {
  const { page, close } = await openApp({ opened_files: [200, []], update_check: [200, null] });
  await page.evaluate(() => __etDesktop.checkUpdate(false));
  assert.deepEqual(await dialogTexts(page), []);
  await page.evaluate(() => __etDesktop.checkUpdate(true));
  assert.deepEqual(await dialogTexts(page), ["Έχετε την τελευταία έκδοση του Zelvo (0.1.6)."]);
  await close();
});

test("a check runs once at a time", async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const { page, calls, close } = await openApp({ opened_files: [200, []], update_check: () => held });
  await page.evaluate(() => { __etDesktop.checkUpdate(true); __etDesktop.checkUpdate(true); });
  await waitFor(() => calls.some((c) => c.cmd === "update_check"), "the check");
  release([200, null]);
  await waitFor(async () => (await dialogTexts(page)).length, "the answer");
  assert.equal(calls.filter((c) => c.cmd === "update_check").length, 1);
  await close();
});

test("the card offers the version with its notes, its look fixed at the bottom right", async () => {
  const { page, close } = await openApp(offer);
  await page.evaluate(() => __etDesktop.checkUpdate(false));
  const c = await waitFor(() => card(page), "the card");
  assert.equal(c.title, "Νέα έκδοση 0.1.7");
  assert.deepEqual(c.texts, ["Υπάρχει νεότερη έκδοση του Zelvo (έχετε την 0.1.6). Με την ενημέρωση η εφαρμογή " +
    "κλείνει και ξανανοίγει: αποθηκεύστε πρώτα ό,τι δουλεύετε.", "Διορθώσεις\nστις ανισώσεις"]);
  assert.deepEqual(c.buttons, ["Αργότερα", "Ενημέρωση"]);
  assert.equal(c.focused, "Ενημέρωση");
  const look = await page.evaluate(() => {
    const el = document.getElementById("etu"), s = getComputedStyle(el), n = getComputedStyle(el.querySelector(".etu-notes"));
    return { role: el.getAttribute("role"), position: s.position, right: s.right, bottom: s.bottom, z: s.zIndex,
      width: s.width, radius: s.borderRadius, bg: s.backgroundColor, notes: [n.whiteSpace, n.maxHeight, n.overflowY],
      styles: document.querySelectorAll("#etu-css").length };
  });
  assert.deepEqual(look, { role: "status", position: "fixed", right: "16px", bottom: "16px", z: "2147482000",
    width: "360px", radius: "14px", bg: "rgb(255, 255, 255)", notes: ["pre-wrap", "120px", "auto"], styles: 1 });
  await page.evaluate(() => __etDesktop.checkUpdate(true));  // a new card replaces the old
  assert.equal(await page.evaluate(() => document.querySelectorAll("#etu, #etu-css").length), 2);
  await page.click('#etu button:text-is("Αργότερα")');
  assert.equal(await card(page), null);
  await close();
});

test("the dark colour scheme has a dark card", async () => {
  const { page, close } = await openApp(offer, "dark");
  await page.evaluate(() => __etDesktop.checkUpdate(true));
  await waitFor(() => card(page), "the card");
  assert.equal(await page.$eval("#etu", (el) => getComputedStyle(el).backgroundColor), "rgb(31, 36, 48)");
  await close();
});

test("installing shows the download in percent, then in MB without a length, then the restart", async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const { page, calls, close } = await openApp({ ...offer, update_install: () => held });
  await page.evaluate(() => __etDesktop.updateProgress(10, 100));  // before an install: ignored
  await page.evaluate(() => __etDesktop.checkUpdate(true));
  await waitFor(() => card(page), "the card");
  await page.click('#etu button:text-is("Ενημέρωση")');
  let c = await card(page);
  assert.equal(c.title, "Ενημέρωση στην έκδοση 0.1.7");
  assert.equal(c.status, "Κατεβαίνει…");
  assert.equal(c.width, "");
  const steps = [[0, 4000000, "Κατεβαίνει… 0%", "0%"], [1000000, 4000000, "Κατεβαίνει… 25%", "25%"],
    [3900000, 4000000, "Κατεβαίνει… 98%", "98%"], [3990000, 4000000, "Εγκαθίσταται…", "100%"],
    [4000000, 4000000, "Εγκαθίσταται…", "100%"], [5000000, 4000000, "Εγκαθίσταται…", "100%"]];
  for (const [got, total, status, width] of steps) {
    await page.evaluate(([g, t]) => __etDesktop.updateProgress(g, t), [got, total]);
    c = await card(page);
    assert.deepEqual([c.status, c.width], [status, width], `${got} of ${total}`);
  }
  await page.evaluate(() => __etDesktop.updateProgress(3250000, null));
  assert.equal((await card(page)).status, "Κατεβαίνει… 3.1 MB");
  await page.evaluate(() => __etDesktop.updateProgress(512, null));
  assert.equal((await card(page)).status, "Κατεβαίνει… 0.0 MB");
  assert.deepEqual(calls.filter((x) => x.cmd === "update_install").map((x) => x.args), [{}]);
  release([200, null]);
  await waitFor(async () => (await card(page)).status === "Η εφαρμογή ξανανοίγει…", "the restart status");
  await close();
});

test("a failed install shows the error and the downloads page", async () => {
  const { page, calls, close } = await openApp({ ...offer,
    update_install: [400, "the signature does not match the downloaded file"], open_page: [200, null] });
  await page.evaluate(() => __etDesktop.checkUpdate(true));
  await waitFor(() => card(page), "the card");
  await page.click('#etu button:text-is("Ενημέρωση")');
  const c = await waitFor(async () => { const x = await card(page); return x && x.error ? x : null; }, "the failure");
  assert.equal(c.title, "Η ενημέρωση δεν έγινε");
  assert.deepEqual(c.texts, ["the signature does not match the downloaded file",
    "Μπορείτε να κατεβάσετε τη νέα έκδοση από το downloads.e-tovrika.gr/efarmoges."]);
  assert.deepEqual(c.buttons, ["Κλείσιμο", "Σελίδα λήψης"]);
  assert.equal(await page.$eval("#etu .etu-err", (e) => getComputedStyle(e).color), "rgb(198, 40, 40)");
  await page.evaluate(() => __etDesktop.updateProgress(50, 100));  // the install is over: ignored
  assert.equal((await card(page)).title, "Η ενημέρωση δεν έγινε");
  await page.click('#etu button:text-is("Σελίδα λήψης")');
  await waitFor(() => calls.some((x) => x.cmd === "open_page"), "open_page");
  assert.deepEqual(calls.find((x) => x.cmd === "open_page").args, { url: "https://downloads.e-tovrika.gr/efarmoges" });
  assert.equal(await card(page), null);
  await close();
});
