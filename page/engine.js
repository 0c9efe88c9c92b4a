// The engine client: the worker that runs w.js, one reply per request, a time limit on every
// request and a way to stop one. The runtime inside the worker cannot be interrupted, so a
// request that runs too long, or one the user stops, ends the whole worker and a new one starts;
// the requests still waiting are sent to it once it is ready.

// Time limits, in seconds as the messages say them.
export const SOLVE_S = 60;
export const PREVIEW_S = 15;
// A worker that says nothing for this long while loading has failed.
const SILENT_LOAD_MS = 120000;

export class EngineError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code; // "time", "stopped", "crashed", "failed", "bad"
  }
}

export const TIME_TEXT = (s) =>
  "Ο υπολογισμός άργησε πάνω από " + s + " δευτερόλεπτα και σταμάτησε. Δοκίμασε κάτι πιο απλό ή γράψ' το αλλιώς.";

// handlers: progress(message), ready(), fatal(text), restart(why): "time", "stopped", "crash", "retry".
export class Engine {
  constructor(url, handlers) {
    this.url = url;
    this.on = handlers;
    this.worker = null;
    this.inPage = false;
    this.state = "loading"; // "loading", "ready", "failed"
    this.seq = 0;
    this.queue = []; // requests in the order the worker answers them: {id, q, ms, resolve, reject}
    this.timer = 0;
    this.silence = 0;
  }

  get ready() { return this.state === "ready"; }
  get failed() { return this.state === "failed"; }
  // Stopping needs a real worker: the in-page fallback runs on the page's own thread.
  get canStop() { return !this.inPage; }

  start() {
    this.state = "loading";
    this.inPage = false;
    let heard = false;
    let replay;
    try {
      // The page's first script may have started this worker already (engine-start.js).
      const started = takeStarted(this.url);
      const w = started ? started.worker : newWorker(this.url);
      const onMessage = (ev) => { if (this.worker === w) { heard = true; this.message(ev.data); } };
      // A worker that fails before saying anything could not start: run it in the page.
      const onError = (ev) => {
        if (this.worker !== w) return;
        ev.preventDefault();
        if (!heard) this.toPage();
        else if (this.state === "ready") this.crashed();
        else this.fail(String(ev.message || "το σενάριο της μηχανής σταμάτησε"));
      };
      w.addEventListener("message", onMessage);
      w.addEventListener("error", onError);
      this.worker = w;
      replay = () => { for (const ev of started ? started.early : []) (ev.type === "error" ? onError : onMessage)(ev); };
    } catch {
      this.toPage();
      return;
    }
    this.watchLoading();
    replay();
  }

  toPage() {
    if (this.inPage || this.state !== "loading") return;
    this.end();
    this.inPage = true;
    this.worker = inPageWorker(this.url, (data) => this.message(data), (text) => this.fail(text));
  }

  watchLoading() {
    clearTimeout(this.silence);
    if (this.state !== "loading" || this.inPage) return;
    this.silence = setTimeout(() => this.fail("δεν απάντησε για " + SILENT_LOAD_MS / 1000 + " δευτερόλεπτα"), SILENT_LOAD_MS);
  }

  message(m) {
    if (!m || typeof m !== "object") return;
    if (m.type === "progress") {
      this.watchLoading();
      this.on.progress(m);
    } else if (m.type === "ready") {
      if (this.state !== "loading") return;
      clearTimeout(this.silence);
      this.state = "ready";
      this.on.ready();
      // Requests asked while loading, or left by a worker that was stopped, go now, in order.
      for (const r of this.queue) this.worker.postMessage({ id: r.id, q: r.q });
      this.arm();
    } else if (m.type === "fatal") {
      this.fail(String(m.msg ?? ""));
    } else if ("id" in m) {
      this.reply(m);
    }
  }

  reply(m) {
    const at = this.queue.findIndex((r) => r.id === m.id);
    if (at < 0) return;
    const [r] = this.queue.splice(at, 1);
    if (at === 0) this.arm();
    let res;
    try { res = JSON.parse(m.out); } catch { r.reject(new EngineError("bad", "Η μηχανή έδωσε απάντηση που δεν διαβάζεται.")); return; }
    r.resolve(res);
  }

  // The first request in the queue is the one the worker runs: its time runs from now.
  arm() {
    clearTimeout(this.timer);
    this.timer = 0;
    const head = this.queue[0];
    if (!head || this.state !== "ready" || this.inPage) return;
    this.timer = setTimeout(() => {
      if (this.queue[0] !== head) return;
      this.queue.shift();
      head.reject(new EngineError("time", TIME_TEXT(head.s)));
      this.restart("time");
    }, head.s * 1000);
  }

  // The worker died while answering: the request it ran fails, a new worker takes the rest.
  crashed() {
    const head = this.queue.shift();
    if (head) head.reject(new EngineError("crashed", "Η μηχανή σταμάτησε απρόσμενα σε αυτόν τον υπολογισμό και ξαναξεκινά. Δοκίμασε να το γράψεις αλλιώς."));
    this.restart("crash");
  }

  // Resolves with the engine's result object; rejects with an EngineError.
  ask(q, s) {
    if (this.state === "failed") return Promise.reject(new EngineError("failed", "Η μηχανή δεν φόρτωσε."));
    return new Promise((resolve, reject) => {
      const r = { id: ++this.seq, q: JSON.stringify(q), s, resolve, reject };
      this.queue.push(r);
      // While loading the request waits in the queue; ready sends it.
      if (this.state === "ready") this.worker.postMessage({ id: r.id, q: r.q });
      if (this.queue.length === 1) this.arm();
    });
  }

  // Stops the request `id` (the running one or a waiting one) and starts a fresh worker.
  stop(id) {
    const at = this.queue.findIndex((r) => r.id === id);
    if (at < 0 || !this.canStop) return false;
    const [r] = this.queue.splice(at, 1);
    r.reject(new EngineError("stopped", "Σταμάτησες τον υπολογισμό."));
    this.restart("stopped");
    return true;
  }

  get lastId() { return this.seq; }

  restart(why) {
    this.end();
    this.on.restart(why);
    this.start();
  }

  // After a loading failure: try once more from the start.
  retry() {
    if (this.state !== "failed") return;
    this.restart("retry");
  }

  fail(text) {
    if (this.state === "failed") return;
    this.end();
    this.state = "failed";
    const waiting = this.queue;
    this.queue = [];
    for (const r of waiting) r.reject(new EngineError("failed", "Η μηχανή δεν φόρτωσε."));
    this.on.fatal(text.slice(0, 200));
  }

  end() {
    clearTimeout(this.timer);
    clearTimeout(this.silence);
    this.timer = 0;
    const w = this.worker;
    this.worker = null;
    try { if (w && w.terminate) w.terminate(); } catch { /* already gone */ }
  }
}

// The worker that engine-start.js started for `url`, with the events it got meanwhile; once.
function takeStarted(url) {
  const early = typeof window !== "undefined" ? window.__zelvoEngineStart : null;
  if (!early || early.url !== url || typeof early.take !== "function") return null;
  return early.take();
}

// A new engine worker for `url`: through engine-start.js, which hands it the program's files
// when the program offers them, or a plain one.
function newWorker(url) {
  const early = typeof window !== "undefined" ? window.__zelvoEngineStart : null;
  if (early && early.url === url && typeof early.spawn === "function") return early.spawn();
  return new Worker(url, { type: "module" });
}

// When a worker cannot start, the worker script runs in the page with a scope of its own:
// messages in both directions go through zero-delay timers, and the script starts 50 ms later.
function inPageWorker(url, onMessage, onFatal) {
  const listeners = [];
  let ended = false;
  const scope = {
    onmessage: null,
    onerror: null,
    location: new URL(url, location.href),
    postMessage: (data) => setTimeout(() => { if (!ended) onMessage(data); }, 0),
    addEventListener: (type, fn) => { if (type === "message") listeners.push(fn); },
    removeEventListener: (type, fn) => { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); },
    close() {},
    fetch: (...args) => window.fetch(...args),
  };
  scope.self = scope;
  scope.globalThis = scope;
  const deliver = (data) => {
    const ev = { data, target: scope };
    if (typeof scope.onmessage === "function") scope.onmessage(ev);
    for (const fn of listeners.slice()) fn(ev);
  };
  const handle = {
    postMessage: (data) => setTimeout(() => deliver(data), 0),
    terminate() { ended = true; },
  };
  setTimeout(async () => {
    try {
      const res = await fetch(scope.location.href);
      if (!res.ok) throw new Error("w.js: " + res.status);
      let code = await res.text();
      const base = JSON.stringify(scope.location.href);
      code = code.replace(/\bimport\.meta\.url\b/g, base);
      code = code.replace(/^\s*import\s*\{([^}]*)\}\s*from\s*(["'][^"']+["'])\s*;?/gm, (all, names, spec) =>
        "const {" + names.replace(/\bas\b/g, ":") + "} = await import(new URL(" + spec + ", " + base + ").href);");
      code = code.replace(/^\s*export\s+(?=(const|let|var|function|class|async)\b)/gm, "");
      // The script runs with the made-up scope in front of the page's globals.
      const run = new Function("scope", "with (scope) { return (async () => {\n" + code + "\n})(); }");
      await run(scope);
    } catch (err) {
      if (!ended) onFatal(String((err && err.message) || err));
    }
  }, 50);
  return handle;
}
