"""Ticks that run only on news of a change show the values a 100 Hz poller
reads: a scripted run of pointer moves, warps, repaints, windows and a
screen change, each step checked against a reference poller reading the
pointer, the pixel under it and the program's swatch."""
import os
import re
import subprocess
import unittest

from desktop import Desktop

SCRIPT = os.environ.get("CHANGE_SCRIPT", "")
# With news missed the program polls for good: 100 ticks a second, each a
# few context switches. Event-driven and still, it sleeps.
POLLING_WAKEUPS = 100


class EventDrivenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        folder = os.path.join(cls.d.tmp, "app")
        os.makedirs(folder)
        # A place inside the screen the run shrinks to, off the script's paths.
        with open(os.path.join(folder, "glimmet.ini"), "w") as f:
            f.write("[Pos]\nTop=420\nLeft=620\n")
        cls.app = cls.d.start(folder)
        left, top, _, _ = cls.app.geometry()
        run = subprocess.run([SCRIPT, str(left + 28), str(top + 28), str(cls.app.pid)], env=cls.d.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        cls.out = run.stdout.decode()
        cls.returncode = run.returncode

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_every_step_shows_what_a_poller_reads(self):
        self.assertEqual(self.returncode, 0, self.out)
        steps = re.findall(r"^step (\S+) (ok|FAIL) want (\S+) shown (\S+)$", self.out, re.M)
        self.assertGreaterEqual(len(steps), 20, self.out)
        for name, verdict, want, shown in steps:
            with self.subTest(step=name):
                self.assertEqual(verdict, "ok", "%s: screen %s, swatch %s" % (name, want, shown))

    def test_nothing_shown_that_was_never_under_the_pointer(self):
        self.assertIn("invented 0\n", self.out)

    def test_the_event_path_held_and_sleeps_when_nothing_changes(self):
        # Had a safety check found a change the events missed, the program
        # would poll from then on.
        wakeups = dict((k, int(v)) for k, v in re.findall(r"^wakeups (\S+) (-?\d+)$", self.out, re.M))
        for name in ("still", "animation_elsewhere", "still_at_end"):
            with self.subTest(phase=name):
                self.assertIn(name, wakeups, self.out)
                self.assertLess(wakeups[name], POLLING_WAKEUPS // 4, self.out)


if __name__ == "__main__":
    unittest.main()
