"""The copy keys of glimmet.exe under Wine: every value copied by a key the
help box names, the help marking a hot key another program holds, and the
short sign a copy shows on its line."""
import os
import subprocess
import unittest

from wine import session, wait_for
from colours import PATCHES  # noqa: E402  (tests/blackbox, on the path by wine)
from test_keys import KeysUnderAWindowManager, VALUES, parse_help  # tests/blackbox, on the path by wine

VK_F3 = 114


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


class WineKeys(KeysUnderAWindowManager, unittest.TestCase):
    WM = "wine"

    @classmethod
    def setUpClass(cls):
        cls.d = session()
        cls.d.paint_root(PATCHES)
        cls.red = (150, 150)  # the red patch's centre
        cls.app = cls.d.start()
        cls.d.move(*cls.red)

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def setUp(self):
        self.assertTrue(self.app.running(), "the program ended in an earlier test")

    def box_text(self):
        out = os.path.join(self.d.tmp, "box.txt")
        if os.path.exists(out):
            os.remove(out)
        try:
            self.d.wine([os.environ["GLIMMET_BOX_TEXT"], "Help", "Z:" + out.replace("/", "\\")])
        except AssertionError:
            return None
        with open(out, encoding="utf-8") as f:
            return f.read()

    def test_a_hot_key_another_program_holds_is_marked_and_the_other_key_copies(self):
        flag = os.path.join(self.d.tmp, "held")
        holder = subprocess.Popen(["wine", os.environ["GLIMMET_HOTKEY_HOLDER"], str(VK_F3),
                                   "Z:" + flag.replace("/", "\\")], env=self.d.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for("the hot key held", lambda: read(flag) == "held", timeout=30)
            copies = parse_help(self.help_text())
            self.assertEqual(copies["CMYK"], (["Ctrl+4"], ["Ctrl+F3"]))
            self.assertEqual(copies["HSB"], (["Ctrl+F2", "Ctrl+3"], []))
            self.assertEqual(self.app.copy("ctrl+4"), VALUES["CMYK"])
        finally:
            holder.kill()
            holder.wait()
        # Let go, the key is the program's again.
        wait_for("the help unmarked", lambda: parse_help(self.help_text())["CMYK"] == (["Ctrl+F3", "Ctrl+4"], []),
                 timeout=30, interval=0.5)


if __name__ == "__main__":
    unittest.main()
