"""The program against a display that goes away."""
import os
import time
import unittest

from desktop import Desktop


class DyingDisplayTest(unittest.TestCase):
    def test_program_ends_when_the_x_server_goes_away(self):
        d = Desktop(800, 600)
        try:
            app = d.start()
            d.xvfb.kill()
            d.xvfb.wait()
            deadline = time.monotonic() + 10
            while app.proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIsNotNone(app.proc.poll(), "still running 10 s after the display died")
            self.assertFalse(os.path.exists(app.ini), "no position can be stored without a display")
        finally:
            d.close()


if __name__ == "__main__":
    unittest.main()
