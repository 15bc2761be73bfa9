"""The commands as a user works them: the copy keys, the help box, the
toolbar's buttons and every way of ending the program."""
import colorsys
import os
import signal
import subprocess
import time
import unittest

import colours
from colours import COPIES, COPY_KEYS, GREEN, RED
from desktop import Desktop, wait_for

# Red, green and blue alone.
PATCHES = colours.PATCHES[:3]
# Toolbar buttons, 23 x 22 each from window offset (58, 8): centres.
MINIMISE, HELP, CLOSE = (58 + 11, 8 + 11), (58 + 23 + 11, 8 + 11), (58 + 46 + 11, 8 + 11)
# Every type in which the copied text is offered.
TEXT_TARGETS = ["UTF8_STRING", "STRING", "TEXT", "text/plain"]


def centre(patch):
    x, y, w, h, _ = patch
    return x + w // 2, y + h // 2


def title(d, wid):
    """The title a window manager shows for the window."""
    out = d.prop(wid, "_NET_WM_NAME")
    return out.split("=", 1)[1].strip().strip('"') if "=" in out else None


def blue_pixels(rows):
    """How many pixels are of a clear blue: the information icon's hue,
    whatever shade a toolkit release draws it in."""
    def blue(r, g, b):
        h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
        return 180 <= h * 360 <= 260 and s > 0.5 and v > 0.5
    return sum(1 for row in rows for p in row if blue(*p))


class WindowCommandsTest(unittest.TestCase):
    """One running program for the commands that leave it running."""

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        cls.d.paint_root(PATCHES)
        cls.app = cls.d.start()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def setUp(self):
        self.assertTrue(self.app.running(), "the program ended in an earlier test")

    def swatch_interior(self):
        left, top, _, _ = self.app.geometry()
        return self.d.pixel(left + 8 + 20, top + 8 + 20)

    def point_at(self, patch):
        """Points at a patch and waits until the swatch shows its colour."""
        self.d.move(*centre(patch))
        wait_for("the swatch showing %s" % (patch[4],), lambda: self.swatch_interior() == patch[4], timeout=5)

    def click_button(self, offset):
        left, top, _, _ = self.app.geometry()
        self.d.click(left + offset[0], top + offset[1])

    def open_help(self, how):
        self.d.move(*centre(PATCHES[0]))
        self.app.activate()
        if how == "F1":
            self.d.key("F1")
        else:
            self.click_button(HELP)
        box = wait_for("the help box", lambda: self.app.windows("Help"), timeout=10)
        self.assertEqual(len(box), 1, "one help box")
        self.addCleanup(self.close_box, "Help")
        return box[0]

    def close_box(self, name):
        """Leaves no box behind for the next test, whatever happened."""
        for wid in self.app.windows(name):
            self.d.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)
            self.d.key("Return")
        wait_for("the %s box closed" % name, lambda: not self.app.windows(name), timeout=5)

    def copy_from(self, prior, key):
        """Presses a copy key over whatever the clipboard held; the text copied."""
        self.d.set_clipboard(*prior)
        self.app.activate()
        self.d.key(key)
        return wait_for("the clipboard replaced by " + key,
                        lambda: (lambda c: c if c not in (None, prior[0]) else None)(self.d.clipboard()), timeout=5)

    def assert_nothing_copied_or_opened(self, what):
        """Sync first: once the swatch follows a new pointer place, keys sent
        before it have been handled, if they reached the program at all."""
        self.point_at(PATCHES[2])
        self.point_at(PATCHES[0])
        self.assertEqual(self.d.clipboard(), "-", what + ": the clipboard changed")
        self.assertTrue(self.app.running(), what + ": the program ended")
        self.assertEqual(self.app.windows("Help"), [], what + ": a help box opened")

    # -- copying ----------------------------------------------------------

    def test_copy_replaces_the_clipboard_with_the_bare_value_text(self):
        self.point_at(PATCHES[0])
        for key in COPY_KEYS:
            want = COPIES[RED][key]
            for prior in [("-", None), ("<b>former</b>", "text/html")]:
                with self.subTest(key=key, former=prior[1] or "text"):
                    self.assertEqual(self.copy_from(prior, key), want)
                    # Exactly the value: no caption, no line break, no NUL, in
                    # every text type; the former type is gone.
                    targets = self.d.clipboard_targets()
                    self.assertNotIn("text/html", targets)
                    for target in TEXT_TARGETS:
                        self.assertEqual(self.d.clipboard_bytes(target), want.encode(), target)

    def test_copy_over_own_window_gives_the_last_value_sampled_outside(self):
        self.point_at(PATCHES[1])
        left, top, _, _ = self.app.geometry()
        # Straight onto the window, then over parts of it with other colours
        # (toolbar, a caption, the background): none of them is sampled.
        for dx, dy in [HELP, (14, 66), (120, 140), (100, 86)]:
            self.d.move(left + dx, top + dy)
            time.sleep(0.1)  # a few ticks with the pointer there
        for key in COPY_KEYS:
            with self.subTest(key=key):
                self.assertEqual(self.app.copy(key), COPIES[GREEN][key])
        self.assertEqual(self.swatch_interior(), GREEN)

    def test_keys_do_nothing_while_another_window_is_active(self):
        other = subprocess.Popen(["xmessage", "-title", "Other", "-geometry", "+300+400", "another program"],
                                 env=self.d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        wid = wait_for("the other window", lambda: self.d.windows("^Other$"), timeout=10)[0]
        self.point_at(PATCHES[0])
        self.d.set_clipboard("-")
        self.d.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)
        wait_for("the other window active", lambda: self.d.active_window() == wid)
        for key in COPY_KEYS + ["F1", "Escape"]:
            self.d.key(key)
        self.assert_nothing_copied_or_opened("keys to another window")
        self.assertEqual(self.d.active_window(), wid, "the other window stays active")
        # Still on top of the active window.
        self.assertIn("_NET_WM_STATE_ABOVE", self.d.prop(self.app.wid, "_NET_WM_STATE"))

    # -- the help box -----------------------------------------------------

    def test_help_box_lets_sampling_go_on_keeps_the_keys_and_closes(self):
        for close_key in ["Return", "Escape"]:
            with self.subTest(close_key=close_key):
                box = self.open_help("F1")
                with self.subTest("the box's title"):
                    self.assertEqual(title(self.d, box), "Help")
                x, y, w, h = self.d.geometry(box)
                self.assertGreaterEqual(blue_pixels(self.d.image(x, y, min(w, 70), min(h, 70))), 30,
                                        "an information icon (blue) at the box's top left")
                # Out of the way of the main window and the patches.
                self.d.run(["xdotool", "windowmove", "--sync", str(box), "100", "400"], check=False)
                wait_for("the box moved", lambda: self.d.geometry(box)[1] >= 380, timeout=5)
                for patch in [PATCHES[1], PATCHES[2], PATCHES[0]]:
                    self.point_at(patch)
                # The box has the keys: copy keys and F1 don't reach the program.
                self.assertEqual(self.d.active_window(), box)
                self.d.set_clipboard("-")
                for key in COPY_KEYS + ["F1"]:
                    self.d.key(key)
                self.point_at(PATCHES[2])
                self.point_at(PATCHES[0])
                self.assertEqual(self.d.clipboard(), "-", "a copy key acted while the box had the keys")
                self.assertEqual(self.app.windows("Help"), [box], "one box, no second")
                self.d.key(close_key)
                wait_for("the help box closed", lambda: not self.app.windows("Help"), timeout=5)
                # Closing the box doesn't close the program, which goes on.
                self.assertTrue(self.app.running())
                self.assertEqual(self.app.copy("ctrl+F1"), "255,0,0")

    # -- the toolbar ------------------------------------------------------

    def test_help_button_opens_the_help_box(self):
        self.open_help("button")
        self.assertTrue(self.app.running())

    def test_toolbar_buttons_show_their_tooltips(self):
        left, top, _, _ = self.app.geometry()
        widths = {}
        self.app.activate()
        for name, offset in [("minimise", MINIMISE), ("help", HELP), ("close", CLOSE)]:
            # In, and then come to rest there: a tooltip waits for a still pointer.
            self.d.move(left + offset[0] - 1, top + offset[1])
            time.sleep(0.1)
            self.d.move(left + offset[0], top + offset[1])
            tip = wait_for("the %s button's tooltip" % name, self.tooltips, timeout=10)
            self.assertEqual(len(tip), 1)
            x, y, w, h = self.d.geometry(tip[0])
            widths[name] = w
            self.assertLess(abs(y - (top + offset[1])), 60, "the tooltip near the pointer")
            self.d.move(*centre(PATCHES[0]))
            wait_for("the tooltip gone", lambda: not self.tooltips(), timeout=10)
        # The hints can't be read back; their lengths tell them apart:
        # "Minimize program to the task bar", "Close program", "Show help".
        self.assertGreater(widths["minimise"], widths["close"])
        self.assertGreater(widths["close"], widths["help"])

    def tooltips(self):
        ids = self.d.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)], check=False).split()
        return [int(w) for w in ids if "_NET_WM_WINDOW_TYPE_TOOLTIP" in self.d.prop(int(w), "_NET_WM_WINDOW_TYPE")]

    def test_minimise_button_hides_and_the_window_comes_back_in_place_on_top(self):
        self.point_at(PATCHES[0])
        place = self.app.geometry()
        self.click_button(MINIMISE)
        wait_for("the window minimised", lambda: not self.d.mapped(self.app.wid), timeout=5)
        self.assertIn("Iconic", self.d.prop(self.app.wid, "WM_STATE"))
        self.assertTrue(self.app.running())
        # Sampling goes on while minimised: point at green, then at where the
        # window will be, where nothing is sampled.
        self.d.move(*centre(PATCHES[1]))
        time.sleep(0.3)  # a few ticks over green
        self.d.move(place[0] + 70, place[1] + 70)
        time.sleep(0.1)
        # As a taskbar button would: ask the window manager to bring it back.
        self.d.run(["xdotool", "windowactivate", "--sync", str(self.app.wid)], check=False)
        wait_for("the window back", lambda: self.d.mapped(self.app.wid), timeout=5)
        self.assertEqual(self.app.geometry(), place)
        self.assertIn("_NET_WM_STATE_ABOVE", self.d.prop(self.app.wid, "_NET_WM_STATE"))
        self.assertIn("Normal", self.d.prop(self.app.wid, "WM_STATE"))
        self.assertEqual(self.app.copy("ctrl+F1"), "0,255,0")


def read_ini(path):
    with open(path, "rb") as f:
        return f.read()


def pos_ini(top, left):
    return ("[Pos]\nTop=%d\nLeft=%d\n" % (top, left)).encode()


class WaysOutTest(unittest.TestCase):
    """Each way of ending the program ends it and stores where the window is."""

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        cls.d.paint_root(PATCHES)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def start(self, name, ini=None, wait=True):
        folder = os.path.join(self.d.tmp, name)
        os.makedirs(folder)
        if ini is not None:
            with open(os.path.join(folder, "glimmet.ini"), "wb") as f:
                f.write(ini)
        app = self.d.start(folder, wait=wait)
        self.addCleanup(app.stop)
        return app

    def assert_ended_and_stored(self, app, left, top):
        rc = app.wait_exit()
        self.assertGreaterEqual(rc, 0, "killed by a signal: a crash?")
        self.assertEqual(read_ini(app.ini).splitlines(), pos_ini(top, left).splitlines())

    def test_escape_ends_at_once_and_the_next_start_opens_there(self):
        app = self.start("escape")
        self.assertEqual(app.geometry()[:2], (841, 566))
        left, top = app.drag_by(-300, -200)
        app.activate()
        self.d.key("Escape")
        # No question first: the program ends by itself.
        self.assert_ended_and_stored(app, left, top)
        # The same folder again: the next start reads what the last one stored.
        app = self.d.start(app.folder)
        self.addCleanup(app.stop)
        self.assertEqual(app.geometry()[:2], (left, top))

    def test_every_way_out_stores_the_position(self):
        def close_button(app):
            left, top, _, _ = app.geometry()
            self.d.click(left + CLOSE[0], top + CLOSE[1])

        def window_manager_close(app):
            # The window manager's polite close (WM_DELETE_WINDOW), as from a
            # task switcher or a title bar menu.
            self.d.run(["wmctrl", "-i", "-c", hex(app.wid)])

        ways = [
            ("close button", close_button),
            ("window manager", window_manager_close),
            ("SIGTERM", lambda app: app.signal(signal.SIGTERM)),
            ("SIGINT", lambda app: app.signal(signal.SIGINT)),
            ("SIGHUP", lambda app: app.signal(signal.SIGHUP)),
        ]
        # Each from a stored place of its own, side by side on the screen.
        apps = [self.start("way%d" % i, pos_ini(20 + 150 * i, 550), wait=False) for i in range(len(ways))]
        for app in apps:
            app.wait_window()
        for i, ((name, way), app) in enumerate(zip(ways, apps)):
            with self.subTest(way=name):
                self.assertEqual(app.geometry()[:2], (550, 20 + 150 * i))
                left, top = app.drag_by(200 + 20 * i, 10)
                way(app)
                self.assert_ended_and_stored(app, left, top)


if __name__ == "__main__":
    unittest.main()
