// Test driver run in the program's windows (ZELVO_TEST_SCRIPT): reports exercise links set by
// the assistant tools and the solution the window then shows.
(function () {
  "use strict";
  var last = "";
  function watch() {
    var out = document.getElementById("out");
    var ans = out && out.querySelector(".exans");
    var text = ans ? ans.textContent.replace(/\s+/g, " ").trim() : "";
    if (text && text !== last) {
      last = text;
      console.log("mcp-solved " + location.hash + " " + text);
    }
  }
  window.addEventListener("hashchange", function () {
    last = "";
    console.log("mcp-hash " + location.hash);
  });
  setInterval(watch, 250);
})();
