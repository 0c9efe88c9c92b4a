"""Key presses and window closes sent the way a user would (XTest and WM_DELETE_WINDOW), through
the small X client tests/shell builds."""
import os
import subprocess
import time

X11 = os.environ.get("ZELVO_X11_INPUT", "build/tests/shell/zelvo_x11_input")


def available():
    return bool(X11) and os.access(X11, os.X_OK)


def x11(*args, timeout=20):
    return subprocess.run([X11, *args], capture_output=True, text=True, timeout=timeout)


def wait_window(title, present=True, timeout=15):
    """Waits until a top-level window titled `title` is mapped (or gone); returns the titles."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        titles = x11("list").stdout.splitlines()
        if (title in titles) == present:
            return titles
        time.sleep(0.2)
    raise AssertionError(f"window {title!r} {'missing' if present else 'still there'}")
