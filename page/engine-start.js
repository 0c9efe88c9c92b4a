// Starts the engine worker first thing, before the page draws anything, so that the runtime
// loads while the rest of the page does. The engine client (engine.js) takes the worker over
// with the messages and errors it has sent meanwhile, in order; when no worker can start
// here, the client tries again itself (and falls back to running the script in the page).
"use strict";
(() => {
  // The files of the engine's fast start, which the desktop program hands over whole (filled
  // in by the build; none without a snapshot).
  const HANDED = /*@HANDED@*/ [];
  const url = "w.js";

  // A new engine worker, given the handed files when the program offers them; throws when no
  // worker can start here.
  const spawn = () => {
    const ask = HANDED.length && typeof window.zelvoFile === "function" ? window.zelvoFile : null;
    const worker = new Worker(url, ask ? { type: "module", name: "zelvo-handed" } : { type: "module" });
    // WebKitGTK will not move a buffer that its C API has filled: a copy of it moves, which
    // spares the worker's thread making one of its own as the message arrives.
    const hand = (path, bytes) => {
      try {
        worker.postMessage({ type: "file", path, bytes }, [bytes]);
      } catch {
        const own = bytes.slice(0);
        worker.postMessage({ type: "file", path, bytes: own }, [own]);
      }
    };
    for (const path of ask ? HANDED : []) {
      try {
        ask(path, (bytes) =>
          bytes instanceof ArrayBuffer ? hand(path, bytes) : worker.postMessage({ type: "file", path }));
      } catch {
        worker.postMessage({ type: "file", path });
      }
    }
    return worker;
  };

  let worker;
  try {
    worker = spawn();
  } catch {
    window.__zelvoEngineStart = { url, spawn, take: () => null };
    return;
  }
  const early = [];
  const keep = (event) => early.push(event);
  worker.addEventListener("message", keep);
  worker.addEventListener("error", keep);
  let taken = false;
  window.__zelvoEngineStart = {
    url,
    spawn,
    // The worker and what it said so far, once; later callers get null.
    take() {
      if (taken) return null;
      taken = true;
      worker.removeEventListener("message", keep);
      worker.removeEventListener("error", keep);
      return { worker, early: early.splice(0) };
    },
  };
})();
