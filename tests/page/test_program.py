"""The solver page inside the real program under Xvfb, with the program's own policy.

Run inside `xvfb-run -a` (see CMakeLists.txt). A driver script (ZELVO_TEST_SCRIPT) waits for the
engine, opens an exercise link, stops a solve and solves the next exercise, and reports what
the page shows as one "driver <json>" console line.
"""
import json
import os
import unittest

from tests.lib.program import ProgramTest

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")
CSP_FILE = os.environ.get("ZELVO_CSP_FILE", "build/csp.txt")

DRIVER = r"""
(() => {
  if (location.protocol !== "zelvo:") return;
  const until = (test, ms) => new Promise((done, fail) => {
    const t0 = Date.now();
    const tick = () => {
      const v = test();
      if (v) done(v);
      else if (Date.now() - t0 > ms) fail(new Error("timed out: " + test));
      else setTimeout(tick, 50);
    };
    tick();
  });
  const $ = (sel) => document.querySelector(sel);
  const ready = () => $("#engine.ready") && !$("#go").disabled;
  const type = (text) => {
    const inp = $("#inp");
    inp.value = text;
    inp.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const r = {};
  (async () => {
    const page = await fetch("index.html");
    r.policy = page.headers.get("content-security-policy");
    await until(ready, 120000);
    r.shared = typeof window.ZelvoExercise === "object";
    r.desktop = document.documentElement.classList.contains("desktop-app") && typeof window.EtDesktop === "object";
    r.assistant = typeof window.__etMCP === "function";
    location.hash = "#/l2?k=eq&q=2%CF%83%CF%85%CE%BD%5E2x-%CF%83%CF%85%CE%BDx-1%3D0";
    await until(() => $("#out .exans, #out .oerr"), 60000);
    r.answer = $("#out .exans") ? $("#out .exans").textContent : $("#out .oerr").textContent;
    r.katex = document.querySelectorAll("#out .katex").length;
    r.hash = location.hash;
    r.current = window.__zelvoApp.current();
    // A solve stopped by the user; the engine starts again and answers the next one.
    $('#kinds button[data-k="expr"]').click();
    type("(x+y+z+w+1)^20");
    // Stopped in the same task as it was asked: before any reply can come.
    $("#go").click();
    $("#out .busy button.stop").click();
    r.stopped = (await until(() => $("#out .oerr"), 5000)).textContent;
    $('#kinds button[data-k="eq"]').click();
    type("2x+1=7");
    await until(ready, 120000);
    $("#go").click();
    await until(() => $("#out .exans"), 120000);
    r.next = $("#out .exans").textContent;
  })().catch((e) => { r.error = String(e && e.message || e); })
    .then(() => console.log("driver " + JSON.stringify(r)));
})();
"""


class PageInProgram(ProgramTest):
    home_prefix = "zelvo-page-"

    def test_the_page_works_under_a_policy_without_inline_scripts(self):
        script = os.path.join(self.home, "driver.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write(DRIVER)
        program = self.start([BIN], {"ZELVO_TEST_SCRIPT": script})
        marker = "console log: driver "
        line = program.wait_for(marker, 300)
        r = json.loads(line.split(marker, 1)[1])
        self.assertNotIn("error", r, "\n".join(program.lines[-30:]))
        with open(CSP_FILE, encoding="utf-8") as f:
            self.assertEqual(r["policy"], f.read().strip())
        scripts = next(d.strip() for d in r["policy"].split(";") if d.strip().startswith("script-src"))
        self.assertNotIn("'unsafe-inline'", scripts)
        self.assertTrue(r["shared"] and r["desktop"] and r["assistant"], r)
        self.assertRegex(r["answer"], r"κ∈Z|κ∈ℤ")
        self.assertGreater(r["katex"], 2)
        self.assertEqual(r["hash"], r["current"]["h"])
        self.assertTrue(r["hash"].startswith("#/l2?k=eq&q="), r)
        self.assertEqual(r["stopped"], "Σταμάτησες τη λύση.")
        self.assertIn("x=3", r["next"])
        self.assertEqual([e for e in program.events("main", "console") if "Refused" in e or "Content Security" in e], [])
        # The stopped worker was replaced by a new one.
        self.assertEqual(len(program.events("main", "worker-started")), 2, program.events("main", "worker-started"))


if __name__ == "__main__":
    unittest.main()
