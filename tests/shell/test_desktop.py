"""The real program as a user meets it, under Xvfb: an idle window costs next to nothing, the
page shows at once, a crash loses nothing, and the help's links lead to the main window.

Runs inside `xvfb-run -a` (see CMakeLists.txt). The shell's test seam (ZELVO_TEST_EVENTS=1)
reports page events; ZELVO_TEST_SCRIPT gives each window a driver script; keys through XTest.
"""
import json
import os
import subprocess
import time
import unittest

from tests.lib.program import ProgramTest
from tests.lib.x11 import X11, wait_window, x11
from tests.shell.test_window import BIN, screenshot

TICK = os.sysconf("SC_CLK_TCK")

# Reports the page of each window: "driver <json>" once at start (after `wait` ms) and again on
# every change of its address fragment.
DRIVER = r"""
(() => {
  if (location.protocol !== "zelvo:") return;
  %(first)s
  const report = (why) => {
    const inp = document.getElementById("inp");
    const ans = document.querySelector("#out .exans");
    console.log("driver " + JSON.stringify({ why: why, path: location.pathname, hash: location.hash,
      input: inp ? inp.value : null, exans: ans ? ans.textContent : null }));
  };
  const solved = () => !!document.querySelector("#out .exans, #out .oerr");
  const ready = () => { const go = document.getElementById("go"); return !go || !go.disabled; };
  const until = (test, ms) => new Promise((res) => {
    const t0 = Date.now();
    const tick = () => (test() || Date.now() - t0 > ms) ? res() : setTimeout(tick, 100);
    tick();
  });
  until(ready, 60000).then(() => until(solved, %(wait)d)).then(() => {
    report("start");
    const inp = document.getElementById("inp");
    if (inp) inp.focus();
  });
  // What the page keeps for a reload, each time it changes.
  let kept = null;
  const watch = setInterval(() => {
    let now = null;
    try { now = sessionStorage.getItem("et:draft"); } catch (e) { /* no storage */ }
    if (now !== kept) { kept = now; console.log("kept " + now); }
  }, 200);
  setTimeout(() => clearInterval(watch), 120000);
  addEventListener("hashchange", () => setTimeout(() => until(solved, 30000).then(() => report("hash")), 300));
})();
"""


def session_cpu(sid):
    total = 0
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(") ", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError, IndexError):
            continue
        if int(fields[3]) == sid:
            total += int(fields[11]) + int(fields[12])
    return total / TICK


class Desktop(ProgramTest):
    home_prefix = "zelvo-desktop-"

    def start_driven(self, first="", wait=1000, env=None):
        return self.start_with_driver([BIN], DRIVER % {"first": first, "wait": wait}, env)

    def reports(self, program, label="main"):
        prefix = "log: driver "
        return [json.loads(t[len(prefix):]) for t in program.events(label, "console") if t.startswith(prefix)]

    def report(self, program, index=0, label="main", timeout=120):
        program.wait_for(f"zelvo-test: {label} console log: driver ", timeout, index=index)
        return self.reports(program, label)[index]

    def test_an_idle_window_with_the_decoration_costs_next_to_nothing(self):
        # The decoration on whatever the date says.
        program = self.start_driven(first="""if (!/[?&]xmas=/.test(location.search)) {
            location.replace("index.html?xmas=1"); return; }""")
        program.wait_for("zelvo-test: main loaded zelvo://localhost/index.html?xmas=1", 60)
        program.wait_for("zelvo-test: main worker-ready", 180, index=0)
        self.report(program)
        time.sleep(10)  # the lights twinkle a few times after the page shows, then stay
        before, began = session_cpu(program.proc.pid), time.monotonic()
        time.sleep(20)
        share = (session_cpu(program.proc.pid) - before) / (time.monotonic() - began)
        print(f"idle CPU with the decoration: {share * 100:.2f} % of one core")
        self.assertLess(share, 0.10)  # generous: bench/shell/window has the exact figure

    def test_the_decoration_is_switched_off_in_the_looks_menu_and_stays_off(self):
        season = """if (!/[?&]xmas=/.test(location.search)) { location.replace("index.html?xmas=1"); return; }
          const lit = () => !!document.querySelector(".xmas-garland");
          setTimeout(() => console.log("garland " + lit()), 2500);"""
        first = self.start_driven(first=season + """
          setTimeout(() => { document.getElementById("lookBtn").click();
            const sw = document.getElementById("xmasSwitch");
            console.log("switch " + sw.getAttribute("role") + " " + sw.getAttribute("aria-checked"));
            sw.click();
            console.log("switched " + sw.getAttribute("aria-checked") + " " + lit()); }, 1000);""")
        first.wait_for("log: switch menuitemcheckbox true", 60)
        first.wait_for("log: switched false false", 10)
        wait_window("Zelvo")
        x11("close", "Zelvo")  # closed as a user closes it, so that the profile is written
        self.assertEqual(first.exit_code(30), 0)
        # The same profile: the choice holds at the next start.
        second = self.start_driven(first=season)
        second.wait_for("zelvo-test: main loaded zelvo://localhost/index.html?xmas=1", 60)
        second.wait_for("log: garland false", 30)

    def test_the_first_frame_already_shows_the_page_and_its_loading_indicator(self):
        program = self.start([BIN])
        painted = subprocess.run([X11, "painted", "Zelvo", "10000"], capture_output=True, text=True)
        self.assertEqual(painted.returncode, 0, "the window stayed blank for 10 s")
        # The frame came before the engine was ready: what it shows is the loading indicator.
        self.assertEqual(program.events("main", "worker-ready"), [])
        shot = screenshot("zelvo-first-frame.png")
        print("first frame after", painted.stdout.strip(), "ms:", shot)
        program.wait_for("zelvo-test: main worker-ready", 180)

    def test_a_crash_keeps_the_typed_exercise_and_a_second_shows_a_reload_bar(self):
        program = self.start_driven()
        self.report(program)

        def kill_web_process():
            children = subprocess.run(["pgrep", "-P", str(program.proc.pid), "-f", "WebKitWebProcess"],
                                      capture_output=True, text=True).stdout.split()
            self.assertEqual(len(children), 1, children)
            os.kill(int(children[0]), 9)

        # Typed as a user types, one key at a time, into the focused input.
        wait_window("Zelvo")
        for key in ["2", "x", "shift+equal", "1", "equal", "7"]:
            self.assertEqual(x11("key", "Zelvo", key).returncode, 0)
        program.wait_for("log: kept " + json.dumps({"typed": "#/gym?k=eq&q=2x%2B1%3D7", "shown": None},
                                                    separators=(",", ":")), 20)
        kill_web_process()
        program.wait_for("zelvo-test: main web-process-ended", 20)
        again = self.report(program, index=1)
        self.assertEqual(again["input"], "2x+1=7", again)

        kill_web_process()
        program.wait_for("zelvo-test: main crash-bar shown", 20)
        print("screenshot:", screenshot("zelvo-crash-bar.png"))
        self.assertEqual(len(program.events("main", "loaded")), 2)

    def test_a_link_of_the_help_shows_its_exercise_in_the_main_window(self):
        program = self.start_driven(first="""if (location.pathname === "/help.html") {
            setTimeout(() => document.querySelector('a[href^="index.html#/l1?k=sys"]').click(), 500);
            return; }""")
        self.report(program)
        x11("key", "Zelvo", "F1")
        program.wait_for("zelvo-test: help loaded zelvo://localhost/help.html", 30)
        page = self.report(program, index=1)
        self.assertEqual(page["why"], "hash")
        self.assertTrue(page["hash"].startswith("#/l1?k=sys&q=2x%2By%3D5"), page)
        self.assertIsNotNone(page["exans"], page)
        # The help stays the help: no page of the solver and no engine of its own.
        self.assertEqual(program.events("help", "worker-started"), [])
        self.assertEqual(program.events("help", "loaded"), ["zelvo://localhost/help.html"])
        titles = x11("list").stdout.splitlines()
        self.assertIn("Zelvo: Οδηγός χρήσης", titles)

    def test_the_pages_link_to_the_guide_opens_the_one_help_window(self):
        program = self.start_driven(first="""if (location.pathname === "/index.html")
            setTimeout(() => document.getElementById("helpLink").click(), 1500);""")
        program.wait_for("zelvo-test: help loaded zelvo://localhost/help.html", 60)
        wait_window("Zelvo: Οδηγός χρήσης")
        x11("key", "Zelvo", "F1")
        program.wait_for("zelvo-test: - menu help", 10)
        wait_window("Zelvo: Οδηγός χρήσης")
        self.assertEqual(len(program.events("help", "window-opened")), 1)
        self.assertEqual([l for l in program.lines if "page-" in l], [])


if __name__ == "__main__":
    unittest.main()
