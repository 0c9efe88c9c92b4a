"""PDF export, printing, links and windows in the real program under Xvfb.

The shell's test seam (ZELVO_TEST_EVENTS=1) reports page events and console output on stderr;
ZELVO_TEST_SCRIPT gives each window a driver script; the save dialog is answered through
ZELVO_TEST_SAVE_PATH, the system opener is a stub `xdg-open` on PATH, and
ZELVO_TEST_PRINT_FAIL=1 points the web view's print at a folder that does not exist.
The PDFs are read with poppler's pdfinfo and pdftotext.
"""
import hashlib
import json
import os
import re
import subprocess
import time
import unittest

from tests.lib import x11
from tests.lib.program import Program, ProgramTest

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")
EXERCISE = "#/l1?k=eq&q=2x%2B1%3D7"

# Waits for the engine, opens the exercise, runs ACT and reports "driver <json>": what ACT gave
# (or its error) and whether the page's PDF preparation is still there.
DRIVER = r"""
(() => {
  if (location.protocol !== "zelvo:" || !/index\.html|\/$/.test(location.pathname)) return;
  if (window.top !== window || window.__pdfDriver || location.search) return;
  window.__pdfDriver = true;
  const ACT = %(act)s;
  const waitFor = (test, ms) => new Promise((res) => {
    const t0 = Date.now();
    const tick = () => (test() || Date.now() - t0 > ms) ? res(test()) : setTimeout(tick, 100);
    tick();
  });
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  const state = () => ({
    head: !!document.getElementById("etPdfHead"),
    pdfClass: document.documentElement.classList.contains("et-pdf"),
    title: document.title, href: location.href,
    dialogs: Array.from(document.querySelectorAll(".etd p")).map((p) => p.textContent),
  });
  const settle = (p) => Promise.resolve().then(p).then((v) => ({ value: v === undefined ? null : v }),
                                                   (e) => ({ error: String(e && e.message || e) }));
  waitFor(() => { const g = document.getElementById("go"); return g && !g.disabled; }, 60000)
    .then(() => { if (%(open)s) location.hash = %(exercise)s; return pause(300); })
    .then(() => settle(() => ACT({ pause, waitFor, state })))
    .then((r) => pause(100).then(() => console.log("driver " + JSON.stringify(Object.assign(r, state())))));
})();
"""


class Driven(Program):
    def report(self, timeout=150):
        marker = "console log: driver "
        line = self.wait_for(f"zelvo-test: main {marker}", timeout)
        return json.loads(line.split(marker, 1)[1])


def pdf_info(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", out, re.M).group(1))
    size = re.search(r"^Page size:\s+(.*)$", out, re.M).group(1)
    return pages, size


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class PdfWindowTest(ProgramTest):
    home_prefix = "zelvo-pdf-"
    program_class = Driven

    def setUp(self):
        super().setUp()
        self.files = os.path.join(self.home, "files")
        os.makedirs(self.files)
        stub = os.path.join(self.home, "bin")
        os.makedirs(stub)
        self.opened_log = os.path.join(self.home, "opened.txt")
        with open(os.path.join(stub, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened_log}"\n')
        os.chmod(os.path.join(stub, "xdg-open"), 0o755)
        self.path_env = stub + os.pathsep + os.environ["PATH"]

    def start(self, act, env=None, open_exercise=True):
        script = DRIVER % {"act": act, "open": "true" if open_exercise else "false",
                           "exercise": json.dumps(EXERCISE)}
        return self.start_with_driver([BIN], script, {"PATH": self.path_env, **(env or {})})

    def opened(self):
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log, encoding="utf-8") as f:
            return f.read().splitlines()

    def assert_solution_pdf(self, path):
        pages, size = pdf_info(path)
        self.assertGreaterEqual(pages, 1)
        self.assertRegex(size, r"^595(\.\d+)? x 842(\.\d+)? pts")
        text = pdf_text(path)
        self.assertIn("Zelvo βήμα βήμα ·", text)
        self.assertIn("Α΄ Λυκείου", text)
        self.assertIn("e-tovrika.gr", text)
        self.assertIn("Εξίσωση: 2x+1=7", text)  # the header's exercise
        self.assertRegex(text, r"x\s*=\s*3")      # and its final
        for control in ("Λύσε βήμα βήμα", "Παραδείγματα", "Πώς γράφω", "Οδηγός χρήσης"):
            self.assertNotIn(control, text)

    def assert_page_restored(self, page):
        self.assertFalse(page["head"], page)
        self.assertFalse(page["pdfClass"], page)
        self.assertNotIn("Εξίσωση", page["title"], page)

    def leftovers(self, folder):
        return sorted(n for n in os.listdir(folder) if n.startswith("."))


class Export(PdfWindowTest):
    def test_the_menu_export_writes_the_solution_through_the_save_dialog(self):
        target = os.path.join(self.files, "λύση.pdf")
        program = self.start("() => __etDesktop.exportPdf()", env={"ZELVO_TEST_SAVE_PATH": target})
        page = program.report()
        self.assertNotIn("error", page)
        self.assertEqual(page["dialogs"], [], page)
        self.assert_page_restored(page)
        dialog = program.events("main", "dialog")
        self.assertEqual(dialog, ["save name=Εξίσωση 2x+1=7.pdf filter=PDF: *.[pP][dD][fF] title=Εξαγωγή σε PDF"])
        self.assert_solution_pdf(target)
        self.assertEqual(os.listdir(self.files), ["λύση.pdf"])

    @unittest.skipUnless(x11.available(), "no X input tool (tests/shell builds it)")
    def test_ctrl_e_exports_as_the_menu_does(self):
        target = os.path.join(self.files, "keys.pdf")
        program = self.start("({ waitFor }) => waitFor(() => !!document.querySelector('#out .exans'), 30000)",
                             env={"ZELVO_TEST_SAVE_PATH": target})
        self.assertIs(program.report()["value"], True)
        keys = x11.x11("key", "Zelvo", "ctrl+e", timeout=30)
        self.assertEqual(keys.returncode, 0, keys.stderr)
        program.wait_for("zelvo-test: - menu pdf", 20)
        program.wait_for("zelvo-test: main print ", 60)
        deadline = time.monotonic() + 60
        while not os.path.exists(target) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assert_solution_pdf(target)

    def test_an_assistant_path_is_written_never_over_a_file_and_opened_when_asked(self):
        os.makedirs(os.path.join(self.home, "out"))
        mine = os.path.join(self.home, "out", "a.pdf")
        with open(mine, "wb") as f:
            f.write(b"%PDF-1.4 the user's own\n")
        act = """() => EtDesktop.makePdf({dialog: false, open: true, path: "~/out/a.pdf"})"""
        program = self.start(act)
        page = program.report()
        written = os.path.join(self.home, "out", "a (2).pdf")
        self.assertEqual(page.get("value"), written, page)
        self.assert_page_restored(page)
        with open(mine, "rb") as f:
            self.assertEqual(f.read(), b"%PDF-1.4 the user's own\n")
        self.assert_solution_pdf(written)
        self.assertEqual(self.leftovers(os.path.join(self.home, "out")), [])
        deadline = time.monotonic() + 10
        while not self.opened() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.opened(), ["file://" + written.replace(" ", "%20")])

    def test_refusals_and_a_second_export_while_one_waits(self):
        act = """() => {
          const first = EtDesktop.makePdf({dialog: false, open: false, path: null});
          const second = EtDesktop.makePdf({dialog: false, open: false, path: null}).then(() => "no", (e) => e.message);
          const bad = (p) => EtDesktop.makePdf({dialog: false, open: false, path: p}).then(() => "no", (e) => e.message);
          const got = [];
          return first.then((f) => got.push(f)).then(() => second).then((s) => got.push(s))
            .then(() => bad("a.pdf")).then((r) => got.push(r))
            .then(() => bad("/etc/x.pdf")).then((r) => got.push(r))
            .then(() => bad("~/a.txt")).then((r) => got.push(r)).then(() => got);
        }"""
        program = self.start(act)
        page = program.report()
        first, second, *bad = page["value"]
        self.assertEqual(first, os.path.join(self.home, "Documents", "Zelvo", "Εξίσωση 2x+1=7.pdf"))
        self.assert_solution_pdf(first)
        self.assertEqual(second, "Ετοιμάζεται ήδη ένα PDF.")
        self.assertEqual(bad, ["the path must be absolute (or start with ~/), without ..",
                               "PDFs can only be written inside the home folder", "the path must end in .pdf"])
        self.assert_page_restored(page)

    def test_nothing_solved_means_no_pdf(self):
        program = self.start("() => EtDesktop.makePdf({dialog: false, open: false, path: null})", open_exercise=False)
        page = program.report()
        self.assertEqual(page["error"], "Γράψε και λύσε πρώτα μια άσκηση: το PDF έχει τη λύση της.")
        self.assertFalse(os.path.exists(os.path.join(self.home, "Documents", "Zelvo")))
        self.assertEqual(program.events("main", "print"), [])

    def test_a_failed_export_leaves_the_old_pdf_byte_for_byte(self):
        target = os.path.join(self.files, "keep.pdf")
        with open(target, "wb") as f:
            f.write(b"%PDF-1.7\n" + bytes(range(256)) + b"\n%%EOF\n")
        before = digest(target)
        program = self.start("() => __etDesktop.exportPdf()",
                             env={"ZELVO_TEST_SAVE_PATH": target, "ZELVO_TEST_PRINT_FAIL": "1"})
        page = program.report()
        self.assertEqual(len(program.events("main", "print")), 1)
        self.assertEqual(len(page["dialogs"]), 1, page)
        self.assertTrue(page["dialogs"][0].startswith("Το PDF δεν έγινε: the web view did not write the PDF"), page)
        self.assert_page_restored(page)
        self.assertEqual(digest(target), before)
        self.assertEqual(os.listdir(self.files), ["keep.pdf"])


class LinksAndWindows(PdfWindowTest):
    def test_open_page_windows_the_opener_and_nothing_for_other_schemes(self):
        act = """({ pause }) => {
          const other = location.origin + "/index.html?w=1";
          const inv = (url) => EtDesktop.invoke("open_page", {url: url});
          return inv(other).then(() => inv(other)).then(() => inv("ftp://x"))
            .then((ftp) => inv("https://example.org/a?b=1").then(() => ftp));
        }"""
        program = self.start(act, open_exercise=False)
        page = program.report()
        self.assertIsNone(page["value"], page)
        program.wait_for("zelvo-test: page-1 window-opened", 20)
        self.assertEqual(program.events("page-0", "window-opened"), ["zelvo://localhost/index.html?w=1"])
        self.assertEqual(program.events("page-1", "window-opened"), ["zelvo://localhost/index.html?w=1"])
        self.assertEqual([e for e in program.lines if "page-2" in e or "ftp://" in e], [])
        deadline = time.monotonic() + 10
        while not self.opened() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.opened(), ["https://example.org/a?b=1"])

    def test_a_web_link_clicked_in_the_page_goes_to_the_browser_and_the_window_stays(self):
        act = """({ waitFor }) => {
          const before = location.href;
          const a = document.createElement("a");
          a.href = "https://example.org/lesson";
          a.textContent = "x";
          document.body.appendChild(a);
          a.click();
          return new Promise((r) => setTimeout(r, 1500)).then(() => location.href === before);
        }"""
        program = self.start(act)
        page = program.report()
        self.assertIs(page["value"], True, page)
        self.assertEqual(self.opened(), ["https://example.org/lesson"])
        self.assertTrue(page["href"].endswith(EXERCISE), page)
        self.assertEqual(program.events("main", "loaded"), [page["href"].split("#")[0]])

    def test_print_shows_the_web_views_dialog_never_the_pages_print(self):
        act = """({ waitFor }) => new Promise((resolve) => {
          let before = 0, after = 0;
          addEventListener("beforeprint", () => before++);
          addEventListener("afterprint", () => { after++; resolve([before, after]); });
          window.print();
        })"""
        program = self.start(act)
        page = program.report()
        self.assertEqual(page["value"], [1, 1])
        self.assertEqual(program.events("main", "print-dialog"), [""])
        self.assertEqual(program.events("main", "print"), [])

    @unittest.skipUnless(x11.available(), "no X input tool (tests/shell builds it)")
    def test_ctrl_p_prints_as_in_a_browser(self):
        program = self.start("({ waitFor }) => waitFor(() => !!document.querySelector('#out .exans'), 30000)")
        self.assertIs(program.report()["value"], True)
        keys = x11.x11("key", "Zelvo", "ctrl+p", timeout=30)
        self.assertEqual(keys.returncode, 0, keys.stderr)
        program.wait_for("zelvo-test: main print-dialog", 20)
        self.assertEqual(program.events("main", "print"), [])


if __name__ == "__main__":
    unittest.main()
