"""The running window as a user sees it: its place and looks, what it shows
for the colour under the pointer, what it copies, and how it is dragged."""
import os
import time
import unittest

from colours import COPIES, PATCHES, RED
from desktop import Desktop


def centre(patch):
    x, y, w, h, _ = patch
    return x + w // 2, y + h // 2


class SamplingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        cls.d.paint_root(PATCHES)
        cls.app = cls.d.start()
        cls.left, cls.top, _, _ = cls.app.geometry()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def point_at(self, x, y):
        self.d.move(x, y)
        time.sleep(0.15)

    def swatch_interior(self):
        left, top, _, _ = self.app.geometry()
        return self.d.pixel(left + 8 + 20, top + 8 + 20)

    def test_window_is_borderless_on_top_and_at_its_default_place(self):
        _, _, w, h = self.app.geometry()
        self.assertEqual((w, h), (135, 154))
        # Where it first opened: 48 pixels from the bottom-right corner of a
        # 1024 x 768 monitor.
        self.assertEqual((self.left, self.top), (841, 566))
        self.assertIn("_NET_WM_STATE_ABOVE", self.d.prop(self.app.wid, "_NET_WM_STATE"))
        motif = self.d.prop(self.app.wid, "_MOTIF_WM_HINTS")
        fields = [int(v, 0) for v in motif.split("=")[1].split(",")]
        self.assertTrue(fields[0] & 2, "decorations hint set: " + motif)
        self.assertEqual(fields[2], 0, "no decorations: " + motif)
        self.assertIn('"Morvent Glimmet"', self.d.prop(self.app.wid, "_NET_WM_NAME"))
        pid_windows = self.d.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.proc.pid)],
                                 check=False).split()
        self.assertEqual(len(pid_windows), 1, "one window, one taskbar entry")

    def test_background_border_is_teal_and_stripes_are_light_grey(self):
        left, top, _, _ = self.app.geometry()
        self.point_at(*centre(PATCHES[0]))  # keep the pointer off the window
        for (x, y) in [(70, 0), (0, 70), (134, 70), (70, 153)]:
            r, g, b = self.d.pixel(left + x, top + y)
            self.assertTrue(abs(r - 0x26) < 12 and abs(g - 0x93) < 12 and abs(b - 0xAA) < 12,
                            "border at (%d,%d) is %s" % (x, y, (r, g, b)))
        greys = {self.d.pixel(left + 120, top + y) for y in range(40, 46)}
        self.assertTrue(all(p[0] == p[1] == p[2] or max(p) - min(p) < 4 for p in greys), greys)
        self.assertTrue(all(225 <= p[0] <= 255 for p in greys), greys)
        self.assertGreater(len(greys), 1, "pinstripes, not a flat ground")

    def test_each_patch_shows_and_copies_in_every_model(self):
        for patch in PATCHES:
            copies = COPIES[patch[4]]
            self.point_at(*centre(patch))
            self.assertEqual(self.swatch_interior(), patch[4], "swatch over %s" % (patch[4],))
            for key, want in copies.items():
                with self.subTest(colour=patch[4], key=key):
                    self.assertEqual(self.app.copy(key), want)

    def test_own_window_is_not_sampled_except_its_top_left_edges(self):
        left, top, _, _ = self.app.geometry()
        self.point_at(*centre(PATCHES[0]))
        self.assertEqual(self.app.copy("ctrl+c"), "#FF0000")
        # One pixel inside: nothing is sampled, the last values stay.
        for dx, dy in [(1, 1), (134, 70), (70, 153), (134, 153)]:
            self.point_at(left + dx, top + dy)
            self.assertEqual(self.swatch_interior(), RED, "at offset %d,%d" % (dx, dy))
            self.assertEqual(self.app.copy("ctrl+F1"), "255,0,0", "at offset %d,%d" % (dx, dy))
        # The top-left corner pixel counts as outside: the border is sampled.
        self.point_at(left, top)
        border = self.d.pixel(left, top)
        self.assertEqual(self.app.copy("ctrl+F1"), "%d,%d,%d" % border)
        # Just right of the window is outside too.
        self.point_at(left + 135, top + 70)
        self.assertEqual(self.app.copy("ctrl+F1"), "%d,%d,%d" % self.d.pixel(left + 135, top + 70))

    def test_drag_by_a_caption_moves_the_window_but_not_by_swatch_or_toolbar(self):
        # By the "RGB:" caption; waits until the window is where the drag
        # ends, not just somewhere else.
        left, top = self.app.drag_by(-200, -150, at=(12, 66))
        self.d.drag(left + 28, top + 28, -100, 0)  # the swatch
        self.assertEqual(self.app.geometry()[:2], (left, top))
        self.d.drag(left + 60, top + 10, -100, 0)  # the toolbar's left edge
        self.assertEqual(self.app.geometry()[:2], (left, top))


if __name__ == "__main__":
    unittest.main()
