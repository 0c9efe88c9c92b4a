import sys
import time
import unittest
from unittest import mock

from engine.core import budget
from engine.core.budget import Timeout, check, limit, run_limited


def spin(seconds=30, checking=False):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if checking:
            check()
    return "done"


# The browser's worker has no interval timer (the page stops a worker that runs too long);
# there only the engine's own checks stop the work, which the second class tests.
@unittest.skipIf(sys.platform == "emscripten", "the worker's Python has no interval timer")
class Alarm(unittest.TestCase):
    def test_a_block_is_stopped_when_its_time_is_up(self):
        t0 = time.monotonic()
        with limit(0.2) as lim:
            spin()
        self.assertTrue(lim.expired)
        self.assertLess(time.monotonic() - t0, 2)
        self.assertEqual(run_limited(0.1, spin, default="cut"), "cut")
        self.assertEqual(run_limited(5, spin, 0.01), "done")

    def test_an_inner_block_never_outlives_the_outer_one(self):
        t0 = time.monotonic()
        with limit(0.3) as outer:
            with limit(20) as inner:
                spin()
            spin()  # never reached: the outer time is up as soon as the inner block ends
        self.assertTrue(inner.expired and outer.expired)
        self.assertLess(time.monotonic() - t0, 2)

    def test_an_inner_time_out_leaves_the_outer_block_running(self):
        with limit(5) as outer:
            with limit(0.1) as inner:
                spin()
            self.assertEqual(spin(0.05), "done")
        self.assertTrue(inner.expired)
        self.assertFalse(outer.expired)

    def test_only_the_engines_own_processor_time_counts(self):
        # time the process spends waiting (a machine busy with other work) uses none of it
        with limit(0.1) as lim:
            time.sleep(0.3)
        self.assertFalse(lim.expired)

    def test_handlers_of_any_error_do_not_swallow_it(self):
        with limit(0.2) as lim:
            try:
                spin()
            except Exception:  # the solvers' "not my form"
                self.fail("the time-out was taken for an error")
        self.assertTrue(lim.expired)
        self.assertFalse(issubclass(Timeout, Exception))


class OwnChecks(unittest.TestCase):
    def test_without_a_timer_the_engines_own_checks_stop_the_work(self):
        with mock.patch.object(budget, "_TIMER", [False]):
            t0 = time.monotonic()
            with limit(0.2) as lim:
                spin(checking=True)
            self.assertTrue(lim.expired)
            self.assertLess(time.monotonic() - t0, 2)

    def test_a_time_out_during_a_limits_own_bookkeeping_waits_for_its_body(self):
        def alarm_now():  # the alarm arriving inside enter, after the deadline went on the stack
            budget._alarm(None, sys._getframe())
        with mock.patch.object(budget, "_TIMER", [False]), \
                mock.patch.object(budget, "_arm", alarm_now):
            with limit(0) as lim:
                entered = True
                check()
        self.assertTrue(entered)
        self.assertTrue(lim.expired)
        self.assertEqual(budget._STACK, [])

    def test_nothing_is_left_armed(self):
        with limit(0.2):
            pass
        self.assertEqual(budget._STACK, [])
        self.assertIsNone(budget.left())
        spin(0.4)  # a stale alarm would raise here


if __name__ == "__main__":
    unittest.main()
