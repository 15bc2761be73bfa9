"""The window on a scaled desktop, as desktops set it for dense screens
(Xft.dpi 144 is 150 %, 192 is 200 %): the window and everything in it grow
by the desktop's factor, while everything the program measures stays in
device pixels: the pixel it reads, its own window's bounds, its default
place and the position it stores."""
import os
import random
import time
import unittest

from desktop import Desktop, wait_for

GROUND = (40, 80, 120)
RED, NAVY, PLUM = (255, 0, 0), (18, 52, 86), (86, 2, 65)
# A red patch to sample from, and a single navy pixel at odd coordinates in
# a plum square: read one pixel off, the program shows plum.
DOT = (301, 201)
PATCHES = [
    (100, 100, 100, 100, RED),
    (DOT[0] - 1, DOT[1] - 1, 3, 3, PLUM),
    (DOT[0], DOT[1], 1, 1, NAVY),
]


def scale(length, dpi):
    """A length at dpi, rounded as the desktop rounds (halves up)."""
    return (length * dpi + 48) // 96


def hex_of(rgb):
    return "#%02X%02X%02X" % rgb


class Scaled:
    """The tests, run once per scale by the classes below."""
    DPI = None

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768, dpi=cls.DPI)
        cls.d.paint_root(PATCHES, ground=GROUND)
        cls.d.move(150, 150)
        cls.app = cls.d.start()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def point_at(self, x, y):
        self.d.move(x, y)
        time.sleep(0.15)

    def html_at(self, x, y):
        self.point_at(x, y)
        return self.app.copy("ctrl+c")

    def test_window_is_scaled_and_opens_48_device_pixels_from_the_corner(self):
        left, top, w, h = self.app.geometry()
        # The 135 x 154 window at 96 dpi, its edges scaled and rounded.
        self.assertIn(w, (scale(135, self.DPI) - 1, scale(135, self.DPI)))
        self.assertIn(h, (scale(154, self.DPI) - 1, scale(154, self.DPI), scale(154, self.DPI) + 1))
        self.assertEqual((left, top), (1024 - w - 48, 768 - h - 48))

    def test_a_one_pixel_dot_is_read_exactly(self):
        self.assertEqual(self.html_at(*DOT), hex_of(NAVY))
        for dx, dy in [(1, 0), (0, 1), (-1, 0), (0, -1)]:
            with self.subTest(offset=(dx, dy)):
                self.assertEqual(self.html_at(DOT[0] + dx, DOT[1] + dy), hex_of(PLUM))

    def test_own_window_bounds_are_its_real_size(self):
        left, top, w, h = self.app.geometry()
        self.assertEqual(self.html_at(150, 150), hex_of(RED))
        # Inside, up to the last column and row: nothing is sampled.
        for dx, dy in [(1, 1), (w - 1, h // 2), (w // 2, h - 1), (w - 1, h - 1)]:
            with self.subTest(inside=(dx, dy)):
                self.assertEqual(self.html_at(left + dx, top + dy), hex_of(RED))
        # One further, and the top-left corner itself: sampled.
        for dx, dy in [(w, h // 2), (w // 2, h)]:
            with self.subTest(outside=(dx, dy)):
                self.assertEqual(self.html_at(left + dx, top + dy), hex_of(GROUND))
        self.assertEqual(self.html_at(left, top), hex_of(self.d.pixel(left, top)))

    def test_the_swatch_outline_is_whole_device_pixels(self):
        self.point_at(150, 150)
        left, top, _, _ = self.app.geometry()
        # The swatch at 8, 8, 41 x 41 and its 1-pixel outline, scaled.
        x0, y0 = left + scale(8, self.DPI), top + scale(8, self.DPI)
        size = scale(49, self.DPI) - scale(8, self.DPI)
        line = scale(1, self.DPI)
        black = (0, 0, 0)
        row = self.d.image(x0, y0 + size // 2, size, 1)[0]
        column = [r[0] for r in self.d.image(x0 + size // 2, y0, 1, size)]
        for name, pixels in (("row", row), ("column", column)):
            with self.subTest(name):
                self.assertEqual(pixels[:line], [black] * line)
                self.assertEqual(pixels[-line:], [black] * line)
                self.assertEqual(set(pixels[line:-line]), {RED})

    def test_stored_position_is_the_device_pixel(self):
        folder = os.path.join(self.d.tmp, "stored")
        os.makedirs(folder)
        ini = os.path.join(folder, "glimmet.ini")
        # Odd device pixels: no whole number of scaled units at 150 %.
        with open(ini, "w") as f:
            f.write("[Pos]\nTop=201\nLeft=301\n")
        app = self.d.start(folder)
        self.addCleanup(app.stop)
        self.assertEqual(app.geometry()[:2], (301, 201))
        # Dragged by the "RGB:" caption by an odd distance.
        grab = (301 + scale(20, self.DPI), 201 + scale(66, self.DPI))
        self.d.drag(grab[0], grab[1], 77, 51)
        moved = wait_for("the window dragged", lambda: (lambda g: g if g[:2] != (301, 201) else None)(
            app.geometry()))
        self.assertEqual(moved[:2], (378, 252))
        app.activate()
        self.d.key("Escape")
        self.assertEqual(app.wait_exit(), 0)
        with open(ini) as f:
            self.assertEqual(f.read().split(), ["[Pos]", "Top=252", "Left=378"])


class At144Dpi(Scaled, unittest.TestCase):
    DPI = 144


class At192Dpi(Scaled, unittest.TestCase):
    DPI = 192


class PiecemealPainting(unittest.TestCase):
    """A tick repaints only the characters that changed, straight into the
    window: after many changes the window must look exactly as it does when
    the same values are drawn at once."""

    def test_values_drawn_change_by_change_look_as_drawn_at_once(self):
        for dpi in (96, 144):
            with self.subTest(dpi=dpi):
                d = Desktop(1024, 768, dpi=dpi)
                self.addCleanup(d.close)
                # A quilt of colours, so that every move changes most values.
                d.paint_root([(x, y, 16, 16, ((x * 7) % 256, (y * 5) % 256, (x + y) % 256))
                              for x in range(0, 640, 16) for y in range(0, 480, 16)])
                d.move(8, 8)
                many = d.start(os.path.join(d.tmp, "many"))
                rnd = random.Random(dpi)
                for _ in range(40):
                    d.run(["xdotool", "mousemove", str(rnd.randrange(640)), str(rnd.randrange(480))])
                    time.sleep(0.02)
                d.move(333, 222)
                value = many.copy("ctrl+F4")
                geometry = many.geometry()
                after_many = d.image(*geometry)
                many.stop()
                once = d.start(os.path.join(d.tmp, "once"))
                self.assertEqual(once.geometry(), geometry)
                self.assertEqual(once.copy("ctrl+F4"), value)
                drawn_once = d.image(*geometry)
                differ = [(x, y, after_many[y][x], drawn_once[y][x]) for y in range(geometry[3])
                          for x in range(geometry[2]) if after_many[y][x] != drawn_once[y][x]]
                self.assertEqual(differ[:5], [], "%d pixels differ (x, y, changed, drawn once)" % len(differ))


class PrimaryMonitorBesideAnother(unittest.TestCase):
    """A primary monitor away from the screen's origin whose size, divided by
    the scale, is no whole number (1366 / 1.5)."""

    def test_default_place_is_on_the_primary_monitor_in_device_pixels(self):
        d = Desktop(2366, 768, dpi=144, monitors=[("side", 1000, 768, 0, 0, False),
                                                  ("main", 1366, 768, 1000, 0, True)])
        self.addCleanup(d.close)
        d.move(100, 100)
        app = d.start()
        left, top, w, h = app.geometry()
        self.assertEqual((left, top), (1000 + 1366 - w - 48, 768 - h - 48))
        app.activate()
        d.key("Escape")
        self.assertEqual(app.wait_exit(), 0)
        # Stored in desktop coordinates: the primary monitor's corner is 0, 0.
        with open(app.ini) as f:
            self.assertEqual(f.read().split(), ["[Pos]", "Top=%d" % top, "Left=%d" % (left - 1000)])


if __name__ == "__main__":
    unittest.main()
