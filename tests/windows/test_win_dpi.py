"""glimmet.exe on a scaled display (144 dpi, 150 %): the window and its
contents scale, while the pointer, the pixels read, the own-window test and
the stored place stay in physical pixels."""
import os
import time
import unittest

from wine import HEIGHT, WIDTH, session, wait_for

RED, BLUE = (255, 0, 0), (0, 0, 255)
PATCHES = [(100, 100, 100, 100, RED), (250, 100, 100, 100, BLUE)]
# At 144 dpi: 135 x 154 becomes 203 x 231; the swatch (8, 8, 41 x 41)
# becomes (12, 12, 62 x 62).
W, H = 203, 231
SWATCH = (12, 12, 62, 62)


class ScaledDisplayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = session()
        cls.d.paint_root(PATCHES)
        # Wine scales nothing itself: what a per-monitor aware program
        # sees is the prefix's one DPI.
        cls.d.set_dpi(144)
        cls.addClassCleanup(cls.d.set_dpi, 96)
        cls.app = cls.start_scaled("dpi144")

    @classmethod
    def start_scaled(cls, name):
        return cls.d.start(os.path.join(cls.d.tmp, name))

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def swatch(self, x, y):
        left, top, _, _ = self.app.geometry()
        return self.d.pixel(left + SWATCH[0] + x, top + SWATCH[1] + y)

    def point_at(self, patch):
        x, y, w, h, colour = patch
        self.d.move(x + w // 2, y + h // 2)
        wait_for("the swatch showing %s" % (colour,), lambda: self.swatch(31, 31) == colour, timeout=5)

    def test_window_and_swatch_scale_at_their_places(self):
        self.assertEqual(self.app.geometry(), (WIDTH - W - 48, HEIGHT - H - 48, W, H))
        self.point_at(PATCHES[0])
        # The outline is two pixels wide at 150 %.
        for (x, y) in [(31, 0), (31, 1), (0, 31), (61, 31), (31, 61)]:
            self.assertEqual(self.swatch(x, y), (0, 0, 0), "outline at %d,%d" % (x, y))
        self.assertEqual(self.swatch(31, 2), RED)

    def test_own_window_test_uses_the_scaled_window(self):
        self.point_at(PATCHES[1])
        self.assertEqual(self.app.copy("ctrl+F1"), "0,0,255")
        left, top, _, _ = self.app.geometry()
        for dx, dy in [(1, 1), (W - 1, 100), (100, H - 1)]:
            self.d.move(left + dx, top + dy)
            time.sleep(0.15)
            self.assertEqual(self.app.copy("ctrl+F1"), "0,0,255", "at offset %d,%d" % (dx, dy))
        for dx, dy in [(W, 100), (100, H)]:
            self.d.move(left + dx, top + dy)
            want = "%d,%d,%d" % self.d.pixel(left + dx, top + dy)
            self.assertEqual(wait_for("sampled at %d,%d" % (dx, dy),
                                      lambda: (lambda c: c if c == want else None)(self.app.copy("ctrl+F1"))), want)

    def test_drag_and_exit_store_physical_pixels(self):
        main, self.app = self.app, self.start_scaled("dpi144-exit")
        self.addCleanup(setattr, self, "app", main)
        self.addCleanup(self.app.stop)
        self.point_at(PATCHES[0])
        self.assertEqual(self.app.copy("ctrl+c"), "#FF0000")
        left, top = self.app.drag_by(-400, -150, at=(18, 99))  # the "RGB:" caption, scaled
        self.app.activate()
        self.d.key("Escape")
        self.assertEqual(self.app.wait_exit(), 0)
        with open(self.app.ini, "rb") as f:
            self.assertEqual(f.read().decode().split(), ["[Pos]", "Top=%d" % top, "Left=%d" % left])


if __name__ == "__main__":
    unittest.main()
