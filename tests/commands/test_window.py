"""Exercise files and the command guard in the real program under Xvfb.

Run inside `xvfb-run -a` (see CMakeLists.txt). The shell's test seam (ZELVO_TEST_EVENTS=1)
reports page events and console output on stderr; ZELVO_TEST_SCRIPT gives each window a driver
script that acts on the page as the menu would and logs what the page shows; the file dialogs are
answered through ZELVO_TEST_OPEN_PATH and ZELVO_TEST_SAVE_PATH.
"""
import json
import os
import time
import unittest

from tests.lib import x11
from tests.lib.program import EVENT, Program, ProgramTest

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")
HARNESS = os.environ.get("ZELVO_COMMANDS_HARNESS", "build/tests/commands/zelvo_commands_harness")

# Waits for the engine, optionally acts, then reports the page as "driver <json>" once the
# solution (or an error box) is there, or after `settle` ms when nothing comes.
DRIVER = r"""
(() => {
  if (location.protocol !== "zelvo:") return;
  const ACT = %(act)s;
  const settle = %(settle)d;
  const report = (extra) => {
    const out = document.getElementById("out");
    const pick = (sel) => { const e = out && out.querySelector(sel); return e ? e.textContent : null; };
    const inp = document.getElementById("inp");
    console.log("driver " + JSON.stringify(Object.assign({
      hash: location.hash, input: inp ? inp.value : null, href: location.href,
      exans: pick(".exans"), oerr: pick(".oerr"), steps: out ? out.querySelectorAll(".exsteps > li").length : 0,
      dialogs: Array.from(document.querySelectorAll(".etd p")).map((p) => p.textContent)
    }, extra || {})));
  };
  const ready = () => { const go = document.getElementById("go"); return go && !go.disabled; };
  const waitFor = (test, ms) => new Promise((res) => {
    const t0 = Date.now();
    const tick = () => (test() || Date.now() - t0 > ms) ? res(test()) : setTimeout(tick, 100);
    tick();
  });
  const solved = () => !!document.querySelector("#out .exans, #out .oerr");
  waitFor(ready, 60000).then(() => ACT()).then((acted) => waitFor(solved, settle).then(() => {
    report({ acted: acted });
    // Later exercises (opened from the menu) are reported again once solved.
    addEventListener("hashchange", () => setTimeout(() => waitFor(solved, 30000).then(() => report({})), 300));
  }));
})();
"""


# A frame's script that tries to save through the command channel.
FRAME_POST = ("<script>fetch('ipc://localhost/save_file',{method:'POST',mode:'no-cors',body:'x'})"
              ".catch(()=>0)<\\/script>")

EXERCISE = {"app": "zelvo", "v": 1, "name": "Εξίσωση: 2x+1=7", "h": "#/l1?k=eq&q=2x%2B1%3D7"}


class DriverProgram(Program):
    def report(self, timeout=120, index=0, window=None):
        """The page as a driver (of `window`, or of any) reported it the `index`-th time."""
        marker = "console log: driver "
        if window:
            marker = f"{EVENT}{window} {marker}"
        line = self.wait_for(marker, timeout, index)
        return json.loads(line.split(marker, 1)[1])


class WindowTest(ProgramTest):
    home_prefix = "zelvo-commands-"
    program_class = DriverProgram

    def setUp(self):
        super().setUp()
        self.files = os.path.join(self.home, "files")
        os.makedirs(self.files)

    def start(self, argv, act="() => null", settle=30000, env=None):
        return self.start_with_driver(argv, DRIVER % {"act": act, "settle": settle}, env)

    def write(self, name, text):
        path = os.path.join(self.files, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def assert_solved(self, page):
        self.assertEqual(page["input"], "2x+1=7", page)
        self.assertIsNone(page["oerr"], page)
        self.assertIsNotNone(page["exans"], page)
        self.assertIn("3", page["exans"], page)
        self.assertGreater(page["steps"], 0, page)


class ExerciseFiles(WindowTest):
    def test_save_then_open_again_solves_the_same_exercise(self):
        saved = os.path.join(self.files, "saved.zelvo")
        with open(saved, "w") as f:
            f.write("old contents")
        # Save: the exercise on screen (opened from its link) goes to the file the dialog names.
        first = self.start([BIN], act="""() => { location.hash = %s;
            return new Promise((r) => setTimeout(r, 300)).then(() => __etDesktop.saveFile()); }""" %
                           json.dumps(EXERCISE["h"]), env={"ZELVO_TEST_SAVE_PATH": saved})
        page = first.report()
        self.assertIs(page["acted"], True, page)
        self.assert_solved(page)
        dialog = first.events("main", "dialog")
        self.assertEqual(len(dialog), 1, dialog)
        self.assertRegex(dialog[0], r"^save name=.*2x\+1=7\.zelvo filter=Άσκηση Zelvo: \*\.\[zZ\]\[eE\]\[lL\]\[vV\]\[oO\] title=Αποθήκευση άσκησης$")
        with open(saved, encoding="utf-8") as f:
            text = f.read()
        record = json.loads(text)
        self.assertEqual(record["app"], "zelvo")
        self.assertEqual(record["v"], 1)
        self.assertTrue(record["h"].startswith("#/l1?k=eq&q=2x%2B1%3D7"), record)
        self.assertEqual(text, json.dumps(record, ensure_ascii=False, indent=1))
        self.assertEqual(sorted(os.listdir(self.files)), ["saved.zelvo"])
        first.stop()

        # Open: the menu's open through the dialog, in a fresh program.
        second = self.start([BIN], act="() => __etDesktop.openFile()", env={"ZELVO_TEST_OPEN_PATH": saved})
        page = second.report()
        self.assert_solved(page)
        dialog = second.events("main", "dialog")
        self.assertEqual(dialog, [f"open folder={self.home} filter=Άσκηση Zelvo: *.[zZ][eE][lL][vV][oO] title=Άνοιγμα"])

    @unittest.skipUnless(x11.available(), "no X input tool (tests/shell builds it)")
    def test_ctrl_s_saves_and_ctrl_o_opens_as_the_menu_does(self):
        saved = os.path.join(self.files, "keys.zelvo")
        first = self.start([BIN], act="() => { location.hash = %s; return true; }" % json.dumps(EXERCISE["h"]),
                           env={"ZELVO_TEST_SAVE_PATH": saved})
        self.assert_solved(first.report())
        keys = x11.x11("key", "Zelvo", "ctrl+s", timeout=30)
        self.assertEqual(keys.returncode, 0, keys.stderr)
        first.wait_for("zelvo-test: - menu save", 20)
        first.wait_for("zelvo-test: main dialog save name=", 20)
        deadline = time.monotonic() + 20
        while not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(saved, encoding="utf-8") as f:
            self.assertTrue(json.load(f)["h"].startswith(EXERCISE["h"]))
        first.stop()

        second = self.start([BIN], env={"ZELVO_TEST_OPEN_PATH": saved}, settle=1000)
        self.assertIsNone(second.report()["exans"])
        keys = x11.x11("key", "Zelvo", "ctrl+o", timeout=30)
        self.assertEqual(keys.returncode, 0, keys.stderr)
        second.wait_for("zelvo-test: main dialog open folder=", 20)
        self.assert_solved(second.report(index=1))

    @unittest.skipUnless(x11.available(), "no X input tool (tests/shell builds it)")
    def test_the_real_dialogs_carry_their_titles(self):
        # No seam: the toolkit's own dialogs are shown, then closed as a user would.
        program = self.start([BIN], act="() => { location.hash = %s; return true; }" % json.dumps(EXERCISE["h"]))
        self.assert_solved(program.report())
        for keys, title in [("ctrl+s", "Αποθήκευση άσκησης"), ("ctrl+o", "Άνοιγμα"), ("ctrl+e", "Εξαγωγή σε PDF")]:
            sent = x11.x11("key", "Zelvo", keys, timeout=30)
            self.assertEqual(sent.returncode, 0, sent.stderr)
            x11.wait_window(title)
            closed = x11.x11("close", title)
            self.assertEqual(closed.returncode, 0, closed.stderr)
            x11.wait_window(title, present=False)
        self.assertEqual(sorted(os.listdir(self.files)), [])

    def test_a_file_given_on_the_command_line_is_solved_at_start(self):
        path = self.write("Άσκηση.ZELVO", json.dumps(EXERCISE, ensure_ascii=False, indent=1))
        program = self.start([BIN, path, os.path.join(self.files, "ignored.json")])
        page = program.report()
        self.assert_solved(page)
        self.assertEqual(page["hash"], EXERCISE["h"])
        self.assertEqual(page["dialogs"], [])

    def test_broken_and_foreign_files_are_refused_and_change_nothing(self):
        broken = self.write("broken.zelvo", "{not json")
        foreign = self.write("foreign.zelvo", json.dumps({"app": "other", "v": 1, "h": "#/l1?k=eq&q=1"}))
        outside = self.write("l4.zelvo", json.dumps({"app": "zelvo", "v": 1, "h": "#/l4?k=eq&q=1"}))
        latin1 = os.path.join(self.files, "latin1.zelvo")
        with open(latin1, "wb") as f:
            f.write(b"caf\xe9")
        missing = os.path.join(self.files, "missing.zelvo")
        program = self.start([BIN, broken, foreign, outside, latin1, missing], settle=4000)
        page = program.report()
        self.assertEqual(page["hash"], "")
        self.assertIsNone(page["exans"])
        # One box for all of them, each file named by its name.
        self.assertEqual(page["dialogs"], ["Δεν άνοιξαν 5 αρχεία:\n\n" + "\n".join([
            "• Το «broken.zelvo» δεν διαβάζεται: δεν είναι αρχείο .zelvo.",
            "• Το «foreign.zelvo» δεν άνοιξε: δεν είναι άσκηση του Zelvo",
            "• Το «l4.zelvo» δεν άνοιξε: δεν είναι άσκηση του Zelvo",
            "• Το «latin1.zelvo» δεν διαβάστηκε: δεν είναι αρχείο κειμένου UTF-8",
            "• Το «missing.zelvo» δεν διαβάστηκε: δεν υπάρχει",
        ])])

    def test_cancelled_dialogs_change_nothing(self):
        program = self.start([BIN], act="""() => { location.hash = %s;
            return new Promise((r) => setTimeout(r, 300)).then(() => __etDesktop.saveFile())
              .then((saved) => __etDesktop.openFile().then((opened) => [saved, opened])); }""" %
                             json.dumps(EXERCISE["h"]),
                             env={"ZELVO_TEST_SAVE_PATH": "", "ZELVO_TEST_OPEN_PATH": ""})
        page = program.report()
        self.assertEqual(page["acted"], [False, False])
        self.assertEqual(page["dialogs"], [])
        self.assertEqual(os.listdir(self.files), [])


class Guard(WindowTest):
    def test_a_data_page_gets_not_allowed_for_every_command(self):
        program = self.start([HARNESS], settle=1000)
        program.report()
        names = ["pdf_page", "open_page", "save_file", "open_file", "mcp_reply", "print_page",
                 "opened_files", "mcp_settings", "update_check", "mcp_configure", "update_install"]
        for name in names:
            program.wait_for(f"harness-command data {name} ", 30)
        refused = sorted(line.split(" ")[2] for line in program.lines
                         if line.startswith("harness-command data "))
        self.assertEqual(refused, sorted(names))
        for line in program.lines:
            if line.startswith("harness-command data "):
                self.assertTrue(line.endswith(' 400 "not allowed"'), line)
        # The program's own page, in the same run, is answered.
        own = [line for line in program.lines if line.startswith("harness-command main opened_files ")]
        self.assertTrue(own and own[0].endswith(" 200 []"), program.lines[-20:])

    def test_a_second_window_of_the_program_passes_the_guard(self):
        # The main window opens the exercise in "page-0", which then invokes a command itself.
        program = self.start([BIN], act="""() => location.hash
            ? EtDesktop.invoke("opened_files", {}).then((r) => "answered " + JSON.stringify(r), (e) => "refused " + e)
            : EtDesktop.invoke("open_page", {url: location.href.split("#")[0] + %s}).then(() => "opened")""" %
                             json.dumps(EXERCISE["h"]))
        page = program.report(window="page-0")
        self.assertEqual(page["acted"], "answered []", page)
        self.assert_solved(page)
        self.assertEqual(program.events("page-0", "window-opened"), ["zelvo://localhost/index.html" + EXERCISE["h"]])

    def test_frames_inside_the_page_cannot_reach_the_channel(self):
        # The web view's address is the program's own while a frame runs: the frame must not load.
        stolen = os.path.join(self.files, "stolen.zelvo")
        program = self.start([BIN], act="""() => {
            const srcdoc = document.createElement("iframe");
            srcdoc.setAttribute("sandbox", "allow-scripts");
            srcdoc.srcdoc = "%(post)s";
            const data = document.createElement("iframe");
            data.src = "data:text/html," + encodeURIComponent("%(post)s");
            document.body.append(srcdoc, data);
            return new Promise((r) => setTimeout(() => r(true), 2500)); }""" % {"post": FRAME_POST},
                             settle=500, env={"ZELVO_TEST_SAVE_PATH": stolen})
        self.assertIs(program.report()["acted"], True)
        self.assertEqual(program.events("main", "dialog"), [])
        self.assertFalse(os.path.exists(stolen))
        self.assertTrue(any("navigation refused" in line and "about:srcdoc" in line for line in program.lines))

    def test_a_frame_that_loads_anyway_is_not_the_page(self):
        # The harness lets every navigation through, so the frame loads; the page's policy runs
        # no inline script, in the frame either, so nothing of it reaches the channel (the
        # guard's own check of the request's origin is in the unit tests). Once the frame has
        # loaded, the page asks for its waiting files: that request is the mark.
        stolen = os.path.join(self.files, "stolen.zelvo")
        program = self.start([HARNESS], act="""() => new Promise((done) => {
            const f = document.createElement("iframe");
            f.setAttribute("sandbox", "allow-scripts");
            f.srcdoc = "%s";
            f.addEventListener("load", () => fetch("ipc://localhost/opened_files", { method: "POST", body: "{}" })
              .then(() => done(true), () => done(true)));
            document.body.append(f); })""" % FRAME_POST, settle=500, env={"ZELVO_TEST_SAVE_PATH": stolen})
        self.assertIs(program.report()["acted"], True)
        program.wait_for("harness-command main opened_files ", 30, index=1)
        self.assertFalse(any(line.startswith("harness-command main save_file") for line in program.lines))
        self.assertEqual(program.events("main", "dialog"), [])
        self.assertFalse(os.path.exists(stolen))

    def test_the_program_never_navigates_to_a_data_address(self):
        program = self.start([BIN], act="""() => { location.href = "data:text/html,<p>x</p>";
            return new Promise((r) => setTimeout(() => r(location.href), 1500)); }""", settle=500)
        page = program.report()
        self.assertEqual(page["acted"], "zelvo://localhost/index.html")
        self.assertTrue(any("navigation refused" in line and "data:" in line for line in program.lines))


if __name__ == "__main__":
    unittest.main()
