// Test driver (ZELVO_TEST_SCRIPT): opens the assistant settings dialog the way the menu does and
// walks through it, reporting what it shows after each change.
(function () {
  "use strict";
  function report(step) {
    var box = document.querySelector(".etm");
    var state = box ? {
      heading: box.querySelector("h2").textContent,
      enabled: box.querySelector(".etm-enabled").checked,
      status: box.querySelector(".etm-status").textContent,
      statusError: box.querySelector(".etm-status").classList.contains("err"),
      boxes: Array.prototype.map.call(box.querySelectorAll(".etm-box"), function (b) {
        return { title: b.querySelector("h3").textContent, shown: b.querySelector("pre").textContent };
      }),
      port: box.querySelector(".etm-port").value
    } : null;
    console.log("mcp-dialog " + step + " " + JSON.stringify(state));
  }
  function later(fn, ms) { return new Promise(function (r) { setTimeout(function () { fn(); r(); }, ms); }); }
  function change(el, value) {
    if (value !== undefined) el.value = value;
    el.dispatchEvent(new Event("change"));
  }
  window.addEventListener("load", function () {
    var steps = Promise.resolve()
      .then(function () { return later(function () {}, 1500); })
      .then(function () { window.__etDesktop.showMcp(); return later(function () { report("shown"); }, 800); })
      .then(function () {
        var c = document.querySelector(".etm-enabled");
        c.checked = false;
        change(c);
        return later(function () { report("off"); }, 800);
      })
      .then(function () { change(document.querySelector(".etm-port"), "80"); return later(function () { report("port80"); }, 500); })
      .then(function () { change(document.querySelector(".etm-port"), String(window.__testPort2)); return later(function () { report("port2"); }, 800); })
      .then(function () {
        var c = document.querySelector(".etm-enabled");
        c.checked = true;
        change(c);
        return later(function () { report("on"); }, 800);
      })
      .then(function () { document.querySelector(".etm-renew").click(); return later(function () { report("renewed"); }, 800); })
      .then(function () { document.querySelector(".etm-close").click(); return later(function () { report("closed"); }, 300); });
    steps.catch(function (e) { console.log("mcp-dialog failed " + e); });
  });
})();
