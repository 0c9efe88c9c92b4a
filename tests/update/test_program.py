"""The real program finds, downloads, verifies and installs an update under Xvfb.

The update seam (with ZELVO_TEST_EVENTS=1: ZELVO_TEST_UPDATE_ENDPOINT, _CA and _PUBKEY) points
the program at a local HTTPS server; a copy of the program in a temporary folder is replaced.
"""
import json
import os
import shutil
import signal
import stat
import time
import unittest

from tests.lib.program import Program, ProgramTest
from tests.update import fixture

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")

# Reports every new state of the update card as "card <json>" and presses the card's button
# named by CLICK once it is there.
DRIVER = r"""
(() => {
  if (location.protocol !== "zelvo:" || window.top !== window || window.__updDriver) return;
  window.__updDriver = true;
  let last = "", clicked = false;
  const look = () => {
    const el = document.getElementById("etu");
    const text = (sel) => { const e = el && el.querySelector(sel); return e ? e.textContent : null; };
    const fill = el && el.querySelector(".etu-fill");
    const s = JSON.stringify({ title: text("b"), status: text(".etu-status"), error: text(".etu-err"),
      width: fill ? fill.style.width : null, role: el ? el.getAttribute("role") : null,
      buttons: el ? Array.from(el.querySelectorAll("button")).map((b) => b.textContent) : [] });
    if (s !== last) { last = s; console.log("card " + s); }
    const go = el && Array.from(el.querySelectorAll("button")).find((b) => b.textContent === "Ενημέρωση");
    if (go && !clicked) { clicked = true; go.click(); }
  };
  new MutationObserver(look).observe(document.documentElement, { childList: true, subtree: true,
    characterData: true, attributes: true });
})();
"""


class UpdateProgram(fixture.ReleaseServer, ProgramTest):
    home_prefix = "zelvo-upd-"

    def setUp(self):
        super().setUp()
        self.app = os.path.join(self.home, "app")
        os.makedirs(self.app)
        self.target = os.path.join(self.app, "zelvo")
        shutil.copy2(BIN, self.target)
        os.chmod(self.target, 0o755)
        self.marker = os.path.join(self.home, "started")
        script = os.path.join(self.home, "driver.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write(DRIVER)
        self.env = {"ZELVO_TEST_SCRIPT": script, "ZELVO_TEST_UPDATE_CA": self.ca,
                    "ZELVO_TEST_UPDATE_ENDPOINT": self.server.url("/update.json"),
                    "ZELVO_TEST_UPDATE_PUBKEY": self.keys.setting()}

    def offer(self, data, signature):
        self.server.routes["/update.json"] = fixture.body(json.dumps({
            "version": "0.1.7", "notes": "Διορθώσεις στις ανισώσεις", "pub_date": "2026-12-31T10:00:00Z",
            "platforms": {"linux-x86_64": {"url": self.server.url("/zelvo-0.1.7"),
                                           "signature": fixture.b64(signature)}}}).encode())
        self.server.routes["/zelvo-0.1.7"] = fixture.body(data)

    def run_program(self):
        program = self.start([self.target, "--from-test"], self.env)
        # The new program runs in the old one's process group: end it too when the test ends.
        self.addCleanup(lambda: self._end_group(program.proc.pid))
        return program

    @staticmethod
    def _end_group(pgid):
        try:
            os.killpg(pgid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def cards(self, program):
        prefix = "zelvo-test: main console log: card "
        seen = [json.loads(line[len(prefix):]) for line in program.lines if line.startswith(prefix)]
        return [c for c in seen if c["title"]]  # before the first card there is none

    def test_the_automatic_check_offers_the_update_which_installs_and_restarts(self):
        data = fixture.payload_script(self.marker, padding=4 * 1048576)
        self.offer(data, self.keys.sign(data, "zelvo 0.1.7"))
        program = self.run_program()
        program.wait_for("Νέα έκδοση 0.1.7", 60)
        program.wait_for("Η εφαρμογή ξανανοίγει…", 60)
        self.assertEqual(program.exit_code(30), 0)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.marker):
            self.assertLess(time.monotonic(), deadline, "the new program did not start")
            time.sleep(0.05)
        with open(self.marker) as f:
            self.assertEqual(f.read().splitlines(), ["--from-test"])
        with open(self.target, "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertEqual(stat.S_IMODE(os.stat(self.target).st_mode), 0o755)
        self.assertEqual(os.listdir(self.app), ["zelvo"])

        cards = self.cards(program)
        offer = cards[0]
        self.assertEqual(offer["title"], "Νέα έκδοση 0.1.7")
        self.assertEqual(offer["role"], "status")
        self.assertEqual(offer["buttons"], ["Αργότερα", "Ενημέρωση"])
        statuses = [c["status"] for c in cards if c["status"]]
        self.assertEqual(statuses[0], "Κατεβαίνει…")
        percents = [s for s in statuses if s.endswith("%")]
        self.assertGreaterEqual(len(percents), 3, statuses)
        numbers = [int(s.split()[-1][:-1]) for s in percents]
        self.assertEqual(numbers, sorted(numbers))
        self.assertTrue(all(n < 100 for n in numbers))
        self.assertEqual(statuses[-2:], ["Εγκαθίσταται…", "Η εφαρμογή ξανανοίγει…"])
        self.assertEqual(cards[-1]["width"], "100%")

    def test_a_tampered_update_is_refused_in_the_card_and_nothing_changes(self):
        data = fixture.payload_script(self.marker, padding=1000)
        self.offer(data[:-2] + b"x\n", self.keys.sign(data, "zelvo 0.1.7"))
        with open(self.target, "rb") as f:
            before = f.read()
        program = self.run_program()
        program.wait_for("Η ενημέρωση δεν έγινε", 60)
        failed = self.cards(program)[-1]
        self.assertEqual(failed["error"], "the signature does not match the downloaded file")
        self.assertEqual(failed["buttons"], ["Κλείσιμο", "Σελίδα λήψης"])
        self.assertIsNone(program.proc.poll())  # still running
        with open(self.target, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(self.app), ["zelvo"])
        self.assertFalse(os.path.exists(self.marker))


if __name__ == "__main__":
    unittest.main()
