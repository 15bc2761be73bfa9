"""glimmet.exe under Wine as a user sees it: the window, the values and
copies for several colours, the own-window test, dragging, the help box,
the toolbar's tooltips, minimise and restore."""
import os
import random
import time
import unittest

from wine import HEIGHT, WIDTH, session, wait_for
from colours import COPIES, PATCHES, RED  # noqa: E402  (tests/blackbox, on the path by wine)

# Toolbar buttons, 23 x 22 each from window offset (58, 8): centres.
MINIMISE, HELP, CLOSE = (58 + 11, 8 + 11), (58 + 23 + 11, 8 + 11), (58 + 46 + 11, 8 + 11)


def centre(patch):
    x, y, w, h, _ = patch
    return x + w // 2, y + h // 2


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = session()
        cls.d.paint_root(PATCHES)
        cls.app = cls.d.start()

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def setUp(self):
        self.assertTrue(self.app.running(), "the program ended in an earlier test")

    def swatch_interior(self):
        left, top, _, _ = self.app.geometry()
        return self.d.pixel(left + 8 + 20, top + 8 + 20)

    def point_at(self, patch):
        self.d.move(*centre(patch))
        wait_for("the swatch showing %s" % (patch[4],), lambda: self.swatch_interior() == patch[4], timeout=5)

    def test_window_is_borderless_on_top_titled_and_at_its_default_place(self):
        left, top, w, h = self.app.geometry()
        self.assertEqual((w, h), (135, 154))
        self.assertEqual((left, top), (WIDTH - 183, HEIGHT - 202))
        self.assertIn("_NET_WM_STATE_ABOVE", self.d.prop(self.app.wid, "_NET_WM_STATE"))
        motif = self.d.prop(self.app.wid, "_MOTIF_WM_HINTS")
        fields = [int(v, 0) for v in motif.split("=")[1].split(",")]
        self.assertTrue(fields[0] & 2, "decorations hint set: " + motif)
        self.assertEqual(fields[2], 0, "no decorations: " + motif)
        self.assertIn('"Morvent Glimmet"', self.d.prop(self.app.wid, "_NET_WM_NAME"))
        self.assertEqual(self.app.all_windows(), [self.app.wid], "one window, one taskbar entry")

    def test_background_swatch_and_toolbar_look_as_drawn(self):
        self.point_at(PATCHES[0])
        left, top, _, _ = self.app.geometry()
        for (x, y) in [(70, 0), (0, 70), (134, 70), (70, 153)]:
            r, g, b = self.d.pixel(left + x, top + y)
            self.assertTrue(abs(r - 0x26) < 12 and abs(g - 0x93) < 12 and abs(b - 0xAA) < 12,
                            "border at (%d,%d) is %s" % (x, y, (r, g, b)))
        # Right of the value lines, left of the frame.
        greys = {self.d.pixel(left + 131, top + y) for y in range(40, 46)}
        self.assertTrue(all(max(p) - min(p) < 4 and 225 <= p[0] for p in greys), greys)
        self.assertGreater(len(greys), 1, "pinstripes, not a flat ground")
        # The swatch: black outline at the middle of each side, the colour
        # inside, the background showing through the rounded corner.
        for (x, y) in [(20, 0), (0, 20), (40, 20), (20, 40)]:
            self.assertEqual(self.d.pixel(left + 8 + x, top + 8 + y), (0, 0, 0), "outline at %d,%d" % (x, y))
        corner = self.d.pixel(left + 8, top + 8)
        self.assertTrue(min(corner) > 225 and max(corner) - min(corner) < 4, "corner shows the picture: %s" % (corner,))
        # Each button shows its image: a tan frame around the face.
        for name, (x, y) in [("minimise", MINIMISE), ("help", HELP), ("close", CLOSE)]:
            row = self.d.image(left + x - 11, top + y, 23, 1)[0]
            self.assertTrue(any(r > g > b and r - b > 40 for r, g, b in row), name + " button's image: %s" % row)

    def test_each_colour_shows_and_copies_in_every_model(self):
        for patch in PATCHES:
            self.point_at(patch)
            for key, want in COPIES[patch[4]].items():
                with self.subTest(colour=patch[4], key=key):
                    self.assertEqual(self.app.copy(key), want)

    def test_own_window_is_not_sampled_except_its_top_left_edges(self):
        self.point_at(PATCHES[0])
        left, top, _, _ = self.app.geometry()
        for dx, dy in [(1, 1), (134, 70), (70, 153), (134, 153)]:
            self.d.move(left + dx, top + dy)
            time.sleep(0.15)  # several ticks there
            self.assertEqual(self.swatch_interior(), RED, "at offset %d,%d" % (dx, dy))
            self.assertEqual(self.app.copy("ctrl+F1"), "255,0,0", "at offset %d,%d" % (dx, dy))
        # The top-left corner pixel counts as outside: the border is sampled.
        self.d.move(left, top)
        self.assertEqual(self.app.copy("ctrl+F1"), "%d,%d,%d" % self.d.pixel(left, top))
        # Just right of the window is outside too.
        self.d.move(left + 135, top + 70)
        self.assertEqual(self.app.copy("ctrl+F1"), "%d,%d,%d" % self.d.pixel(left + 135, top + 70))

    def test_drag_by_the_surface_but_not_by_swatch_or_toolbar(self):
        left, top, _, _ = self.app.geometry()
        left, top = self.app.drag_by(-200, -150)
        self.d.drag(left + 28, top + 28, -100, 0)  # the swatch
        self.assertEqual(self.app.geometry()[:2], (left, top))
        self.d.drag(left + 60, top + 10, -100, 0)  # the toolbar's left edge
        self.assertEqual(self.app.geometry()[:2], (left, top))
        self.app.drag_by(200, 150)

    def test_help_box_keeps_sampling_and_has_the_keys_until_closed(self):
        for how, close_key in [("F1", "Return"), ("button", "Escape")]:
            with self.subTest(how=how):
                self.point_at(PATCHES[0])
                self.app.activate()
                if how == "F1":
                    self.d.key("F1")
                else:
                    left, top, _, _ = self.app.geometry()
                    self.d.click(left + HELP[0], top + HELP[1])
                box = wait_for("the help box", lambda: self.app.windows("Help"), timeout=10)
                self.assertEqual(len(box), 1)
                x, y, w, h = self.d.geometry(box[0])
                self.assertGreater(h, 150, "the help text's fourteen lines")
                # Out of the way of the patches, then sampling goes on behind it.
                self.d.run(["xdotool", "windowmove", "--sync", str(box[0]), "600", "300"], check=False)
                wait_for("the box moved", lambda: self.d.geometry(box[0])[0] >= 580, timeout=5)
                for patch in [PATCHES[1], PATCHES[2]]:
                    self.point_at(patch)
                # The box has the keys: a copy key doesn't reach the program.
                self.d.set_clipboard("-")
                self.d.key("ctrl+F1")
                self.point_at(PATCHES[0])
                self.assertEqual(self.d.clipboard(), "-", "a copy key acted while the box had the keys")
                self.assertEqual(self.app.windows("Help"), box, "one box, no second")
                self.d.run(["xdotool", "windowactivate", "--sync", str(box[0])], check=False)
                self.d.key(close_key)
                wait_for("the help box closed", lambda: not self.app.windows("Help"), timeout=5)
                self.assertTrue(self.app.running())
                self.assertEqual(self.app.copy("ctrl+F1"), "255,0,0")

    def test_toolbar_buttons_show_their_hints(self):
        left, top, _, _ = self.app.geometry()
        widths = {}
        self.app.activate()
        for name, (x, y) in [("minimise", MINIMISE), ("help", HELP), ("close", CLOSE)]:
            self.d.move(left + x - 1, top + y)
            time.sleep(0.1)
            self.d.move(left + x, top + y)
            tip = wait_for("the %s button's tooltip" % name, self.tooltips, timeout=10)
            self.assertEqual(len(tip), 1)
            tx, ty, tw, th = self.d.geometry(tip[0])
            widths[name] = tw
            self.assertLess(abs(ty - (top + y)), 60, "the tooltip near the pointer")
            self.d.move(*centre(PATCHES[0]))
            wait_for("the tooltip gone", lambda: not self.tooltips(), timeout=10)
        # "Minimize program to the task bar", "Close program", "Show help".
        self.assertGreater(widths["minimise"], widths["close"])
        self.assertGreater(widths["close"], widths["help"])

    def tooltips(self):
        """The program's small windows besides its main one."""
        return [w for w in self.app.all_windows() if w != self.app.wid and self.d.geometry(w)[3] < 40]

    def test_minimise_hides_and_the_window_comes_back_in_place_on_top(self):
        self.point_at(PATCHES[0])
        place = self.app.geometry()
        self.d.click(place[0] + MINIMISE[0], place[1] + MINIMISE[1])
        wait_for("the window minimised", lambda: not self.d.mapped(self.app.wid), timeout=5)
        self.assertIn("Iconic", self.d.prop(self.app.wid, "WM_STATE"))
        # Sampling goes on while minimised; where the window will be is
        # still its own place, never sampled.
        self.d.move(*centre(PATCHES[1]))
        time.sleep(0.3)
        self.d.move(place[0] + 70, place[1] + 70)
        time.sleep(0.2)
        # As a taskbar button would: ask the window manager for it.
        self.d.run(["xdotool", "windowactivate", "--sync", str(self.app.wid)], check=False)
        wait_for("the window back", lambda: self.d.mapped(self.app.wid), timeout=5)
        self.assertEqual(self.app.geometry(), place)
        self.assertIn("_NET_WM_STATE_ABOVE", self.d.prop(self.app.wid, "_NET_WM_STATE"))
        self.assertEqual(self.app.copy("ctrl+F1"), "0,255,0")


class PiecemealPainting(unittest.TestCase):
    """A tick redraws a line only from its first changed character on:
    after many changes the window must look exactly as it does when the
    same values are drawn at once."""

    def test_values_drawn_change_by_change_look_as_drawn_at_once(self):
        d = session()
        # A quilt of colours, so that every move changes most values.
        def quilt(x, y):
            return (x * 7) % 256, (y * 5) % 256, (x + y) % 256
        d.paint_root([(x, y, 16, 16, quilt(x, y)) for x in range(0, 640, 16) for y in range(0, 480, 16)])
        # The last place's patch; a still pointer's change may be seen a
        # check period late, so each program is asked until it shows it.
        last = "%d,%d,%d" % quilt(333 // 16 * 16, 222 // 16 * 16)
        d.move(8, 8)
        many = d.start(os.path.join(d.tmp, "many"))
        self.addCleanup(many.stop)
        rnd = random.Random(5)
        for _ in range(40):
            d.move(rnd.randrange(640), rnd.randrange(480))
            time.sleep(0.03)
        d.move(333, 222)
        wait_for("the last place's values", lambda: many.copy("ctrl+F1") == last)
        value = many.copy("ctrl+F4")
        geometry = many.geometry()

        def settled():
            # A copy's sign lasts under a second: the picture once it's gone.
            since = time.monotonic()

            def still():
                if time.monotonic() - since < 1.0:
                    return None
                a = d.image(*geometry)
                time.sleep(0.2)
                return a if a == d.image(*geometry) else None
            return wait_for("the window without the copy's sign", still, timeout=10, interval=0.1)
        after_many = settled()
        many.stop()
        once = d.start(os.path.join(d.tmp, "once"))
        self.addCleanup(once.stop)
        self.assertEqual(once.geometry(), geometry)
        wait_for("the last place's values", lambda: once.copy("ctrl+F1") == last)
        self.assertEqual(once.copy("ctrl+F4"), value)
        drawn_once = settled()
        differ = [(x, y, after_many[y][x], drawn_once[y][x]) for y in range(geometry[3])
                  for x in range(geometry[2]) if after_many[y][x] != drawn_once[y][x]]
        self.assertEqual(differ[:5], [], "%d pixels differ (x, y, changed, drawn once)" % len(differ))


if __name__ == "__main__":
    unittest.main()
