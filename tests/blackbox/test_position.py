"""Where the window opens and what glimmet.ini holds after the program ends:
the default place, stored values good and bad, a primary monitor away from
the screen's origin, and a folder the program may not write."""
import os
import pwd
import re
import shutil
import signal
import unittest

from desktop import EXE, Desktop, wait_for

RED, BLUE = (255, 0, 0), (0, 0, 255)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stored(data):
    """Every value of Top and Left in section Pos, names in any case."""
    found, section = {"top": [], "left": []}, None
    for line in data.decode(errors="replace").splitlines():
        line = line.strip()
        if line.startswith("[") and "]" in line:
            section = line[1:line.index("]")].strip().lower()
        elif section == "pos" and "=" in line:
            key, value = line.split("=", 1)
            if key.strip().lower() in found:
                found[key.strip().lower()].append(value.strip())
    return found


class Runs:
    """Starts copies of the program in folders of their own on one desktop."""

    def start_in(self, name, ini=None, wait=True):
        folder = os.path.join(self.d.tmp, name)
        os.makedirs(folder)
        if ini is not None:
            write(os.path.join(folder, "glimmet.ini"), ini)
        app = self.d.start(folder, wait=wait)
        self.addCleanup(app.stop)
        return app

    def escape(self, app):
        app.activate()
        self.d.key("Escape")
        self.assertGreaterEqual(app.wait_exit(), 0, "killed by a signal: a crash?")


class DefaultPlaceTest(Runs, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_first_start_opens_at_the_default_place_and_the_exit_creates_the_file(self):
        app = self.start_in("first")
        # 48 pixels from the right and bottom edges of a 1024 x 768 monitor.
        self.assertEqual(app.geometry(), (841, 566, 135, 154))
        self.assertFalse(os.path.exists(app.ini), "reading creates no file")
        self.escape(app)
        self.assertEqual(read(app.ini).splitlines(), [b"[Pos]", b"Top=566", b"Left=841"])

    def test_the_rest_of_the_file_survives_an_exit_byte_for_byte(self):
        before = (b"; written by hand\n\n[Other]\nTop=1\nName = value with = signs\n"
                  b"this line is no key\n[Pos]\n; where the window was\nTop=100\nColour=red\n"
                  b"Left=200\n\n[Tail]\n\tx=1\n=\n")
        app = self.start_in("keep", before)
        self.assertEqual(app.geometry()[:2], (200, 100))
        left, top = app.drag_by(150, 120)
        self.escape(app)
        self.assertEqual(read(app.ini), before.replace(b"Top=100\n", b"Top=%d\n" % top)
                         .replace(b"Left=200\n", b"Left=%d\n" % left))


class StoredValuesTest(Runs, unittest.TestCase):
    """No window manager here: a manager keeps part of a window on the screen
    (openbox moves a window asking for Top=-500 to Top=-138), and these cases
    are about where the program itself puts the window."""

    # ini text, where the window opens (Left, Top)
    CASES = [
        ("missing_section", b"[Other]\nTop=10\nLeft=20\n", (841, 566)),
        ("top_below_screen", b"[Pos]\nTop=2000\nLeft=20\n", (20, 566)),
        ("top_at_bottom_edge", b"[Pos]\nTop=768\n", (841, 566)),
        # Too little of it on the screen to see and drag: the default place.
        ("top_one_row_on_screen", b"[Pos]\nTop=767\n", (841, 566)),
        ("top_above_screen", b"[Pos]\nTop=-500\n", (841, 566)),
        ("top_32_rows_on_screen", b"[Pos]\nTop=736\nLeft=20\n", (20, 736)),
        ("top_32_rows_above_kept", b"[Pos]\nTop=-122\nLeft=20\n", (20, -122)),
        ("left_letters", b"[Pos]\nTop=10\nLeft=abc\n", (841, 10)),
        ("left_hex_0x", b"[Pos]\nLeft=0x1F\n", (31, 566)),
        ("left_hex_dollar", b"[Pos]\nLeft=$1F\n", (31, 566)),
        ("left_at_right_edge", b"[Pos]\nLeft=1024\n", (841, 566)),
        ("left_one_column_on_screen", b"[Pos]\nLeft=1023\nTop=0\n", (841, 566)),
        ("left_32_columns_on_screen", b"[Pos]\nLeft=992\nTop=0\n", (992, 0)),
        ("left_negative", b"[Pos]\nLeft=-100\nTop=5\n", (-100, 5)),
        ("left_past_32_bits", b"[Pos]\nLeft=4294967337\n", (841, 566)),
        ("names_in_any_case", b"[pOS]\ntOP=10\nlEfT=20\n", (20, 10)),
        ("crlf_lines", b"[Pos]\r\nTop=30\r\nLeft=40\r\n", (40, 30)),
    ]

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768, window_manager=False)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_stored_values_place_the_window_and_come_back_at_exit(self):
        # Side by side: the cases don't touch each other.
        apps = [self.start_in(name, ini, wait=False) for name, ini, _ in self.CASES]
        for app in apps:
            app.wait_window()
        for (name, _, want), app in zip(self.CASES, apps):
            with self.subTest(name):
                self.assertEqual(app.geometry()[:2], want)
        for app in apps:
            app.signal(signal.SIGTERM)
        for (name, _, (left, top)), app in zip(self.CASES, apps):
            with self.subTest(name):
                self.assertGreaterEqual(app.wait_exit(), 0)
                self.assertEqual(stored(read(app.ini)), {"top": [str(top)], "left": [str(left)]})


class MonitorLayoutTest(Runs, unittest.TestCase):
    """A monitor on the left at the screen's origin and the primary monitor,
    800 x 600, right of it: positions count from the primary's corner."""

    PRIMARY_X = 1024

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(2048, 768, monitors=[("left", 1024, 768, 0, 0, False),
                                             ("main", 800, 600, cls.PRIMARY_X, 0, True)])
        listed = cls.d.run(["xrandr", "--listmonitors"])
        if not re.search(r"\*main 800/\d+x600/\d+\+1024\+0", listed) or "left 1024/" not in listed:
            cls.d.close()
            raise unittest.SkipTest("the X server didn't take the virtual monitors: " + listed)
        cls.d.paint_root([(100, 100, 100, 100, RED), (1200, 100, 100, 100, BLUE)])

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_default_place_is_on_the_primary_monitor(self):
        app = self.start_in("default")
        # 800 - 183 and 600 - 202 from the primary's corner.
        self.assertEqual(app.geometry()[:2], (self.PRIMARY_X + 617, 398))

    def test_colours_are_read_on_both_monitors(self):
        app = self.start_in("sampling")
        left, top, _, _ = app.geometry()
        # Left of the primary monitor the pointer's X is negative.
        for x, y, colour in [(150, 150, RED), (1250, 150, BLUE)]:
            with self.subTest(at=(x, y)):
                self.d.move(x, y)
                wait_for("the swatch showing %s" % (colour,),
                         lambda: self.d.pixel(left + 28, top + 28) == colour, timeout=5)
                self.assertEqual(app.copy("ctrl+F1"), "%d,%d,%d" % colour)

    def test_window_left_on_the_left_monitor_has_a_negative_left_and_reopens_there(self):
        app = self.start_in("leftwards")
        left, top = app.drag_by(-1500, 50)
        self.escape(app)
        self.assertEqual(read(app.ini).splitlines(),
                         [b"[Pos]", b"Top=%d" % top, b"Left=%d" % (left - self.PRIMARY_X)])
        self.assertLess(left - self.PRIMARY_X, 0)
        again = self.d.start(app.folder)
        self.addCleanup(again.stop)
        self.assertEqual(again.geometry()[:2], (left, top))

    def test_stored_values_are_checked_against_the_primary_monitor(self):
        cases = [  # ini text, where the window opens on the screen
            (b"[Pos]\nLeft=800\nTop=10\n", (self.PRIMARY_X + 617, 10)),   # right edge of the primary
            (b"[Pos]\nLeft=700\nTop=600\n", (self.PRIMARY_X + 700, 398)),  # its bottom edge
            (b"[Pos]\nLeft=-1024\nTop=0\n", (0, 0)),                       # the left monitor's corner
            # Its bottom-right corner on the primary's: a window manager
            # leaves a window that is wholly on a monitor where it is.
            (b"[Pos]\nLeft=665\nTop=446\n", (self.PRIMARY_X + 665, 446)),
        ]
        apps = [self.start_in("case%d" % i, ini, wait=False) for i, (ini, _) in enumerate(cases)]
        for app in apps:
            app.wait_window()
        for (ini, want), app in zip(cases, apps):
            with self.subTest(ini=ini):
                self.assertEqual(app.geometry()[:2], want)


@unittest.skipUnless(os.geteuid() == 0, "needs root: the program runs as another user, nobody, "
                     "for whom the folder is read-only (root may write anywhere)")
class ReadOnlyFolderTest(Runs, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        try:
            pwd.getpwnam("nobody")
        except KeyError:
            raise unittest.SkipTest("no user nobody to run the program as")
        cls.d = Desktop(1024, 768)
        os.chmod(cls.d.tmp, 0o755)  # nobody reaches the folders below

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def read_only_folder(self, name, ini):
        folder = os.path.join(self.d.tmp, name)
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        shutil.copy(EXE, os.path.join(folder, "glimmet"))
        os.chmod(os.path.join(folder, "glimmet"), 0o755)
        if ini is not None:
            write(os.path.join(folder, "glimmet.ini"), ini)
            os.chmod(os.path.join(folder, "glimmet.ini"), 0o644)
        return folder

    def test_exit_warns_once_after_the_window_is_gone_and_keeps_the_file(self):
        for name, ini, place in [("stored", b"[Pos]\nTop=100\nLeft=200\n", (200, 100)),
                                 ("none", None, (841, 566))]:
            with self.subTest(name):
                folder = self.read_only_folder(name, ini)
                app = self.d.start(folder, user="nobody")
                self.addCleanup(app.stop)
                self.assertEqual(app.geometry()[:2], place, "the stored place read at start")
                app.activate()
                self.d.key("Escape")
                box = wait_for("the warning box", lambda: app.windows("Warning"), timeout=10)
                self.assertEqual(len(box), 1)
                self.assertFalse(self.d.mapped(app.wid), "the main window gone before the warning")
                x, y, w, h = self.d.geometry(box[0])
                self.assertTrue(any(r > 200 and g > 180 and b < 80 for row in self.d.image(x, y, min(w, 70), min(h, 70))
                                    for r, g, b in row), "a warning icon (yellow) at the box's top left")
                self.assertIn('"Warning"', self.d.prop(box[0], "_NET_WM_NAME"))
                self.d.run(["xdotool", "windowactivate", "--sync", str(box[0])], check=False)
                self.d.key("Return")
                # One Return ends it: a second box would keep the program running.
                others = set()
                wait_for("the program ended", lambda: others.update(set(app.windows("Warning")) - set(box))
                         or not app.running(), timeout=10)
                self.assertEqual(others, set(), "a second warning box")
                self.assertGreaterEqual(app.proc.returncode, 0)
                path = os.path.join(folder, "glimmet.ini")
                if ini is None:
                    self.assertFalse(os.path.exists(path))
                else:
                    self.assertEqual(read(path), ini)


if __name__ == "__main__":
    unittest.main()
