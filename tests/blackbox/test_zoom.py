"""The zoom view and pointer nudging, at 96 and 144 dpi: F2 grows the window
below its face by a square of the 15 x 15 screen pixels around the pointer;
the arrows move the pointer by one pixel, Shift+arrows by ten; the zoom's
state is kept in glimmet.ini."""
import configparser
import os
import time
import unittest

from desktop import Desktop, wait_for

GROUND = (40, 80, 120)
CENTRE = (400, 300)
BLOCK = 12  # the distinct pixels reach this far around CENTRE


def distinct(x, y):
    """A colour of its own for every pixel of the block."""
    return ((x * 37 + y * 11) % 251, (x * 7 + y * 53) % 241, (x * 13 + y * 29 + 60) % 239)


PATCHES = [(x, y, 1, 1, distinct(x, y))
           for y in range(CENTRE[1] - BLOCK, CENTRE[1] + BLOCK + 1)
           for x in range(CENTRE[0] - BLOCK, CENTRE[0] + BLOCK + 1)]


def scale(length, dpi):
    return (length * dpi + 48) // 96


def expected(x, y):
    if CENTRE[0] - BLOCK <= x <= CENTRE[0] + BLOCK and CENTRE[1] - BLOCK <= y <= CENTRE[1] + BLOCK:
        return distinct(x, y)
    return GROUND


class Zoomed:
    DPI = None

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768, dpi=cls.DPI)
        cls.d.paint_root(PATCHES, ground=GROUND)
        cls.d.move(*CENTRE)
        cls.app = cls.d.start()
        cls.face = scale(154, cls.DPI)
        cls.side = scale(135, cls.DPI)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def edges(self):
        return [(2 * i * self.side + 15) // 30 for i in range(16)]

    def tall(self, shown):
        """Whether the window is as high as it is with the zoom shown or not.
        On a scaled desktop the toolkit rounds a changed size either way."""
        want = self.face + (self.side if shown else 0)
        return want - self.app.geometry()[3] in ((0, 1) if self.DPI != 96 else (0,))

    def set_zoom(self, shown):
        if not self.tall(shown):
            self.app.activate()
            self.d.key("F2")
        wait_for("the window's height with the zoom %s" % ("shown" if shown else "hidden"),
                 lambda: self.tall(shown), timeout=5)

    def zoom_matches(self, px, py):
        """Whether every square's middle pixel is its screen pixel."""
        left, top, _, _ = self.app.geometry()
        img = self.d.image(left, top + self.face, self.side, self.side)
        e = self.edges()
        for r in range(15):
            for c in range(15):
                got = img[(e[r] + e[r + 1]) // 2][(e[c] + e[c + 1]) // 2]
                if got != expected(px - 7 + c, py - 7 + r):
                    return False
        return True

    def point_and_check(self, x, y):
        self.d.move(x, y)
        wait_for("the zoom around %d,%d" % (x, y), lambda: self.zoom_matches(x, y), timeout=5)

    def test_1_squares_show_the_pixels_around_the_pointer_and_follow_it(self):
        self.set_zoom(True)
        left, top, w, h = self.app.geometry()
        self.assertIn(self.side - w, (0, 1) if self.DPI != 96 else (0,))
        self.point_and_check(*CENTRE)
        self.point_and_check(CENTRE[0] + 3, CENTRE[1] - 2)
        # Every pixel of a square is its colour, but for the middle one's outline.
        e = self.edges()
        img = self.d.image(left, top + self.face, self.side, self.side)
        for r, c in ((0, 0), (3, 11), (14, 14)):
            # (A window the toolkit made a pixel narrower cuts the last column.)
            colours = {img[y][x] for y in range(e[r], e[r + 1]) for x in range(e[c], min(e[c + 1], w))}
            self.assertEqual(colours, {expected(CENTRE[0] + 3 - 7 + c, CENTRE[1] - 2 - 7 + r)})
        ring = {img[e[7]][x] for x in range(e[7], e[8])} | {img[y][e[7]] for y in range(e[7], e[8])}
        self.assertEqual(len(ring), 1)
        self.assertIn(ring.pop(), ((0, 0, 0), (255, 255, 255)))
        # Kept where GLIMMET_SHOTS names a folder, to be looked at.
        shots = os.environ.get("GLIMMET_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            self.d.screenshot(os.path.join(shots, "zoom-%d.png" % self.DPI), (w, h, left, top))

        # Over its own window, the zoom (and its own area) keeps what it showed.
        self.d.move(left + w // 2, top + self.face + self.side // 2)
        time.sleep(0.3)
        self.assertTrue(self.zoom_matches(CENTRE[0] + 3, CENTRE[1] - 2))

    def test_2_beyond_the_screen_edge_is_striped(self):
        self.set_zoom(True)
        self.d.move(0, 0)
        left, top, _, _ = self.app.geometry()
        e = self.edges()

        def striped():
            img = self.d.image(left, top + self.face, self.side, self.side)
            corner = {img[y][x] for y in range(e[0], e[1]) for x in range(e[0], e[1])}
            inside = {img[y][x] for y in range(e[8], e[9]) for x in range(e[8], e[9])}
            return len(corner) == 2 and inside == {GROUND}
        wait_for("the squares beyond the edge striped", striped, timeout=5)

    def test_3_hidden_and_shown_again(self):
        self.set_zoom(False)
        self.set_zoom(True)
        self.point_and_check(CENTRE[0] - 5, CENTRE[1] + 4)

    def test_4_arrows_nudge_the_pointer_to_the_pixel(self):
        self.set_zoom(True)
        self.d.move(*CENTRE)
        self.app.activate()
        x, y = CENTRE
        for key, dx, dy in (("Right", 1, 0), ("Down", 0, 1), ("shift+Left", -10, 0), ("shift+Up", 0, -10),
                            ("Left", -1, 0), ("Up", 0, -1), ("shift+Right", 10, 0), ("shift+Down", 0, 10)):
            self.d.key(key)
            x, y = x + dx, y + dy
            wait_for("the pointer at %d,%d after %s" % (x, y, key), lambda: self.d.pointer() == (x, y), timeout=5)
        self.assertEqual((x, y), CENTRE)
        # Reached by the keys, the pixel is the one copied.
        self.d.key("Right", "Right", "Down")
        wait_for("the pointer nudged", lambda: self.d.pointer() == (CENTRE[0] + 2, CENTRE[1] + 1), timeout=5)
        wait_for("the zoom around the nudged pointer", lambda: self.zoom_matches(CENTRE[0] + 2, CENTRE[1] + 1))
        self.assertEqual(self.app.copy("ctrl+c"), "#%02X%02X%02X" % distinct(CENTRE[0] + 2, CENTRE[1] + 1))

    def test_5_kept_in_the_ini_and_restored_near_the_bottom_edge(self):
        self.set_zoom(True)
        self.app.activate()
        self.d.key("Escape")
        self.app.wait_exit()
        ini = configparser.ConfigParser()
        ini.read(self.app.ini)
        self.assertEqual(ini["View"]["Zoom"], "1")
        self.assertIn("Top", ini["Pos"])
        # Stored near the bottom edge: the window opens moved up just enough
        # for the zoom, its Left as stored.
        with open(self.app.ini, "w") as f:
            f.write("[Pos]\nTop=700\nLeft=100\n[View]\nZoom=1\n")
        self.d.move(*CENTRE)
        self.app.stop()
        type(self).app = self.d.start(folder=self.app.folder)
        wait_for("the window opened with its zoom", lambda: self.tall(True))
        left, top, w, h = self.app.geometry()
        self.assertEqual((left, top + h), (100, 768))
        self.point_and_check(CENTRE[0] + 1, CENTRE[1] + 1)
        # Hidden and ended: the [Pos] lines are stored as ever, the zoom off.
        self.set_zoom(False)
        self.app.activate()
        self.d.key("Escape")
        self.app.wait_exit()
        with open(self.app.ini) as f:
            text = f.read()
        self.assertEqual(text, "[Pos]\nTop=%d\nLeft=100\n[View]\nZoom=0\n" % (768 - h))
        self.app.stop()
        type(self).app = self.d.start(folder=self.app.folder)
        self.assertTrue(self.tall(False))


class ZoomAt96(Zoomed, unittest.TestCase):
    DPI = 96


class ZoomAt144(Zoomed, unittest.TestCase):
    DPI = 144


if __name__ == "__main__":
    unittest.main()
