"""Where the window opens on desktops of several monitors (RandR 1.5
monitors on one large screen, no window manager, so that the program's own
placement is what shows): how much of it a monitor shows for each stored
place, the zoom at start near each monitor's bottom, and a monitor removed
while the program runs."""
import os
import re
import sys
import unittest

from desktop import Desktop, wait_for

FACE = 135 * 154
GRIP = 32 * 32

# Layouts: the screen's size and its monitors (name, w, h, x, y, primary).
LAYOUTS = {
    "primary left": ((2304, 1024), [("main", 1024, 768, 0, 0, True), ("right", 1280, 1024, 1024, 0, False)]),
    "primary right": ((2048, 768), [("left", 1024, 768, 0, 0, False), ("main", 1024, 768, 1024, 0, True)]),
    "one above": ((1024, 1536), [("upper", 1024, 768, 0, 0, False), ("main", 1024, 768, 0, 768, True)]),
    "one below": ((1280, 1792), [("main", 1024, 768, 0, 0, True), ("lower", 1280, 1024, 0, 768, False)]),
    # A shorter monitor, lower down, then a gap, then the primary.
    "gaps": ((2180, 1024), [("short", 800, 600, 0, 200, False), ("main", 1280, 1024, 900, 0, True)]),
    "shorter beside": ((2048, 768), [("main", 1024, 768, 0, 0, True), ("beside", 1024, 600, 1024, 0, False)]),
}

# Stored places (Top, Left), where the window opens in the screen's
# coordinates, and how many of its pixels a monitor shows there.
CASES = {
    "primary left": [
        ((10, 20), (20, 10), FACE),
        ((100, 1500), (1500, 100), FACE),           # on the right monitor
        ((900, 2100), (2100, 900), 135 * 124),      # there, below the primary's bottom
        ((1100, 1500), (841, 566), FACE),           # below the right monitor
        ((-500, 100), (841, 566), FACE),            # out of sight above
        ((767, 20), (841, 566), FACE),              # its top row on the primary only
        ((-70000, -40000), (841, 566), FACE),       # beyond X11's 16-bit coordinates
    ],
    "primary right": [
        ((100, -1000), (24, 100), FACE),            # on the left monitor
        ((100, -1200), (1024 + 841, 566), FACE),    # beyond it
    ],
    "one above": [
        ((-600, 100), (100, 168), FACE),            # on the upper monitor
        ((-900, 100), (841, 768 + 566), FACE),      # above it
    ],
    "one below": [
        ((1000, 100), (100, 1000), FACE),           # on the lower monitor
        ((1700, 1200), (1200, 1700), 80 * 92),      # its bottom-right corner
    ],
    "gaps": [
        ((300, -700), (200, 300), FACE),            # on the shorter monitor
        ((850, -700), (900 + 1097, 822), FACE),     # in the gap below it
        ((400, -120), (900 + 1097, 822), FACE),     # 20 + 15 columns on the two monitors
    ],
}


def shown_px(geometry, monitors):
    """How many of the window's pixels the monitors show."""
    x, y, w, h = geometry
    total = 0
    for _, mw, mh, mx, my, _ in monitors:
        total += max(0, min(x + w, mx + mw) - max(x, mx)) * max(0, min(y + h, my + mh) - max(y, my))
    return total


class Layouts(unittest.TestCase):
    def desktop(self, layout):
        (width, height), monitors = LAYOUTS[layout]
        d = Desktop(width, height, monitors=monitors, window_manager=False)
        self.addCleanup(d.close)
        listed = d.run(["xrandr", "--listmonitors"])
        if len(re.findall(r"^\s*\d+:", listed, re.M)) != len(monitors):
            self.skipTest("the X server didn't take the virtual monitors: " + listed)
        return d, monitors

    def start(self, d, name, ini):
        folder = os.path.join(d.tmp, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "glimmet.ini"), "w") as f:
            f.write(ini)
        app = d.start(folder, wait=False)
        self.addCleanup(app.stop)
        return app

    def test_stored_places_open_where_a_monitor_shows_them(self):
        for layout, cases in CASES.items():
            d, monitors = self.desktop(layout)
            apps = [self.start(d, "case%d" % i, "[Pos]\nTop=%d\nLeft=%d\n" % case[0])
                    for i, case in enumerate(cases)]
            for app in apps:
                app.wait_window()
            for (place, want, want_px), app in zip(cases, apps):
                geometry = app.geometry()
                px = shown_px(geometry, monitors)
                sys.stderr.write("%s | Top=%d Left=%d | %d,%d | %d px\n" % ((layout,) + place + geometry[:2] + (px,)))
                with self.subTest(layout=layout, place=place):
                    self.assertEqual(geometry[:2], want)
                    self.assertEqual(px, want_px)
                    self.assertGreaterEqual(px, GRIP)
            for app in apps:
                app.stop()

    def test_the_zoom_at_start_fits_the_monitor_holding_most_of_the_window(self):
        cases = [  # layout, stored Top and Left, where it opens
            ("primary right", (700, -900), (124, 768 - 289)),
            ("primary left", (900, 1500), (1500, 1024 - 289)),
            ("one above", (-200, 100), (100, 768 - 289)),   # most on the upper monitor
            ("gaps", (700, -700), (200, 800 - 289)),
            ("shorter beside", (500, 1000), (1000, 600 - 289)),
        ]
        for layout, place, want in cases:
            with self.subTest(layout=layout, place=place):
                d, monitors = self.desktop(layout)
                app = self.start(d, "zoomed", "[Pos]\nTop=%d\nLeft=%d\n[View]\nZoom=1\n" % place)
                app.wait_window()
                geometry = app.geometry()
                sys.stderr.write("zoom at start: %s | Top=%d Left=%d | %d,%d | %d px\n"
                                 % ((layout,) + place + geometry[:2] + (shown_px(geometry, monitors),)))
                self.assertEqual(geometry, want + (135, 289))
                self.assertEqual(shown_px(geometry, monitors), 135 * 289)
                if layout == "shorter beside":
                    # F2 at the same place fits the same monitor.
                    app.activate()
                    d.key("F2")
                    wait_for("the zoom hidden", lambda: app.geometry()[3] == 154, timeout=5)
                    d.run(["xdotool", "windowmove", "--sync", str(app.wid), "1000", "500"])
                    wait_for("the window moved", lambda: app.geometry()[:2] == (1000, 500), timeout=5)
                    app.activate()
                    d.key("F2")
                    wait_for("the zoom shown and fitted", lambda: app.geometry() == want + (135, 289), timeout=5)

    def test_a_window_whose_monitor_goes_comes_back_onto_one(self):
        d, monitors = self.desktop("primary left")
        app = self.start(d, "going", "[Pos]\nTop=100\nLeft=1500\n")
        app.wait_window()
        self.assertEqual(app.geometry()[:2], (1500, 100))
        d.run(["xrandr", "--delmonitor", "right"])
        # Its Left beyond the primary's right edge: the default Left there.
        wait_for("the window back on the primary", lambda: app.geometry()[:2] == (841, 100), timeout=10)
        self.assertEqual(shown_px(app.geometry(), monitors[:1]), FACE)
        # Back again: a window that is shown stays where it is.
        d.run(["xrandr", "--setmonitor", "right", "1280/1280x1024/1024+1024+0", "none"])
        app.activate()
        d.key("Escape")
        app.wait_exit()
        with open(app.ini) as f:
            self.assertEqual(f.read(), "[Pos]\nTop=100\nLeft=841\n")


if __name__ == "__main__":
    unittest.main()
