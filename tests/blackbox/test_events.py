"""Ticks that run only on news of a change show the values a 100 Hz poller
reads: a scripted run of pointer moves, warps, repaints, windows and a
screen change, each step checked against a reference poller reading the
pointer, the pixel under it and the program's swatch (change_run.py)."""
import os
import subprocess
import unittest

from change_run import ChangeRunChecks
from desktop import Desktop

SCRIPT = os.environ.get("CHANGE_SCRIPT", "")
# With news missed the program polls for good: 100 ticks a second, each a
# few context switches. Event-driven and still, it sleeps.
POLLING_WAKEUPS = 100


class EventDrivenTest(ChangeRunChecks, unittest.TestCase):
    # Had a safety check found a change the events missed, the program
    # would poll from then on.
    MAX_WAKEUPS = POLLING_WAKEUPS // 4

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


if __name__ == "__main__":
    unittest.main()
