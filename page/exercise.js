// The exercise's fixed tables and its link, shared by the solver page and the desktop adapter.
// A classic script, loaded before the adapter: it sets window.ZelvoExercise. Everything keyed
// by outside text (a link, a stored value, an assistant's arguments) is looked up by own
// property only, so "constructor" or "__proto__" is just an unknown name.
(function () {
  "use strict";

  var ALL = ["gym", "l1", "l2", "l3"];
  var LEVELS = ALL.slice();
  var LEVEL_NAMES = { gym: "Γυμνάσιο", l1: "Α΄ Λυκείου", l2: "Β΄ Λυκείου", l3: "Γ΄ Λυκείου" };
  var LEVEL_SHORT = { gym: "Γυμν.", l1: "Α΄ Λυκ.", l2: "Β΄ Λυκ.", l3: "Γ΄ Λυκ." };

  // name: the kind's button; noun: the kind in a sentence; at: the levels that offer it.
  var KINDS = {
    expr: { name: "Παράσταση", noun: "παράσταση", at: ALL },
    eq: { name: "Εξίσωση", noun: "εξίσωση", at: ALL },
    ineq: { name: "Ανίσωση", noun: "ανίσωση", at: ALL },
    sys: { name: "Σύστημα", noun: "σύστημα", at: ALL },
    lim: { name: "Όριο", noun: "όριο", at: ["l3"] },
    der: { name: "Παράγωγος", noun: "παράγωγος", at: ["l3"] },
    int: { name: "Ολοκλήρωμα", noun: "ολοκλήρωμα", at: ["l3"] }
  };
  var KIND_ORDER = ["expr", "eq", "ineq", "sys", "lim", "der", "int"];

  // The fields beside the text: the choices of each choice field; the free ones.
  var CHOICES = {
    op: ["auto", "factor", "simplify"],
    method: ["auto", "sub", "elim", "det"],
    side: ["", "-", "+"],
    order: ["1", "2", "3"]
  };
  var FREE = ["at", "lo", "hi"];
  var FIELDS = ["op", "method", "side", "order", "at", "lo", "hi"];

  // One limit per field, in characters (code points), wherever the field is read or typed.
  var TEXT_MAX = 500;
  var FIELD_MAX = 40;

  var has = Object.prototype.hasOwnProperty;
  function own(table, key) {
    return typeof key === "string" && has.call(table, key);
  }
  function isLevel(v) { return own(LEVEL_NAMES, v); }
  function isKind(v) { return own(KINDS, v); }
  function offered(kind, level) {
    return isKind(kind) && isLevel(level) && KINDS[kind].at.indexOf(level) >= 0;
  }
  function isChoice(field, value) {
    return own(CHOICES, field) && CHOICES[field].indexOf(value) >= 0;
  }

  function length(s) {
    return Array.from(String(s)).length;
  }
  function cut(s, n) {
    var chars = Array.from(String(s));
    return chars.length > n ? chars.slice(0, n).join("") : String(s);
  }

  function enc(v) {
    return encodeURIComponent(String(v).replace(/\r\n|\r|\n/g, ";;")).replace(/%20/g, "+");
  }

  // {level, kind, text, op, method, side, order, at, lo, hi} -> "#/l1?k=eq&q=..."
  function linkOf(ex) {
    ex = ex || {};
    var level = ex.level || "l3";
    var parts = ["k=" + enc(ex.kind == null ? "" : ex.kind), "q=" + enc(ex.text == null ? "" : ex.text)];
    FIELDS.forEach(function (f) {
      var v = ex[f];
      if (v != null && v !== "") parts.push(f + "=" + enc(v));
    });
    return "#/" + level + "?" + parts.join("&");
  }

  var LINK = /^#\/?(gym|l1|l2|l3)?\?([\s\S]*)$/;

  // Reads an exercise link: null when it is not one; {level} (null when the link names none)
  // when it holds no exercise to take; else {level, kind, text, and the valid fields}. A link
  // without a level is read at `level` (the adapter's "l3", the page's chosen one). The first of
  // repeated fields counts; a value that does not decode is skipped.
  function readLink(h, level) {
    var m = LINK.exec(String(h == null ? "" : h));
    if (!m) return null;
    var vals = Object.create(null);
    m[2].split("&").forEach(function (pair) {
      if (!pair) return;
      var i = pair.indexOf("=");
      var key = i < 0 ? pair : pair.slice(0, i);
      var v;
      try {
        v = decodeURIComponent((i < 0 ? "" : pair.slice(i + 1)).replace(/\+/g, " "));
      } catch (e) {
        return;
      }
      if (!(key in vals)) vals[key] = cut(v.replace(/;;/g, "\n"), TEXT_MAX);
    });
    var out = { level: m[1] || null };
    var at = m[1] || (isLevel(level) ? level : "l3");
    var kind = vals.k;
    if (!offered(kind, at) || vals.q == null) return out;
    out.level = at;
    out.kind = kind;
    out.text = vals.q.trim();
    Object.keys(CHOICES).forEach(function (f) {
      if (vals[f] != null && isChoice(f, vals[f])) out[f] = vals[f];
    });
    FREE.forEach(function (f) {
      if (vals[f] != null) out[f] = cut(vals[f], FIELD_MAX);
    });
    return out;
  }

  function freeze(o) {
    Object.keys(o).forEach(function (k) {
      if (o[k] && typeof o[k] === "object") freeze(o[k]);
    });
    return Object.freeze(o);
  }

  window.ZelvoExercise = freeze({
    LEVELS: LEVELS,
    LEVEL_NAMES: LEVEL_NAMES,
    LEVEL_SHORT: LEVEL_SHORT,
    KINDS: KINDS,
    KIND_ORDER: KIND_ORDER,
    CHOICES: CHOICES,
    FREE: FREE,
    FIELDS: FIELDS,
    TEXT_MAX: TEXT_MAX,
    FIELD_MAX: FIELD_MAX,
    own: own,
    isLevel: isLevel,
    isKind: isKind,
    offered: offered,
    isChoice: isChoice,
    length: length,
    cut: cut,
    linkOf: linkOf,
    readLink: readLink
  });
})();
