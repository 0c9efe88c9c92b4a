// Rendering of engine results: KaTeX formulas, step texts (engine HTML with inline $…$
// mathematics, kept to plain formatting), sign tables, Horner schemes and other tables, and the
// cue on boxes that scroll sideways.

export const el = (tag, cls, text) => {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
};

const KATEX_OPTS = { throwOnError: true, strict: "ignore", trust: false, output: "htmlAndMathml" };

// KaTeX's script and style load when first asked for (the page asks once the engine is ready):
// nothing is typeset before the engine answers, and reading KaTeX at start kept the page's
// thread, through which the engine worker's downloads pass, busy for a third of a second.
// Resolves once both are in, or once either failed: formulas then show as their source text.
let typesetter = null;
export function loadTypesetter() {
  if (typesetter) return typesetter;
  const added = (tag, attrs) => new Promise((resolve) => {
    const node = Object.assign(document.createElement(tag), attrs);
    node.addEventListener("load", resolve);
    node.addEventListener("error", resolve);
    document.head.append(node);
  });
  typesetter = window.katex ? Promise.resolve() : Promise.all([
    added("link", { rel: "stylesheet", href: "katex/katex.min.css" }),
    added("script", { src: "katex/katex.min.js" }),
  ]).then(() => {});
  return typesetter;
}

function typeset(tex, box, display) {
  window.katex.render(String(tex), box, Object.assign({ displayMode: !!display }, KATEX_OPTS));
}

// Typesets tex into a new element; a formula KaTeX refuses is shown as its source text.
export function mathNode(tex, display, prefix = "") {
  const box = el(display ? "div" : "span", display ? "mathd" : "mathi");
  try {
    typeset(prefix + String(tex), box, display);
  } catch {
    box.textContent = "";
    box.append(el("span", "texsrc", String(tex)));
  }
  return box;
}

const ENTITIES = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'", nbsp: "\u00a0" };
// Decodes the character references of an engine text once.
export function decodeEntities(s) {
  return String(s ?? "").replace(/&(lt|gt|amp|quot|apos|nbsp|#\d{1,7}|#x[0-9a-f]{1,6});/gi, (all, name) => {
    const n = name.toLowerCase();
    if (n[0] !== "#") return ENTITIES[n] ?? all;
    const code = n[1] === "x" ? parseInt(n.slice(2), 16) : parseInt(n.slice(1), 10);
    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? String.fromCodePoint(code) : all;
  });
}

const ALLOWED = new Set(["B", "STRONG", "I", "EM", "U", "BR", "SUB", "SUP", "SMALL", "SPAN", "CODE", "MARK"]);
const MARK = /\uE000(\d+)\uE001/;

// Keeps only plain formatting elements without attributes; anything else becomes its text.
function cleanTree(node) {
  for (const c of [...node.childNodes]) {
    if (c.nodeType === Node.ELEMENT_NODE) {
      cleanTree(c);
      if (!ALLOWED.has(c.tagName)) { c.replaceWith(...c.childNodes); continue; }
      for (const a of [...c.attributes]) c.removeAttribute(a.name);
    } else if (c.nodeType !== Node.TEXT_NODE) {
      c.remove();
    }
  }
}

// Step text: engine HTML with inline $…$ mathematics, typeset into the given element.
export function richInto(target, html) {
  const parts = String(html ?? "").split("$");
  const maths = [];
  let src = "";
  for (let i = 0; i < parts.length; i++) {
    if (i % 2 === 0) src += parts[i];
    else if (i === parts.length - 1) src += "$" + parts[i]; // an unmatched "$" stays text
    else { src += "\uE000" + maths.length + "\uE001"; maths.push(decodeEntities(parts[i])); }
  }
  const tpl = document.createElement("template");
  tpl.innerHTML = src;
  const frag = tpl.content;
  cleanTree(frag);
  const walker = document.createTreeWalker(frag, NodeFilter.SHOW_TEXT);
  const texts = [];
  while (walker.nextNode()) if (MARK.test(walker.currentNode.data)) texts.push(walker.currentNode);
  for (const t of texts) {
    const pieces = t.data.split(/\uE000(\d+)\uE001/);
    const nodes = pieces.map((p, i) => (i % 2 && Number(p) < maths.length ? mathNode(maths[Number(p)], false) : document.createTextNode(p)));
    t.replaceWith(...nodes);
  }
  target.append(frag);
  return target;
}

// Splits an answer's LaTeX at its top-level "ή" and ", \quad" separators, so that a long answer
// can wrap between its parts: [piece, separator, piece, …]. Braces and \left…\right pairs are
// kept whole.
const SEPARATORS = [
  [/^\\;\s*\\text\{\s*ή\s*\}\s*\\;/, " ή "],
  [/^\\text\{\s*ή\s*\}/, " ή "],
  [/^,\s*\\quad\s*/, ", "],
  [/^\\quad\s*/, " "],
];
export function answerParts(tex) {
  const s = String(tex);
  const out = [];
  let depth = 0;
  let from = 0;
  let i = 0;
  while (i < s.length) {
    if (depth === 0) {
      const rest = s.slice(i);
      const found = SEPARATORS.find(([re]) => re.test(rest));
      if (found) {
        out.push(s.slice(from, i), found[1]);
        i += found[0].exec(rest)[0].length;
        from = i;
        continue;
      }
    }
    if (s[i] === "\\") {
      const word = (/^\\([a-zA-Z]+|[^])/.exec(s.slice(i)) || ["\\"])[0];
      if (word === "\\left") depth++;
      else if (word === "\\right") depth--;
      i += word.length;
      continue;
    }
    if (s[i] === "{") depth++;
    else if (s[i] === "}") depth--;
    i++;
  }
  out.push(s.slice(from));
  return out;
}

// The final answer: each part typeset in text style, so that relation signs may break a line,
// and the parts wrap between them. A part KaTeX refuses makes the whole answer one formula.
export function answerNode(tex) {
  const parts = answerParts(tex);
  const box = el("div", "mathd ans");
  try {
    for (let i = 0; i < parts.length; i++) {
      if (i % 2) { box.append(el("span", "asep", parts[i])); continue; }
      if (parts[i].trim() === "") continue;
      const piece = el("span", "apart");
      typeset("\\displaystyle " + parts[i], piece, false);
      // The formula's source as the engine wrote it, for copying and for screen readers.
      const source = piece.querySelector("annotation");
      if (source) source.textContent = parts[i].trim();
      box.append(piece);
    }
    return box;
  } catch {
    return mathNode(tex, true);
  }
}

// ---- tables ---------------------------------------------------------------------------------

// The unknown's letter for the corner of a sign table, read from the exercise text.
export function unknownOf(text) {
  const t = String(text).replace(/τοξ(ημ|συν|εφ)|ημ|συν|εφ|σφ|sqrt|ln|log|ρίζα|ριζα|inf|άπειρο/g, " ");
  const letters = new Set(t.match(/[a-zα-ω]/g) || []);
  ["e", "π", "o"].forEach((c) => letters.delete(c));
  for (const c of ["x", "t", "y", "z"]) if (letters.has(c)) return c;
  return [...letters].sort()[0] || "x";
}

function cell(tag, tex, cls) {
  const c = el(tag, cls);
  const s = String(tex ?? "");
  if (s.trim() !== "") c.append(mathNode(s, false));
  return c;
}

function signTable(tab, variable) {
  const head = Array.isArray(tab.head) ? tab.head : [];
  const rows = Array.isArray(tab.rows) ? tab.rows : [];
  const t = el("table", "tab sign");
  const tr = el("tr");
  tr.append(cell("th", variable, "lab"));
  // Columns: edge, interval, point, interval, …, interval, edge.
  head.forEach((h, i) => {
    tr.append(cell("th", h, i === 0 || i === head.length - 1 ? "edge" : "pt"));
    if (i < head.length - 1) tr.append(el("th", "iv"));
  });
  t.append(el("thead"));
  t.tHead.append(tr);
  const body = el("tbody");
  rows.forEach((row, r) => {
    row = Array.isArray(row) ? row : [];
    const line = el("tr", r === rows.length - 1 ? "last" : null);
    line.append(cell("td", row[0], "lab"));
    line.append(el("td", "edge"));
    for (let j = 1; j < row.length; j++) {
      const isPoint = j % 2 === 0;
      const v = String(row[j] ?? "");
      const cls = (isPoint ? "pt" : "iv") + (v === "+" ? " sp" : v === "−" || v === "-" ? " sm" : v === "‖" ? " bar" : "");
      line.append(cell("td", v, cls));
    }
    line.append(el("td", "edge"));
    body.append(line);
  });
  t.append(body);
  return t;
}

function hornerTable(tab) {
  const head = Array.isArray(tab.head) ? tab.head : [];
  const rows = Array.isArray(tab.rows) ? tab.rows : [];
  const t = el("table", "tab horner");
  const last = head.length - 1;
  const line = (cells, cls, tag) => {
    const tr = el("tr", cls);
    (Array.isArray(cells) ? cells : []).forEach((c, i) => tr.append(cell(tag || "td", c, i === last ? "root" : null)));
    return tr;
  };
  const body = el("tbody");
  body.append(line(head, "hh"));
  rows.forEach((row, r) => {
    const tr = line(row, r === rows.length - 1 ? "hb" : "hm");
    if (r === rows.length - 1 && tr.children.length > 1) tr.children[tr.children.length - 2].classList.add("rem");
    body.append(tr);
  });
  t.append(body);
  return t;
}

function genericTable(tab) {
  const t = el("table", "tab generic");
  const hr = el("tr");
  (Array.isArray(tab.head) ? tab.head : []).forEach((h) => hr.append(cell("th", h)));
  t.append(el("thead"));
  t.tHead.append(hr);
  const body = el("tbody");
  (Array.isArray(tab.rows) ? tab.rows : []).forEach((row) => {
    const tr = el("tr");
    (Array.isArray(row) ? row : []).forEach((c) => tr.append(cell("td", c)));
    body.append(tr);
  });
  t.append(body);
  return t;
}

function tableOf(tab, variable) {
  const wrap = el("div", "tabwrap");
  const cls = tab && tab.cls;
  wrap.append(cls === "sign" ? signTable(tab, variable) : cls === "horner" ? hornerTable(tab) : genericTable(tab || {}));
  return wrap;
}

function stepItem(step, variable) {
  const li = el("li", step.sub ? "sub" : null);
  if (step.t) li.append(richInto(el("div", "st"), step.t));
  if (step.tab && typeof step.tab === "object") li.append(tableOf(step.tab, variable));
  if (typeof step.m === "string" && step.m.trim() !== "") li.append(mathNode(step.m, true));
  return li;
}

const CAS_WHY = "Κάποιο βήμα έγινε από το σύστημα υπολογιστικής άλγεβρας (SymPy) και όχι με σχολική μέθοδο.";

// The nodes of a solved result, in order: the exercise as read, the cas marker, the steps,
// the answer, the check and the note.
export function resultNodes(res, text) {
  const nodes = [];
  if (typeof res.input === "string" && res.input !== "") {
    const box = el("div", "exin");
    box.append(el("div", "olbl", "Η άσκηση όπως τη διάβασα"), mathNode(res.input, true));
    nodes.push(box);
  }
  if (res.cas === true) {
    // A disclosure, so that touch and keyboard users can read why too.
    const tag = el("details", "castag");
    tag.append(el("summary", null, "με τη βοήθεια του υπολογιστή"), el("p", "caswhy", CAS_WHY));
    nodes.push(tag);
  }
  const steps = Array.isArray(res.steps) ? res.steps : [];
  if (steps.length) {
    const ol = el("ol", "exsteps");
    const variable = unknownOf(text);
    for (const s of steps) if (s && typeof s === "object") ol.append(stepItem(s, variable));
    nodes.push(ol);
  }
  if (typeof res.final === "string" && res.final !== "") {
    const box = el("div", "exans");
    box.append(el("div", "olbl", "Απάντηση"), answerNode(res.final));
    nodes.push(box);
  }
  if (typeof res.check === "string" && res.check !== "") nodes.push(richInto(el("div", "check"), res.check));
  if (typeof res.note === "string" && res.note !== "") nodes.push(richInto(el("div", "note"), res.note));
  return nodes;
}

// ---- boxes that scroll sideways -------------------------------------------------------------

const SCROLLERS = ".mathd, .tabwrap";

// Marks a box that holds more than it shows: "more-r" / "more-l" fade the edge that hides
// something, and the box takes the keyboard focus so that arrow keys scroll it.
function mark(box) {
  const over = box.scrollWidth - box.clientWidth > 1;
  const left = over && box.scrollLeft > 1;
  const right = over && box.scrollLeft < box.scrollWidth - box.clientWidth - 1;
  box.classList.toggle("scrolls", over);
  box.classList.toggle("more-l", left);
  box.classList.toggle("more-r", right);
  if (over) {
    box.tabIndex = 0;
    box.setAttribute("role", "group");
    box.setAttribute("aria-label", "Κύλισε οριζόντια για να δεις όλο τον τύπο");
  } else if (box.hasAttribute("tabindex")) {
    for (const a of ["tabindex", "role", "aria-label"]) box.removeAttribute(a);
  }
}

export function markScrolling(root) {
  for (const box of root.querySelectorAll(SCROLLERS)) {
    if (!box.dataset.watched) {
      box.dataset.watched = "1";
      box.addEventListener("scroll", () => mark(box), { passive: true });
    }
    mark(box);
  }
}

export function watchScrolling(root) {
  let frame = 0;
  const again = () => {
    cancelAnimationFrame(frame);
    frame = requestAnimationFrame(() => markScrolling(root));
  };
  if (typeof ResizeObserver === "function") new ResizeObserver(again).observe(root);
  window.addEventListener("resize", again);
  return again;
}
