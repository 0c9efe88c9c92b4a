// The input side of the page: level and kind buttons, the exercise field, the kind's extra
// fields, the symbol keys and the example chips. Each draw function reads the page's state and
// calls back into the page through `act` ({level, kind, text, field, solve, example}).
import { el } from "./render.js";
import { EXAMPLES, FIELDS, INPUT, KEYS, KIND_KEYS } from "./tables.js";

const X = window.ZelvoExercise;
const $ = (id) => document.getElementById(id);

export const fieldDefs = (kind) => (X.own(FIELDS, kind) ? FIELDS[kind] : []).filter((d) => d.f);

export function defaults(kind) {
  const o = {};
  for (const d of fieldDefs(kind)) o[d.f] = d.def != null ? d.def : d.choices ? d.choices[0][0] : "";
  return o;
}

export const oneLine = (text) => String(text).replace(/\r\n?/g, "\n");
const pretty = (text) => text.replace(/-/g, "−").replace(/\*/g, "·");

export function drawLevels(S, act) {
  const box = $("levels");
  if (!box.firstChild) {
    for (const lv of X.LEVELS) {
      const b = el("button");
      b.type = "button";
      b.dataset.c = lv;
      b.setAttribute("aria-label", X.LEVEL_NAMES[lv]);
      b.append(el("span", "clsl", X.LEVEL_NAMES[lv]), el("span", "clss", X.LEVEL_SHORT[lv]));
      b.addEventListener("click", () => act.level(lv));
      box.append(b);
    }
  }
  for (const b of box.children) b.setAttribute("aria-pressed", String(b.dataset.c === S.level));
}

export function drawKinds(S, act) {
  const box = $("kinds");
  box.textContent = "";
  for (const k of X.KIND_ORDER) {
    if (!X.offered(k, S.level)) continue;
    const b = el("button", null, X.KINDS[k].name);
    b.type = "button";
    b.dataset.k = k;
    b.setAttribute("aria-pressed", String(k === S.kind));
    b.addEventListener("click", () => act.kind(k));
    box.append(b);
  }
}

export function wireInput(inp, S, act) {
  inp.addEventListener("input", () => act.text(inp.value));
  inp.addEventListener("focus", () => { S.lastField = inp; });
  inp.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    if (inp.tagName === "TEXTAREA" && !(e.ctrlKey || e.metaKey)) return;
    e.preventDefault();
    act.solve();
  });
}

export function drawInput(S, act) {
  const k = S.kind;
  const wantArea = k === "sys";
  let inp = $("inp");
  if ((inp.tagName === "TEXTAREA") !== wantArea) {
    const n = document.createElement(wantArea ? "textarea" : "input");
    if (wantArea) n.rows = 3; else n.type = "text";
    n.id = "inp";
    n.className = "inp";
    for (const a of ["autocomplete", "autocapitalize", "spellcheck", "aria-describedby"]) {
      if (inp.hasAttribute(a)) n.setAttribute(a, inp.getAttribute(a));
    }
    inp.replaceWith(n);
    inp = n;
    wireInput(inp, S, act);
  }
  $("inpLbl").textContent = INPUT[k].label;
  inp.placeholder = INPUT[k].ph;
  if (inp.value !== S.texts[k]) inp.value = S.texts[k];
  S.lastField = inp;
}

export function drawExtra(S, act) {
  const box = $("extra");
  box.textContent = "";
  const k = S.kind;
  for (const d of X.own(FIELDS, k) ? FIELDS[k] : []) {
    if (d.hint) { box.append(el("span", "hint", d.hint)); continue; }
    const lab = el("label");
    lab.append(el("span", null, d.label));
    let ctl;
    if (d.choices) {
      ctl = el("select");
      for (const [v, t] of d.choices) {
        const o = el("option", null, t);
        o.value = v;
        ctl.append(o);
      }
      ctl.addEventListener("change", () => act.field(k, d.f, ctl.value));
    } else {
      ctl = el("input");
      ctl.type = "text";
      ctl.placeholder = d.ph || "";
      ctl.maxLength = X.FIELD_MAX;
      ctl.setAttribute("autocomplete", "off");
      ctl.setAttribute("spellcheck", "false");
      ctl.addEventListener("input", () => act.field(k, d.f, ctl.value));
      ctl.addEventListener("focus", () => { S.lastField = ctl; });
      ctl.addEventListener("keydown", (e) => { if (e.key === "Enter") { e.preventDefault(); act.solve(); } });
    }
    ctl.id = "f-" + d.f;
    ctl.dataset.f = d.f;
    ctl.value = S.fields[k][d.f];
    lab.append(ctl);
    box.append(lab);
  }
}

function insertKey(S, text, back) {
  const t = S.lastField && S.lastField.isConnected ? S.lastField : $("inp");
  const start = t.selectionStart ?? t.value.length;
  const end = t.selectionEnd ?? start;
  t.value = t.value.slice(0, start) + text + t.value.slice(end);
  const pos = start + text.length - back;
  t.focus();
  t.setSelectionRange(pos, pos);
  t.dispatchEvent(new Event("input", { bubbles: true }));
}

export function drawKeys(S) {
  const box = $("keys");
  box.textContent = "";
  const add = ([label, text, back]) => {
    const b = el("button", null, label);
    b.type = "button";
    b.title = "Βάζει «" + text + "»";
    b.addEventListener("mousedown", (e) => e.preventDefault());
    b.addEventListener("click", () => insertKey(S, text, back || 0));
    box.append(b);
  };
  KEYS.forEach(add);
  if (X.own(KIND_KEYS, S.kind)) {
    box.append(el("span", "ksep"));
    KIND_KEYS[S.kind].forEach(add);
  }
}

export function examplesOf(kind, level) {
  return X.own(EXAMPLES, kind) && X.own(EXAMPLES[kind], level) ? EXAMPLES[kind][level] : [];
}

export function drawExamples(S, act) {
  const box = $("exs").querySelector(".chips");
  box.textContent = "";
  const list = examplesOf(S.kind, S.level);
  $("exs").hidden = list.length === 0;
  for (const ex of list) {
    const b = el("button", null, exampleLabel(S.kind, ex));
    b.type = "button";
    b.addEventListener("click", () => act.example(ex));
    box.append(b);
  }
}

function exampleLabel(kind, ex) {
  const q = pretty(ex.q).replace(/\n/g, " · ");
  if (kind === "lim") return "x→" + (ex.at || "0") + (ex.side || "") + ":  " + q;
  if (kind === "der") return (ex.order === "2" ? "f″: " : ex.order === "3" ? "f‴: " : "f′: ") + q + (ex.at ? "  (x₀ = " + ex.at + ")" : "");
  if (kind === "int") return "∫" + (ex.lo || ex.hi ? " από " + ex.lo + " έως " + ex.hi + ": " : " ") + q;
  if (kind === "expr" && ex.op && ex.op !== "auto") return (ex.op === "factor" ? "παραγοντοποίηση: " : "απλοποίηση: ") + q;
  if (kind === "sys" && ex.method && ex.method !== "auto") return q + "  (" + FIELDS.sys[0].choices.find((c) => c[0] === ex.method)[1].toLowerCase() + ")";
  return q;
}
