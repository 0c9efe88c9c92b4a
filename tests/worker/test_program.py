"""The real program under Xvfb starts its engine from the snapshot in its store.

Runs inside `xvfb-run -a` (see CMakeLists.txt). Besides the page's own worker, a test script
in the page starts a second one from the same w.js and reports, through the console that the
seam forwards, whether it was restored from the snapshot and what it answered.
"""
import json
import os
import subprocess
import tempfile
import unittest

from tests.lib.program import ProgramTest

BIN = os.environ.get("ZELVO_BIN", "build/src/zelvo")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REQUEST = {"kind": "eq", "text": "x^2-7x+12=0", "level": "gym"}

DRIVER = """
(() => {
  const worker = new Worker("w.js", { type: "module" });
  worker.onmessage = (e) => {
    const d = e.data;
    if (d && d.type === "ready") {
      console.log("snapshot-test ready " + JSON.stringify(d));
      worker.postMessage({ id: 1, q: %s });
    } else if (d && d.type === "fatal") {
      console.log("snapshot-test fatal " + d.msg);
    } else if (d && d.id === 1) {
      console.log("snapshot-test reply " + d.out);
    }
  };
})();
"""


def native(request):
    code = "import sys, engine; sys.stdout.write(engine.run(sys.argv[1]))"
    out = subprocess.run(["python3", "-c", code, json.dumps(request)], cwd=ROOT, check=True,
                         capture_output=True, text=True,
                         env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1")).stdout
    return json.loads(out)


class ProgramSnapshot(ProgramTest):
    home_prefix = "zelvo-snapshot-"

    def test_the_engine_is_restored_from_the_snapshot_and_answers(self):
        driver = os.path.join(self.home, "driver.js")
        with open(driver, "w", encoding="utf-8") as out:
            out.write(DRIVER % json.dumps(json.dumps(REQUEST)))
        program = self.start([BIN], extra_env={"ZELVO_TEST_SCRIPT": driver})
        # The page's own worker, started by the page's first script, is restored too.
        main_ready = program.wait_for("zelvo-test: main worker-ready", 120)
        self.assertTrue(main_ready.rstrip().endswith("w.js snapshot"), main_ready)
        # The seam names the page's workers so that they keep the times of their start's
        # stages (bench/shell/start_timeline prints them), in order, with ready.
        sent = program.events("main", "worker-marks")[0]
        marks = json.loads(sent)["marks"]
        stages = [stage for stage, _ in marks]
        self.assertEqual(stages[:2], ["script", "restore"])
        self.assertEqual(stages[-1], "checked")
        self.assertIn("memory written", stages)
        self.assertEqual([ms for _, ms in marks], sorted(ms for _, ms in marks))
        ready = program.wait_for("snapshot-test ready", 120, index=0)
        self.assertIn('"snapshot":true', ready)
        reply = program.wait_for("snapshot-test reply", 60)
        out = json.loads(reply.split("snapshot-test reply ", 1)[1])
        self.assertEqual(out, native(REQUEST))
        self.assertEqual(program.events("main", "worker-fatal"), [])


if __name__ == "__main__":
    unittest.main()
