// Starts the engine worker first thing, before the page draws anything, so that the runtime
// loads while the rest of the page does. The engine client (engine.js) takes the worker over
// with the messages and errors it has sent meanwhile, in order; when no worker can start
// here, the client tries again itself (and falls back to running the script in the page).
"use strict";
(() => {
  let worker;
  try {
    worker = new Worker("w.js", { type: "module" });
  } catch {
    return;
  }
  const early = [];
  const keep = (event) => early.push(event);
  worker.addEventListener("message", keep);
  worker.addEventListener("error", keep);
  let taken = false;
  window.__zelvoEngineStart = {
    url: "w.js",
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
