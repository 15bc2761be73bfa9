"""The program in a headless Sway session, on XWayland, the pointer moved by
the compositor. Where the compositor offers image-copy-capture (Sway 1.11
and later) the window follows the pointer on both outputs to the pixel;
where it doesn't (Sway 1.10 and older) the line says "No pointer" and
nothing is sampled. The values are read from the window's own pixels (the
swatch, the zoom) and the line from its text, drawn by a helper in the
window's font: keys reach XWayland clients under Sway with a wrong keymap."""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

import labwc
from sway import OUTPUTS, PROGRAM_AT, TITLE, Sway, wait_for

EXE = os.environ.get("GLIMMET_EXE", "")
HELPERS = {k: os.environ.get(k, "") for k in ("WL_TEXT", "WL_XWINDOW", "WLR_VPOINTER")}

LINE = (60, 36, 69, 13)  # the position line inside the window
SWATCH = (20, 20)
FACE, SQUARE = 154, 9  # where the zoom starts; each of its squares
BG1, BG2 = OUTPUTS["HEADLESS-1"][4], OUTPUTS["HEADLESS-2"][4]
PATCH, PATCH_RECT = "E0A010", (500, 300, 100, 100)  # an XWayland window of its own


def scene_at(x, y):
    px, py, pw, ph = PATCH_RECT
    if px <= x < px + pw and py <= y < py + ph:
        return PATCH
    for ox, oy, w, h, bg in OUTPUTS.values():
        if ox <= x < ox + w and oy <= y < oy + h:
            return bg
    return None


class Texts:
    """Masks of texts as the window's font draws them on the line: drawn on
    the session's own X display, whose font settings the window has too."""

    def __init__(self, session, helper):
        self.session = session
        self.helper = session.copy(helper)
        self.masks = {}

    def mask(self, *texts):
        todo = [t for t in texts if t not in self.masks]
        if todo:
            r = self.session.run(["env", "QT_QPA_PLATFORM=xcb", self.helper, str(LINE[2]), str(LINE[3])] + todo)
            out = r.stdout.decode().split()
            if r.returncode != 0 or len(out) != len(todo):
                raise AssertionError("the text helper: " + r.stderr.decode(errors="replace"))
            self.masks.update(zip(todo, out))
        return [self.masks[t] for t in texts]

    def same(self, ink, text, rivals=()):
        """Whether the line shows text: near its mask (antialiasing moves a
        few pixels) and nearer than to any rival's."""
        dist = [sum(1 for p, q in zip(ink, m) if p != q) for m in self.mask(text, *rivals)]
        return dist[0] <= 10 and all(dist[0] < d for d in dist[1:])


def position(x, y):
    return "At: %d,%d" % (x, y)


def rivals(x, y):
    """The positions one pixel off, and the texts that aren't positions."""
    return [position(x + dx, y + dy) for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))] + ["No pix", "No pointer"]


class SwaySession(unittest.TestCase):
    SESSION = Sway
    TOOLS = ("sway", "swaymsg", "swaybg", "wayland-info")

    @classmethod
    def setUpClass(cls):
        for name, path in list(HELPERS.items()) + [("program", EXE)]:
            if not os.access(path, os.X_OK):
                raise unittest.SkipTest("no %s to run (%r)" % (name, path))
        for tool in cls.TOOLS:
            if not shutil.which(tool):
                raise unittest.SkipTest("no %s installed" % tool)
        cls.s = cls.SESSION(HELPERS["WLR_VPOINTER"])
        try:
            cls.texts = Texts(cls.s, HELPERS["WL_TEXT"])
            offered = cls.s.globals()
            cls.capture = ("ext_image_copy_capture_manager_v1" in offered and
                           "ext_output_image_capture_source_manager_v1" in offered)
            cls.show_patch()
            # The program in a folder of its own that the session's user can
            # write: its INI lives beside it.
            cls.app = os.path.join(cls.s.tmp, "app")
            os.mkdir(cls.app)
            cls.s.own(cls.app)
            exe = cls.s.copy(EXE, cls.app)
            ini = os.path.join(cls.app, "glimmet.ini")
            with open(ini, "w") as f:
                f.write("[Pos]\nTop=%d\nLeft=%d\n[View]\nZoom=1\n" % (PROGRAM_AT[1], PROGRAM_AT[0]))
            cls.s.own(ini)
            cls.prog = cls.s.spawn("glimmet", [exe])
            cls.wid = wait_for("the program's window", cls.window_id, timeout=20)
        except BaseException:
            cls.s.close()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.prog.poll() is None:
            cls.prog.send_signal(signal.SIGTERM)
            cls.prog.wait(10)
        log = cls.s.log("glimmet")
        cls.s.close()
        if re.search(r"ERROR: \w*Sanitizer|runtime error:", log):
            raise AssertionError("sanitizer report from glimmet:\n" + log)

    @classmethod
    def show_patch(cls):
        """The XWayland window of known colour."""
        geometry = "%dx%d+%d+%d" % (PATCH_RECT[2], PATCH_RECT[3], PATCH_RECT[0], PATCH_RECT[1])
        cls.s.spawn("patch", [cls.s.copy(HELPERS["WL_XWINDOW"])] + [str(v) for v in PATCH_RECT] + [PATCH])
        wait_for("the XWayland window", lambda: geometry in cls.s.run(["xwininfo", "-root", "-children"]).stdout.decode(),
                 timeout=20, interval=0.2)

    @classmethod
    def window_id(cls):
        r = cls.s.run(["xwininfo", "-name", TITLE])
        m = re.search(r"Window id: (0x[0-9a-f]+)", r.stdout.decode())
        return m.group(1) if m else None

    def window(self):
        out = self.s.run(["xwininfo", "-id", self.wid]).stdout.decode()
        get = lambda k: int(re.search(k + r":\s+(-?\d+)", out).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def grab(self):
        """The window's own pixels through XWayland: (width, rgb bytes)."""
        png = self.s.run(["import", "-window", self.wid, "png:-"]).stdout
        self.last_png = png
        r = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        w = self.window()[2]
        return w, r.stdout

    @staticmethod
    def at(shot, x, y):
        w, data = shot
        i = 3 * (y * w + x)
        return data[i:i + 3].hex().upper()

    def ink(self, shot):
        x0, y0, w, h = LINE
        out = []
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                r, g, b = bytes.fromhex(self.at(shot, x, y))
                out.append("1" if (r * 299 + g * 587 + b * 114) // 1000 < 160 else "0")
        return "".join(out)

    def says(self, text, shot=None, others=("At: 0,0", "No pix", "No pointer", "Asking...", "Share ended",
                                           "No screen")):
        return self.texts.same(self.ink(shot or self.grab()), text, [t for t in others if t != text])

    def zoom_holds(self, shot, px, py):
        for r, c in ((0, 0), (7, 7), (7, 6), (7, 8), (6, 7), (8, 7), (14, 14), (3, 11), (11, 3)):
            want = scene_at(px - 7 + c, py - 7 + r)  # None beyond every output
            if want is not None and self.at(shot, SQUARE * c + 4, FACE + SQUARE * r + 4) != want:
                return False
        return True

    def shows(self, x, y, zoom=True, want=None):
        """Waits for the window to show the point: its line, swatch and zoom."""
        self.s.move(x, y)
        want = want or scene_at(x, y)
        seen = []

        def right():
            shot = self.grab()
            seen[:] = [self.at(shot, *SWATCH)]
            return (self.says(position(x, y), shot, rivals(x, y)) and seen[0] == want and
                    (not zoom or self.zoom_holds(shot, x, y)))
        try:
            wait_for("the window showing %d,%d" % (x, y), right, timeout=10, interval=0.1)
        except AssertionError:
            self.keep("at-%d-%d" % (x, y))
            self.fail("at %d,%d the swatch shows %s, the screen %s" % (x, y, seen, want))

    def keep(self, what):
        """The last grab, for a look, where GLIMMET_WL_SHOTS names a folder."""
        folder = os.environ.get("GLIMMET_WL_SHOTS")
        if folder and getattr(self, "last_png", None):
            with open(os.path.join(folder, "%s-%s.png" % (self._testMethodName, what)), "wb") as f:
                f.write(self.last_png)

    def wakeups(self):
        total = 0
        for task in os.listdir("/proc/%d/task" % self.prog.pid):
            with open("/proc/%d/task/%s/status" % (self.prog.pid, task)) as f:
                total += sum(int(l.split()[1]) for l in f if "ctxt_switches" in l)
        return total

    # -- the cases ------------------------------------------------------------

    def test_1_values_follow_the_pointer_on_both_outputs(self):
        if not self.capture:
            self.skipTest("the compositor offers no image-copy-capture")
        for x, y in ((100, 100), (0, 0), (550, 350), (500, 300), (599, 399), (799, 20), (800, 20),
                     (801, 470), (1439, 479), (1000, 10)):
            with self.subTest(at=(x, y)):
                self.shows(x, y)

    def test_2_no_pix_over_the_window(self):
        if not self.capture:
            self.skipTest("the compositor offers no image-copy-capture")
        wx, wy, w, h = self.window()
        for x, y in ((wx + 5, wy + 5), (wx + 1, wy + 1), (wx + w - 1, wy + h - 1)):
            self.s.move(x, y)
            wait_for("No pix at %d,%d" % (x, y), lambda: self.says("No pix"), timeout=10, interval=0.1)
        self.shows(wx - 8, wy + 5)  # the zoom clear of the window
        # Its own top-left pixel counts as outside: sampled, its frame's colour.
        self.shows(wx, wy, zoom=False, want=self.at(self.grab(), 0, 0))
        self.shows(wx + w, wy + h, zoom=False)

    def test_3_a_change_under_the_still_pointer_and_sleep(self):
        if not self.capture:
            self.skipTest("the compositor offers no image-copy-capture")
        self.shows(300, 200)
        self.s.output("HEADLESS-1", 0, 0, 800, 600, "10C050")
        try:
            wait_for("the new colour", lambda: self.at(self.grab(), *SWATCH) == "10C050", timeout=10, interval=0.1)
        finally:
            self.s.output("HEADLESS-1", *OUTPUTS["HEADLESS-1"])
        wait_for("the colour back", lambda: self.at(self.grab(), *SWATCH) == BG1, timeout=10, interval=0.1)
        # Nothing moves: the program sleeps (a tick timer would wake it 100
        # times a second). The window's own repaints after the grab settle first.
        time.sleep(0.5)
        before = self.wakeups()
        time.sleep(2)
        self.assertLessEqual(self.wakeups() - before, 8, "wake-ups in 2 s with nothing changing")

    def test_4_an_output_added_and_removed_while_running(self):
        if not self.capture:
            self.skipTest("the compositor offers no image-copy-capture")
        if not self.s.OUTPUTS_AT_RUNTIME:
            self.skipTest("outputs are added and removed under Sway")
        self.s.swaymsg("create_output")
        wait_for("the third output", lambda: "HEADLESS-3" in self.s.swaymsg("-t", "get_outputs"), timeout=10)
        # At scale 2: the compositor tells the pointer in the output's own
        # pixels, the line says the layout's.
        OUTPUTS["HEADLESS-3"] = (1440, 0, 320, 240, "3070B0")
        try:
            self.s.output("HEADLESS-3", *OUTPUTS["HEADLESS-3"], scale=2)
            self.shows(1500, 100)
            self.shows(1759, 239)
            # The zoom's squares are the scaled output's own pixels: beyond
            # its edge it shows none of the neighbour's.
            self.shows(1440, 120, zoom=False)
        finally:
            self.s.swaymsg("output", "HEADLESS-3", "unplug")
            del OUTPUTS["HEADLESS-3"]
        wait_for("the third output gone", lambda: "HEADLESS-3" not in self.s.swaymsg("-t", "get_outputs"), timeout=10)
        self.shows(1200, 100)
        self.shows(100, 500)
        self.assertIsNone(self.prog.poll(), "the program ended")

    def test_5_no_pointer_while_the_seat_has_no_pointer_device(self):
        if not self.capture:
            self.skipTest("the compositor offers no image-copy-capture")
        if not self.s.POINTER_WITH_DEVICE:
            self.skipTest("the seat keeps a pointer without a device")
        self.shows(200, 100)
        self.s.remove_pointer()
        try:
            wait_for("No pointer", lambda: self.says("No pointer"), timeout=10, interval=0.1)
        finally:
            self.s.add_pointer()
        self.shows(1000, 300)

    def test_6_no_pointer_where_the_compositor_offers_none(self):
        if self.capture:
            self.skipTest("the compositor offers image-copy-capture")
        before = self.at(self.grab(), *SWATCH)
        for x, y in ((100, 100), (550, 350), (1000, 10)):
            self.s.move(x, y)
            wait_for("No pointer", lambda: self.says("No pointer"), timeout=10, interval=0.1)
        shot = self.grab()
        self.assertEqual(self.at(shot, *SWATCH), before, "nothing sampled")
        self.assertNotIn(self.at(shot, *SWATCH), (BG1, BG2, PATCH))


class LabwcSession(SwaySession):
    """The same under labwc, where it offers image-copy-capture (0.9 and
    later; older ones are left to the Sway cases)."""
    SESSION = labwc.Labwc
    TOOLS = ("labwc", "wtype", "wlr-randr", "swaybg", "wayland-info")

    @classmethod
    def setUpClass(cls):
        v = labwc.version()
        if v is None or v < (0, 9):
            raise unittest.SkipTest("no labwc 0.9 or later installed")
        super().setUpClass()


if __name__ == "__main__":
    unittest.main()
