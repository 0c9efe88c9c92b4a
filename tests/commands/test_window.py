"""Exercise files and the command guard in the real program under Xvfb.

Run inside `xvfb-run -a` (see CMakeLists.txt). The shell's test seam (ZELVO_TEST_EVENTS=1)
reports page events and console output on stderr; ZELVO_TEST_SCRIPT gives each window a driver
script that acts on the page as the menu would and logs what the page shows; the file dialogs are
answered through ZELVO_TEST_OPEN_PATH and ZELVO_TEST_SAVE_PATH.
"""
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")
HARNESS = os.environ.get("ZELVO_COMMANDS_HARNESS", "build/tests/commands/zelvo_commands_harness")
X11 = os.environ.get("ZELVO_X11_INPUT", "")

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


class Program:
    """A running program whose stderr lines are collected as they come."""

    def __init__(self, argv, home, extra_env=None):
        env = dict(os.environ)
        env.update({
            "ZELVO_TEST_EVENTS": "1",
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
        })
        for name in ("ET_MCP", "ZELVO_TEST_OPEN_PATH", "ZELVO_TEST_SAVE_PATH", "ZELVO_TEST_SCRIPT"):
            env.pop(name, None)
        env.update(extra_env or {})
        self.lines = []
        self._new = queue.Queue()
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            self._new.put(line)

    def wait_for(self, text, timeout):
        deadline = time.monotonic() + timeout
        seen = 0
        while time.monotonic() < deadline:
            for line in self.lines[seen:]:
                if text in line:
                    return line
            seen = len(self.lines)
            try:
                self._new.get(timeout=0.2)
            except queue.Empty:
                if self.proc.poll() is not None and self._new.empty():
                    break
        raise AssertionError(f"no line with {text!r}; seen:\n" + "\n".join(self.lines[-40:]))

    def report(self, timeout=120, index=0):
        """The page as the driver reported it the `index`-th time."""
        marker = "console log: driver "
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [line for line in self.lines if marker in line]
            if len(found) > index:
                return json.loads(found[index].split(marker, 1)[1])
            if self.proc.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError(f"no report {index}; seen:\n" + "\n".join(self.lines[-40:]))

    def events(self, label, kind):
        prefix = f"zelvo-test: {label} {kind} "
        return [line[len(prefix):] for line in self.lines if line.startswith(prefix)]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._reader.join(5)
        self.proc.stderr.close()


EXERCISE = {"app": "zelvo", "v": 1, "name": "Εξίσωση: 2x+1=7", "h": "#/l1?k=eq&q=2x%2B1%3D7"}


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="zelvo-commands-")
        self.files = os.path.join(self.home, "files")
        os.makedirs(self.files)
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, argv, act="() => null", settle=30000, env=None):
        script = os.path.join(self.home, f"driver{len(self.programs)}.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write(DRIVER % {"act": act, "settle": settle})
        extra = {"ZELVO_TEST_SCRIPT": script}
        extra.update(env or {})
        program = Program(argv, self.home, extra)
        self.programs.append(program)
        return program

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
        self.assertRegex(dialog[0], r"^save name=.*2x\+1=7\.zelvo filter=Άσκηση Zelvo: \*\.\[zZ\]\[eE\]\[lL\]\[vV\]\[oO\]$")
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
        self.assertEqual(dialog, [f"open folder={self.home} filter=Άσκηση Zelvo: *.[zZ][eE][lL][vV][oO]"])

    @unittest.skipUnless(X11, "no X input tool (tests/shell builds it)")
    def test_ctrl_s_saves_and_ctrl_o_opens_as_the_menu_does(self):
        saved = os.path.join(self.files, "keys.zelvo")
        first = self.start([BIN], act="() => { location.hash = %s; return true; }" % json.dumps(EXERCISE["h"]),
                           env={"ZELVO_TEST_SAVE_PATH": saved})
        self.assert_solved(first.report())
        keys = subprocess.run([X11, "key", "Zelvo", "ctrl+s"], capture_output=True, text=True, timeout=30)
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
        keys = subprocess.run([X11, "key", "Zelvo", "ctrl+o"], capture_output=True, text=True, timeout=30)
        self.assertEqual(keys.returncode, 0, keys.stderr)
        second.wait_for("zelvo-test: main dialog open folder=", 20)
        self.assert_solved(second.report(index=1))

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
        self.assertEqual(page["dialogs"], [
            "Το «broken.zelvo» δεν διαβάζεται: δεν είναι αρχείο .zelvo.",
            "Το «foreign.zelvo» δεν άνοιξε: δεν είναι άσκηση του Zelvo",
            "Το «l4.zelvo» δεν άνοιξε: δεν είναι άσκηση του Zelvo",
            f"Το «{latin1}» δεν διαβάστηκε: stream did not contain valid UTF-8",
            f"Το «{missing}» δεν διαβάστηκε: No such file or directory (os error 2)",
        ])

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
        marker = "zelvo-test: page-0 console log: driver "
        line = program.wait_for(marker, 120)
        page = json.loads(line.split(marker, 1)[1])
        self.assertEqual(page["acted"], "answered []", page)
        self.assert_solved(page)
        self.assertEqual(program.events("page-0", "window-opened"), ["zelvo://localhost/index.html" + EXERCISE["h"]])

    def test_frames_inside_the_page_cannot_reach_the_channel(self):
        # The web view's address is the program's own while a frame runs: the frame must not load.
        stolen = os.path.join(self.files, "stolen.zelvo")
        post = ("<script>fetch('ipc://localhost/save_file',{method:'POST',mode:'no-cors',body:'x'})"
                ".catch(()=>0)<\\/script>")
        program = self.start([BIN], act="""() => {
            const srcdoc = document.createElement("iframe");
            srcdoc.setAttribute("sandbox", "allow-scripts");
            srcdoc.srcdoc = "%(post)s";
            const data = document.createElement("iframe");
            data.src = "data:text/html," + encodeURIComponent("%(post)s");
            document.body.append(srcdoc, data);
            return new Promise((r) => setTimeout(() => r(true), 2500)); }""" % {"post": post},
                             settle=500, env={"ZELVO_TEST_SAVE_PATH": stolen})
        self.assertIs(program.report()["acted"], True)
        self.assertEqual(program.events("main", "dialog"), [])
        self.assertFalse(os.path.exists(stolen))
        self.assertTrue(any("navigation refused" in line and "about:srcdoc" in line for line in program.lines))

    def test_a_frame_that_loads_anyway_is_not_the_page(self):
        # The harness lets every navigation through, so the frame loads; the request's origin
        # still tells it from the page around it.
        stolen = os.path.join(self.files, "stolen.zelvo")
        post = ("<script>fetch('ipc://localhost/save_file',{method:'POST',mode:'no-cors',body:'x'})"
                ".catch(()=>0)<\\/script>")
        program = self.start([HARNESS], act="""() => {
            const f = document.createElement("iframe");
            f.setAttribute("sandbox", "allow-scripts");
            f.srcdoc = "%s";
            document.body.append(f);
            return true; }""" % post, settle=500, env={"ZELVO_TEST_SAVE_PATH": stolen})
        self.assertIs(program.report()["acted"], True)
        line = program.wait_for("harness-command main save_file ", 30)
        self.assertTrue(line.endswith(' 400 "not allowed"'), line)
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
