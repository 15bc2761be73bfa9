"""glimmet.exe under Wine: the zoom below the face (F2), the pointer nudged
by the arrows, the zoom's state in glimmet.ini, and what a screen reader
reads of the window's children."""
import configparser
import os
import unittest

from wine import HEIGHT, session, wait_for

GROUND = (128, 128, 128)
CENTRE = (400, 300)
BLOCK = 10


def distinct(x, y):
    return ((x * 37 + y * 11) % 251, (x * 7 + y * 53) % 241, (x * 13 + y * 29 + 60) % 239)


PATCHES = [(x, y, 1, 1, distinct(x, y))
           for y in range(CENTRE[1] - BLOCK, CENTRE[1] + BLOCK + 1)
           for x in range(CENTRE[0] - BLOCK, CENTRE[0] + BLOCK + 1)]
FACE, SIDE = 154, 135
LINES = ("Position", "RGB", "HTML", "HSB", "CMYK", "Lab")


def expected(x, y):
    if abs(x - CENTRE[0]) <= BLOCK and abs(y - CENTRE[1]) <= BLOCK:
        return distinct(x, y)
    return GROUND


class ZoomTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = session()
        cls.d.paint_root(PATCHES, ground=GROUND)
        cls.d.move(*CENTRE)
        cls.app = cls.d.start()

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def set_zoom(self, shown):
        want = FACE + (SIDE if shown else 0)
        if self.app.geometry()[3] != want:
            self.app.activate()
            self.d.key("F2")
        wait_for("the window %d high" % want, lambda: self.app.geometry()[3] == want, timeout=5)

    def zoom_matches(self, px, py):
        left, top, _, _ = self.app.geometry()
        img = self.d.image(left, top + FACE, SIDE, SIDE)
        return all(img[9 * r + 4][9 * c + 4] == expected(px - 7 + c, py - 7 + r) for r in range(15) for c in range(15))

    def point_and_check(self, x, y):
        self.d.move(x, y)
        wait_for("the zoom around %d,%d" % (x, y), lambda: self.zoom_matches(x, y), timeout=5)

    def test_1_zoom_shows_the_pixels_around_the_pointer_and_stays_on_the_screen(self):
        self.set_zoom(True)
        # Opened 48 pixels above the bottom edge, it moved up to fit.
        wait_for("the window's bottom at the screen's", lambda: sum(self.app.geometry()[1::2]) == HEIGHT)
        left, top, w, h = self.app.geometry()
        self.assertEqual((w, h), (SIDE, FACE + SIDE))
        self.point_and_check(*CENTRE)
        self.point_and_check(CENTRE[0] - 2, CENTRE[1] + 3)
        shots = os.environ.get("GLIMMET_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            self.d.screenshot(os.path.join(shots, "zoom-wine.png"), (w, h, left, top))
        self.set_zoom(False)
        self.set_zoom(True)
        self.point_and_check(CENTRE[0] + 1, CENTRE[1] + 1)

    def test_2_arrows_nudge_the_pointer(self):
        self.d.move(*CENTRE)
        self.app.activate()
        x, y = CENTRE
        for key, dx, dy in (("Right", 1, 0), ("Down", 0, 1), ("shift+Left", -10, 0), ("shift+Up", 0, -10),
                            ("Left", -1, 0), ("Up", 0, -1), ("shift+Right", 10, 0), ("shift+Down", 0, 10)):
            self.d.key(key)
            x, y = x + dx, y + dy
            wait_for("the pointer at %d,%d after %s" % (x, y, key), lambda: self.d.pointer() == (x, y), timeout=5)

    def test_3_screen_readers_read_named_lines_with_their_values(self):
        # Copied once the window shows what is under the pointer.
        self.set_zoom(True)
        self.point_and_check(CENTRE[0] + 1, CENTRE[1] - 1)
        html = self.app.copy("ctrl+c")
        rgb = self.app.copy("ctrl+F1")
        out = os.path.join(self.d.tmp, "accessible.txt")
        self.d.wine([os.environ["GLIMMET_ACC_PROBE"], "Z:" + out.replace("/", "\\")])
        with open(out, encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f]
        # (class, text, accessible name, value, role)
        swatch = [r for r in rows if r[0] == "TColorSwatch"]
        self.assertEqual(swatch[0][1], html)
        pairs = [r for r in rows if r[0] in ("Static", "Edit")]
        self.assertEqual([r[0] for r in pairs], ["Static", "Edit"] * len(LINES))
        names = [r[1] for r in pairs[0::2]]
        values = dict(zip(names, (r[1] for r in pairs[1::2])))
        self.assertEqual(names, list(LINES))
        self.assertEqual(values["HTML"], html)
        self.assertEqual(values["RGB"], rgb)
        self.assertEqual(values["Position"], "At: %d,%d" % (CENTRE[0] + 1, CENTRE[1] - 1))
        # Where the system's accessibility answers (Wine's doesn't, for
        # windows of another process), a field is named by its label and
        # its value is its text.
        for label, field in zip(pairs[0::2], pairs[1::2]):
            if field[2] != "-":
                self.assertEqual(field[2], label[1])
            if field[3] != "-":
                self.assertEqual(field[3], field[1])

    def test_4_kept_in_the_ini(self):
        self.set_zoom(True)
        self.app.activate()
        self.d.key("Escape")
        self.app.wait_exit()
        ini = configparser.ConfigParser()
        ini.read(self.app.ini)
        self.assertEqual(ini["View"]["Zoom"], "1")
        self.assertIn("Top", ini["Pos"])
        type(self).app = self.d.start(folder=self.app.folder)
        wait_for("the window opened with its zoom", lambda: self.app.geometry()[3] == FACE + SIDE)
        self.point_and_check(*CENTRE)


if __name__ == "__main__":
    unittest.main()
