// The in-page protocol and the assistant tools of page/desktop/et-mcp.js, run in a VM context
// with a stand-in adapter and engine worker.
import { test, mock } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const SOURCE = readFileSync(new URL("../../page/desktop/et-mcp.js", import.meta.url), "utf8");
const EXERCISE = readFileSync(new URL("../../page/exercise.js", import.meta.url), "utf8");

// A worker that answers each request with engine(q) after `delay` ms.
function makeWorld({ engine = () => ({ ok: true, steps: [] }), delay = 0, boot = "ready" } = {}) {
  const replies = [];
  const workers = [];
  class FakeWorker {
    constructor(url, opts) {
      this.url = url;
      this.opts = opts;
      this.listeners = { message: [], error: [] };
      this.terminated = false;
      this.posted = [];
      workers.push(this);
      setTimeout(() => {
        if (boot === "ready") this.emit("message", { data: { type: "ready" } });
        else if (boot === "fatal") this.emit("message", { data: { type: "fatal", msg: "no wasm" } });
        else if (boot === "error") this.emit("error", { preventDefault() {} });
      }, 1);
    }
    addEventListener(type, fn) { this.listeners[type].push(fn); }
    emit(type, ev) { if (!this.terminated) for (const fn of this.listeners[type]) fn(ev); }
    postMessage(m) {
      this.posted.push(m);
      const q = JSON.parse(m.q);
      const out = engine(q);
      if (out === undefined) return; // never answers
      setTimeout(() => this.emit("message", { data: { id: m.id, out: typeof out === "string" ? out : JSON.stringify(out) } }), delay);
    }
    terminate() { this.terminated = true; }
  }
  const location = { hash: "" };
  const window = {
    __ET_APP__: { slug: "zelvo", product: "Zelvo", title: "Zelvo", site: "https://site.test", version: "0.1.6" },
    __etDesktop: {},
    location,
  };
  window.EtDesktop = {
    app: window.__ET_APP__,
    invoke(cmd, args) {
      if (cmd === "mcp_reply") replies.push(args);
      return Promise.resolve(null);
    },
    plain: (h) => String(h ?? "").replace(/<br\s*\/?>/gi, "\n").replace(/<[^>]*>/g, "").replace(/&nbsp;/g, " ").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&"),
    linkOf: (ex) => "#/" + ex.level + "?k=" + ex.kind + "&q=" + encodeURIComponent(ex.text).replace(/%20/g, "+"),
    makePdf: () => Promise.reject(new Error("Η εφαρμογή δεν βγάζει ακόμα PDF.")),
    message() {},
  };
  window.window = window;
  const ctx = vm.createContext({
    window, Worker: FakeWorker, Map, Promise, JSON, Object, Array, String, Number, Error, Math,
    // Unref'd: the ten-minute idle timers of finished worlds must not keep the run alive.
    setTimeout: (...a) => { const t = setTimeout(...a); t?.unref?.(); return t; },
    clearTimeout: (...a) => clearTimeout(...a),
  });
  vm.runInContext(EXERCISE, ctx);
  vm.runInContext(SOURCE, ctx);
  let n = 0;
  // Sends one message and resolves with the parsed reply body (null when there is none).
  async function send(msg) {
    const id = ++n;
    window.__etMCP(id, typeof msg === "string" ? msg : JSON.stringify(msg));
    for (const end = Date.now() + 10000; Date.now() < end; ) {
      const r = replies.find((x) => x.id === id);
      if (r) return r.body === null ? null : JSON.parse(r.body);
      await new Promise((res) => setImmediate(res));
    }
    throw new Error("no reply for " + id);
  }
  const call = (name, args) => send({ jsonrpc: "2.0", id: 1, method: "tools/call", params: { name, arguments: args } });
  return { window, send, call, workers, location, replies };
}

test("initialize picks the client's version when supported", async () => {
  const w = makeWorld();
  for (const [asked, want] of [["2024-11-05", "2024-11-05"], ["2025-03-26", "2025-03-26"], ["2023-01-01", "2025-06-18"], [undefined, "2025-06-18"]]) {
    const r = await w.send({ jsonrpc: "2.0", id: 1, method: "initialize", params: asked ? { protocolVersion: asked } : {} });
    assert.equal(r.result.protocolVersion, want);
  }
  const r = await w.send({ jsonrpc: "2.0", id: 1, method: "initialize" });
  assert.deepEqual(r.result.capabilities, { tools: { listChanged: false }, prompts: { listChanged: false } });
  assert.deepEqual(r.result.serverInfo, { name: "zelvo", title: "Zelvo (Zelvo)", version: "0.1.6" });
  assert.match(r.result.instructions, /^Zelvo: άλγεβρα και ανάλυση/);
});

test("tools are listed in order with their schemas", async () => {
  const w = makeWorld();
  const r = await w.send({ jsonrpc: "2.0", id: "t", method: "tools/list" });
  assert.deepEqual(r.result.tools.map((t) => t.name), ["solve", "show_in_app", "check_input", "export_pdf"]);
  const [solve, show, check, pdf] = r.result.tools;
  assert.deepEqual(solve.inputSchema.required, ["kind", "text"]);
  assert.deepEqual(solve.inputSchema.properties.kind.enum, ["expr", "eq", "ineq", "sys", "lim", "der", "int"]);
  assert.deepEqual(Object.keys(solve.inputSchema.properties), ["kind", "text", "level", "op", "method", "at", "side", "order", "lo", "hi"]);
  assert.deepEqual(show.inputSchema, solve.inputSchema);
  assert.deepEqual(check.inputSchema.required, ["text"]);
  assert.equal(solve.title, "Λύση βήμα βήμα");
  assert.equal("annotations" in solve, false);
  assert.deepEqual(pdf.annotations, { readOnlyHint: false, destructiveHint: false, openWorldHint: false });
  assert.equal(pdf.inputSchema.required, undefined);
});

test("protocol errors and ids", async () => {
  const w = makeWorld();
  const cases = [
    ["not json", "{", { id: null, code: -32700, message: "Parse error" }],
    ["batch", "[]", { id: null, code: -32600, message: "Batches are not supported" }],
    ["unknown method", { jsonrpc: "2.0", id: 4, method: "nope" }, { id: 4, code: -32601, message: "Method not found: nope" }],
    ["no method", { jsonrpc: "2.0", id: 8, params: {} }, { id: 8, code: -32600, message: 'Invalid Request: the member "method" is missing' }],
    ["method not a string", { jsonrpc: "2.0", id: 9, method: 42 }, { id: 9, code: -32600, message: 'Invalid Request: the member "method" must be a string' }],
    ["method null", { jsonrpc: "2.0", id: 10, method: null }, { id: 10, code: -32600, message: 'Invalid Request: the member "method" must be a string' }],
    ["unknown tool", { jsonrpc: "2.0", id: 5, method: "tools/call", params: { name: "x" } }, { id: 5, code: -32602, message: "Unknown tool: x" }],
    ["params not an object keeps the id", { jsonrpc: "2.0", id: 6, method: "tools/call", params: 3 }, { id: 6, code: -32602 }],
    ["arguments not an object keeps the id", { jsonrpc: "2.0", id: "s", method: "tools/call", params: { name: "solve", arguments: [1] } }, { id: "s", code: -32602 }],
    ["unknown prompt", { jsonrpc: "2.0", id: 7, method: "prompts/get", params: { name: "p" } }, { id: 7, code: -32602, message: "Unknown prompt" }],
  ];
  for (const [name, msg, want] of cases) {
    const r = await w.send(msg);
    assert.equal(r.jsonrpc, "2.0", name);
    assert.deepEqual(r.id, want.id, name);
    assert.equal(r.error.code, want.code, name);
    if (want.message) assert.equal(r.error.message, want.message, name);
  }
  assert.deepEqual(await w.send({ jsonrpc: "2.0", id: null, method: "ping" }), { jsonrpc: "2.0", id: null, result: {} });
  assert.equal(await w.send({ jsonrpc: "2.0", method: "notifications/initialized" }), null);
  // A client's response carries no method and gets no answer.
  assert.equal(await w.send({ jsonrpc: "2.0", id: 3, result: {} }), null);
  assert.equal(await w.send({ jsonrpc: "2.0", id: 3, error: { code: -1, message: "no" } }), null);
  assert.deepEqual((await w.send({ jsonrpc: "2.0", id: 1, method: "prompts/list" })).result, { prompts: [] });
  assert.deepEqual((await w.send({ jsonrpc: "2.0", id: 1, method: "resources/list" })).result, { resources: [] });
  assert.deepEqual((await w.send({ jsonrpc: "2.0", id: 1, method: "resources/templates/list" })).result, { resourceTemplates: [] });
});

test("a message handed over twice is answered once", async () => {
  const w = makeWorld();
  const body = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" });
  w.window.__etMCP(500, body);
  w.window.__etMCP(500, body);
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(w.replies.filter((r) => r.id === 500).length, 1);
});

test("exercise arguments are checked and defaulted", async () => {
  const asked = [];
  const w = makeWorld({ engine: (q) => { asked.push(q); return { ok: true, steps: [] }; } });
  const cases = [
    [{ kind: "eq", text: " 2x=4 " }, { kind: "eq", text: "2x=4", level: "l1" }],
    [{ kind: "lim", text: "sinx/x" }, { kind: "lim", text: "sinx/x", level: "l3", at: "0" }],
    [{ kind: "der", text: "x^2", level: "l3", order: "2", at: "", side: null }, { kind: "der", text: "x^2", level: "l3", order: "2" }],
    [{ kind: "int", text: "x", lo: 0, hi: "1" }, { kind: "int", text: "x", level: "l3", lo: "0", hi: "1" }],
  ];
  for (const [args, want] of cases) {
    const r = await w.call("solve", args);
    assert.equal(r.result.isError, false, JSON.stringify(r));
    assert.deepEqual(asked.at(-1), want);
  }
  const errors = [
    [{ kind: "lim", text: "x", level: "l2" }, "Όρια, παράγωγοι και ολοκληρώματα: μόνο στη Γ΄ Λυκείου (level l3)."],
    [{ kind: "eq", text: "   " }, "Λείπει το κείμενο της άσκησης."],
    [{ kind: "matrix", text: "x" }, "Άγνωστο είδος: matrix"],
    [{ kind: "eq", text: "x=1", level: "l9" }, "Άγνωστη τάξη: l9"],
  ];
  for (const [args, message] of errors) {
    for (const tool of ["solve", "show_in_app"]) {
      const r = await w.call(tool, args);
      assert.deepEqual(r.result, { content: [{ type: "text", text: message }], isError: true });
    }
  }
});

test("solve writes the steps as text with LaTeX and Markdown tables", async () => {
  const result = {
    ok: true,
    steps: [
      { t: "Φτιάχνω τον <b>πίνακα προσήμων</b>:", tab: { cls: "sign", head: ["-\\infty", "-2", "1", "+\\infty"],
        rows: [["x+2", "−", "0", "+", "", "+"], ["\\textbf{Σύνολο}", "+", "0", "−", "0", "+"]] } },
      { t: "Λύνω<br>και&nbsp;βρίσκω &lt;", m: "x=2" },
      { t: "υποβήμα", m: "a", sub: true },
      { m: "b=c" },
      { t: "", m: "d", sub: true },
      { t: "Horner", tab: { cls: "horner", head: ["1", "|x|"], rows: [["", "a_1"]] } },
    ],
    final: "x \\in (-2, 1)",
    check: "Έλεγχος: ισχύει",
    note: "<i>σημείωση</i>",
    cas: true,
  };
  const w = makeWorld({ engine: () => result });
  const r = await w.call("solve", { kind: "ineq", text: "x^2+x-2<0" });
  const text = r.result.content[0].text;
  assert.equal(text, [
    "Ανίσωση (Α΄ Λυκείου): x^2+x-2<0",
    "",
    "Λύση βήμα βήμα:",
    "1. Φτιάχνω τον πίνακα προσήμων:",
    "",
    "| x | $-\\infty$ |  | -2 |  | 1 |  | $+\\infty$ |",
    "|---|---|---|---|---|---|---|---|",
    "| x+2 |  | − | 0 | + |  | + |  |",
    "| $\\textbf{Σύνολο}$ |  | + | 0 | − | 0 | + |  |",
    "",
    "2. Λύνω\nκαι βρίσκω <",
    "   $$x=2$$",
    "   - υποβήμα",
    "     $$a$$",
    "3. $$b=c$$",
    "   - $$d$$",
    "4. Horner",
    "",
    "| 1 | \\|x\\| |",
    "|---|---|",
    "|  | $a_1$ |",
    "",
    "",
    "Αποτέλεσμα: $$x \\in (-2, 1)$$",
    "Έλεγχος: ισχύει",
    "Σημείωση: σημείωση",
    "",
    "(Κάποιο βήμα έγινε με τον υπολογιστή, όχι «σχολικά».)",
  ].join("\n"));
  const w2 = makeWorld({ engine: () => ({ ok: true, steps: [], check: "x=2 ισχύει" }) });
  const t2 = (await w2.call("solve", { kind: "eq", text: "x=2" })).result.content[0].text;
  assert.ok(t2.endsWith("\nΕπαλήθευση: x=2 ισχύει"), t2);
  const w3 = makeWorld({ engine: () => ({ ok: false, err: "Δεν <b>λύνεται</b>." }) });
  assert.deepEqual((await w3.call("solve", { kind: "eq", text: "x" })).result,
    { content: [{ type: "text", text: "Δεν λύνεται." }], isError: true });
});

test("show_in_app opens the exercise in the window without waiting", async () => {
  const w = makeWorld({ engine: () => undefined });
  const r = await w.call("show_in_app", { kind: "eq", text: "3(x-2) = x/2 + 4", level: "gym" });
  assert.equal(w.location.hash, "#/gym?k=eq&q=3(x-2)+%3D+x%2F2+%2B+4");
  assert.equal(r.result.content[0].text,
    "Άνοιξε στο παράθυρο (Γυμνάσιο, εξίσωση): 3(x-2) = x/2 + 4\nΣύνδεσμος για το site: https://site.test/#/gym?k=eq&q=3(x-2)+%3D+x%2F2+%2B+4");
  assert.equal(w.workers.length, 0); // no engine needed
});

test("check_input asks for a preview", async () => {
  const asked = [];
  const w = makeWorld({ engine: (q) => { asked.push(q); return q.text === "bad" ? { ok: false, err: "Δεν <b>καταλαβαίνω</b>" } : { ok: true, input: "x^{2}" }; } });
  const r = await w.call("check_input", { text: "x^2" });
  assert.deepEqual(asked[0], { kind: "preview", of: "expr", text: "x^2" });
  assert.deepEqual(JSON.parse(r.result.content[0].text), { ok: true, input: "x^{2}" });
  const bad = await w.call("check_input", { text: "bad", kind: "eq" });
  assert.deepEqual(bad.result, { content: [{ type: "text", text: "Δεν καταλαβαίνω" }], isError: true });
  assert.equal(asked[1].of, "eq");
});

test("export_pdf reports the adapter's refusal as a tool error", async () => {
  const w = makeWorld();
  const r = await w.call("export_pdf", {});
  assert.deepEqual(r.result, { content: [{ type: "text", text: "Η εφαρμογή δεν βγάζει ακόμα PDF." }], isError: true });
  w.window.EtDesktop.makePdf = (a) => Promise.resolve(a.dialog === false && a.path === "/tmp/a.pdf" ? "/tmp/a.pdf" : null);
  assert.equal((await w.call("export_pdf", { path: "/tmp/a.pdf" })).result.content[0].text, "Γράφτηκε το PDF: /tmp/a.pdf");
  assert.equal((await w.call("export_pdf", {})).result.content[0].text, "Το PDF δεν γράφτηκε.");
});

test("tool outcomes become content items", async () => {
  const w = makeWorld();
  w.window.EtDesktop.mcp({ tools: [
    { name: "two", run: () => ["a", "b"] },
    { name: "num", run: () => 42 },
    { name: "obj", run: () => [{ image: "AAA" }, { text: "t" }, { a: [1] }] },
  ] });
  assert.deepEqual((await w.call("two", {})).result, { content: [{ type: "text", text: "a" }, { type: "text", text: "b" }], isError: false });
  assert.deepEqual((await w.call("num", {})).result, { content: [{ type: "text", text: "42" }], isError: false });
  assert.deepEqual((await w.call("obj", {})).result.content, [
    { type: "image", data: "AAA", mimeType: "image/png" }, { type: "text", text: "t" }, { type: "text", text: '{\n "a": [\n  1\n ]\n}' }]);
  const listed = await w.send({ jsonrpc: "2.0", id: 1, method: "tools/list" });
  assert.deepEqual(listed.result.tools[0].inputSchema, { type: "object", properties: {} });
});

test("engine worker: one start, timeouts stop it, fatal start reported", async () => {
  const w = makeWorld({ engine: (q) => (q.text === "slow" ? undefined : { ok: true, steps: [] }), delay: 2 });
  const a = w.call("solve", { kind: "eq", text: "x=1" });
  const b = w.call("solve", { kind: "eq", text: "x=2" });
  await Promise.all([a, b]);
  assert.equal(w.workers.length, 1);
  assert.equal(w.workers[0].url, "w.js");
  assert.equal(JSON.stringify(w.workers[0].opts), '{"type":"module"}');

  const f = makeWorld({ boot: "fatal" });
  assert.equal((await f.call("solve", { kind: "eq", text: "x" })).result.content[0].text, "Η μηχανή δεν φόρτωσε: no wasm");
  assert.equal(f.workers[0].terminated, true);
  const e = makeWorld({ boot: "error" });
  assert.equal((await e.call("solve", { kind: "eq", text: "x" })).result.content[0].text, "Η μηχανή δεν φόρτωσε.");
  const g = makeWorld({ engine: () => "not json" });
  assert.equal((await g.call("solve", { kind: "eq", text: "x" })).result.content[0].text, "Κάτι πήγε στραβά.");
});

test("engine worker: timeout and idle stop, with mocked timers", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    const w = makeWorld({ engine: (q) => (q.text === "slow" ? undefined : { ok: true, steps: [] }) });
    const flush = async () => { for (let i = 0; i < 30; i++) await new Promise((r) => setImmediate(r)); };
    // Moves the clock in steps, letting the page's promises run between them.
    const tick = async (ms) => {
      await flush();
      const step = ms <= 50 ? 1 : 1000;
      for (let left = ms; left > 0; left -= Math.min(left, step)) {
        mock.timers.tick(Math.min(left, step));
        await flush();
      }
    };
    const slow = w.call("solve", { kind: "eq", text: "slow" });
    await tick(1);  // ready
    const other = w.call("solve", { kind: "eq", text: "slow" });
    await tick(0);
    await tick(60000);
    const stopped = await Promise.race([slow, other]);
    assert.ok(stopped.result.isError);
    const texts = (await Promise.all([slow, other])).map((r) => r.result.content[0].text).sort();
    assert.deepEqual(texts, ["Η μηχανή σταμάτησε.", "Ο υπολογισμός άργησε πολύ και σταμάτησε. Δοκίμασε κάτι πιο απλό ή γράψ' το αλλιώς."].sort());
    assert.equal(w.workers[0].terminated, true);

    const next = w.call("solve", { kind: "eq", text: "x=1" });
    await tick(5);
    assert.equal((await next).result.isError, false);
    assert.equal(w.workers.length, 2);
    await tick(599990);
    assert.equal(w.workers[1].terminated, false);
    await tick(20);
    assert.equal(w.workers[1].terminated, true); // ten idle minutes
    const again = w.call("solve", { kind: "eq", text: "x=1" });
    await tick(5);
    await again;
    assert.equal(w.workers.length, 3);
  } finally {
    mock.timers.reset();
  }
});

test("engine worker: solve gives up at 25 s, within the stdio bridge's 29 s; check_input at 15 s", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    const flush = async () => { for (let i = 0; i < 30; i++) await new Promise((r) => setImmediate(r)); };
    const tick = async (ms) => {
      for (let left = ms; left > 0; left -= Math.min(left, 1000)) {
        mock.timers.tick(Math.min(left, 1000));
        await flush();
      }
    };
    const SLOW = "Ο υπολογισμός άργησε πολύ και σταμάτησε. Δοκίμασε κάτι πιο απλό ή γράψ' το αλλιώς.";
    for (const [tool, args, limit] of [
      ["solve", { kind: "eq", text: "slow" }, 25000],
      ["check_input", { text: "slow" }, 15000],
    ]) {
      const w = makeWorld({ engine: (q) => (q.text === "slow" ? undefined : { ok: true }) });
      const r = w.call(tool, args);
      await flush();
      await tick(1); // ready; the request is posted
      assert.equal(w.workers[0].posted.length, 1, tool);
      await tick(limit - 1);
      assert.equal(w.replies.length, 0, tool + " still waits just before its limit");
      await tick(1);
      assert.deepEqual((await r).result, { content: [{ type: "text", text: SLOW }], isError: true }, tool);
      assert.equal(w.workers[0].terminated, true, tool);
    }
  } finally {
    mock.timers.reset();
  }
});
