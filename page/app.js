// The solver page: its state, the exercise link, solving and showing the result, and the engine
// indicator. Drawing of the input side is in input.js, of results in render.js, the worker in
// engine.js; the kinds, levels and the link format are in exercise.js.
import { Engine, EngineError, PREVIEW_S, SOLVE_S, TIME_TEXT } from "./engine.js";
import {
  defaults, drawExamples, drawExtra, drawInput, drawKeys, drawKinds, drawLevels, fieldDefs, oneLine, wireInput,
} from "./input.js";
import { decodeEntities, el, loadTypesetter, markScrolling, mathNode, resultNodes, watchScrolling } from "./render.js";

const X = window.ZelvoExercise;
const APP = window.__ET_APP__ || {};
const SITE = typeof APP.site === "string" && /^https?:\/\//.test(APP.site) ? APP.site : "https://e-tovrika.gr";
const PORTAL = SITE + "/mathimata";

const DEFAULT_LEVEL = "gym";
const DEFAULT_KIND = "eq";
const KEY_LEVEL = "zelvo:level";
const KEY_KIND = "zelvo:kind";

const TOO_LONG = "Η άσκηση είναι πολύ μεγάλη: γράψε το πολύ " + X.TEXT_MAX + " χαρακτήρες.";

const $ = (id) => document.getElementById(id);
const store = {
  get(key) { try { return window.localStorage.getItem(key); } catch { return null; } },
  set(key, value) { try { window.localStorage.setItem(key, value); } catch { /* refused storage: keep going */ } },
};
const inProgram = () => document.documentElement.classList.contains("desktop-app") || /\.localhost$/.test(location.hostname);

// ---- state ----------------------------------------------------------------------------------

const S = {
  level: DEFAULT_LEVEL,
  kind: DEFAULT_KIND,
  texts: Object.create(null),
  fields: Object.create(null),
  engine: null,
  solving: null, // {id, kind, level}: the solve whose reply the page waits for
  restarting: false, // a new worker replaces one that was stopped
  previewId: 0,
  previewTimer: 0,
  lastField: null,
  last: null,
};
for (const k of X.KIND_ORDER) { S.texts[k] = ""; S.fields[k] = defaults(k); }

function readStored() {
  const lv = store.get(KEY_LEVEL);
  S.level = X.isLevel(lv) ? lv : DEFAULT_LEVEL;
  const kd = store.get(KEY_KIND);
  S.kind = X.offered(kd, S.level) ? kd : DEFAULT_KIND;
}

// ---- drawing and user actions ---------------------------------------------------------------

const act = {
  level: (lv) => setLevel(lv),
  kind: (k) => setKind(k),
  text(value) {
    S.texts[S.kind] = value;
    schedulePreview(250);
  },
  field(kind, name, value) { S.fields[kind][name] = value; },
  solve: () => solve(),
  example: (ex) => useExample(ex),
};

function redraw() {
  if (!X.offered(S.kind, S.level)) S.kind = DEFAULT_KIND;
  drawLevels(S, act);
  drawKinds(S, act);
  drawInput(S, act);
  drawExtra(S, act);
  drawKeys(S);
  drawExamples(S, act);
  // A result or a solve of another kind or level is not this exercise's.
  if (S.solving && (S.solving.kind !== S.kind || S.solving.level !== S.level)) { solving(null); clearOut(); }
  if (S.last && (S.last.kind !== S.kind || S.last.level !== S.level)) clearOut();
  schedulePreview(0);
}

function setLevel(lv) {
  if (!X.isLevel(lv)) return;
  S.level = lv;
  store.set(KEY_LEVEL, lv);
  if (!X.offered(S.kind, lv)) { S.kind = DEFAULT_KIND; store.set(KEY_KIND, S.kind); }
  redraw();
}

function setKind(k) {
  if (!X.offered(k, S.level)) return;
  S.kind = k;
  store.set(KEY_KIND, k);
  redraw();
  $("inp").focus();
}

function useExample(ex) {
  const k = S.kind;
  S.texts[k] = ex.q;
  S.fields[k] = defaults(k);
  for (const f of X.FIELDS) if (ex[f] != null && f in S.fields[k]) S.fields[k][f] = ex[f];
  redraw();
  solve();
}

// ---- output ---------------------------------------------------------------------------------

function clearOut() {
  const out = $("out");
  out.textContent = "";
  out.removeAttribute("aria-busy");
  out.hidden = true;
  S.last = null;
}

function showError(text, { retry = false } = {}) {
  const out = $("out");
  out.textContent = "";
  out.removeAttribute("aria-busy");
  const box = el("div", "oerr", text);
  if (retry) box.append(" ", retryButton());
  out.append(box);
  out.hidden = false;
  S.last = null;
}

function showBusy(id) {
  const out = $("out");
  out.textContent = "";
  out.setAttribute("aria-busy", "true");
  const busy = el("div", "busy", S.engine.ready ? "Λύνω…" : "Η άσκηση θα λυθεί μόλις φορτώσει η μηχανή…");
  if (S.engine.canStop) {
    const stop = el("button", "stop", "Σταμάτα");
    stop.type = "button";
    stop.addEventListener("click", () => S.engine.stop(id));
    busy.append(" ", stop);
  }
  out.append(busy);
  out.hidden = false;
  S.last = null;
}

function showResult(res, req) {
  const out = $("out");
  out.textContent = "";
  out.removeAttribute("aria-busy");
  if (!res || res.ok !== true) {
    out.append(el("div", "oerr", decodeEntities((res && res.err) || "Δεν βρήκα λύση για αυτή την άσκηση.")));
  } else {
    out.append(...resultNodes(res, req.text), linkRow(req));
    writeLink(req);
  }
  out.hidden = false;
  S.last = { kind: req.kind, level: req.level, res };
  markScrolling(out);
  const r = out.getBoundingClientRect();
  // Bring the solution into view when it starts low on the screen.
  if (r.top > window.innerHeight * 0.6) out.scrollIntoView({ behavior: "smooth", block: "start" });
}

// ---- exercise link --------------------------------------------------------------------------

function exerciseOf(req) {
  const ex = { level: req.level, kind: req.kind, text: req.text };
  for (const d of fieldDefs(req.kind)) {
    const v = String(req.fields[d.f] ?? "").trim();
    if (v !== "") ex[d.f] = v;
  }
  return ex;
}

const linkOfRequest = (req) => X.linkOf(exerciseOf(req));
const addressOf = (link) => location.href.replace(/#.*$/, "") + link;

// The address bar shows the solved exercise's link; no new history entry.
function writeLink(req) {
  try { history.replaceState(history.state, "", linkOfRequest(req)); } catch { /* not allowed here */ }
}

function linkRow(req) {
  const row = el("div", "olink");
  const copy = el("button", "copylink", "Αντιγραφή συνδέσμου");
  copy.type = "button";
  const said = el("span", "copied");
  said.setAttribute("role", "status");
  copy.addEventListener("click", async () => {
    const url = addressOf(linkOfRequest(req));
    try {
      await navigator.clipboard.writeText(url);
      said.textContent = "Ο σύνδεσμος αντιγράφηκε.";
    } catch {
      // No clipboard here: show the link, selected, to copy by hand.
      let field = row.querySelector("input");
      if (!field) {
        field = el("input", "linktext");
        field.readOnly = true;
        field.setAttribute("aria-label", "Ο σύνδεσμος της άσκησης");
        row.append(field);
      }
      field.value = url;
      field.focus();
      field.select();
      said.textContent = "Αντίγραψε τον σύνδεσμο από το πλαίσιο.";
    }
  });
  row.append(copy, said);
  return row;
}

function readLink() {
  const got = X.readLink(location.hash, S.level);
  if (!got) return false;
  if (got.level) { S.level = got.level; store.set(KEY_LEVEL, got.level); }
  const take = !!got.kind;
  if (take) {
    S.kind = got.kind;
    store.set(KEY_KIND, got.kind);
    S.texts[got.kind] = got.text;
    const f = defaults(got.kind);
    for (const d of fieldDefs(got.kind)) {
      const v = got[d.f];
      if (v == null) continue;
      if (d.choices) { if (d.choices.some((c) => c[0] === v)) f[d.f] = v; } else f[d.f] = v;
    }
    S.fields[got.kind] = f;
  }
  redraw();
  if (take && S.texts[S.kind] !== "") solve();
  return take;
}

function titleOf() {
  const k = S.kind;
  const f = S.fields[k];
  const text = oneLine(S.texts[k]).trim().split("\n").map((l) => l.trim()).filter(Boolean).join("; ");
  let name = X.KINDS[k].name + ": " + text;
  if (k === "lim") name += ", x→" + (f.at || "0") + (f.side || "");
  if (k === "der" && f.order !== "1") name += ", τάξη " + f.order;
  if (k === "der" && f.at) name += ", στο " + f.at;
  if (k === "int" && (f.lo || f.hi)) name += ", από " + f.lo + " έως " + f.hi;
  return name;
}

function requestOf(kind) {
  return { kind, level: S.level, text: oneLine(S.texts[kind]).trim(), fields: { ...S.fields[kind] } };
}

window.__zelvoApp = Object.freeze({
  current() {
    if (oneLine(S.texts[S.kind]).trim() === "") return null;
    return { name: titleOf(), level: S.level, h: linkOfRequest(requestOf(S.kind)) };
  },
});

// ---- preview and solve ----------------------------------------------------------------------

function schedulePreview(delay) {
  clearTimeout(S.previewTimer);
  S.previewTimer = setTimeout(sendPreview, delay);
}

function setPreview(text, isError) {
  const pv = $("preview");
  pv.textContent = "";
  pv.classList.toggle("err", !!isError);
  if (text) pv.textContent = text;
}

async function sendPreview() {
  const text = oneLine(S.texts[S.kind]);
  const of = S.kind;
  const id = ++S.previewId;
  if (text.trim() === "") { setPreview("", false); return; }
  if (X.length(text) > X.TEXT_MAX) { setPreview(TOO_LONG, true); return; }
  if (S.engine.failed) return;
  let res;
  try {
    res = await S.engine.ask({ kind: "preview", text, of }, PREVIEW_S);
  } catch (err) {
    if (id === S.previewId && err instanceof EngineError && err.code === "time") setPreview(TIME_TEXT(PREVIEW_S), true);
    return;
  }
  await loadTypesetter();
  // Only the reply to the latest reading of the shown kind's text counts.
  if (id !== S.previewId || of !== S.kind || text !== oneLine(S.texts[S.kind])) return;
  if (res && res.ok === true && typeof res.tex === "string") {
    setPreview("", false);
    $("preview").append(mathNode(res.tex, false, "\\displaystyle "));
    markScrolling($("stage"));
  } else {
    setPreview(decodeEntities((res && res.err) || "Δεν μπορώ να το διαβάσω ακόμα."), true);
  }
}

async function solve() {
  const req = requestOf(S.kind);
  if (req.text === "") {
    showError("Γράψε πρώτα την άσκηση στο πλαίσιο.");
    $("inp").focus();
    return;
  }
  if (X.length(req.text) > X.TEXT_MAX) { showError(TOO_LONG); return; }
  if (S.engine.failed) { showError("Η άσκηση δεν λύθηκε: η μηχανή δεν φόρτωσε. " + advice(), { retry: true }); return; }
  const q = { kind: req.kind, text: req.text, level: req.level };
  for (const d of fieldDefs(req.kind)) {
    const v = String(req.fields[d.f] ?? "").trim();
    if (v !== "") q[d.f] = v;
  }
  const ask = S.engine.ask(q, SOLVE_S);
  const mine = { id: S.engine.lastId, kind: req.kind, level: req.level };
  solving(mine);
  showBusy(mine.id);
  let res;
  try {
    res = await ask;
  } catch (err) {
    if (S.solving !== mine) return;
    solving(null);
    if (err instanceof EngineError && err.code === "failed") {
      showError("Η άσκηση δεν λύθηκε: η μηχανή δεν φόρτωσε. " + advice(), { retry: true });
    } else {
      showError(err instanceof EngineError && err.code === "stopped" ? "Σταμάτησες τη λύση." : String(err.message || err));
    }
    return;
  }
  await loadTypesetter();
  // A reply for another kind or level than the one shown is outdated.
  if (S.solving !== mine || S.kind !== req.kind || S.level !== req.level) return;
  solving(null);
  showResult(res, req);
}

// ---- engine indicator -----------------------------------------------------------------------

const mb = (b) => (b / 1048576).toFixed(1).replace(".", ",");

function advice() {
  return inProgram()
    ? "Δοκίμασε ξανά· αν δεν φορτώνει, εγκατάστησε ξανά το πρόγραμμα."
    : "Δοκίμασε ξανά ή ξαναφόρτωσε τη σελίδα· αν δεν φορτώνει, έλεγξε τη σύνδεσή σου.";
}

function retryButton() {
  const b = el("button", "retry", "Δοκίμασε ξανά");
  b.type = "button";
  b.addEventListener("click", () => S.engine.retry());
  return b;
}

function setBar(pct) {
  const bar = $("engine").querySelector(".bar");
  bar.querySelector("i").style.width = pct + "%";
  bar.setAttribute("aria-valuenow", String(Math.round(pct)));
}

function onProgress(m) {
  const pct = Math.max(0, Math.min(100, Number(m.pct) || 0));
  setBar(pct);
  let text = (typeof m.msg === "string" && m.msg) || (S.restarting ? "Ξαναξεκινά η μηχανή…" : "Φορτώνει η μηχανή…");
  if (Array.isArray(m.mb) && m.mb[1] > 0) {
    if (m.mb[0] > 0) text += " " + mb(Math.min(m.mb[0], m.mb[1])) + " από " + mb(m.mb[1]) + " MB";
    // The how-to note says the same size as the indicator.
    const size = $("engSize");
    if (size) size.textContent = " (περίπου " + Math.max(1, Math.round(m.mb[1] / 1048576)) + " MB)";
  }
  $("engine").querySelector(".etxt").textContent = text;
}

// The indicator says when the engine is working on the solve the page waits for.
function solving(which) {
  S.solving = which;
  const eng = $("engine");
  eng.classList.toggle("busy", !!which);
  if (S.engine.ready) eng.querySelector(".etxt").textContent = which ? "Η μηχανή λύνει την άσκηση…" : "Η μηχανή είναι έτοιμη.";
}

function onReady() {
  S.restarting = false;
  const eng = $("engine");
  eng.classList.remove("fail");
  eng.classList.add("ready");
  eng.querySelector(".etxt").textContent = S.solving ? "Η μηχανή λύνει την άσκηση…" : "Η μηχανή είναι έτοιμη.";
  $("engRetry").hidden = true;
  $("go").disabled = false;
  if (S.solving) { const busy = $("out").querySelector(".busy"); if (busy) busy.firstChild.data = "Λύνω…"; }
  loadTypesetter();
  registerOffline();
}

function onFatal(msg) {
  const eng = $("engine");
  eng.classList.remove("ready");
  eng.classList.add("fail");
  eng.querySelector(".etxt").textContent = "Η μηχανή δεν φόρτωσε: " + String(msg).replace(/[.\s]+$/, "") + ". " + advice();
  $("engRetry").hidden = false;
  $("go").disabled = true;
}

function onRestart(why) {
  S.restarting = true;
  const eng = $("engine");
  eng.classList.remove("ready", "fail");
  setBar(0);
  eng.querySelector(".etxt").textContent = why === "retry" ? "Φορτώνει η μηχανή…" : "Ξαναξεκινά η μηχανή…";
  $("engRetry").hidden = true;
  $("go").disabled = true;
  // The preview that was waiting is asked again of the new worker.
  schedulePreview(0);
}

// The web edition keeps the page, KaTeX and the runtime for offline use; never in the program.
function registerOffline() {
  if (inProgram() || !/^https?:$/.test(location.protocol) || !("serviceWorker" in navigator)) return;
  try { navigator.serviceWorker.register("sw.js").catch(() => {}); } catch { /* not offered here */ }
}

// ---- start ----------------------------------------------------------------------------------

for (const id of ["edulink", "footLink"]) $(id).href = PORTAL;
$("footLink").textContent = "Όλα τα μαθήματα στο " + SITE.replace(/^https?:\/\//, "").replace(/\/.*$/, "");
wireInput($("inp"), S, act);
$("go").addEventListener("click", solve);
$("engRetry").addEventListener("click", () => S.engine.retry());
watchScrolling($("view-home"));
S.engine = new Engine("w.js", { progress: onProgress, ready: onReady, fatal: onFatal, restart: onRestart });
readStored();
if (!readLink()) redraw();
window.addEventListener("hashchange", readLink);
S.engine.start();
