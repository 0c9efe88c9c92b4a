// Engine worker: loads Pyodide, the SymPy and mpmath wheels and the engine, then
// answers each request {id, q} with one reply {id, out}. Start it as a module
// worker: new Worker("w.js", {type: "module"}).
//
// The build fills in the four constants below (the source keeps placeholders).
const PY_B64 = /*@PY_B64@*/ "";
const PYDIR = /*@PYDIR@*/ "py/";
const WHEELS = /*@WHEELS@*/ [];
const PYSIZE = /*@PYSIZE@*/ 0;

// The build compiled the wheels' bytecode for this folder of the runtime's file system.
const SITE = "/lib/python3.14/site-packages";
const STAGE = "Φόρτωση της μηχανής…";
const BAD_REQUEST = JSON.stringify({
  ok: false,
  err: "Το αίτημα προς τη μηχανή δεν ήταν έγκυρο.",
});
const TOO_COMPLEX = JSON.stringify({ ok: false, err: "Η παράσταση είναι πολύ σύνθετη." });
const STOPPED = JSON.stringify({
  ok: false,
  err: "Η μηχανή σταμάτησε σε αυτή την άσκηση. Δοκίμασε να τη γράψεις αλλιώς.",
});
// Pyodide hangs instead of failing on some broken runtimes; loading gets this long.
const LOAD_LIMIT_MS = 120000;
const WARM_UP = [
  { kind: "der", text: "x^2 ημx", level: "l3" },
  { kind: "eq", text: "2x^2-3x-2=0", level: "l3" },
];

// Turns the text in _m into the engine package, served from memory.
const LOADER = `
import base64, importlib.machinery, marshal, sys, zlib

class _EngineFinder:
    def __init__(self, mods):
        self.mods = mods

    def find_spec(self, name, path=None, target=None):
        if name not in self.mods:
            return None
        is_pkg = self.mods[name][0]
        return importlib.machinery.ModuleSpec(name, self, is_package=is_pkg)

    def create_module(self, spec):
        return None

    def exec_module(self, module):
        code = self.mods[module.__spec__.name][1]
        if code is not None:
            module.__file__ = code.co_filename
            exec(code, module.__dict__)

sys.meta_path.insert(0, _EngineFinder(marshal.loads(zlib.decompress(base64.b64decode(_m)))))
del _m
import engine
_run = engine.run
`;

let run = null;
const queue = [];
let got = 0;
let shown = 0;
let lastPost = 0;
let dead = false;
let quiet = false; // reloading after the runtime broke: the page saw ready already

function progress(msg, pct) {
  if (dead || quiet) return;
  shown = Math.max(shown, pct);
  self.postMessage({ type: "progress", msg, pct: shown, mb: [got, PYSIZE] });
}

// A runtime file that cannot be fetched must end loading: Pyodide itself would wait forever.
let loadFailed = () => {};
const fetchFailure = new Promise((_, reject) => {
  loadFailed = reject;
});

function counted(resp) {
  const counter = new TransformStream({
    transform(chunk, controller) {
      got += chunk.byteLength;
      const now = performance.now();
      if (now - lastPost > 120) {
        lastPost = now;
        progress("", 15 + 70 * Math.min(1, got / PYSIZE));
      }
      controller.enqueue(chunk);
    },
  });
  return new Response(resp.body.pipeThrough(counter), {
    status: resp.status,
    statusText: resp.statusText,
    headers: resp.headers,
  });
}

function watchedFetch(baseFetch) {
  const streams = typeof TransformStream === "function" && typeof ReadableStream === "function";
  return async (input, init) => {
    const name = String(input instanceof Request ? input.url : input);
    let resp;
    try {
      resp = await baseFetch(input, init);
    } catch (err) {
      loadFailed(new Error(`${name}: ${err && err.message ? err.message : err}`));
      throw err;
    }
    if (!resp.ok) {
      loadFailed(new Error(`${name}: HTTP ${resp.status}`));
      return resp;
    }
    const type = resp.headers.get("content-type") || "";
    if (name.split(/[?#]/)[0].endsWith(".wasm") && !type.startsWith("application/wasm")) {
      loadFailed(new Error(`${name} is served as "${type}", not application/wasm`));
    }
    return PYSIZE && streams && resp.body ? counted(resp) : resp;
  };
}

if (typeof self.fetch === "function") self.fetch = watchedFetch(self.fetch.bind(self));

async function getBytes(url) {
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return new Uint8Array(await readFile(url));
  }
  const resp = await fetch(url);
  if (!resp.ok) throw new Error(`${url.href}: HTTP ${resp.status}`);
  return new Uint8Array(await resp.arrayBuffer());
}

function alive(value) {
  if (dead) throw new Error("loading was stopped");
  return value;
}

// Loads the runtime, the wheels and the engine, and warms the engine up.
async function load() {
  const dir = new URL(PYDIR, import.meta.url);
  progress(STAGE, 15);
  const { loadPyodide } = alive(await import(new URL("pyodide.mjs", dir).href));
  const indexURL = dir.protocol === "file:" ? decodeURIComponent(dir.pathname) : dir.href;
  const py = alive(await loadPyodide({ indexURL, packages: [] }));
  progress(STAGE, 55);

  const paths = [];
  for (const name of WHEELS) {
    const bytes = alive(await getBytes(new URL(name, dir)));
    py.FS.writeFile(`${SITE}/${name}`, bytes);
    paths.push(`${SITE}/${name}`);
  }
  // The wheels stay zips on sys.path so their precompiled bytecode is used as it is.
  py.globals.set("_wheels", py.toPy(paths));
  py.runPython(
    "import importlib, sys\nsys.path[1:1] = _wheels\ndel _wheels\nimportlib.invalidate_caches()",
  );
  progress(STAGE, 85);

  py.globals.set("_m", PY_B64);
  py.runPython(LOADER);
  const engineRun = py.globals.get("_run");
  py.runPython("del _run");
  alive();
  for (const request of WARM_UP) engineRun(JSON.stringify(request));
  return engineRun;
}

// Races loading against a failed fetch and the time limit.
async function withinLimit(loading) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`the runtime did not load within ${LOAD_LIMIT_MS / 1000} s`)),
      LOAD_LIMIT_MS,
    );
  });
  try {
    return await Promise.race([loading, fetchFailure, limit]);
  } finally {
    clearTimeout(timer);
  }
}

function drain() {
  while (run && queue.length) answer(queue.shift());
}

function fatal(err) {
  if (dead) return;
  dead = true;
  run = null;
  const text = err && err.message ? err.message : String(err);
  self.postMessage({ type: "fatal", msg: text.slice(0, 200) });
}

async function boot() {
  try {
    run = await withinLimit(load());
  } catch (err) {
    fatal(err);
    return;
  }
  self.postMessage({ type: "ready" });
  drain();
}

// After the runtime itself broke (its stack overflowed on a deep exercise), a fresh one is
// loaded quietly; requests wait for it, and a failure to load is the worker's fatal error.
async function reload() {
  run = null;
  quiet = true;
  try {
    run = await withinLimit(load());
  } catch (err) {
    fatal(err);
    return;
  }
  drain();
}

function answer(message) {
  const { id, q } = message && typeof message === "object" ? message : {};
  let out;
  try {
    out = run(q);
    if (typeof out !== "string") out = BAD_REQUEST;
  } catch (err) {
    if (err && err.pyodide_fatal_error) {
      out = err instanceof RangeError ? TOO_COMPLEX : STOPPED;
      reload();
    } else {
      out = err instanceof RangeError ? TOO_COMPLEX : BAD_REQUEST;
    }
  }
  self.postMessage({ id, out });
}

self.onmessage = (event) => {
  if (run) answer(event.data);
  else queue.push(event.data);
};

boot();
