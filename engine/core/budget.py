"""Time budgets: a whole request, and the steps inside it that may run long.

    with limit(1.5) as lim:          # a check that may not end in time
        ok = costly_check()
    if lim.expired:
        ok = False                   # no verdict: no ✓

`limit(seconds)` raises `Timeout` inside its block when the time is up and swallows it at
its own end (`.expired` is then true); a block inside it never gets more time than the
block around it has left, and the outer block's own time-out is raised as soon as the inner
one ends. `Timeout` is no `Exception`: the "any error counts as nothing" handlers of the
solvers never swallow it.

Natively the time counted is the process's own processor time, and the alarm is its
processor-time interval timer (on the main thread): a busy machine makes a request slower,
never a different answer. Elsewhere (the browser's worker) the clock is the wall clock,
`check()` in the engine's own loops is what stops a step, and the page stops the worker when
a request runs too long.
"""
import signal
import sys
import threading
import time

_STACK = []   # deadlines (seconds of `_now`) of the open limits, innermost last
# Pyodide has setitimer, but its alarm never interrupts running Python: no timer there.
_TIMER = [hasattr(signal, "setitimer") and hasattr(signal, "SIGPROF")
          and sys.platform != "emscripten"]
_now = time.process_time if _TIMER[0] else time.monotonic
_ITIMER = getattr(signal, "ITIMER_PROF", None)
_SIGNAL = getattr(signal, "SIGPROF", None)


class Timeout(BaseException):
    """The time of a limit is up; `deadline` names which limit's."""

    def __init__(self, deadline):
        super().__init__("time is up")
        self.deadline = deadline


def _in_bookkeeping(frame):
    """True inside a limit's own enter/exit, where a time-out would leave the stack unbalanced."""
    for _ in range(4):
        if frame is None:
            return False
        if frame.f_code in _GUARDED:
            return True
        frame = frame.f_back
    return False


def _alarm(_signum, frame):
    if _in_bookkeeping(frame):
        # raise it a moment later, in the block's body or around it
        if _timer_usable():
            signal.setitimer(_ITIMER, 1e-3)
        return
    if _STACK:
        now = _now()
        for d in _STACK:
            if d <= now + 1e-3:
                raise Timeout(d)
        _arm()


def _timer_usable():
    return _TIMER[0] and threading.current_thread() is threading.main_thread()


def _arm():
    if not _timer_usable():
        return
    try:
        if not _STACK:
            signal.setitimer(_ITIMER, 0)
            return
        left = min(_STACK) - _now()
        signal.setitimer(_ITIMER, max(left, 1e-3))
    except (OSError, ValueError, AttributeError):
        # a runtime without interval timers: the engine's own checks stop the work
        _TIMER[0] = False


def check():
    """Raise Timeout when the innermost limit's time is up (for the engine's own loops)."""
    if _STACK:
        now = _now()
        for d in _STACK:
            if d <= now:
                raise Timeout(d)


def left():
    """Seconds left in the innermost limit (None without one)."""
    if not _STACK:
        return None
    return max(0.0, min(_STACK) - _now())


class limit:
    """A block that gets at most `seconds` (and never more than the block around it)."""

    def __init__(self, seconds):
        self.seconds = seconds
        self.expired = False
        self.deadline = None
        self._old = None

    def __enter__(self):
        d = _now() + self.seconds
        if _STACK:
            d = min(d, min(_STACK))
        self.deadline = d
        if not _STACK and _timer_usable():
            try:
                self._old = signal.signal(_SIGNAL, _alarm)
            except (OSError, ValueError, AttributeError):
                _TIMER[0] = False
        _STACK.append(d)
        _arm()
        return self

    def __exit__(self, kind, err, tb):
        if _STACK and _STACK[-1] == self.deadline:
            _STACK.pop()
        elif self.deadline in _STACK:
            _STACK.remove(self.deadline)
        _arm()
        if not _STACK and self._old is not None and _timer_usable():
            try:
                signal.signal(_SIGNAL, self._old)
            except (OSError, ValueError, AttributeError):
                pass
        mine = isinstance(err, Timeout) and err.deadline == self.deadline
        if mine:
            self.expired = True
        # the block around has no time left either: its own time-out, now
        check()
        return mine


_GUARDED = frozenset((limit.__enter__.__code__, limit.__exit__.__code__, _arm.__code__))


def run_limited(seconds, fn, *args, default=None, **kwargs):
    """fn(*args, **kwargs) within the time given, else `default`."""
    with limit(seconds):
        return fn(*args, **kwargs)
    return default
