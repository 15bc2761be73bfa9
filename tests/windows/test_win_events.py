"""glimmet.exe under Wine reads only when something may have changed, and
shows what a 100 Hz poller reads all the same: the X11 suite's scripted run
of pointer moves, warps, repaints and windows under the still pointer
(change_run.py), without its screen size changes. Raw input tells it of
moves only over Wine's own windows; everywhere else here the check finds
them, within its bound."""
import os
import subprocess
import unittest

from wine import session  # noqa: I100 (puts the X11 suite's folder on the path)
from change_run import ChangeRunChecks  # noqa: E402

SCRIPT = os.environ.get("CHANGE_SCRIPT", "")
# A 10 ms timer alone wakes a program under Wine about 400 times a second;
# checks every 100 ms about a hundred.
TIMER_WAKEUPS = 400


class WineEventsTest(ChangeRunChecks, unittest.TestCase):
    MAX_WAKEUPS = TIMER_WAKEUPS * 3 // 4
    # Without the five steps of screen size changes.
    MIN_STEPS = 15

    @classmethod
    def setUpClass(cls):
        cls.d = session()
        folder = os.path.join(cls.d.tmp, "events")
        os.makedirs(folder, exist_ok=True)
        # Off the script's paths.
        with open(os.path.join(folder, "glimmet.ini"), "w") as f:
            f.write("[Pos]\nTop=420\nLeft=620\n")
        cls.app = cls.d.start(folder)
        left, top, _, _ = cls.app.geometry()
        run = subprocess.run([SCRIPT, str(left + 28), str(top + 28), str(cls.app.pid), "--no-resize"],
                             env=cls.d.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        cls.out = run.stdout.decode()
        cls.returncode = run.returncode

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()
        cls.d.app = None


if __name__ == "__main__":
    unittest.main()
