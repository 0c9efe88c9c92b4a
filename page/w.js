// Engine worker: loads Pyodide, the SymPy and mpmath wheels and the engine, then
// answers each request {id, q} with one reply {id, out}. Start it as a module
// worker: new Worker("w.js", {type: "module"}).
//
// The fast start restores a memory snapshot of a runtime that has already loaded the
// engine and run the warm-up (made by the build from this same script); any problem
// with it falls back, once, to the full start.
//
// The build fills in the constants below (the source keeps placeholders).
const PYDIR = /*@PYDIR@*/ "py/";
// The engine's modules (marshalled code, zlib, base64) in the runtime folder: the full start
// reads them, a restored runtime has them already.
const ENGINE = /*@ENGINE@*/ "";
const WHEELS = /*@WHEELS@*/ [];
const PYSIZE = /*@PYSIZE@*/ 0;
// The snapshot file, in parts of the runtime folder that download side by side (none when
// the build made no snapshot), and the id of the build it must come from.
const SNAPSHOT = /*@SNAPSHOT@*/ [];
const SNAPID = /*@SNAPID@*/ "";
// The runtime's wasm, gzip-compressed, in the runtime folder: what the fast start fetches.
const WASM_GZ = /*@WASM_GZ@*/ "";
// The runtime's lock file's info (filled in by the build). The engine loads no packages: each
// start gives Pyodide a lock file that lists none, and fetches nothing for it.
const LOCK_INFO = /*@LOCK_INFO@*/ null;
const LOCK_FILE = LOCK_INFO ? { lockFileContents: { info: LOCK_INFO, packages: {} } } : {};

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
// One light exercise of each kind: their modules are imported before the snapshot is made,
// and after a restore they run again to compile the code that each kind runs first.
const WARM_UP = [
  { kind: "der", text: "x^2 ημx", level: "l3" },
  { kind: "eq", text: "2x^2-3x-2=0", level: "l3" },
  { kind: "eq", text: "3(x-2) = x/2 + 4", level: "l2" },
  { kind: "expr", text: "(x+3)^2 - x(x-1)", level: "l2" },
  { kind: "preview", text: "x^2-5x+6", of: "expr" },
  { kind: "ineq", text: "x^2 + x - 2 < 0", level: "l3" },
  { kind: "sys", text: "x + y = 5\nx - y = 1", level: "gym", method: "auto" },
  { kind: "lim", text: "(x^2-4)/(x-2)", at: "2", side: "", level: "l3" },
  { kind: "int", text: "x^2", level: "l3" },
];
// The full start runs this many of them before it reports ready, and the rest after it.
const WARM_UP_FIRST = 2;
// Run when the snapshot is made and again after each restore: the answers must match. A
// preview reads and prints without any time limit inside, so a slow machine answers the same.
const PROBE = { kind: "preview", text: "x^2-7x+12=0", of: "eq" };
const SNAPSHOT_LIMIT_MS = 30000;
const MAGIC = "ZELVOSNP";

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

// The times of the start's stages, [stage, ms since the worker's time origin], kept only in a
// worker whose name (a list of words) holds "zelvo-marks" (the program's test seam names the
// page's workers so, to time the start) and sent with ready.
const NAMED = String(self.name || "").split(" ");
const MARKS = NAMED.includes("zelvo-marks") ? [] : null;
const mark = (stage) => MARKS && MARKS.push([stage, Math.round(performance.now())]);
mark("script");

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

// A runtime file that cannot be fetched must end the start under way: Pyodide itself
// would wait forever.
let loadFailed = () => {};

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
    const ahead = early && early.ahead.get(name);
    if (ahead) {
      early.ahead.delete(name);
      return ahead;
    }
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

// The desktop program's page hands the restore's files over whole (its web view moves a
// fetch's bytes slowly): it names the worker HANDED_NAME and posts {type: "file", path, bytes}
// for each file of HANDED, with no bytes for one it could not get, which is then fetched.
const HANDED_NAME = "zelvo-handed";
// Their addresses from the site root, in the order the page asks for them.
const HANDED = /*@HANDED@*/ [];
const handedFiles = new Map();

function expectHanded() {
  for (const path of HANDED) {
    let settle;
    const bytes = new Promise((resolve) => {
      settle = resolve;
    });
    handedFiles.set(path, { bytes, settle, taken: false });
  }
  self.addEventListener("message", (event) => {
    const data = event.data;
    if (!data || data.type !== "file" || typeof data.path !== "string") return;
    event.stopImmediatePropagation();
    const file = handedFiles.get(data.path);
    if (file) file.settle(data.bytes instanceof ArrayBuffer ? new Uint8Array(data.bytes) : null);
  });
}

// A module script of the runtime, handed over as bytes, run as a function (a module would be
// fetched again, the slow way): its exports come back as an object, and its own address
// stands in for import.meta.url. Null when the script is not of that shape (a function
// cannot hold an import, an export or import.meta: those are syntax errors there).
function moduleAsFunction(bytes, href) {
  const text = new TextDecoder().decode(bytes).replace(/\n\/\/# sourceMappingURL=\S*\s*$/, "");
  const end = /\bexport\s*(?:default\s+([A-Za-z_$][\w$]*)|\{([^}]*)\});?\s*$/.exec(text);
  if (!end) return null;
  const names = end[1]
    ? [["default", end[1]]]
    : end[2].split(",").map((part) => {
        const one = /^\s*([A-Za-z_$][\w$]*)(?:\s+as\s+([A-Za-z_$][\w$]*))?\s*$/.exec(part);
        return one && [one[2] || one[1], one[1]];
      });
  if (names.some((name) => !name)) return null;
  // (spelt in parts: the page's own runner of this script rewrites the whole word)
  const meta = ["import", "meta", "url"].join(".");
  const body = text.slice(0, end.index).replaceAll(meta, "__scriptURL");
  const exports = names.map(([as, name]) => `${JSON.stringify(as)}: ${name}`).join(", ");
  try {
    const made = new Function("__scriptURL", `${body}\nreturn { ${exports} };\n//# sourceURL=${href}`);
    return made(href);
  } catch {
    return null;
  }
}

// The bytes of `url` when the page hands them over (once), else null.
async function handed(url) {
  const file = handedFiles.get(url.pathname);
  if (!file || file.taken) return null;
  file.taken = true;
  const bytes = await file.bytes;
  handedFiles.delete(url.pathname);
  if (bytes) {
    got += bytes.length;
    progress("", 15 + 70 * Math.min(1, got / PYSIZE));
  }
  return bytes;
}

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

const runtimeDir = () => new URL(PYDIR, import.meta.url);
const indexOf = (dir) => (dir.protocol === "file:" ? decodeURIComponent(dir.pathname) : dir.href);

// The wheels stay zips on sys.path so their precompiled bytecode is used as it is.
async function installWheels(py, dir) {
  const paths = [];
  for (const name of WHEELS) {
    const bytes = alive(await getBytes(new URL(name, dir)));
    py.FS.writeFile(`${SITE}/${name}`, bytes);
    paths.push(`${SITE}/${name}`);
  }
  py.globals.set("_wheels", py.toPy(paths));
  py.runPython(
    "import importlib, sys\nsys.path[1:1] = _wheels\ndel _wheels\nimportlib.invalidate_caches()",
  );
}

// Loads the engine (its modules' text) into a started runtime and warms it up with
// `warmUps`; returns its entry.
function loadEngine(py, modules, warmUps) {
  py.globals.set("_m", modules);
  py.runPython(LOADER);
  const engineRun = py.globals.get("_run");
  py.runPython("del _run");
  alive();
  for (const request of warmUps) engineRun(JSON.stringify(request));
  return engineRun;
}

// Once the engine is loaded and warmed up: its objects and the runtime's live as long as the
// worker, and a collection that walks them all stalls a request by some 50 ms (measured in
// chromium's worker); frozen, later collections walk only what came after.
const SETTLE = "import gc\ngc.collect()\ngc.freeze()";

const engineModules = async (dir) => new TextDecoder().decode(await getBytes(new URL(ENGINE, dir)));

// The full start: the runtime, the wheels and the engine, and the warm-up.
async function load() {
  mark("full start");
  const dir = runtimeDir();
  progress(STAGE, 15);
  const modules = engineModules(dir);
  modules.catch(() => {});
  const { loadPyodide } = alive(await import(new URL("pyodide.mjs", dir).href));
  const py = alive(await loadPyodide({ indexURL: indexOf(dir), packages: [], ...LOCK_FILE }));
  mark("runtime loaded");
  progress(STAGE, 55);
  await installWheels(py, dir);
  mark("wheels written");
  progress(STAGE, 85);
  const engineRun = loadEngine(py, alive(await modules), WARM_UP.slice(0, WARM_UP_FIRST));
  mark("engine loaded");
  warmUps = { requests: WARM_UP.slice(WARM_UP_FIRST), settle: () => py.runPython(SETTLE) };
  return engineRun;
}

// A sum of the snapshot's 32-bit words in two lanes: finds a damaged or cut file quickly.
function checksum(bytes) {
  const w = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >>> 2);
  let a0 = 1;
  let b0 = 0;
  let a1 = 2;
  let b1 = 0;
  const n = w.length & ~1;
  for (let i = 0; i < n; i += 2) {
    a0 = (a0 + w[i]) | 0;
    b0 = (b0 + a0) | 0;
    a1 = ((a1 ^ w[i + 1]) + 0x9e3779b9) | 0;
    b1 = (b1 + a1) | 0;
  }
  if (n < w.length) b0 = (b0 + w[n]) | 0;
  return [a0, b0, a1, b1].map((x) => (x >>> 0).toString(16).padStart(8, "0")).join("");
}

// The snapshot file: MAGIC, the header's length (32 bits, little-endian), the header as JSON,
// zeros up to a multiple of 16, then the body: the head of Pyodide's snapshot (its own header,
// `front` bytes) and the pages of the wasm memory that are not all zeros, `runs` of
// [offset in the memory, length]. Header: {id, memory: the memory's size, front, runs, stored:
// the body's length, sum: its checksum, probe: {q, out}}.
const PAGE = 4096;

function snapshotFile(pyodideSnapshot, fields) {
  const front = new Uint32Array(pyodideSnapshot.buffer, pyodideSnapshot.byteOffset, 2)[1];
  const memory = pyodideSnapshot.subarray(front);
  const words = new Int32Array(memory.buffer, memory.byteOffset, memory.byteLength >>> 2);
  const zero = (page) => {
    for (let i = (page * PAGE) >>> 2, end = Math.min(words.length, i + PAGE / 4); i < end; i++) {
      if (words[i] !== 0) return false;
    }
    return true;
  };
  const runs = [];
  for (let page = 0, pages = Math.ceil(memory.length / PAGE); page < pages; page++) {
    if (zero(page)) continue;
    const last = runs.at(-1);
    const end = Math.min(memory.length, (page + 1) * PAGE);
    if (last && last[0] + last[1] === page * PAGE) last[1] = end - last[0];
    else runs.push([page * PAGE, end - page * PAGE]);
  }
  const stored = front + runs.reduce((n, [, length]) => n + length, 0);
  const body = new Uint8Array(stored);
  body.set(pyodideSnapshot.subarray(0, front), 0);
  let at = front;
  for (const [offset, length] of runs) {
    body.set(memory.subarray(offset, offset + length), at);
    at += length;
  }
  const head = { ...fields, memory: memory.length, front, runs, stored, sum: checksum(body) };
  const text = new TextEncoder().encode(JSON.stringify(head));
  const start = Math.ceil((12 + text.length) / 16) * 16;
  const file = new Uint8Array(start + stored);
  file.set(new TextEncoder().encode(MAGIC), 0);
  new DataView(file.buffer).setUint32(8, text.length, true);
  file.set(text, 12);
  file.set(body, start);
  return file;
}

const MAX_STORED = 1 << 30;

// The header of a snapshot file from its first bytes: {head, start} (where the body begins),
// or null while too few bytes are in.
function headOf(bytes) {
  const decode = (part) => new TextDecoder("utf-8", { fatal: true }).decode(part);
  if (bytes.length < 12) return null;
  if (decode(bytes.subarray(0, 8)) !== MAGIC) throw new Error("not a snapshot file");
  const length = new DataView(bytes.buffer, bytes.byteOffset, 12).getUint32(8, true);
  if (bytes.length < 12 + length) return null;
  const head = JSON.parse(decode(bytes.subarray(12, 12 + length)));
  if (head.id !== SNAPID) throw new Error(`made by another build (${String(head.id)})`);
  if (!(head.stored > 0 && head.stored < MAX_STORED && head.front <= head.stored)) {
    throw new Error("bad header");
  }
  return { head, start: Math.ceil((12 + length) / 16) * 16 };
}

function checkBody(head, body, summed = true) {
  if (body.length !== head.stored) throw new Error("the file is cut short");
  if (summed && checksum(joined(body.parts)) !== head.sum) throw new Error("the file is damaged");
  let end = head.front;
  for (const [offset, size] of head.runs) {
    if (offset < end - head.front || offset + size > head.memory) throw new Error("bad page list");
    end += size;
  }
  if (end !== head.stored) throw new Error("bad page list");
  return { head, body };
}

const isGzip = (bytes) => bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;

// The body of `url` as a stream, inflated on the way when it is gzip-compressed (`packed`); a
// body that a web server has already decoded on the way is taken as it comes.
async function inflatedBody(url) {
  const resp = await fetch(url);
  if (!resp.ok) throw new Error(`${url.href}: HTTP ${resp.status}`);
  const reader = resp.body.getReader();
  const opening = [];
  let ended = false;
  while (opening.reduce((n, chunk) => n + chunk.length, 0) < 2) {
    const { done, value } = await reader.read();
    if (done) {
      ended = true;
      break;
    }
    opening.push(value);
  }
  const first = joined(opening);
  const body = new ReadableStream({
    start(controller) {
      if (first.length) controller.enqueue(first);
      if (ended) controller.close();
    },
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) controller.close();
      else controller.enqueue(value);
    },
    cancel(reason) {
      return reader.cancel(reason);
    },
  });
  const packed = isGzip(first);
  return { packed, body: packed ? body.pipeThrough(new DecompressionStream("gzip")) : body };
}

// A part of the memory (gzip-compressed), inflated.
async function memoryPart(url) {
  if (url.protocol === "file:") {
    const bytes = await getBytes(url);
    if (!isGzip(bytes)) return bytes;
    // Node inflates on its thread pool, the parts side by side.
    const { gunzip } = await import("node:zlib");
    const out = await new Promise((resolve, reject) => {
      gunzip(bytes, (err, result) => (err ? reject(err) : resolve(result)));
    });
    return new Uint8Array(out.buffer, out.byteOffset, out.byteLength);
  }
  const { packed, body } = await inflatedBody(url);
  try {
    return new Uint8Array(await new Response(body).arrayBuffer());
  } catch (err) {
    if (!packed) throw err;
    throw new Error(`${url.pathname.split("/").pop()}: the file is damaged (${err && err.message})`);
  }
}

function joined(parts) {
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  parts.reduce((at, part) => (out.set(part, at), at + part.length), 0);
  return out;
}

// The big files of a restore download on helper threads of their own (a worker's fetches
// and inflating share its one thread with setting the runtime up): each helper fetches one
// file, inflates it when it is gzip-compressed, and hands the bytes over with the number
// of bytes that came over the wire. Where no helper can start, the file is fetched here.
const HELPER = [
  `const isGzip = ${isGzip};`,
  joined,
  inflatedBody,
  memoryPart,
  `self.onmessage = async (event) => {
    try {
      const url = new URL(event.data.url);
      let size = 0;
      const count = new TransformStream({ transform(chunk, c) { size += chunk.byteLength; c.enqueue(chunk); } });
      const base = self.fetch.bind(self);
      self.fetch = async (u) => { const r = await base(u); return r.body ? new Response(r.body.pipeThrough(count), { status: r.status, statusText: r.statusText, headers: r.headers }) : r; };
      const bytes = await memoryPart(url);
      self.postMessage({ bytes, size }, [bytes.buffer]);
    } catch (err) {
      self.postMessage({ error: String(err && err.message ? err.message : err) });
    }
  };`,
].join("\n");
let helperURL = null;

function onHelper(url) {
  if (typeof Worker !== "function" || typeof Blob !== "function" || url.protocol === "file:") {
    return null;
  }
  try {
    if (!helperURL) helperURL = URL.createObjectURL(new Blob([HELPER], { type: "text/javascript" }));
    const helper = new Worker(helperURL);
    const done = new Promise((resolve, reject) => {
      helper.onmessage = ({ data }) => (data.error ? reject(new Error(data.error)) : resolve(data));
      helper.onerror = (event) => {
        event.preventDefault();
        reject(null); // no helper here after all
      };
    });
    helper.postMessage({ url: url.href });
    const end = () => helper.terminate();
    done.then(end, end);
    return done;
  } catch {
    return null;
  }
}

// A file of the restore, inflated when it is gzip-compressed; off this thread when possible.
async function bigFile(url) {
  const given = await handed(url);
  if (given) return given;
  const away = onHelper(url);
  if (away) {
    try {
      const { bytes, size } = await away;
      got += size;
      progress("", 15 + 70 * Math.min(1, got / PYSIZE));
      return bytes;
    } catch (err) {
      if (err) throw err;
    }
  }
  return memoryPart(url);
}

// Fetches the parts of the snapshot file: the first (the header and the head of Pyodide's
// snapshot, small) at once, so that `front` resolves early and the runtime can be set up
// during the rest of the download; the others (the memory) side by side once `after` has
// settled. `whole` resolves with the checked body. Parts the page hands over come at once, and
// the program has checked them already (it inflates them, which checks their sums).
function fetchSnapshot(urls, after) {
  let checked = true;
  const parts = urls.map((url, i) =>
    handed(url).then((given) => {
      if (given) return given;
      if (!i) return getBytes(url);
      checked = false;
      return after.then(() => bigFile(url));
    }));
  const front = parts[0].then((first) => {
    const found = headOf(first);
    if (!found || first.length < found.start + found.head.front) {
      throw new Error("the file is cut short");
    }
    return { ...found, front: first.slice(found.start, found.start + found.head.front) };
  });
  const whole = Promise.all([front, ...parts]).then(([{ head, start }, ...all]) => {
    const body = { parts: [all[0].subarray(start), ...all.slice(1)] };
    body.length = body.parts.reduce((n, part) => n + part.length, 0);
    return checkBody(head, body, !checked);
  });
  for (const p of [...parts, front, whole]) p.catch(() => {});
  return { front, whole };
}

// Writes the snapshot's memory over the runtime's (zeros between the stored pages), from the
// body's parts as they came. Memory from `used` on was added by growing it, and is zero.
function fillMemory(heap, head, body, used) {
  let part = 0;
  let at = head.front;
  const copy = (to, size) => {
    while (size > 0) {
      while (at >= body.parts[part].length) at -= body.parts[part++].length;
      const n = Math.min(size, body.parts[part].length - at);
      heap.set(body.parts[part].subarray(at, at + n), to);
      [at, to, size] = [at + n, to + n, size - n];
    }
  };
  const zero = (from, to) => {
    if (from < Math.min(to, used)) heap.fill(0, from, Math.min(to, used));
  };
  let done = 0;
  for (const [offset, size] of head.runs) {
    zero(done, offset);
    copy(offset, size);
    done = offset + size;
  }
  zero(done, head.memory);
}

// The runtime's wasm as a response to compile as it streams in, inflated on the way when it
// comes gzip-compressed.
async function wasmResponse(url) {
  const { body } = await inflatedBody(url);
  return new Response(body, { headers: { "content-type": "application/wasm" } });
}

// During a restore the runtime's wasm and standard library are fetched first, and the wasm
// compiled at once, so that the runtime is set up while the snapshot downloads (Pyodide would
// fetch them only once its loader is in, and compile only once the snapshot is): `early.ahead`
// maps their addresses to the responses Pyodide's own fetches get (a stand-in for the wasm),
// and Pyodide's instantiation is handed the compiled module.
let early = null;
let undoCompiled = null;

function useCompiled(modulePromise) {
  const { instantiate, instantiateStreaming } = WebAssembly;
  // Pyodide's own instantiation is the one that brings its error-marker imports.
  const pyodide = (imports) => Boolean(imports && imports.env && imports.env.Jsv_GetError_import);
  const withModule = async (imports) => {
    const module = await modulePromise;
    return { module, instance: await instantiate.call(WebAssembly, module, imports) };
  };
  WebAssembly.instantiate = (source, imports) =>
    pyodide(imports) ? withModule(imports) : instantiate.call(WebAssembly, source, imports);
  WebAssembly.instantiateStreaming = (source, imports) =>
    pyodide(imports) ? withModule(imports) : instantiateStreaming.call(WebAssembly, source, imports);
  undoCompiled = () => {
    WebAssembly.instantiate = instantiate;
    WebAssembly.instantiateStreaming = instantiateStreaming;
    undoCompiled = null;
  };
}

// The fast start: the runtime restored from the snapshot, with the files that lazy imports
// read (the wheels) written again, since the file system is not part of it.
async function restore() {
  mark("restore");
  const dir = runtimeDir();
  progress(STAGE, 15);
  const later = (promise) => {
    promise.catch(() => {});
    return promise;
  };
  const wasm = new URL("pyodide.asm.wasm", dir);
  early = { ahead: new Map() };
  let first = Promise.resolve();
  let wasmIn = first;
  let compiled;
  if (wasm.protocol === "file:") {
    compiled = later(getBytes(wasm).then((bytes) => WebAssembly.compile(bytes)));
  } else {
    // The desktop web view moves its own scheme's bytes slowly and shares them out among the
    // downloads under way: there the files the runtime's set-up needs go first, the snapshot
    // once the wasm is in (measured: sooner or later is slower). Over the web, all at once.
    const streamed = () => WebAssembly.compileStreaming(wasmResponse(new URL(WASM_GZ || wasm, dir)));
    const given = handed(wasm);
    wasmIn = given.then(() => mark("wasm in"));
    compiled = later(given.then((bytes) => (bytes ? WebAssembly.compile(bytes) : streamed())));
    const headers = { "content-type": "application/wasm" };
    early.ahead.set(wasm.href, Promise.resolve(new Response(new Uint8Array(0), { headers })));
    const stdlib = new URL("python_stdlib.zip", dir);
    const bytes = later(bigFile(stdlib));
    bytes.then(() => mark("stdlib in"), () => {});
    early.ahead.set(stdlib.href, bytes.then((b) => new Response(b)));
    if (!/^https?:$/.test(wasm.protocol)) first = compiled.catch(() => {});
  }
  const failed = loadFailed; // this start's: the rejection may come after it has ended
  compiled.catch((err) => failed(err));
  compiled.then(() => mark("wasm compiled"), () => {});
  const wheels = WHEELS.map((name) => later(first.then(() => bigFile(new URL(name, dir)))));
  Promise.all(wheels).then(() => mark("wheels in"), () => {});
  const snapshot = fetchSnapshot(SNAPSHOT.map((name) => new URL(name, dir)), first);
  snapshot.whole.then(() => mark("snapshot in"), () => {});
  // Running a script keeps this thread busy for a while: the wasm's compiling starts first.
  const script = async (name) => {
    const url = new URL(name, dir);
    const given = await handed(url);
    await wasmIn;
    return (given && moduleAsFunction(given, url.href)) || import(url.href);
  };
  const [{ loadPyodide }, asm] = await Promise.all([script("pyodide.mjs"), script("pyodide.asm.mjs")]);
  alive();
  mark("scripts imported");
  // The runtime is set up while the snapshot downloads; then its memory is grown to the
  // snapshot's size and written here. Pyodide's restore is given the head of its snapshot
  // alone, with nothing left to copy.
  const createPyodideModule = async (settings) => {
    useCompiled(compiled);
    if (MARKS) {
      const instantiate = settings.instantiateWasm;
      settings.instantiateWasm = (imports, done) => {
        mark("instantiating");
        return instantiate(imports, (instance, module) => (mark("instantiated"), done(instance, module)));
      };
    }
    const module = await asm.default(settings);
    mark("runtime set up");
    const { head, body } = await snapshot.whole;
    const used = module.HEAPU8.length;
    if (used < head.memory && !module.growMemory(head.memory)) {
      throw new Error("the runtime's memory cannot hold the snapshot");
    }
    fillMemory(module.HEAPU8, head, body, used);
    mark("memory written");
    return module;
  };
  const py = alive(
    await loadPyodide({
      indexURL: indexOf(dir),
      packages: [],
      ...LOCK_FILE,
      _loadSnapshot: snapshot.front.then(({ front }) => front),
      createPyodideModule,
    }),
  );
  mark("restored");
  // The runtime keeps its options: let the snapshot's bytes (held by these two) go.
  if (py._api && py._api.config) {
    py._api.config._loadSnapshot = null;
    py._api.config.createPyodideModule = null;
  }
  progress(STAGE, 55);
  for (const [i, name] of WHEELS.entries()) {
    py.FS.writeFile(`${SITE}/${name}`, alive(await wheels[i]));
  }
  mark("wheels written");
  progress(STAGE, 85);
  const { head } = await snapshot.whole;
  const engineRun = py.pyimport("engine").run;
  alive();
  const q = JSON.stringify(PROBE);
  if (!head.probe || head.probe.q !== q || engineRun(q) !== head.probe.out) {
    engineRun.destroy();
    throw new Error("the restored engine answered its check differently");
  }
  mark("checked");
  return engineRun;
}

// Makes the snapshot: the full start with Pyodide's snapshot option, then the probe. The build
// runs this script in Node with `self.ZELVO_SNAPSHOT_BUILD` set and writes the file it posts.
async function makeSnapshot() {
  const dir = runtimeDir();
  const { loadPyodide } = await import(new URL("pyodide.mjs", dir).href);
  const py = await loadPyodide({
    indexURL: indexOf(dir),
    packages: [],
    ...LOCK_FILE,
    _makeSnapshot: true,
    _sysExecutable: "./this.program",
  });
  await installWheels(py, dir);
  const engineRun = loadEngine(py, await engineModules(dir), WARM_UP);
  const q = JSON.stringify(PROBE);
  const probe = { q, out: engineRun(q) };
  engineRun.destroy();
  py.runPython(SETTLE);
  const file = snapshotFile(py.makeMemorySnapshot(), { id: SNAPID, probe });
  self.postMessage({ type: "snapshot", file }, [file.buffer]);
}

// Runs one start against a failed fetch and the time limit.
async function withinLimit(begin, limitMs) {
  let timer;
  const failure = new Promise((_, reject) => {
    loadFailed = reject;
  });
  const limit = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`the runtime did not load within ${limitMs / 1000} s`)),
      limitMs,
    );
  });
  try {
    return await Promise.race([begin(), failure, limit]);
  } finally {
    clearTimeout(timer);
    loadFailed = () => {};
  }
}

let snapshotUsed = false;
// What runs once the engine is ready: the warm-up's requests still to run, and what settles
// the runtime after them (see warmUpLater).
let warmUps = null;

// The fast start when the build made a snapshot; the full one without it or when it fails.
async function start() {
  snapshotUsed = false;
  warmUps = null;
  if (SNAPSHOT.length && SNAPID) {
    try {
      const engineRun = await withinLimit(restore, SNAPSHOT_LIMIT_MS);
      snapshotUsed = true;
      // The snapshot was settled when it was made.
      warmUps = { requests: WARM_UP, settle: null };
      return engineRun;
    } catch (err) {
      if (dead) throw err;
      const text = err && err.message ? err.message : String(err);
      console.warn(`zelvo: engine snapshot not used (${text.slice(0, 200)}); full start`);
    } finally {
      early = null;
      handedFiles.clear(); // those a failed restore did not take
      if (undoCompiled) undoCompiled();
    }
  }
  return withinLimit(load, LOAD_LIMIT_MS);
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
    run = await start();
  } catch (err) {
    fatal(err);
    return;
  }
  const marks = MARKS ? { marks: MARKS, origin: performance.timeOrigin } : {};
  self.postMessage({ type: "ready", snapshot: snapshotUsed, ...marks });
  drain();
  if (warmUps) warmUpLater(warmUps);
}

// A restored runtime carries the warm-up's Python state but none of the compiled wasm code,
// and the full start has run only the first of its requests: after ready the warm-up's
// requests run (again), one per turn of the event loop, so that a request that comes
// meanwhile waits for one of them at most; their answers are dropped. Then `settle` runs.
function warmUpLater({ requests, settle }) {
  const engineRun = run;
  const left = requests.map((request) => JSON.stringify(request));
  const step = () => {
    if (run !== engineRun) return;
    try {
      if (!left.length) {
        if (settle) settle();
        return;
      }
      engineRun(left.shift());
    } catch {
      return;
    }
    setTimeout(step, 0);
  };
  setTimeout(step, 0);
}

// After the runtime itself broke (its stack overflowed on a deep exercise), a fresh one is
// loaded quietly; requests wait for it, and a failure to load is the worker's fatal error.
async function reload() {
  run = null;
  quiet = true;
  try {
    run = await start();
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

if (self.ZELVO_SNAPSHOT_BUILD === true) {
  makeSnapshot().catch((err) => {
    self.postMessage({ type: "fatal", msg: String((err && err.stack) || err) });
  });
} else {
  if (NAMED.includes(HANDED_NAME) && SNAPSHOT.length) expectHanded();
  boot();
}
