"""What a screen reader finds in the window over AT-SPI, with the
accessibility bus enabled as a desktop with a screen reader has it: the
value lines as text named by their captions, holding the current values;
the position line; the swatch as a picture named for its colour; the
toolbar's push buttons; the zoom as a picture; a copy announced."""
import json
import os
import queue
import subprocess
import threading
import time
import unittest

from desktop import Desktop, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own interpreter, where its python3-pyatspi is installed.
SYSTEM_PYTHON = "/usr/bin/python3"
# AT-SPI's role numbers (AtspiRole), the same in every release.
IMAGE, LABEL, PUSH_BUTTON = 27, 29, 43
# The toolkit's release the program was built with: announcements came with 6.8.
QT_VERSION = tuple(int(v) for v in os.environ.get("GLIMMET_QT_VERSION", "0").split(".")[:2])

RED, TEAL = (255, 0, 0), (0, 128, 128)
LINES = ("RGB", "HTML", "HSB", "CMYK", "Lab")
VALUES = {
    RED: ("255,0,0", "#FF0000", "0,100,100", "0,100,100,0", "54,81,70"),
    TEAL: ("0,128,128", "#008080", "180,100,50", "50,0,0,50", "48,-30,-9"),
}


class Accessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        cls.d.paint_root([(100, 100, 100, 100, RED), (300, 100, 100, 100, TEAL)])
        # A session bus of the desktop's own, whose accessibility bus the
        # program finds switched on, as a screen reader switches it.
        cls.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=cls.d.env)
        address = cls.bus.stdout.readline().decode().strip()
        cls.d.env["DBUS_SESSION_BUS_ADDRESS"] = address
        cls.d.env["GSETTINGS_BACKEND"] = "memory"
        cls.d.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                   "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled",
                   "<true>"])
        cls.d.move(150, 150)
        cls.app = cls.d.start()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()
        cls.bus.terminate()
        cls.bus.wait(10)
        cls.bus.stdout.close()

    def tree(self):
        """Every object under the window: (role, name, text, states)."""
        r = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), str(self.app.pid)],
                           env=self.d.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if r.returncode != 0:
            return None
        return [(o["role"], o["name"], o["text"], set(o["states"])) for o in json.loads(r.stdout)]

    def lines(self, tree):
        return {name: text for role, name, text, _ in tree if text is not None}

    def test_value_lines_are_named_by_their_captions_and_hold_the_current_values(self):
        for colour, at in ((RED, (150, 150)), (TEAL, (350, 120))):
            self.d.move(*at)
            want = dict(zip(LINES, VALUES[colour]))
            want["Position"] = "At: %d,%d" % at
            seen = []

            def current():
                t = self.tree()
                seen[:] = [self.lines(t) if t else None]
                return t if t and seen[0] == want else None
            try:
                tree = wait_for("the values over AT-SPI", current)
            except AssertionError:
                self.assertEqual(seen[0], want)
                raise
            for role, name, text, states in tree:
                if name in want:
                    self.assertEqual(role, LABEL, name)
                    self.assertIn("showing", states)
            swatch = [(role, states) for role, name, _, _ in tree if name == VALUES[colour][1]]
            self.assertEqual([r for r, _ in swatch], [IMAGE])
            # The copy keys copy what a screen reader reads.
            self.assertEqual(self.app.copy("ctrl+c"), want["HTML"])

    def test_buttons_and_the_zoom(self):
        tree = wait_for("the tree", self.tree)
        buttons = [name for role, name, _, _ in tree if role == PUSH_BUTTON]
        self.assertEqual(buttons, ["Minimize", "Help", "Close"])
        zoom = [states for role, name, _, states in tree if name == "Zoom"]
        self.assertEqual(len(zoom), 1)
        self.assertNotIn("showing", zoom[0])
        self.app.activate()
        self.d.key("F2")
        wait_for("the zoom showing", lambda: any(
            name == "Zoom" and role == IMAGE and "showing" in states for role, name, _, states in self.tree()))
        self.d.key("F2")

    def test_a_copy_is_announced_with_its_value(self):
        if QT_VERSION < (6, 8):
            self.skipTest("Qt %s has no announcements (6.8 has)" % ".".join(map(str, QT_VERSION)))
        listener = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "atspi_listen.py"), str(self.app.pid)],
                                    env=self.d.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (listener.kill(), listener.wait(), listener.stdout.close()))
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(l) for l in listener.stdout], daemon=True).start()
        self.assertEqual(lines.get(timeout=30).strip(), "ready")
        self.d.move(150, 150)
        wait_for("the values of red", lambda: self.app.copy("ctrl+1") == "255,0,0")
        # The program learns of the listener a little later: the key again
        # until it is heard.
        heard = []

        def announced(key, want):
            self.app.copy(key)
            try:
                while True:
                    heard.append(json.loads(lines.get(timeout=1))["text"])
                    if heard[-1] == want:
                        return True
            except queue.Empty:
                return False
        for key, want in (("ctrl+1", "Copied RGB 255,0,0"), ("ctrl+c", "Copied HTML #FF0000")):
            with self.subTest(key=key):
                try:
                    wait_for("the announcement " + want, lambda: announced(key, want), timeout=60, interval=0)
                except AssertionError:
                    self.fail("heard only %s" % heard)


if __name__ == "__main__":
    unittest.main()
