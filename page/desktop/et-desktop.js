// Desktop adapter: runs before the page inside the program and does nothing in a browser tab.
//
// It replaces what a browser tab does by itself (downloads, new tabs, alert and prompt, the
// service worker, share, printing) with shell commands, and exposes
//   window.__etDesktop  the functions the shell calls (menu actions, waiting files, updates);
//   window.EtDesktop    the API of the page's own desktop scripts.
// Both are plain objects: et-mcp.js, loaded at the end of the page, adds the assistant parts
// (window.__etMCP, EtDesktop.mcp, __etDesktop.showMcp).
//
// Commands are POSTed to ipc://localhost/<name> (http://ipc.localhost/<name> under the
// local-host form of the app address): JSON arguments, or raw bytes with their headers. A 2xx
// reply holds the JSON value; any other holds the error text as a JSON string.
(function () {
  "use strict";

  var SCHEME = "zelvo";
  var APP = window.__ET_APP__ || {};
  var SITE = typeof APP.site === "string" ? APP.site : "";
  var EXT = (APP.file && APP.file.ext) || "";
  // The kinds, levels and the exercise link, shared with the page (exercise.js, loaded first).
  var X = window.ZelvoExercise;

  var loc = window.location;
  var localHost = loc.hostname === SCHEME + ".localhost";
  if (loc.protocol !== SCHEME + ":" && !localHost) return;

  var IPC = localHost ? "http://ipc.localhost/" : "ipc://localhost/";
  var root = document.documentElement;
  root.classList.add("desktop-app");

  function errText(e) {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    return String(e);
  }

  function quiet(fn) {
    try { fn(); } catch (e) { /* a missing browser facility leaves the page working */ }
  }

  // ---- commands ----

  function isBytes(v) {
    return v instanceof ArrayBuffer || ArrayBuffer.isView(v) || (typeof Blob !== "undefined" && v instanceof Blob);
  }

  function invoke(cmd, args, options) {
    var raw = isBytes(args);
    var headers = {};
    var extra = (options && options.headers) || {};
    Object.keys(extra).forEach(function (k) { headers[k] = extra[k]; });
    headers["Content-Type"] = raw ? "application/octet-stream" : "application/json";
    var body = raw ? args : JSON.stringify(args === undefined || args === null ? {} : args);
    return fetch(IPC + encodeURIComponent(cmd), {
      method: "POST", headers: headers, body: body, cache: "no-store"
    }).then(function (r) {
      return r.text().then(function (t) {
        var v = null;
        if (t) {
          try { v = JSON.parse(t); } catch (e) { v = t; }
        }
        if (r.ok) return v;
        throw typeof v === "string" ? v : "the command " + cmd + " failed (" + r.status + ")";
      });
    }, function (e) {
      throw "the command channel is not reachable: " + errText(e);
    });
  }

  // ---- addresses ----

  var APP_ADDR = new RegExp("^(?:" + SCHEME + "://localhost|https?://" + SCHEME + "\\.localhost(?::\\d+)?)/?", "g");

  function toSite(text) {
    if (typeof text !== "string" || !SITE) return text;
    APP_ADDR.lastIndex = 0;
    return text.replace(APP_ADDR, SITE + "/");
  }

  function plain(html) {
    return String(html == null ? "" : html)
      .replace(/<br\s*\/?>/gi, "\n")
      .replace(/<[^>]*>/g, "")
      .replace(/&nbsp;/g, " ")
      .replace(/&lt;/g, "<")
      .replace(/&gt;/g, ">")
      .replace(/&amp;/g, "&");
  }

  // ---- the page dialog ----

  var CSS = [
    ".etd-wrap{position:fixed;inset:0;z-index:2147483000;background:rgba(0,0,0,.45);display:flex;",
    "align-items:center;justify-content:center}",
    ".etd{background:#fff;color:#1b1f24;border-radius:14px;padding:20px 22px;width:min(560px,calc(100vw - 32px));",
    "max-height:calc(100vh - 40px);overflow:auto;box-sizing:border-box;box-shadow:0 12px 40px rgba(0,0,0,.3);",
    "font:15px/1.5 system-ui,sans-serif}",
    ".etd p{margin:0 0 14px;white-space:pre-wrap;overflow-wrap:anywhere}",
    ".etd input{width:100%;box-sizing:border-box;margin:0 0 14px;padding:8px 10px;border:1px solid #b8c0cc;",
    "border-radius:8px;font:inherit;background:#f6f8fa;color:inherit}",
    ".etd-row{display:flex;justify-content:flex-end;gap:8px}",
    ".etd button{font:inherit;padding:7px 18px;border-radius:8px;border:1px solid #2563eb;background:#2563eb;",
    "color:#fff;cursor:pointer}",
    "@media (prefers-color-scheme:dark){.etd{background:#1f2430;color:#e6e9ef}",
    ".etd input{background:#151922;border-color:#3b4252}}"
  ].join("");

  function ensureStyle(id, css) {
    if (document.getElementById(id)) return;
    var s = document.createElement("style");
    s.id = id;
    s.textContent = css;
    (document.head || root).appendChild(s);
  }

  function message(text, value) {
    ensureStyle("etd-css", CSS);
    var wrap = document.createElement("div");
    wrap.className = "etd-wrap";
    var box = document.createElement("div");
    box.className = "etd";
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    var p = document.createElement("p");
    p.textContent = String(text == null ? "" : text);
    box.appendChild(p);
    var field = null;
    if (value != null) {
      field = document.createElement("input");
      field.type = "text";
      field.readOnly = true;
      field.value = toSite(String(value));
      box.appendChild(field);
    }
    var row = document.createElement("div");
    row.className = "etd-row";
    var ok = document.createElement("button");
    ok.type = "button";
    ok.className = "etd-ok";
    ok.textContent = "OK";
    row.appendChild(ok);
    box.appendChild(row);
    wrap.appendChild(box);

    var before = document.activeElement;
    function onTop() {
      var open = document.querySelectorAll(".etd-wrap");
      return open[open.length - 1] === wrap;
    }
    // One Escape closes the box on top, not every box that is open.
    function onKey(e) {
      if (e.key === "Escape" && onTop()) {
        e.preventDefault();
        close();
      }
    }
    // The focus goes to the box below, or back to where it was before the first box.
    function close() {
      window.removeEventListener("keydown", onKey, true);
      if (wrap.parentNode) wrap.parentNode.removeChild(wrap);
      var below = document.querySelectorAll(".etd-wrap .etd-ok");
      if (below.length) below[below.length - 1].focus();
      else if (before && before.isConnected && typeof before.focus === "function") before.focus();
    }
    ok.addEventListener("click", close);
    window.addEventListener("keydown", onKey, true);
    (document.body || root).appendChild(wrap);
    if (field) {
      field.focus();
      field.select();
    } else {
      ok.focus();
    }
  }

  // A short note at the foot of the window that goes by itself (a save that went well).
  var NCSS = ".etd-note{position:fixed;left:50%;bottom:20px;transform:translateX(-50%);z-index:2147482500;" +
    "background:#1f2430;color:#fff;border-radius:10px;padding:8px 16px;font:14px/1.4 system-ui,sans-serif;" +
    "box-shadow:0 6px 20px rgba(0,0,0,.25);pointer-events:none}";
  var noteTimer = 0;

  function notice(text) {
    ensureStyle("etd-note-css", NCSS);
    var el = document.getElementById("etd-note");
    if (!el) {
      el = document.createElement("div");
      el.id = "etd-note";
      el.className = "etd-note";
      el.setAttribute("role", "status");
      (document.body || root).appendChild(el);
    }
    el.textContent = String(text);
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () {
      if (el.parentNode) el.parentNode.removeChild(el);
    }, 2500);
  }

  // ---- exercise link and file ----

  // {level, kind, text, op, method, side, order, at, lo, hi} -> "#/l1?k=eq&q=..."
  function linkOf(ex) {
    return X.linkOf(ex);
  }

  function cut(s, n) {
    return X.cut(s, n);
  }

  // The page's reading of an exercise link: {level} alone when no exercise is taken from it,
  // null when it is not a link at all; a link without a level is read at l3.
  function readLink(h) {
    return X.readLink(h, "l3");
  }

  var LINK_START = /^#\/(gym|l1|l2|l3)\?/;

  function exerciseRecord(current) {
    var name = cut(String(current.name == null ? "" : current.name), 60);
    return { name: name, data: { app: APP.slug || "zelvo", v: 1, name: name, h: String(current.h) } };
  }

  // A record of this program whose link names an exercise the page offers: a known kind at a
  // level that has it, and a text to solve.
  function isExerciseRecord(data) {
    if (!data || typeof data !== "object" || Array.isArray(data) || data.app !== (APP.slug || "zelvo") ||
      typeof data.h !== "string" || !LINK_START.test(data.h)) return false;
    var ex = readLink(data.h);
    return !!ex && !!ex.kind && ex.text !== "";
  }

  // The proposed file name of an exercise.
  function fileName(name) {
    var s = String(name == null ? "" : name)
      .replace(/<=/g, "≤").replace(/>=/g, "≥")
      .replace(/</g, "＜").replace(/>/g, "＞")
      .replace(/\//g, "∕").replace(/\*/g, "·")
      .replace(/:/g, "")
      .replace(/[\\?"|#\r\n]/g, " ")
      .replace(/\s+/g, " ")
      .trim();
    s = cut(s, 80).trim();
    return s || "arxeio";
  }

  var fileDef = null;

  function utf8(text) {
    return new TextEncoder().encode(text);
  }

  function saveFile() {
    if (!fileDef || typeof fileDef.save !== "function") {
      message("Η εφαρμογή δεν αποθηκεύει ακόμα αρχεία.");
      return Promise.resolve(false);
    }
    return Promise.resolve()
      .then(function () { return fileDef.save(); })
      .then(function (got) {
        if (!got) return false;
        var name = fileName(got.name || APP.title || "arxeio");
        var bytes = utf8(JSON.stringify(got.data, null, 1));
        return invoke("save_file", bytes, { headers: { "X-File-Name": encodeURIComponent(name + "." + EXT) } });
      })
      .then(function (saved) {
        if (saved) notice("Η άσκηση αποθηκεύτηκε.");
        return saved;
      })
      .catch(function (e) {
        message("Η αποθήκευση δεν έγινε: " + errText(e));
        return false;
      });
  }

  // Opens one file's text: resolves to null when it opened, else to the message saying why not.
  function tryFile(name, text) {
    if (!fileDef || typeof fileDef.open !== "function") {
      return Promise.resolve("Η εφαρμογή δεν ανοίγει ακόμα αρχεία.");
    }
    var data;
    try {
      // A byte-order mark, as some editors write, is not part of the JSON.
      data = JSON.parse(String(text).replace(/^\uFEFF/, ""));
    } catch (e) {
      return Promise.resolve("Το «" + name + "» δεν διαβάζεται: δεν είναι αρχείο ." + EXT + ".");
    }
    return Promise.resolve()
      .then(function () { return fileDef.open(data, name); })
      .then(function () { return null; }, function (e) {
        return "Το «" + name + "» δεν άνοιξε: " + errText(e);
      });
  }

  function readFile(name, text) {
    return tryFile(name, text).then(function (refused) {
      if (refused) message(refused);
      return !refused;
    });
  }

  function openFile() {
    if (!EXT) return Promise.resolve(false);
    return invoke("open_file", { extensions: [EXT] }).then(function (got) {
      if (!got) return false;
      return readFile(got[0], got[1]);
    }, function (e) {
      message("Το άνοιγμα δεν έγινε: " + errText(e));
      return false;
    });
  }

  // Files of the command line, in order; every refusal goes into one message box.
  function openWaiting() {
    if (!fileDef) return Promise.resolve();
    return invoke("opened_files", {}).then(function (list) {
      var refusals = [];
      var chain = Promise.resolve();
      (list || []).forEach(function (item) {
        chain = chain.then(function () {
          if (item[2]) return "Το «" + item[0] + "» δεν διαβάστηκε: " + item[2];
          return tryFile(item[0], item[1]);
        }).then(function (refused) {
          if (refused) refusals.push(refused);
        });
      });
      return chain.then(function () {
        if (refusals.length === 1) message(refusals[0]);
        else if (refusals.length > 1) {
          message("Δεν άνοιξαν " + refusals.length + " αρχεία:\n\n" +
            refusals.map(function (r) { return "• " + r; }).join("\n"));
        }
      });
    }, function () { /* nothing waits, or the channel is gone */ });
  }

  function declareFile(def) {
    fileDef = def || null;
    return openWaiting();
  }

  // The solver page's own file handling: an exercise file holds the exercise link.
  function declareExerciseFiles() {
    var page = window.__zelvoApp;
    if (fileDef || !page || typeof page.current !== "function") return;
    declareFile({
      save: function () {
        var cur = page.current();
        if (!cur) {
          message("Γράψε πρώτα μια άσκηση.");
          return null;
        }
        return exerciseRecord(cur);
      },
      open: function (data) {
        if (!isExerciseRecord(data)) throw new Error("δεν είναι άσκηση του Zelvo");
        if (loc.hash === data.h) {
          window.dispatchEvent(new HashChangeEvent("hashchange"));
        } else {
          loc.hash = data.h;
        }
      }
    });
  }

  // An exercise link handed over by the shell (a link of the help): shown and solved here.
  function showLink(h) {
    var ex = readLink(h);
    if (!ex || !ex.kind) return false;
    if (loc.hash === h) window.dispatchEvent(new HashChangeEvent("hashchange"));
    else loc.hash = h;
    return true;
  }

  // ---- downloads, new windows ----

  var blobs = new Map();

  function saveDownload(href, name) {
    name = String(name || "");
    if (EXT && /\.json$/i.test(name)) name = name.replace(/(\.[A-Za-z]+)?\.json$/i, "." + EXT);
    var blob = blobs.get(href);
    return (blob ? Promise.resolve(blob) : fetch(href).then(function (r) { return r.blob(); }))
      .then(function (b) { return b.arrayBuffer(); })
      .then(function (buf) {
        return invoke("save_file", new Uint8Array(buf), {
          headers: { "X-File-Name": encodeURIComponent(name || APP.slug || "file") }
        });
      })
      .catch(function (e) {
        message("Η αποθήκευση δεν έγινε: " + errText(e));
        return false;
      });
  }

  function openPage(url) {
    var abs;
    try {
      abs = new URL(String(url), loc.href).href;
    } catch (e) {
      return;
    }
    invoke("open_page", { url: abs }).catch(function () {});
  }

  // What the shell does instead of the browser for a link, or false.
  function takeAnchor(a) {
    var href = a.getAttribute("href");
    if (href == null) return false;
    if (a.hasAttribute("download") && /^(blob|data):/i.test(a.href)) {
      saveDownload(a.href, a.getAttribute("download"));
      return true;
    }
    if ((a.getAttribute("target") || "").toLowerCase() === "_blank") {
      openPage(a.href);
      return true;
    }
    return false;
  }

  quiet(function () {
    var anchorClick = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!takeAnchor(this)) return anchorClick.call(this);
    };
  });

  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0) return;
    var a = e.target && e.target.closest ? e.target.closest("a") : null;
    if (a && takeAnchor(a)) e.preventDefault();
  }, true);

  quiet(function () {
    var create = URL.createObjectURL;
    var revoke = URL.revokeObjectURL;
    URL.createObjectURL = function (obj) {
      var u = create.call(URL, obj);
      if (typeof Blob !== "undefined" && obj instanceof Blob) blobs.set(u, obj);
      return u;
    };
    URL.revokeObjectURL = function (u) {
      revoke.call(URL, u);
      setTimeout(function () { blobs.delete(u); }, 60000);
    };
  });

  window.open = function (url) {
    if (url) openPage(url);
    return null;
  };

  // ---- alert, prompt, service worker, clipboard, share ----

  window.alert = function (text) { message(text); };
  window.prompt = function (text, value) {
    message(text, value == null ? "" : value);
    return null;
  };

  quiet(function () {
    var sw = navigator.serviceWorker;
    if (!sw) return;
    sw.register = function () { return new Promise(function () {}); };
    sw.getRegistrations().then(function (regs) {
      regs.forEach(function (r) { r.unregister().catch(function () {}); });
    }).catch(function () {});
  });

  quiet(function () {
    var cb = navigator.clipboard;
    if (!cb || typeof cb.writeText !== "function") return;
    var write = cb.writeText.bind(cb);
    cb.writeText = function (t) { return write(toSite(t)); };
  });

  quiet(function () {
    if (typeof Navigator !== "undefined") delete Navigator.prototype.share;
    Object.defineProperty(navigator, "share", { value: undefined, configurable: true });
  });

  // ---- PDF and printing ----

  var pdfDef = null;
  var pdfWanted = null;

  function pdfName() {
    var s = String(document.title || APP.title || "PDF")
      .replace(/<=/g, "≤").replace(/>=/g, "≥")
      .replace(/[\\/:*?"<>|#\r\n]/g, " ")
      .replace(/\s+/g, " ")
      .trim();
    return cut(s, 80);
  }

  function makePdf(args) {
    if (!pdfDef) return Promise.reject(new Error("Η εφαρμογή δεν βγάζει ακόμα PDF."));
    if (pdfWanted) return Promise.reject(new Error("Ετοιμάζεται ήδη ένα PDF."));
    return new Promise(function (resolve, reject) {
      var req = { args: args || {}, resolve: resolve, reject: reject, timer: null };
      pdfWanted = req;
      function fail(e) {
        if (pdfWanted !== req) return;
        clearTimeout(req.timer);
        pdfWanted = null;
        reject(e instanceof Error ? e : new Error(errText(e)));
      }
      Promise.resolve().then(function () { return pdfDef.print(); }).then(function (r) {
        if (typeof r === "string") return fail(r);
        if (pdfWanted === req) {
          req.timer = setTimeout(function () { fail("Δεν υπάρχει κάτι για PDF σε αυτή τη σελίδα."); }, 15000);
        }
      }, fail);
    });
  }

  function fire(type) {
    quiet(function () { window.dispatchEvent(new Event(type)); });
  }

  window.print = function () {
    fire("beforeprint");
    var req = pdfWanted;
    if (req) {
      pdfWanted = null;
      clearTimeout(req.timer);
      var args = {};
      Object.keys(req.args).forEach(function (k) { args[k] = req.args[k]; });
      args.name = req.args.name || pdfName();
      invoke("pdf_page", args).then(function (path) {
        fire("afterprint");
        req.resolve(path);
      }, function (e) {
        fire("afterprint");
        req.reject(new Error(errText(e)));
      });
      return;
    }
    invoke("print_page", {}).catch(function () {}).then(function () {
      setTimeout(function () { fire("afterprint"); }, 1500);
    });
  };

  // Ctrl+P prints, as in a browser tab (the web view has no key for it of its own).
  quiet(function () {
    window.addEventListener("keydown", function (e) {
      var key = String(e.key || "").toLowerCase();
      if (e.defaultPrevented || !(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || (key !== "p" && key !== "π")) return;
      e.preventDefault();
      window.print();
    });
  });

  function exportPdf() {
    return makePdf({ dialog: true, open: false, path: null }).catch(function (e) {
      message("Το PDF δεν έγινε: " + errText(e));
    });
  }

  // ---- updates ----

  var DOWNLOADS = "downloads.e-tovrika.gr/efarmoges";
  var updateRunning = false;
  var installing = false;
  var UCSS = [
    ".etu{position:fixed;right:16px;bottom:16px;z-index:2147482000;width:min(360px,calc(100vw - 32px));",
    "box-sizing:border-box;background:#fff;color:#1b1f24;border-radius:14px;padding:16px 18px;",
    "box-shadow:0 10px 32px rgba(0,0,0,.25);font:14px/1.45 system-ui,sans-serif}",
    ".etu b{display:block;margin-bottom:6px;font-size:15px}.etu p{margin:0 0 10px}",
    ".etu .etu-notes{white-space:pre-wrap;max-height:120px;overflow:auto;font-size:13px;opacity:.85}",
    ".etu .etu-err{color:#c62828}.etu-row{display:flex;justify-content:flex-end;gap:8px}",
    ".etu button{font:inherit;padding:6px 14px;border-radius:8px;border:1px solid #2563eb;background:#fff;",
    "color:#2563eb;cursor:pointer}.etu button.etu-main{background:#2563eb;color:#fff}",
    ".etu-bar{height:6px;border-radius:3px;background:#e3e8ef;overflow:hidden;margin:0 0 10px}",
    ".etu-fill{height:100%;width:0;background:#2563eb;transition:width .2s}",
    "@media (prefers-color-scheme:dark){.etu{background:#1f2430;color:#e6e9ef}.etu button{background:#1f2430}",
    ".etu-bar{background:#3b4252}}"
  ].join("");

  function card(build) {
    ensureStyle("etu-css", UCSS);
    var el = document.getElementById("etu");
    if (!el) {
      el = document.createElement("div");
      el.id = "etu";
      el.className = "etu";
      el.setAttribute("role", "status");
      (document.body || root).appendChild(el);
    }
    el.textContent = "";
    build(el);
    return el;
  }

  function add(parent, tag, text, cls) {
    var e = document.createElement(tag);
    if (text != null) e.textContent = text;
    if (cls) e.className = cls;
    parent.appendChild(e);
    return e;
  }

  function closeCard() {
    var el = document.getElementById("etu");
    if (el && el.parentNode) el.parentNode.removeChild(el);
  }

  function buttons(el, list) {
    var row = add(el, "div", null, "etu-row");
    var last = null;
    list.forEach(function (b) {
      last = add(row, "button", b[0], b[2] ? "etu-main" : "");
      last.type = "button";
      last.addEventListener("click", b[1]);
    });
    return last;
  }

  function install(version) {
    installing = true;
    card(function (el) {
      add(el, "b", "Ενημέρωση στην έκδοση " + version);
      add(el, "p", "Κατεβαίνει…", "etu-status");
      add(add(el, "div", null, "etu-bar"), "div", null, "etu-fill");
    });
    invoke("update_install", {}).then(function () {
      var s = document.querySelector("#etu .etu-status");
      if (s) s.textContent = "Η εφαρμογή ξανανοίγει…";
    }, function (e) {
      installing = false;
      card(function (el) {
        add(el, "b", "Η ενημέρωση δεν έγινε");
        add(el, "p", errText(e), "etu-err");
        add(el, "p", "Μπορείτε να κατεβάσετε τη νέα έκδοση από το " + DOWNLOADS + ".");
        buttons(el, [["Κλείσιμο", closeCard], ["Σελίδα λήψης", function () {
          openPage("https://" + DOWNLOADS);
          closeCard();
        }, true]]);
      });
    });
  }

  function checkUpdate(manual) {
    if (updateRunning) return Promise.resolve();
    updateRunning = true;
    var title = APP.title || "προγράμματος";
    return invoke("update_check", { auto: !manual }).then(function (got) {
      updateRunning = false;
      if (!got) {
        if (manual) message("Έχετε την τελευταία έκδοση του " + title + " (" + (APP.version || "") + ").");
        return;
      }
      var version = got[0];
      var notes = got[1];
      card(function (el) {
        add(el, "b", "Νέα έκδοση " + version);
        add(el, "p", "Υπάρχει νεότερη έκδοση του " + title + " (έχετε την " + (APP.version || "παλιότερη") +
          "). Με την ενημέρωση η εφαρμογή κλείνει και ξανανοίγει: αποθηκεύστε πρώτα ό,τι δουλεύετε.");
        if (notes) add(el, "p", notes, "etu-notes");
        buttons(el, [["Αργότερα", closeCard], ["Ενημέρωση", function () { install(version); }, true]]).focus();
      });
    }, function (e) {
      updateRunning = false;
      if (manual) {
        message("Ο έλεγχος για ενημερώσεις δεν έγινε. Είστε συνδεδεμένοι στο internet;\n\n" + errText(e));
      }
    });
  }

  function updateProgress(got, total) {
    if (!installing) return;
    var fill = document.querySelector("#etu .etu-fill");
    var status = document.querySelector("#etu .etu-status");
    if (total) {
      var p = Math.min(100, Math.round(got * 100 / total));
      if (fill) fill.style.width = p + "%";
      if (status) status.textContent = p < 100 ? "Κατεβαίνει… " + p + "%" : "Εγκαθίσταται…";
    } else if (status) {
      status.textContent = "Κατεβαίνει… " + (got / 1048576).toFixed(1) + " MB";
    }
  }

  // ---- file inputs of the page ----

  document.addEventListener("click", function (e) {
    var input = e.target;
    if (!EXT || !input || input.tagName !== "INPUT" || input.type !== "file") return;
    if (!/json/i.test(input.getAttribute("accept") || "")) return;
    e.preventDefault();
    invoke("open_file", { extensions: [EXT] }).then(function (got) {
      if (!got) return;
      var dt = new DataTransfer();
      dt.items.add(new File([got[1]], got[0], { type: "application/json" }));
      input.files = dt.files;
      input.dispatchEvent(new Event("change", { bubbles: true }));
    }, function (err) {
      message("Το άνοιγμα δεν έγινε: " + errText(err));
    });
  }, true);

  // ---- what the shell and the page call ----

  window.__etDesktop = {
    showMcp: function () { message("Ο διακομιστής MCP δεν είναι διαθέσιμος σε αυτή την έκδοση."); },
    plain: plain,
    toSite: toSite,
    message: message,
    openFile: openFile,
    saveFile: saveFile,
    openWaiting: openWaiting,
    showLink: showLink,
    exportPdf: exportPdf,
    checkUpdate: checkUpdate,
    updateProgress: updateProgress
  };

  window.EtDesktop = {
    app: APP,
    invoke: invoke,
    plain: plain,
    toSite: toSite,
    message: message,
    file: declareFile,
    pdf: function (def) { pdfDef = def || null; },
    makePdf: makePdf,
    linkOf: linkOf,
    readLink: readLink,
    fileName: fileName,
    exerciseRecord: exerciseRecord,
    isExerciseRecord: isExerciseRecord
  };

  // ---- the exercise kept over a reload ----
  // A crashed page is loaded again by the shell: the exercise being typed and the one whose
  // solution was shown come back. Kept in the view's session storage, which lives outside the
  // page's process and ends with the window.

  var DRAFT = "et:draft";
  var draftTimer = 0;
  var shown = null;

  function session() {
    try { return window.sessionStorage; } catch (e) { return null; }
  }

  function currentLink() {
    var page = window.__zelvoApp;
    try {
      var cur = page && typeof page.current === "function" ? page.current() : null;
      return cur ? String(cur.h) : null;
    } catch (e) {
      return null;
    }
  }

  function solutionShown() {
    var out = document.getElementById("out");
    return !!out && !out.hidden && !!out.querySelector(".exans, .oerr");
  }

  function keepDraft() {
    draftTimer = 0;
    var st = session();
    if (!st) return;
    quiet(function () { st.setItem(DRAFT, JSON.stringify({ typed: currentLink(), shown: shown })); });
  }

  function keepSoon() {
    if (!draftTimer) draftTimer = setTimeout(keepDraft, 250);
  }

  function sameExercise(a, b) {
    var x = readLink(a);
    var y = readLink(b);
    return !!x && !!y && x.level === y.level && x.kind === y.kind;
  }

  // Puts the typed text back into the input once the shown exercise is solved again.
  function restoreTyped(typed) {
    var ex = readLink(typed);
    var inp = document.getElementById("inp");
    if (!ex || !ex.kind || !inp) return;
    var t0 = Date.now();
    (function wait() {
      if (!solutionShown()) {
        if (Date.now() - t0 < 180000) setTimeout(wait, 200);
        return;
      }
      inp.value = ex.text;
      inp.dispatchEvent(new Event("input", { bubbles: true }));
    })();
  }

  function restoreDraft() {
    var st = session();
    var draft = null;
    quiet(function () { draft = JSON.parse(st && st.getItem(DRAFT) || "null"); });
    if (draft && typeof draft === "object") {
      var typed = typeof draft.typed === "string" ? draft.typed : null;
      var was = typeof draft.shown === "string" ? draft.shown : null;
      shown = was;
      if (was && (!typed || sameExercise(was, typed))) {
        if (loc.hash !== was) showLink(was);
        if (typed && typed !== was) restoreTyped(typed);
      } else if (typed && loc.hash !== typed) {
        showLink(typed);
      }
    }
    ["input", "change", "click", "hashchange"].forEach(function (type) {
      window.addEventListener(type, keepSoon);
    });
    var out = document.getElementById("out");
    if (out && typeof MutationObserver === "function") {
      new MutationObserver(function () {
        if (!solutionShown()) return;
        shown = currentLink();
        keepSoon();
      }).observe(out, { childList: true });
    }
  }

  document.addEventListener("DOMContentLoaded", restoreDraft);
  document.addEventListener("DOMContentLoaded", declareExerciseFiles);
  window.addEventListener("load", function () {
    declareExerciseFiles();
    setTimeout(function () { checkUpdate(false); }, 5000);
  });
})();
