"""The real program and the window layer under Xvfb.

Runs inside `xvfb-run -a` (see CMakeLists.txt). The shell's test seam (ZELVO_TEST_EVENTS=1)
writes page loads, worker messages and console output to stderr; keys and window closes are
sent through XTest and WM_DELETE_WINDOW as a user would.
"""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from tests.lib.program import ProgramTest
from tests.lib.x11 import wait_window, x11

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")
HARNESS = os.environ.get("ZELVO_HARNESS", "build/tests/shell/zelvo_shell_harness")
SHOTS = os.environ.get("ZELVO_SHOT_DIR", os.path.join(tempfile.gettempdir(), "zelvo-shots"))


def screenshot(name):
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, name)
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30)
    return path


class ShellTest(ProgramTest):
    home_prefix = "zelvo-shell-"


class CommandChannel(ShellTest):
    """The window layer with a test page (tests/shell/fixture) and a reporting handler."""

    def results(self, program):
        out = {}
        for text in program.events("main", "console"):
            if text.startswith("log: result "):
                name, _, value = text[len("log: result "):].partition(" ")
                out[name] = json.loads(value)
        return out

    def answer_dialogs(self, program):
        """OK to the first confirm, Escape to the second, OK to the alert (modal boxes)."""
        steps = (("Return", "zelvo-test: main confirm Να συνεχίσω;"),
                 ("Escape", "zelvo-test: main confirm Να σταματήσω;"),
                 ("Return", "zelvo-test: main alert Τέλος."))
        for n, (key, shown) in enumerate(steps):
            program.wait_for(shown, 20)
            after = steps[n + 1][1] if n + 1 < len(steps) else "log: dialogs done"
            for _ in range(10):  # the box may not be mapped yet: press again until it answers
                time.sleep(0.3)
                x11("key", "Zelvo", key)
                try:
                    program.wait_for(after, 2)
                    break
                except AssertionError:
                    continue

    def test_channel_page_calls_and_menu_actions(self):
        stub = os.path.join(self.home, "bin")
        os.makedirs(stub)
        opened_log = os.path.join(self.home, "opened.txt")
        with open(os.path.join(stub, "xdg-open"), "w") as f:
            # The GL settings the program makes for itself do not reach the programs it opens.
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened_log}"\n'
                    f'env | grep -E "^(GDK_GL|WEBKIT_DISABLE_DMABUF_RENDERER)=" >> "{opened_log}"\n')
        os.chmod(os.path.join(stub, "xdg-open"), 0o755)
        program = self.start([HARNESS], extra_env={"PATH": stub + os.pathsep + os.environ["PATH"]})
        program.wait_for("log: menu done", 60)
        program.wait_for("zelvo-test: help loaded", 20)
        r = self.results(program)

        with self.subTest("JSON arguments, reply from another thread"):
            self.assertEqual(r["echo"]["status"], 200)
            body = r["echo"]["body"]
            self.assertEqual(bytes.fromhex(body["body_hex"]).decode(),
                             json.dumps({"a": 1, "t": 'γειά σου "κόσμε"'}, ensure_ascii=False,
                                        separators=(",", ":")))
            self.assertEqual(body["content_type"], "application/json")
            self.assertEqual(body["page_uri"], "zelvo://localhost/index.html")
            self.assertEqual(body["label"], "main")
        with self.subTest("raw bytes with a file-name header"):
            self.assertEqual(r["raw"]["body"]["body_hex"], "000102ff")
            self.assertEqual(r["raw"]["body"]["content_type"], "application/octet-stream")
            self.assertEqual(r["raw"]["body"]["file_name"],
                             "%CE%AC%CF%83%CE%BA%CE%B7%CF%83%CE%B7%201.zelvo")
        with self.subTest("a raw body of 3 MB arrives whole"):
            self.assertEqual(r["big"], {"status": 200, "size": 3 * 1024 * 1024 + 17, "same": True})
        with self.subTest("errors"):
            self.assertEqual(r["fail"], {"status": 400, "body": "it failed on purpose"})
            self.assertEqual(r["drop"], {"status": 500, "body": "the command ended without a reply"})
            self.assertEqual(r["unknown"]["status"], 404)
            self.assertEqual(r["get"]["status"], 405)
            self.assertEqual(r["other-host"], 404)
        with self.subTest("asset store through the app scheme"):
            self.assertEqual(r["missing-asset"], 404)
            self.assertTrue(r["root-is-index"])
            self.assertEqual(r["page-headers"]["type"], "text/html; charset=utf-8")
            self.assertTrue(r["page-headers"]["csp"].startswith("default-src 'self'; script-src"))
            self.assertEqual(len(r["page-headers"]["csp"]), 365)
            self.assertEqual(r["script-type"], "text/javascript")
        with self.subTest("page calls from four threads, each in its own order"):
            marks = [text[len("log: mark "):].split() for text in program.events("main", "console")
                     if text.startswith("log: mark ")]
            self.assertEqual(len(marks), 200)
            for thread in "0123":
                self.assertEqual([int(i) for t, i in marks if t == thread], list(range(50)))
        with self.subTest("menu: one help window, about box, documents, page actions"):
            self.assertEqual(len(program.events("help", "window-opened")), 1)
            self.assertEqual(program.events("main", "message"),
                             ["Zelvo|Έκδοση 0.1.6\\n\\ne-tovrika.gr"])
            with open(opened_log) as f:
                self.assertEqual(f.read().splitlines(), [
                    "https://downloads.e-tovrika.gr/zelvo/zelvo-egxeiridio.pdf",
                    "https://downloads.e-tovrika.gr/zelvo/zelvo-grigoros-odigos.pdf"])
            consoles = program.events("main", "console")
            self.assertIn("log: page openFile", consoles)
            self.assertIn("log: page checkUpdate true", consoles)
            wait_window("Zelvo: Οδηγός χρήσης")

        with self.subTest("no exercise files on the command line"):
            self.assertEqual(r["opened"]["body"], [])

        with self.subTest("alert and confirm as native message boxes"):
            self.answer_dialogs(program)
            r = self.results(program)
            self.assertIs(r["confirm-ok"], True)
            self.assertIs(r["confirm-cancel"], False)

        x11("close", "Zelvo")
        program.wait_for("zelvo-test: main window-closed", 20)
        program.wait_for("zelvo-test: help console log: help page calls without main null", 20)
        self.assertIsNone(program.proc.poll(), "closing the main window ended the program")
        self.assertEqual(len([l for l in program.lines if " mark " in l]), 200)
        x11("close", "Zelvo: Οδηγός χρήσης")
        self.assertEqual(program.exit_code(20), 0)


    def test_exercise_files_of_the_command_line_wait_for_the_page(self):
        program = self.start([HARNESS, "a.zelvo", os.path.join(self.home, "Έγγραφα", "β.ZELVO"),
                              "c.json", "d.zelvo.bak", "missing/e.Zelvo"])
        program.wait_for("log: menu done", 60)
        self.answer_dialogs(program)
        r = self.results(program)
        self.assertEqual(r["opened"]["body"],
                         ["a.zelvo", os.path.join(self.home, "Έγγραφα", "β.ZELVO"), "missing/e.Zelvo"])
        self.assertEqual(r["opened-again"]["body"], [])
        wait_window("Zelvo: Οδηγός χρήσης")
        x11("close", "Zelvo: Οδηγός χρήσης")
        # one close at a time, as the other window test does: a close sent while the help
        # window is still being torn down was seen to get lost
        wait_window("Zelvo: Οδηγός χρήσης", present=False)
        x11("close", "Zelvo")
        self.assertEqual(program.exit_code(20), 0)


class RealProgram(ShellTest):
    def test_starts_shows_the_page_from_the_binary_and_exits_on_close(self):
        # A copy far from the build folder: the page can only come from the embedded store.
        alone = os.path.join(self.home, "alone", "zelvo")
        os.makedirs(os.path.dirname(alone))
        shutil.copy2(BIN, alone)
        program = self.start([alone])
        program.wait_for("zelvo-test: main loaded zelvo://localhost/index.html", 60)
        program.wait_for("zelvo-test: main worker-ready", 180)
        self.assertEqual(program.events("main", "load-failed"), [])
        self.assertEqual(program.events("main", "worker-fatal"), [])
        progress = [float(p) for p in program.events("main", "worker-progress")]
        self.assertTrue(progress and progress == sorted(progress), progress)
        self.assertGreaterEqual(progress[-1], 85)
        wait_window("Zelvo")
        self.assertEqual(x11("icon", "Zelvo").stdout.strip(), "128x128")  # the embedded image
        width, height, min_width, min_height = map(int, x11("size", "Zelvo").stdout.split())
        menu = height - 840  # the page area is 1280 x 840 below the menu bar
        self.assertEqual(width, 1280)
        self.assertTrue(15 <= menu <= 60, height)
        self.assertEqual((min_width, min_height), (480, 400 + menu))
        time.sleep(1.5)  # let the page paint its ready state
        print("screenshot:", screenshot("zelvo-main.png"))

        x11("key", "Zelvo", "F1")
        program.wait_for("zelvo-test: help window-opened zelvo://localhost/help.html", 20)
        program.wait_for("zelvo-test: help loaded zelvo://localhost/help.html", 30)
        wait_window("Zelvo: Οδηγός χρήσης")
        x11("key", "Zelvo", "F1")
        program.wait_for("zelvo-test: - menu help", 10)
        time.sleep(1)
        self.assertEqual(len(program.events("help", "window-opened")), 1)
        self.assertEqual(len(program.events("-", "menu")), 2)

        x11("close", "Zelvo: Οδηγός χρήσης")
        wait_window("Zelvo: Οδηγός χρήσης", present=False)
        x11("close", "Zelvo")
        self.assertEqual(program.exit_code(30), 0)
        self.assertIn("zelvo-test: - exit 0", program.lines)
        self.assertEqual([l for l in program.lines if "CRITICAL" in l or "-WARNING" in l], [])
        profile = os.path.join(self.home, "data", "com.kwern.zelvo.desktop", "webview")
        self.assertTrue(os.path.isdir(profile), "the web view's profile is not persistent")

    def test_the_fast_start_gets_its_files_whole_and_nothing_else(self):
        # From the build folder the web process module beside the program hands the page the
        # restore's files; the page may ask for runtime files only.
        asks = ("/index.html", "/py/../index.html", "/py/none.wasm", "")
        driver = ("for (const path of %s) window.zelvoFile(path, (bytes, why) =>"
                  " console.log('asked ' + JSON.stringify([path, bytes && bytes.byteLength, why])));"
                  % json.dumps(asks))
        program = self.start_with_driver([BIN], driver)
        program.wait_for("zelvo-test: main worker-ready w.js snapshot", 180)
        with open(os.path.join(os.path.dirname(BIN), "..", "page", "handed.txt")) as f:
            listed = f.read().split()
        self.assertEqual(sorted(program.events("-", "file-handed")), sorted(listed))
        # ...and the worker used them all (the scripts run as functions): none came by the scheme.
        fetched = set(program.events("-", "asset-request"))
        self.assertEqual([path for path in listed if path in fetched], [])
        self.assertEqual(program.events("main", "worker-fatal"), [])
        program.wait_for("log: asked ", 20, index=len(asks) - 1)
        answers = [json.loads(t[len("log: asked "):]) for t in program.events("main", "console")
                   if t.startswith("log: asked ")]
        self.assertEqual({a[0]: a[2] for a in answers},
                         {"/index.html": "Not a runtime file", "/py/../index.html":
                          "Not a runtime file", "/py/none.wasm": "No such file",
                          "": "Not a runtime file"})

    def test_without_the_web_process_module_the_page_fetches_its_files(self):
        program = self.start([BIN], {"ZELVO_NO_PAGE_FILES": "1"})
        program.wait_for("zelvo-test: main worker-ready w.js snapshot", 180)
        self.assertEqual(program.events("-", "file-handed"), [])
        self.assertEqual(program.events("main", "worker-fatal"), [])

    def test_a_crashed_page_is_loaded_again_once(self):
        program = self.start([BIN])
        program.wait_for("zelvo-test: main worker-ready", 180)

        def kill_web_process():
            children = subprocess.run(["pgrep", "-P", str(program.proc.pid), "-f", "WebKitWebProcess"],
                                      capture_output=True, text=True).stdout.split()
            self.assertEqual(len(children), 1, children)
            os.kill(int(children[0]), 9)

        kill_web_process()
        program.wait_for("zelvo-test: main web-process-ended", 20)
        program.wait_for("zelvo: loading window main again", 5)
        program.wait_for("zelvo-test: main loaded zelvo://localhost/index.html", 60, index=1)
        program.wait_for("zelvo-test: main worker-ready", 180, index=1)
        # A second crash within a minute stays down instead of looping.
        kill_web_process()
        program.wait_for("zelvo-test: main web-process-ended", 20, index=1)
        time.sleep(3)
        self.assertEqual(len([l for l in program.lines if "loading window main again" in l]), 1)
        self.assertEqual(len(program.events("main", "loaded")), 2)

    def test_bridge_mode_without_a_display_opens_no_window(self):
        program = self.start([BIN, "a.zelvo", "--mcp-bridge"], display=False)
        self.assertEqual(program.exit_code(30), 0)
        self.assertEqual([l for l in program.lines if "window-opened" in l], [])

    def test_window_mode_without_a_display_fails_clearly(self):
        program = self.start([BIN], display=False)
        self.assertNotEqual(program.exit_code(30), 0)
        self.assertTrue(any("the app could not start" in l for l in program.lines), program.lines)


if __name__ == "__main__":
    unittest.main()
