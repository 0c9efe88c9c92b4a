// The desktop adapter in a real browser (Debian chromium): the page dialog, the replaced browser
// behaviour and the exercise file flows, with the shell's command channel answered by the test.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { desktopFiles, launchChromium, openDesktop, waitUntil } from "../lib/browser.mjs";

// Stands in for the solver page: its current exercise and what the address fragment shows.
const files = desktopFiles(`<body><main id="view-home"><input type="file" id="pick" accept=".json,application/json"></main>
<script>
  window.__cur = null;
  window.__hashes = [];
  window.__zelvoApp = { current: () => window.__cur };
  addEventListener("hashchange", () => __hashes.push(location.hash));
  document.getElementById("pick").addEventListener("change", (e) => {
    const f = e.target.files[0];
    f.text().then((t) => { window.__picked = [f.name, f.type, t]; });
  });
</script></body>`);

let browser;

before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

// A page of the program under its local-host address, with a scripted shell behind "ipc".
async function openApp(replies = {}, origin = "http://zelvo.localhost") {
  const calls = [];
  const app = await openDesktop(browser, files, async (req, cmd) => {
    const headers = await req.allHeaders();
    const raw = req.postDataBuffer() || Buffer.alloc(0);
    calls.push({ cmd, headers, raw, args: headers["content-type"] === "application/json" ? JSON.parse(raw.toString()) : null });
    const answer = typeof replies[cmd] === "function" ? replies[cmd](calls.at(-1)) : replies[cmd];
    return answer === undefined ? [400, "no reply scripted for " + cmd] : answer;
  }, { origin, allowHeaders: "Content-Type, X-File-Name" });
  return { page: app.page, calls, close: app.close };
}

// Adds a link with these properties (an `id` among them) to the page and clicks it as a user would.
async function clickLink(page, props) {
  await page.evaluate((p) => { document.body.appendChild(Object.assign(document.createElement("a"), p)); }, props);
  await page.click("#" + props.id);
}

const dialogTexts = (page) => page.$$eval(".etd p", (ps) => ps.map((p) => p.textContent));
const waitFor = (fn, what) => waitUntil(fn, what, 100, 30);

test("in a plain browser tab the adapter changes nothing", async () => {
  const { page, close } = await openApp({}, "http://example.test");
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("desktop-app")), false);
  assert.equal(await page.evaluate(() => typeof window.__etDesktop), "undefined");
  assert.equal(await page.evaluate(() => String(window.alert).includes("[native code]")), true);
  await close();
});

test("alert and prompt use the page dialog; Escape and OK close it", async () => {
  const { page, close } = await openApp({ opened_files: [200, []] });
  await page.evaluate(() => alert("Γεια"));
  assert.deepEqual(await dialogTexts(page), ["Γεια"]);
  assert.equal(await page.$eval(".etd", (d) => d.getAttribute("role") + " " + d.getAttribute("aria-modal")), "dialog true");
  assert.equal(await page.evaluate(() => document.activeElement.className), "etd-ok");
  await page.keyboard.press("Escape");
  assert.equal(await page.$$eval(".etd-wrap", (w) => w.length), 0);

  const r = await page.evaluate(() => prompt("Σύνδεσμος:", location.origin + "/#/l1?k=eq&q=x"));
  assert.equal(r, null);
  assert.equal(await page.$eval(".etd input", (i) => i.value), "https://e-tovrika.gr/#/l1?k=eq&q=x");
  assert.equal(await page.evaluate(() => document.activeElement.tagName), "INPUT");
  await page.click(".etd-ok");
  assert.equal(await page.$$eval(".etd-wrap", (w) => w.length), 0);
  assert.equal(await page.$$eval("#etd-css", (s) => s.length), 1);
  await close();
});

test("with several boxes open, Escape closes the top one and the focus goes back", async () => {
  const { page, close } = await openApp({ opened_files: [200, []] });
  await page.evaluate(() => {
    const input = document.createElement("input");
    input.id = "typed";
    document.body.appendChild(input);
    input.focus();
    __etDesktop.message("πρώτο");
    __etDesktop.message("δεύτερο");
    __etDesktop.message("τρίτο", "zelvo://localhost/#/l1");
  });
  assert.equal(await page.evaluate(() => document.activeElement.tagName), "INPUT");
  await page.keyboard.press("Escape");
  assert.deepEqual(await dialogTexts(page), ["πρώτο", "δεύτερο"]);
  assert.equal(await page.evaluate(() => document.activeElement === document.querySelectorAll(".etd-ok")[1]), true);
  await page.keyboard.press("Enter");
  assert.deepEqual(await dialogTexts(page), ["πρώτο"]);
  await page.keyboard.press("Escape");
  assert.deepEqual(await dialogTexts(page), []);
  assert.equal(await page.evaluate(() => document.activeElement.id), "typed");
  await close();
});

test("saving the exercise on screen sends its record with the cleaned file name", async () => {
  const { page, calls, close } = await openApp({ opened_files: [200, []], save_file: [200, true] });
  await page.evaluate(() => { window.__cur = { name: "x<=2", h: "#/l1?k=ineq&q=x%3C%3D2", level: "l1" }; });
  assert.equal(await page.evaluate(() => __etDesktop.saveFile()), true);
  const save = calls.find((c) => c.cmd === "save_file");
  assert.equal(save.headers["content-type"], "application/octet-stream");
  assert.equal(decodeURIComponent(save.headers["x-file-name"]), "x≤2.zelvo");
  assert.equal(save.raw.toString("utf8"),
    '{\n "app": "zelvo",\n "v": 1,\n "name": "x<=2",\n "h": "#/l1?k=ineq&q=x%3C%3D2"\n}');

  await page.evaluate(() => { window.__cur = null; });
  await page.evaluate(() => __etDesktop.saveFile());
  assert.deepEqual(await dialogTexts(page), ["Γράψε πρώτα μια άσκηση."]);
  assert.equal(calls.filter((c) => c.cmd === "save_file").length, 1);
  await close();
});

test("a refused save shows the error text", async () => {
  const { page, close } = await openApp({ opened_files: [200, []], save_file: [400, "not allowed"] });
  await page.evaluate(() => { window.__cur = { name: "a/b", h: "#/l1?k=eq&q=a", level: "l1" }; });
  assert.equal(await page.evaluate(() => __etDesktop.saveFile()), false);
  assert.deepEqual(await dialogTexts(page), ["Η αποθήκευση δεν έγινε: not allowed"]);
  await close();
});

test("opening an exercise file sets the link; a broken or foreign one changes nothing", async () => {
  const good = JSON.stringify({ app: "zelvo", v: 1, name: "x=2", h: "#/l2?k=eq&q=x%3D2" }, null, 1);
  let answer = [200, ["a.zelvo", good]];
  const { page, calls, close } = await openApp({ opened_files: [200, []], open_file: () => answer });
  await page.evaluate(() => __etDesktop.openFile());
  assert.deepEqual(calls.find((c) => c.cmd === "open_file").args, { extensions: ["zelvo"] });
  await waitFor(() => page.evaluate(() => __hashes.length === 1), "hashchange");
  assert.equal(await page.evaluate(() => location.hash), "#/l2?k=eq&q=x%3D2");

  // The same file again solves again.
  await page.evaluate(() => __etDesktop.openFile());
  await waitFor(() => page.evaluate(() => __hashes.length === 2), "second hashchange");

  const refusals = [
    ["{not json", "Το «b.zelvo» δεν διαβάζεται: δεν είναι αρχείο .zelvo."],
    [JSON.stringify({ app: "other", v: 1, h: "#/l1?k=eq&q=1" }), "Το «b.zelvo» δεν άνοιξε: δεν είναι άσκηση του Zelvo"],
    [JSON.stringify({ app: "zelvo", v: 1, h: "#/l4?k=eq" }), "Το «b.zelvo» δεν άνοιξε: δεν είναι άσκηση του Zelvo"]
  ];
  for (const [text, msg] of refusals) {
    answer = [200, ["b.zelvo", text]];
    await page.evaluate(() => __etDesktop.openFile());
    await waitFor(async () => (await dialogTexts(page)).includes(msg), msg);
    await page.keyboard.press("Escape");
  }
  assert.equal(await page.evaluate(() => location.hash), "#/l2?k=eq&q=x%3D2");
  assert.equal(await page.evaluate(() => __hashes.length), 2);

  answer = [200, null];
  assert.equal(await page.evaluate(() => __etDesktop.openFile()), false);
  answer = [400, "file dialogs are not available"];
  await page.evaluate(() => __etDesktop.openFile());
  assert.deepEqual(await dialogTexts(page), ["Το άνοιγμα δεν έγινε: file dialogs are not available"]);
  await close();
});

test("files waiting from the command line open once file handling is declared", async () => {
  const text = JSON.stringify({ app: "zelvo", v: 1, name: "s", h: "#/gym?k=sys&q=x%2By%3D3%3B%3Bx-y%3D1" });
  let waiting = [["a.zelvo", text, ""], ["/tmp/b.zelvo", "", "No such file or directory (os error 2)"]];
  const { page, calls, close } = await openApp({ opened_files: () => [200, waiting.splice(0)] });
  await waitFor(() => page.evaluate(() => __hashes.length === 1), "the waiting file");
  assert.equal(await page.evaluate(() => location.hash), "#/gym?k=sys&q=x%2By%3D3%3B%3Bx-y%3D1");
  await waitFor(async () => (await dialogTexts(page)).length === 1, "the read error");
  assert.deepEqual(await dialogTexts(page), ["Το «/tmp/b.zelvo» δεν διαβάστηκε: No such file or directory (os error 2)"]);
  // The shell's own signal finds nothing more.
  await page.evaluate(() => __etDesktop.openWaiting());
  assert.ok(calls.filter((c) => c.cmd === "opened_files").length >= 2);
  assert.equal(await page.evaluate(() => __hashes.length), 1);
  await close();
});

test("downloads go through save_file with the product extension", async () => {
  const { page, calls, close } = await openApp({ opened_files: [200, []], save_file: [200, true] });
  for (const [name, want] of [["Ασκηση.json", "Ασκηση.zelvo"], ["a.b.json", "a.zelvo"], ["lysi.txt", "lysi.txt"]]) {
    await page.evaluate((n) => {
      const a = document.createElement("a");
      a.href = URL.createObjectURL(new Blob(["{\"k\":1}"], { type: "application/json" }));
      a.download = n;
      document.body.appendChild(a);
      a.click();
    }, name);
    const save = await waitFor(() => calls.find((c) => c.cmd === "save_file" && decodeURIComponent(c.headers["x-file-name"]) === want), want);
    assert.equal(save.raw.toString(), "{\"k\":1}");
  }
  // A click the user makes on a data: download is caught as well.
  await clickLink(page, { id: "dl", textContent: "λήψη", href: "data:text/plain,hello", download: "note.txt" });
  const data = await waitFor(() => calls.find((c) => c.cmd === "save_file" && c.headers["x-file-name"] === "note.txt"), "data: download");
  assert.equal(data.raw.toString(), "hello");
  await close();
});

test("a download whose address was revoked at once is still saved", async () => {
  const { page, calls, close } = await openApp({ opened_files: [200, []], save_file: [200, true] });
  await page.evaluate(() => {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob(["λύση"], { type: "text/plain" }));
    URL.revokeObjectURL(a.href);
    a.download = "lysi.txt";
    a.click();
  });
  const save = await waitFor(() => calls.find((c) => c.cmd === "save_file"), "save_file");
  assert.equal(save.raw.toString("utf8"), "λύση");
  assert.deepEqual(await dialogTexts(page), []);
  await close();
});

test("share is gone, the clipboard gets site addresses, no service worker registers", async () => {
  const { page, close } = await openApp({ opened_files: [200, []] });
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: "http://zelvo.localhost" });
  assert.equal(await page.evaluate(() => typeof navigator.share + " " + ("share" in Navigator.prototype)), "undefined false");
  const copied = await page.evaluate(async () => {
    await navigator.clipboard.writeText(location.origin + "/#/l1?k=eq&q=x");
    return navigator.clipboard.readText();
  });
  assert.equal(copied, "https://e-tovrika.gr/#/l1?k=eq&q=x");
  const settled = await page.evaluate(() => Promise.race([
    navigator.serviceWorker.register("sw.js").then(() => "registered", () => "refused"),
    new Promise((r) => setTimeout(() => r("waiting"), 500))
  ]));
  assert.equal(settled, "waiting");
  assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length)), 0);
  await close();
});

test("new windows and web links go through open_page", async () => {
  const { page, calls, close } = await openApp({ opened_files: [200, []], open_page: [200, null] });
  assert.equal(await page.evaluate(() => window.open("help.html")), null);
  await clickLink(page, { id: "ext", textContent: "site", href: "https://e-tovrika.gr/efarmoges", target: "_blank" });
  await waitFor(() => calls.filter((c) => c.cmd === "open_page").length === 2, "two open_page calls");
  assert.deepEqual(calls.filter((c) => c.cmd === "open_page").map((c) => c.args.url),
    ["http://zelvo.localhost/help.html", "https://e-tovrika.gr/efarmoges"]);
  assert.equal(page.url(), "http://zelvo.localhost/index.html");
  await close();
});

test("the page's file inputs use the open dialog", async () => {
  const { page, calls, close } = await openApp({ opened_files: [200, []], open_file: [200, ["x.zelvo", "{\"app\":\"zelvo\"}"]] });
  await page.evaluate(() => document.getElementById("pick").click());
  const picked = await waitFor(() => page.evaluate(() => window.__picked), "the picked file");
  assert.deepEqual(picked, ["x.zelvo", "application/json", "{\"app\":\"zelvo\"}"]);
  assert.deepEqual(calls.find((c) => c.cmd === "open_file").args, { extensions: ["zelvo"] });
  await close();
});

test("a manual update check reports the error; an automatic one stays quiet", async () => {
  const { page, close } = await openApp({ opened_files: [200, []], update_check: [400, "the command update_check is not available in this build yet"] });
  await page.evaluate(() => __etDesktop.checkUpdate(false));
  assert.deepEqual(await dialogTexts(page), []);
  await page.evaluate(() => __etDesktop.checkUpdate(true));
  assert.deepEqual(await dialogTexts(page), [
    "Ο έλεγχος για ενημερώσεις δεν έγινε. Είστε συνδεδεμένοι στο internet;\n\nthe command update_check is not available in this build yet"]);
  await close();
});
