// Assistant side of the desktop page: the Model Context Protocol answered inside the page, the
// application's tools with an engine worker of their own, and the assistant settings dialog.
//
// The shell hands every message to window.__etMCP(number, body) and takes the answer back with
// the command mcp_reply {id: number, body}. Adds to the adapter's objects:
//   window.__etMCP          one protocol message from the shell;
//   EtDesktop.mcp(def)      declares the tools (messages that came earlier wait for it);
//   __etDesktop.showMcp()   the settings dialog of the menu «Βοηθοί AI» → «Διακομιστής MCP…».
// Does nothing outside the program (no EtDesktop).
(function () {
  "use strict";

  var D = window.EtDesktop;
  if (!D || typeof D.invoke !== "function") return;
  var APP = D.app || window.__ET_APP__ || {};
  var SITE = typeof APP.site === "string" ? APP.site : "";

  var VERSIONS = ["2025-06-18", "2025-03-26", "2024-11-05"];
  // The kinds and levels, shared with the page (exercise.js).
  var X = window.ZelvoExercise;
  var LEVEL_NAMES = X.LEVEL_NAMES;
  var KIND_NAMES = {};
  X.KIND_ORDER.forEach(function (k) { KIND_NAMES[k] = X.KINDS[k].noun; });
  var KINDS = X.KIND_ORDER.slice();
  var L3_ONLY = KINDS.filter(function (k) { return !X.offered(k, "l2"); });
  var OPTIONAL = ["op", "method", "side", "order", "at", "lo", "hi"];

  function errText(e) {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    return String(e);
  }

  function plain(html) {
    if (typeof D.plain === "function") return D.plain(html);
    return String(html == null ? "" : html)
      .replace(/<br\s*\/?>/gi, "\n").replace(/<[^>]*>/g, "")
      .replace(/&nbsp;/g, " ").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
  }

  function isObject(v) {
    return v !== null && typeof v === "object" && !Array.isArray(v);
  }

  // ---- the protocol ----

  var def = null;
  var waiting = [];

  function ParamsError(message) {
    this.message = message;
  }

  function reply(id, result) {
    return JSON.stringify({ jsonrpc: "2.0", id: id, result: result });
  }

  function failure(id, code, message) {
    return JSON.stringify({ jsonrpc: "2.0", id: id, error: { code: code, message: message } });
  }

  function allTools() {
    var tools = (def && Array.isArray(def.tools) ? def.tools : []).slice();
    if (typeof D.makePdf === "function") tools.push(PDF_TOOL);
    return tools;
  }

  function wrapOutcome(value) {
    var items = [];
    (Array.isArray(value) ? value : [value]).forEach(function (v) {
      if (v === undefined) return;
      if (typeof v === "string") items.push({ type: "text", text: v });
      else if (isObject(v) && v.image != null) {
        items.push({ type: "image", data: v.image, mimeType: v.mimeType || "image/png" });
      } else if (isObject(v) && v.text != null) items.push({ type: "text", text: String(v.text) });
      else items.push({ type: "text", text: JSON.stringify(v, null, 1) });
    });
    return { content: items, isError: false };
  }

  function params(msg) {
    if (msg.params === undefined || msg.params === null) return {};
    if (!isObject(msg.params)) throw new ParamsError("Invalid params: params must be an object");
    return msg.params;
  }

  function callTool(p) {
    var name = p.name;
    var tool = allTools().filter(function (t) { return t.name === name; })[0];
    if (!tool) throw new ParamsError("Unknown tool: " + name);
    var args = p.arguments === undefined || p.arguments === null ? {} : p.arguments;
    if (!isObject(args)) throw new ParamsError("Invalid params: arguments must be an object");
    return Promise.resolve().then(function () { return tool.run(args); }).then(wrapOutcome, function (e) {
      return { content: [{ type: "text", text: errText(e) }], isError: true };
    });
  }

  var METHODS = {
    "initialize": function (p) {
      var asked = p.protocolVersion;
      return {
        protocolVersion: VERSIONS.indexOf(asked) >= 0 ? asked : VERSIONS[0],
        capabilities: { tools: { listChanged: false }, prompts: { listChanged: false } },
        serverInfo: {
          name: APP.slug || "app",
          title: (APP.title || "") + " (" + (APP.product || "") + ")",
          version: APP.version || "0"
        },
        instructions: (def && def.instructions) || ""
      };
    },
    "ping": function () { return {}; },
    "tools/list": function () {
      return {
        tools: allTools().map(function (t) {
          return {
            name: t.name, title: t.title, description: t.description,
            inputSchema: t.inputSchema || { type: "object", properties: {} },
            annotations: t.annotations
          };
        })
      };
    },
    "tools/call": callTool,
    "prompts/list": function () {
      var prompts = def && Array.isArray(def.prompts) ? def.prompts : [];
      return {
        prompts: prompts.map(function (p) {
          return { name: p.name, title: p.title, description: p.description, arguments: p.arguments || [] };
        })
      };
    },
    "prompts/get": function (p) {
      var prompts = def && Array.isArray(def.prompts) ? def.prompts : [];
      var prompt = prompts.filter(function (x) { return x.name === p.name; })[0];
      if (!prompt) throw new ParamsError("Unknown prompt");
      var args = isObject(p.arguments) ? p.arguments : {};
      return {
        description: prompt.description,
        messages: [{ role: "user", content: { type: "text", text: String(prompt.text(args)) } }]
      };
    },
    "resources/list": function () { return { resources: [] }; },
    "resources/templates/list": function () { return { resourceTemplates: [] }; }
  };

  // One message in, the reply text out (null: nothing to send back).
  function answer(text) {
    var msg;
    try {
      msg = JSON.parse(text);
    } catch (e) {
      return Promise.resolve(failure(null, -32700, "Parse error"));
    }
    if (Array.isArray(msg)) return Promise.resolve(failure(null, -32600, "Batches are not supported"));
    if (!isObject(msg)) return Promise.resolve(failure(null, -32600, "Invalid Request"));
    var notification = !Object.prototype.hasOwnProperty.call(msg, "id");
    var id = notification || msg.id === undefined ? null : msg.id;
    if (notification) return Promise.resolve(null);
    // A failure after the message was read keeps its id, so the client can match it.
    var has = function (k) { return Object.prototype.hasOwnProperty.call(msg, k); };
    if (!has("method")) {
      // A client's response to a request of ours needs no answer.
      if (has("result") || has("error")) return Promise.resolve(null);
      return Promise.resolve(failure(id, -32600, "Invalid Request: the member \"method\" is missing"));
    }
    if (typeof msg.method !== "string") {
      return Promise.resolve(failure(id, -32600, "Invalid Request: the member \"method\" must be a string"));
    }
    return Promise.resolve().then(function () {
      var method = msg.method;
      var fn = Object.prototype.hasOwnProperty.call(METHODS, method) ? METHODS[method] : null;
      if (!fn) return failure(id, -32601, "Method not found: " + method);
      return Promise.resolve(fn(params(msg))).then(function (result) { return reply(id, result); });
    }).catch(function (e) {
      if (e instanceof ParamsError) return failure(id, -32602, e.message);
      return failure(id, -32603, errText(e));
    });
  }

  function handle(number, body) {
    answer(String(body)).then(function (out) {
      return D.invoke("mcp_reply", { id: number, body: out });
    }).catch(function () { /* the shell's wait ends by its own deadline */ });
  }

  // The shell hands a message over again when it hears nothing back (a script queued while
  // the page loaded is lost): each number is answered once per page.
  var seen = new Set();
  window.__etMCP = function (number, body) {
    if (seen.has(number)) return;
    seen.add(number);
    if (seen.size > 10000) seen.delete(seen.values().next().value);
    if (def) handle(number, body);
    else waiting.push([number, body]);
  };

  D.mcp = function (declaration) {
    def = declaration || { tools: [] };
    var list = waiting;
    waiting = [];
    list.forEach(function (m) { handle(m[0], m[1]); });
  };

  // ---- the assistant engine worker ----

  var IDLE_MS = 600000;
  var START_MS = 120000;
  var engine = { worker: null, start: null, pending: new Map(), counter: 0, idle: null };

  function stopEngine() {
    var w = engine.worker;
    engine.worker = null;
    engine.start = null;
    if (w) {
      try { w.terminate(); } catch (e) { /* already gone */ }
    }
    var pending = engine.pending;
    engine.pending = new Map();
    pending.forEach(function (p) {
      clearTimeout(p.timer);
      p.reject(new Error("Η μηχανή σταμάτησε."));
    });
  }

  function startEngine() {
    if (engine.start) return engine.start;
    var w;
    try {
      // Through engine-start.js, which hands it the program's files when the program offers them.
      var early = window.__zelvoEngineStart;
      w = early && early.url === "w.js" && typeof early.spawn === "function"
        ? early.spawn() : new Worker("w.js", { type: "module" });
    } catch (e) {
      return Promise.reject(new Error("Δεν ξεκίνησε η μηχανή."));
    }
    engine.worker = w;
    var started = new Promise(function (resolve, reject) {
      var ready = false;
      // A runtime that never loads would hang every request: give up after a while.
      var limit = setTimeout(function () {
        if (engine.worker !== w) return;
        reject(new Error("Η μηχανή δεν φόρτωσε: άργησε πολύ."));
        stopEngine();
      }, START_MS);
      w.addEventListener("message", function (ev) {
        var m = ev.data || {};
        if (m.type === "ready") {
          ready = true;
          clearTimeout(limit);
          resolve(w);
        } else if (m.type === "fatal") {
          clearTimeout(limit);
          reject(new Error("Η μηχανή δεν φόρτωσε: " + m.msg));
          if (engine.worker === w) stopEngine();
        } else if (m.type === undefined && engine.pending.has(m.id)) {
          var p = engine.pending.get(m.id);
          engine.pending.delete(m.id);
          clearTimeout(p.timer);
          var out;
          try {
            out = JSON.parse(m.out);
          } catch (e) {
            p.reject(new Error("Κάτι πήγε στραβά."));
            return;
          }
          p.resolve(out);
        }
      });
      w.addEventListener("error", function (ev) {
        if (ev && ev.preventDefault) ev.preventDefault();
        clearTimeout(limit);
        if (!ready) reject(new Error("Η μηχανή δεν φόρτωσε."));
        if (engine.worker === w) stopEngine();
      });
    });
    engine.start = started;
    started.catch(function () { /* each ask reports it */ });
    return started;
  }

  function ask(request, timeout) {
    var ms = timeout || 60000;
    clearTimeout(engine.idle);
    engine.idle = setTimeout(stopEngine, IDLE_MS);
    return startEngine().then(function (w) {
      return new Promise(function (resolve, reject) {
        var id = ++engine.counter;
        var entry = { resolve: resolve, reject: reject, timer: null };
        entry.timer = setTimeout(function () {
          engine.pending.delete(id);
          stopEngine();
          reject(new Error("Ο υπολογισμός άργησε πολύ και σταμάτησε. Δοκίμασε κάτι πιο απλό ή γράψ' το αλλιώς."));
        }, ms);
        engine.pending.set(id, entry);
        w.postMessage({ id: id, q: JSON.stringify(request) });
      });
    });
  }

  // ---- the tools ----

  function checkExercise(args) {
    var kind = args.kind;
    if (KINDS.indexOf(kind) < 0) throw new Error("Άγνωστο είδος: " + kind);
    var text = typeof args.text === "string" ? args.text.trim() : "";
    if (!text) throw new Error("Λείπει το κείμενο της άσκησης.");
    var level = args.level == null || args.level === "" ? (L3_ONLY.indexOf(kind) >= 0 ? "l3" : "l1") : args.level;
    if (!Object.prototype.hasOwnProperty.call(LEVEL_NAMES, level)) throw new Error("Άγνωστη τάξη: " + level);
    if (L3_ONLY.indexOf(kind) >= 0 && level !== "l3") {
      throw new Error("Όρια, παράγωγοι και ολοκληρώματα: μόνο στη Γ΄ Λυκείου (level l3).");
    }
    var out = {};
    Object.keys(args).forEach(function (k) { out[k] = args[k]; });
    out.text = text;
    out.level = level;
    return out;
  }

  function capital(s) {
    return s.charAt(0).toUpperCase() + s.slice(1);
  }

  // A table cell: LaTeX between single "$", "|" escaped so it cannot split the Markdown row.
  function cell(c) {
    var s = c == null ? "" : String(c);
    if (/[\\^_]/.test(s) && s.indexOf("$") < 0) s = "$" + s + "$";
    return s.replace(/\|/g, "\\|");
  }

  function markdownTable(tab) {
    var head = Array.isArray(tab.head) ? tab.head : [];
    var rows = Array.isArray(tab.rows) ? tab.rows : [];
    if (tab.cls === "sign") {
      var h = ["x"];
      head.forEach(function (c, i) {
        if (i > 0) h.push("");
        h.push(c);
      });
      head = h;
      rows = rows.map(function (r) {
        r = Array.isArray(r) ? r : [];
        return [r[0], ""].concat(r.slice(1), [""]);
      });
    }
    function line(cells) {
      return "| " + cells.map(cell).join(" | ") + " |";
    }
    var out = [line(head), "|" + head.map(function () { return "---"; }).join("|") + "|"];
    rows.forEach(function (r) { out.push(line(Array.isArray(r) ? r : [])); });
    return out;
  }

  function solutionText(ex, res) {
    if (!res || !res.ok) throw new Error(plain(res && res.err));
    var lines = [capital(KIND_NAMES[ex.kind]) + " (" + LEVEL_NAMES[ex.level] + "): " + ex.text, "", "Λύση βήμα βήμα:"];
    var n = 0;
    (Array.isArray(res.steps) ? res.steps : []).forEach(function (st) {
      var sub = !!st.sub;
      var prefix = sub ? "   - " : ++n + ". ";
      var text = st.t ? plain(st.t) : "";
      if (text) lines.push(prefix + text);
      if (st.m) lines.push((text ? (sub ? "     " : "   ") : prefix) + "$$" + st.m + "$$");
      if (st.tab) {
        lines.push("");
        lines.push.apply(lines, markdownTable(st.tab));
        lines.push("");
      }
    });
    if (res.final) {
      lines.push("");
      lines.push("Αποτέλεσμα: $$" + res.final + "$$");
    }
    if (res.check) {
      var check = plain(res.check);
      lines.push(/^(Επαλήθευση|Έλεγχος)/.test(check) ? check : "Επαλήθευση: " + check);
    }
    if (res.note) lines.push("Σημείωση: " + plain(res.note));
    if (res.cas) {
      lines.push("");
      lines.push("(Κάποιο βήμα έγινε με τον υπολογιστή, όχι «σχολικά».)");
    }
    return lines.join("\n");
  }

  function engineRequest(ex) {
    var q = { kind: ex.kind, text: ex.text, level: ex.level };
    OPTIONAL.forEach(function (f) {
      if (ex[f] != null && ex[f] !== "") q[f] = String(ex[f]);
    });
    if (ex.kind === "lim" && q.at == null) q.at = "0";
    return q;
  }

  function solve(args) {
    var ex = checkExercise(args);
    // Within the stdio bridge's wait for an answer (29 s).
    return ask(engineRequest(ex), 25000).then(function (res) { return solutionText(ex, res); });
  }

  function linkOf(ex) {
    return typeof D.linkOf === "function" ? D.linkOf(ex) : X.linkOf(ex);
  }

  function showInApp(args) {
    var ex = checkExercise(args);
    var link = linkOf(ex);
    window.location.hash = link;
    return "Άνοιξε στο παράθυρο (" + LEVEL_NAMES[ex.level] + ", " + KIND_NAMES[ex.kind] + "): " + ex.text +
      "\nΣύνδεσμος για το site: " + SITE + "/" + link;
  }

  function checkInput(args) {
    var text = typeof args.text === "string" ? args.text : "";
    return ask({ kind: "preview", of: args.kind || "expr", text: text }, 15000).then(function (res) {
      if (!res || !res.ok) throw new Error(res && res.err ? plain(res.err) : "Δεν διαβάζεται.");
      return JSON.stringify(res);
    });
  }

  function exportPdf(args) {
    var a = { dialog: false, open: args.open === true, path: typeof args.path === "string" && args.path ? args.path : null };
    return D.makePdf(a).then(function (path) {
      return path ? "Γράφτηκε το PDF: " + path : "Το PDF δεν γράφτηκε.";
    });
  }

  var KIND_PROP = {
    type: "string", enum: KINDS,
    description: "expr = παράσταση (πράξεις, παραγοντοποίηση, απλοποίηση), eq = εξίσωση, ineq = ανίσωση, sys = σύστημα, lim = όριο, der = παράγωγος, int = ολοκλήρωμα (lim, der, int μόνο Γ΄ Λυκείου)"
  };
  var TEXT_PROP = {
    type: "string",
    description: "Όπως στο τετράδιο: «3(x−2) = x/2 + 4», «x^2 − 5x + 6 ≤ 0», «ημ2x = 1/2», «x^2 e^x», «ln x», «√(x+1)», «|x−2|». Σύστημα: μία εξίσωση σε κάθε γραμμή. Όριο, παράγωγος, ολοκλήρωμα: μόνο η συνάρτηση."
  };
  var EXERCISE = {
    type: "object",
    properties: {
      kind: KIND_PROP,
      text: TEXT_PROP,
      level: {
        type: "string", enum: X.LEVELS.slice(),
        description: "Τάξη: gym = Γυμνάσιο, l1 = Α΄, l2 = Β΄, l3 = Γ΄ Λυκείου. Η λύση χρησιμοποιεί μόνο ό,τι διδάσκεται ως αυτήν. Προεπιλογή: l3 για όριο/παράγωγο/ολοκλήρωμα, αλλιώς l1."
      },
      op: { type: "string", enum: ["auto", "factor", "simplify"], description: "Μόνο για παράσταση: πράξεις (auto), παραγοντοποίηση, απλοποίηση" },
      method: { type: "string", enum: ["auto", "sub", "elim", "det"], description: "Μόνο για σύστημα: αντικατάσταση, αντίθετοι συντελεστές, ορίζουσες" },
      at: { type: "string", description: "Όριο: το σημείο (π.χ. 2, +∞, -∞). Παράγωγος: σημείο για την τιμή f′(x₀) (προαιρετικό)" },
      side: { type: "string", enum: ["", "-", "+"], description: "Όριο: από αριστερά (-) ή δεξιά (+)" },
      order: { type: "string", enum: ["1", "2", "3"], description: "Παράγωγος: τάξη" },
      lo: { type: "string", description: "Ολοκλήρωμα: κάτω άκρο (κενό = αόριστο)" },
      hi: { type: "string", description: "Ολοκλήρωμα: άνω άκρο" }
    },
    required: ["kind", "text"]
  };

  var PDF_TOOL = {
    name: "export_pdf",
    title: "Εξαγωγή σε PDF",
    description: "Γράφει σε PDF ό,τι δείχνει τώρα το παράθυρο της εφαρμογής, όπως η εκτύπωσή της (η άσκηση με τη λύση της). Άνοιξε πρώτα στο παράθυρο αυτό που θέλεις (με τα εργαλεία που ανοίγουν στο παράθυρο). Χωρίς path γράφεται στα Έγγραφα, στον φάκελο της εφαρμογής, με τον τίτλο της άσκησης. Επιστρέφει τη διαδρομή του αρχείου.",
    inputSchema: {
      type: "object",
      properties: {
        path: { type: "string", description: "Πού (προαιρετικό): απόλυτη διαδρομή ή ~/…, μέσα στον φάκελο του χρήστη, με κατάληξη .pdf" },
        open: { type: "boolean", description: "Να ανοίξει το PDF μετά (προεπιλογή όχι)" }
      }
    },
    annotations: { readOnlyHint: false, destructiveHint: false, openWorldHint: false },
    run: exportPdf
  };

  var TOOLS = [
    {
      name: "solve",
      title: "Λύση βήμα βήμα",
      description: "Λύνει βήμα βήμα μια άσκηση (παράσταση, εξίσωση, ανίσωση, σύστημα, όριο, παράγωγος, ολοκλήρωμα) με τα εργαλεία της τάξης και επαληθεύει το αποτέλεσμα.",
      inputSchema: EXERCISE,
      run: solve
    },
    {
      name: "show_in_app",
      title: "Άνοιγμα στο παράθυρο",
      description: "Ανοίγει την άσκηση στο παράθυρο του Zelvo και τη λύνει εκεί, για να τη δει ο μαθητής. Ίδια πεδία με το solve.",
      inputSchema: EXERCISE,
      run: showInApp
    },
    {
      name: "check_input",
      title: "Πώς διαβάζεται η είσοδος",
      description: "Δείχνει πώς διάβασε ο Zelvo μια παράσταση ή εξίσωση (LaTeX), χωρίς λύση: για να ελέγξεις ότι γράφτηκε σωστά.",
      inputSchema: { type: "object", properties: { text: TEXT_PROP, kind: KIND_PROP }, required: ["text"] },
      run: checkInput
    }
  ];

  // ---- the settings dialog ----

  var MCSS = [
    ".etm-wrap{position:fixed;inset:0;z-index:2147483000;background:rgba(0,0,0,.45);display:flex;",
    "align-items:center;justify-content:center}",
    ".etm{background:#fff;color:#1b1f24;border-radius:14px;padding:20px 22px;width:min(620px,calc(100vw - 32px));",
    "max-height:calc(100vh - 40px);overflow:auto;box-sizing:border-box;box-shadow:0 12px 40px rgba(0,0,0,.3);",
    "font:15px/1.5 system-ui,sans-serif}",
    ".etm h2{margin:0 0 8px;font-size:19px}.etm p{margin:0 0 12px}",
    ".etm-switch{display:flex;align-items:center;gap:8px;font-weight:600;margin:0 0 4px}",
    ".etm-status{margin:0 0 14px;color:#2f6b2f}.etm-status.off{color:#5b6470}.etm-status.err{color:#b42318}",
    ".etm-box{margin:0 0 12px}.etm-box h3{margin:0 0 4px;font-size:15px}",
    ".etm-box pre{margin:0 0 4px;padding:8px 10px;background:#f6f8fa;border:1px solid #d0d7de;border-radius:8px;",
    "white-space:pre-wrap;overflow-wrap:anywhere;font:12.5px/1.45 ui-monospace,monospace}",
    ".etm-hint{font-size:13px;color:#5b6470;margin:0 0 4px}",
    ".etm button{font:inherit;padding:5px 14px;border-radius:8px;border:1px solid #2563eb;background:#2563eb;color:#fff;cursor:pointer}",
    ".etm button.etm-light{background:transparent;color:#2563eb}",
    ".etm details{margin:8px 0 12px}.etm summary{cursor:pointer;font-weight:600}",
    ".etm-adv{display:flex;align-items:center;gap:10px;flex-wrap:wrap;margin:8px 0}",
    ".etm-adv input{width:7em;padding:5px 8px;border:1px solid #b8c0cc;border-radius:8px;font:inherit}",
    ".etm-row{display:flex;justify-content:flex-end}",
    "@media (prefers-color-scheme:dark){.etm{background:#1f2430;color:#e6e9ef}",
    ".etm-box pre{background:#151922;border-color:#3b4252}.etm-hint,.etm-status.off{color:#a3acb9}",
    ".etm-adv input{background:#151922;color:inherit;border-color:#3b4252}}"
  ].join("");

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  }

  function copyText(text) {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      return navigator.clipboard.writeText(text).catch(function () { return legacyCopy(text); });
    }
    return legacyCopy(text);
  }

  function legacyCopy(text) {
    var t = el("textarea");
    t.value = text;
    t.style.position = "fixed";
    t.style.opacity = "0";
    document.body.appendChild(t);
    t.select();
    try { document.execCommand("copy"); } finally { t.remove(); }
    return Promise.resolve();
  }

  // The key is shown cut short; the copy button copies it whole.
  function masked(key) {
    return key ? "••••••••" + key.slice(-4) : "";
  }

  function snippets(rec) {
    var name = rec.name || APP.slug || "app";
    var exe = rec.exe || "";
    var desktop = { mcpServers: {} };
    desktop.mcpServers[name] = { command: exe, args: ["--mcp-bridge"] };
    var url = "http://127.0.0.1:" + rec.port + "/mcp";
    var http = function (key) { return JSON.stringify({ url: url, headers: { Authorization: "Bearer " + key } }, null, 2); };
    return [
      {
        title: "Claude Desktop",
        text: JSON.stringify(desktop, null, 2),
        hint: "Στο αρχείο claude_desktop_config.json του Claude Desktop (Ρυθμίσεις → Developer → Edit Config), μέσα στο «mcpServers» αν υπάρχει ήδη."
      },
      { title: "Claude Code", text: "claude mcp add " + name + " -- \"" + exe + "\" --mcp-bridge", hint: "Στο τερματικό, μία φορά." },
      {
        title: "Άλλοι βοηθοί (HTTP, π.χ. LM Studio)",
        text: http(rec.key || ""),
        shown: http(masked(rec.key || "")),
        hint: "Στις ρυθμίσεις MCP του βοηθού. Το κλειδί φαίνεται κομμένο· η «Αντιγραφή» το δίνει ολόκληρο."
      }
    ];
  }

  var dialog = null;

  function closeDialog() {
    if (!dialog) return;
    window.removeEventListener("keydown", dialog.onKey, true);
    if (dialog.wrap.parentNode) dialog.wrap.parentNode.removeChild(dialog.wrap);
    dialog = null;
  }

  function renderDialog(rec, error) {
    var wrap = dialog ? dialog.wrap : el("div", "etm-wrap");
    wrap.textContent = "";
    var box = el("div", "etm");
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-label", "Βοηθοί AI (MCP)");
    box.appendChild(el("h2", null, "Βοηθοί AI (MCP)"));
    box.appendChild(el("p", null, "Βοηθοί τεχνητής νοημοσύνης όπως το Claude (Desktop ή Code) ή το LM Studio μπορούν να χρησιμοποιούν το " +
      (APP.title || "Zelvo") + " ως εργαλείο: μόνο από αυτόν τον υπολογιστή και μόνο με το κλειδί της εφαρμογής."));

    var sw = el("label", "etm-switch");
    var check = el("input");
    check.type = "checkbox";
    check.className = "etm-enabled";
    check.checked = !!rec.enabled;
    sw.appendChild(check);
    sw.appendChild(document.createTextNode("Διακομιστής MCP"));
    box.appendChild(sw);

    var status = el("p", "etm-status");
    var err = error || rec.error;
    if (err) {
      status.classList.add("err");
      status.textContent = err;
    } else if (rec.listening) {
      status.textContent = "Ακούει στο 127.0.0.1:" + rec.port;
    } else {
      status.classList.add("off");
      status.textContent = "Κλειστός";
    }
    box.appendChild(status);

    snippets(rec).forEach(function (s) {
      var b = el("div", "etm-box");
      b.appendChild(el("h3", null, s.title));
      b.appendChild(el("pre", null, s.shown || s.text));
      b.appendChild(el("p", "etm-hint", s.hint));
      var copy = el("button", "etm-light etm-copy", "Αντιγραφή");
      copy.type = "button";
      copy.addEventListener("click", function () {
        copyText(s.text).then(function () { copy.textContent = "Αντιγράφηκε"; });
      });
      b.appendChild(copy);
      box.appendChild(b);
    });

    var adv = el("details");
    adv.appendChild(el("summary", null, "Προχωρημένα"));
    var row = el("div", "etm-adv");
    var label = el("label", null, "Θύρα ");
    var port = el("input", "etm-port");
    port.type = "number";
    port.min = "1024";
    port.max = "65535";
    port.value = String(rec.port);
    label.appendChild(port);
    row.appendChild(label);
    var renew = el("button", "etm-light etm-renew", "Νέο κλειδί");
    renew.type = "button";
    row.appendChild(renew);
    adv.appendChild(row);
    adv.appendChild(el("p", "etm-hint", "Με νέο κλειδί, οι βοηθοί μέσω HTTP θέλουν το νέο κλειδί στις ρυθμίσεις τους· η γέφυρα (--mcp-bridge) το βρίσκει μόνη της."));
    if (dialog && dialog.advancedOpen) adv.open = true;
    box.appendChild(adv);

    var bottom = el("div", "etm-row");
    var close = el("button", "etm-close", "Κλείσιμο");
    close.type = "button";
    bottom.appendChild(close);
    box.appendChild(bottom);
    wrap.appendChild(box);

    function change(enabled, p, fresh) {
      if (dialog) dialog.advancedOpen = adv.open;
      D.invoke("mcp_configure", { enabled: enabled, port: p, renew: fresh }).then(function (r) {
        renderDialog(r, null);
      }, function (e) {
        renderDialog(rec, errText(e));
      });
    }
    check.addEventListener("change", function () { change(check.checked, rec.port, false); });
    port.addEventListener("change", function () {
      var v = Math.round(Number(port.value));
      if (!(v >= 1024 && v <= 65535)) {
        port.value = String(rec.port);
        return;
      }
      if (v !== rec.port) change(rec.enabled, v, false);
    });
    renew.addEventListener("click", function () { change(rec.enabled, rec.port, true); });
    close.addEventListener("click", closeDialog);

    if (!dialog) {
      var onKey = function (e) {
        if (e.key === "Escape") {
          e.preventDefault();
          closeDialog();
        }
      };
      dialog = { wrap: wrap, onKey: onKey, advancedOpen: false };
      window.addEventListener("keydown", onKey, true);
      var s = document.getElementById("etm-css");
      if (!s) {
        s = el("style");
        s.id = "etm-css";
        s.textContent = MCSS;
        (document.head || document.documentElement).appendChild(s);
      }
      (document.body || document.documentElement).appendChild(wrap);
    }
    check.focus();
  }

  function showMcp() {
    return D.invoke("mcp_settings", {}).then(function (rec) {
      renderDialog(rec, null);
    }, function (e) {
      D.message("Ο διακομιστής MCP δεν είναι διαθέσιμος: " + errText(e));
    });
  }

  if (window.__etDesktop) window.__etDesktop.showMcp = showMcp;

  // ---- the PDF of the solution ----

  var PCSS = [
    "#etPdfHead{display:none}",
    "@media print{@page{margin:14mm 12mm}",
    "html.et-pdf{--bg:#fff;--fg:#111;--card:#fff;--card2:#f3f4f6;--muted:#4b5563;--border:#d1d5db;",
    "-webkit-print-color-adjust:exact;print-color-adjust:exact}",
    "html.et-pdf,html.et-pdf body{background:#fff!important;color:#111!important}",
    "html.et-pdf body>*:not(main){display:none!important}",
    "html.et-pdf main>*:not(#view-home){display:none!important}",
    "html.et-pdf #view-home>*:not(#out):not(#etPdfHead){display:none!important}",
    "html.et-pdf #etPdfHead{display:block!important;border-bottom:1.5pt solid #111;margin:0 0 10pt;padding:0 0 6pt}",
    "html.et-pdf #etPdfHead h1{font-size:17pt;margin:0 0 3pt;color:#111}",
    "html.et-pdf #etPdfHead p{font-size:9.5pt;margin:0;color:#333}",
    "html.et-pdf #out{box-shadow:none!important;border:0!important;padding:0!important;background:#fff!important}",
    "html.et-pdf #out .exsteps>li,html.et-pdf #out .exans{break-inside:avoid;page-break-inside:avoid}}"
  ].join("");

  function escapeHtml(s) {
    return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
      .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
  }

  function siteHost() {
    try { return new URL(SITE).hostname; } catch (e) { return ""; }
  }

  function pause(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  // Waits for the solution of the exercise on screen (an exercise just opened is still being
  // solved), then shows only it under a header and prints.
  function preparePrint() {
    var page = window.__zelvoApp;
    var cur = page && typeof page.current === "function" ? page.current() : null;
    var out = document.getElementById("out");
    if (!cur || !out) return "Γράψε και λύσε πρώτα μια άσκηση: το PDF έχει τη λύση της.";
    var tries = 0;
    function waitSolution() {
      if (out.querySelector(".exsteps, .exans, .oerr") || tries >= 300) return Promise.resolve();
      tries++;
      return pause(200).then(waitSolution);
    }
    return waitSolution().then(function () {
      var err = out.querySelector(".oerr");
      if (err) return "Η άσκηση δεν λύθηκε: " + err.textContent;
      if (!out.querySelector(".exsteps, .exans")) {
        return "Λύσε πρώτα την άσκηση (κουμπί «Λύσε βήμα βήμα»): το PDF έχει τη λύση της.";
      }
      if (!document.getElementById("etp-css")) {
        var style = document.createElement("style");
        style.id = "etp-css";
        style.textContent = PCSS;
        (document.head || document.documentElement).appendChild(style);
      }
      var old = document.getElementById("etPdfHead");
      if (old) old.remove();
      var head = document.createElement("div");
      head.id = "etPdfHead";
      var date = new Date().toLocaleDateString("el-GR");
      head.innerHTML = "<h1>" + escapeHtml(cur.name) + "</h1><p>" +
        escapeHtml("Zelvo βήμα βήμα · " + (LEVEL_NAMES[cur.level] || cur.level || "") + " · " + date + " · " + siteHost()) +
        "</p>";
      out.parentNode.insertBefore(head, out);
      var root = document.documentElement;
      root.classList.add("et-pdf");
      var title = document.title;
      document.title = String(cur.name).slice(0, 80);
      function undo() {
        window.removeEventListener("afterprint", undo);
        head.remove();
        root.classList.remove("et-pdf");
        document.title = title;
      }
      window.addEventListener("afterprint", undo);
      window.print();
    });
  }

  if (typeof D.pdf === "function") D.pdf({ print: preparePrint });


  D.mcp({
    instructions: "Zelvo: άλγεβρα και ανάλυση Γυμνασίου–Λυκείου με λύση βήμα βήμα και εξήγηση σε κάθε βήμα, μόνο με ό,τι διδάσκεται στην τάξη (παραστάσεις, εξισώσεις, ανισώσεις, συστήματα, όρια, παράγωγοι, ολοκληρώματα). solve: η λύση ως κείμενο με LaTeX· show_in_app: η ίδια λύση ανοίγει και στο παράθυρο, για τον μαθητή. Η πρώτη λύση θέλει λίγα δευτερόλεπτα (φορτώνει η μηχανή). Γράφε στον μαθητή στα ελληνικά.",
    tools: TOOLS
  });
})();
