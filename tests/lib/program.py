"""The real program (or a harness built on the window layer) run for a window test.

The shell's test seam (ZELVO_TEST_EVENTS=1) writes page loads, worker messages, dialogs and
console output to stderr as "zelvo-test: <label> <kind> <text>" lines; a thread collects them
as they come so a test can wait for one. Each program gets its own HOME and XDG folders.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

EVENT = "zelvo-test: "

# Seams a test sets on purpose; one left in the caller's environment must not leak in.
SEAMS = ("ET_MCP", "ZELVO_TEST_OPEN_PATH", "ZELVO_TEST_SAVE_PATH", "ZELVO_TEST_SCRIPT",
         "ZELVO_TEST_PRINT_FAIL", "ZELVO_TEST_UPDATE_ENDPOINT", "ZELVO_TEST_UPDATE_CA",
         "ZELVO_TEST_UPDATE_PUBKEY")


def program_env(home, extra_env=None, display=True):
    env = dict(os.environ)
    for name in SEAMS:
        env.pop(name, None)
    if not display:
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
    env.update({
        "ZELVO_TEST_EVENTS": "1",
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
    })
    env.update(extra_env or {})
    return env


class Program:
    """A running program whose stderr lines are collected as they come."""

    def __init__(self, argv, home, extra_env=None, display=True):
        self.argv = list(argv)
        self.lines = []
        self._changed = threading.Condition()
        self._closed = False
        # A session of its own, so that stop() also ends the web view's helper processes.
        self.proc = subprocess.Popen(argv, env=program_env(home, extra_env, display),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, start_new_session=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        try:
            for raw in self.proc.stderr:
                with self._changed:
                    self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                    self._changed.notify_all()
        finally:
            with self._changed:
                self._closed = True
                self._changed.notify_all()

    def wait_for(self, text, timeout, index=0):
        """Waits for the `index`-th line (from the start) containing `text` and returns it.

        Fails at once when the program has ended without writing it, with what it wrote last.
        """
        deadline = time.monotonic() + timeout
        ended = None
        found, seen = [], 0
        with self._changed:
            while True:
                found += [line for line in self.lines[seen:] if text in line]
                seen = len(self.lines)
                if len(found) > index:
                    return found[index]
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    break
                if self.proc.poll() is not None:
                    # Ended while a helper still holds stderr: what was written has a second.
                    ended = ended or time.monotonic()
                    if time.monotonic() - ended > 1:
                        break
                self._changed.wait(min(left, 0.2))
        self.fail_with(f"no line #{index + 1} with {text!r} ({len(found)} seen) within {timeout} s")

    def fail_with(self, message):
        """Fails the test with `message`, the program's state and the last lines it wrote."""
        try:
            code = self.proc.wait(0.5)  # stderr may close a moment before the exit is seen
        except subprocess.TimeoutExpired:
            code = None
        state = "still running" if code is None else f"exited with code {code}"
        name = os.path.basename(self.argv[0])
        raise AssertionError(f"{message}; {name} {state}; its last lines:\n"
                             + "\n".join(self.lines[-40:]))

    def events(self, label, kind):
        """The texts of the seam's `kind` events of the window `label` ("-" for the app)."""
        prefix = f"{EVENT}{label} {kind} "
        return [line[len(prefix):] for line in self.lines if line.startswith(prefix)]

    def exit_code(self, timeout):
        """Waits for the program to end by itself and returns its exit code."""
        try:
            return self.proc.wait(timeout)
        finally:
            self._finish()

    def stop(self):
        """Ends the program and its helpers if still running; safe to call again."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        self._finish()

    def _finish(self):
        self._reader.join(5)
        if not self._reader.is_alive():  # closing under a blocked read would wait for it
            self.proc.stderr.close()


class ProgramTest(unittest.TestCase):
    """A test with a fresh home folder; the programs it starts are stopped when it ends."""

    home_prefix = "zelvo-test-"
    program_class = Program

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix=self.home_prefix)
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.programs = []

    def start(self, argv, extra_env=None, display=True):
        program = self.program_class(argv, self.home, extra_env, display)
        self.addCleanup(program.stop)  # cleanups run last first: before the folder goes
        self.programs.append(program)
        return program

    def start_with_driver(self, argv, script, extra_env=None):
        """Starts `argv` with the page driver `script` (its text) in a file of its own."""
        path = os.path.join(self.home, f"driver{len(self.programs)}.js")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script)
        return ProgramTest.start(self, argv, {"ZELVO_TEST_SCRIPT": path, **(extra_env or {})})
