"""The runner the window suites start the real program with, on small shell scripts."""
import os
import time
import unittest

from tests.lib.program import ProgramTest


def sh(script):
    return ["/bin/sh", "-c", script]


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(") ", 1)[1].startswith("Z")  # ended, not yet reaped
    except FileNotFoundError:
        return True


class Runner(ProgramTest):
    def test_the_program_gets_its_own_folders_and_no_leftover_seams(self):
        os.environ["ZELVO_TEST_SCRIPT"] = "/leftover.js"
        self.addCleanup(os.environ.pop, "ZELVO_TEST_SCRIPT")
        program = self.start(sh('echo "$HOME|$XDG_CONFIG_HOME|$ZELVO_TEST_EVENTS|${ZELVO_TEST_SCRIPT-}|'
                                '${DISPLAY-}|$EXTRA" >&2'), extra_env={"EXTRA": "x"}, display=False)
        self.assertEqual(program.exit_code(10), 0)
        self.assertEqual(program.lines, [f"{self.home}|{self.home}/config|1|||x"])

    def test_waits_for_the_nth_line_and_reads_events(self):
        program = self.start(sh("echo 'zelvo-test: main console a' >&2; sleep 0.3;"
                                "echo 'zelvo-test: main console b' >&2; echo 'other b' >&2; sleep 30"))
        self.assertEqual(program.wait_for("console", 10, index=1), "zelvo-test: main console b")
        self.assertEqual(program.wait_for("b", 10, index=1), "other b")
        self.assertEqual(program.events("main", "console"), ["a", "b"])

    def test_a_program_that_ended_fails_the_wait_at_once_with_its_last_lines(self):
        program = self.start(sh("echo 'γραμμή 1' >&2; echo last >&2; exit 3"))
        began = time.monotonic()
        with self.assertRaises(AssertionError) as caught:
            program.wait_for("never", 60)
        self.assertLess(time.monotonic() - began, 10)
        message = str(caught.exception)
        self.assertIn("no line #1 with 'never' (0 seen)", message)
        self.assertIn("exited with code 3", message)
        self.assertTrue(message.endswith("γραμμή 1\nlast"), message)

    def test_a_wait_that_times_out_says_the_program_still_runs(self):
        program = self.start(sh("echo once >&2; sleep 30"))
        with self.assertRaisesRegex(AssertionError, r"\(1 seen\) within 0\.5 s; sh still running"):
            program.wait_for("once", 0.5, index=1)

    def test_stop_ends_the_helpers_the_program_started(self):
        program = self.start(sh("sleep 60 2>/dev/null & echo helper $! >&2; wait"))
        helper = int(program.wait_for("helper ", 10).split()[1])
        program.stop()
        deadline = time.monotonic() + 10
        while not ended(helper):
            self.assertLess(time.monotonic(), deadline, "the helper outlived stop()")
            time.sleep(0.05)
        program.stop()  # again: nothing left to do


if __name__ == "__main__":
    unittest.main()
