// Bench driver (ZELVO_TEST_SCRIPT): times the page's own answer to each message, from the call
// of window.__etMCP to its mcp_reply, and reports them all once `window.__benchCount` are in.
(function () {
  "use strict";
  var started = new Map();
  var times = [];
  function wrap() {
    var D = window.EtDesktop;
    var handler = window.__etMCP;
    if (!D || !handler) return setTimeout(wrap, 50);
    window.__etMCP = function (n, body) {
      started.set(n, performance.now());
      return handler(n, body);
    };
    var invoke = D.invoke;
    D.invoke = function (cmd, args) {
      if (cmd === "mcp_reply" && started.has(args.id)) {
        times.push(performance.now() - started.get(args.id));
        started.delete(args.id);
        if (times.length === window.__benchCount) console.log("bench-page-ms " + JSON.stringify(times));
      }
      return invoke(cmd, args);
    };
    console.log("bench-ready");
  }
  window.addEventListener("load", wrap);
})();
