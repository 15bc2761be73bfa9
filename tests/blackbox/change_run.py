"""The checks of one run of change_script against the program: a scripted
run of pointer moves, warps, repaints, windows and screen changes, each
step checked against a reference poller reading the pointer, the pixel under
it and the program's swatch every 10 ms. A suite's test class mixes these
in and runs the script in setUpClass, setting `out` and `returncode`."""
import re

STEP = re.compile(r"^step (\S+) (ok|FAIL) want (\S+) shown (\S+) after (\d+) ms$", re.M)
# Steps that follow a second and a half of stillness: the program sleeps
# then, and the longest any check waits bounds how late they are shown.
AFTER_STILLNESS = ("first_move", "warp_over_root", "warp_over_window", "repaint_after_stillness")
# The slowest check waits 100 ms; with the tick, the paint, the poller's own
# 10 ms and a busy machine on top, no correct run comes near half a second,
# and checks that back off for seconds go beyond it.
BOUND_MS = 500


class ChangeRunChecks:
    # Wake-ups a second while nothing changes, at most: a subclass's figure.
    MAX_WAKEUPS = None
    # Steps the run reports, at least.
    MIN_STEPS = 20

    def steps(self):
        return STEP.findall(self.out)

    def test_every_step_shows_what_a_poller_reads(self):
        self.assertEqual(self.returncode, 0, self.out)
        steps = self.steps()
        self.assertGreaterEqual(len(steps), self.MIN_STEPS, self.out)
        for name, verdict, want, shown, _ in steps:
            with self.subTest(step=name):
                self.assertEqual(verdict, "ok", "%s: screen %s, swatch %s" % (name, want, shown))

    def test_nothing_shown_that_was_never_under_the_pointer(self):
        self.assertIn("invented 0\n", self.out)

    def test_changes_after_stillness_shown_within_the_bound(self):
        delays = dict((name, int(ms)) for name, _, _, _, ms in self.steps())
        for name in AFTER_STILLNESS:
            with self.subTest(step=name):
                self.assertIn(name, delays, self.out)
                self.assertLessEqual(delays[name], BOUND_MS, self.out)

    def test_sleeps_when_nothing_changes(self):
        wakeups = dict((k, int(v)) for k, v in re.findall(r"^wakeups (\S+) (-?\d+)$", self.out, re.M))
        for name in ("still", "animation_elsewhere", "still_at_end"):
            with self.subTest(phase=name):
                self.assertIn(name, wakeups, self.out)
                self.assertLess(wakeups[name], self.MAX_WAKEUPS, self.out)
