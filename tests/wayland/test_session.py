"""The program in a headless GNOME session, driven as a user would: the real
pointer and keys through the compositor, copies read back from XWayland's
clipboard, the truth from the compositor's own screen cast."""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

import dialog
from session import HEIGHT, WIDTH, Session, wait_for

EXE = os.environ.get("GLIMMET_EXE", "")
TITLE = "Morvent Glimmet"
CTRL, F1, F5, KEY_C = "0xffe3", "0xffbe", "0xffc2", "0x0063"

POS = (800, 500)  # where the window is kept in the INI


def rgb_text(hexrgb):
    return "%d,%d,%d" % tuple(int(hexrgb[i:i + 2], 16) for i in (0, 2, 4))


class ProgramInSession(unittest.TestCase):
    """The program in a desktop session of class SESSION; no cases of its own."""
    SESSION = Session

    @classmethod
    def setUpClass(cls):
        helpers = {k: os.environ.get("WL_" + k.upper(), "") for k in ("truth", "scene", "xwindow")}
        for name, path in list(helpers.items()) + [("program", EXE)]:
            if not os.access(path, os.X_OK):
                raise unittest.SkipTest("no %s to run (%r)" % (name, path))
        cls.s = cls.SESSION(helpers)
        # The program in a folder of its own that the session's user can
        # write: its INI lives beside it.
        cls.app = os.path.join(cls.s.tmp, "app")
        os.mkdir(cls.app)
        shutil.copy2(EXE, os.path.join(cls.app, "glimmet"))
        os.chown(cls.app, cls.s.user.pw_uid, cls.s.user.pw_gid)
        cls.ini = os.path.join(cls.app, "glimmet.ini")
        cls.prog = None

    @classmethod
    def tearDownClass(cls):
        cls.stop()
        cls.s.close()

    # -- the program --------------------------------------------------------

    @classmethod
    def write_ini(cls, text):
        with open(cls.ini, "w") as f:
            f.write(text)
        os.chown(cls.ini, cls.s.user.pw_uid, cls.s.user.pw_gid)

    @classmethod
    def read_ini(cls):
        with open(cls.ini) as f:
            return f.read()

    @classmethod
    def start(cls):
        cls.prog = cls.s.spawn("glimmet", [os.path.join(cls.app, "glimmet")])
        wait_for("the program's window", lambda: cls.s.window(TITLE), timeout=15)

    @classmethod
    def stop(cls):
        if cls.prog is not None and cls.prog.poll() is None:
            cls.prog.send_signal(signal.SIGTERM)
            cls.prog.wait(10)
        cls.prog = None
        wait_for("the window gone", lambda: not cls.s.window(TITLE), timeout=10)
        # The program writes nothing; a sanitizer build reports here.
        log = cls.s.log("glimmet")
        if re.search(r"ERROR: \w*Sanitizer|runtime error:", log):
            raise AssertionError("sanitizer report from glimmet:\n" + log)

    def active(self):
        """Whether the program's window is the active one on XWayland."""
        ours = re.search(r"Window id: (0x[0-9a-f]+)", self.s.run(["xwininfo", "-name", TITLE]).stdout.decode())
        now = re.search(r"window id # (0x[0-9a-f]+)", self.s.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout.decode())
        return bool(ours and now and int(ours.group(1), 16) == int(now.group(1), 16))

    def focus(self):
        # The swatch: a press there activates the window and starts no drag.
        # A press while the compositor is still busy with a closing dialog
        # can go unheard: pressed again until the window is active.
        def pressed():
            x, y, _, _ = self.s.window(TITLE)
            self.s.click(x + 20, y + 20)
            try:
                return wait_for("the window active", self.active, timeout=1)
            except AssertionError:
                return False
        wait_for("the window activated by a click", pressed, timeout=8, interval=0)

    def copies(self):
        return self.s.copy(CTRL, F1), self.s.copy(CTRL, KEY_C)

    def nothing_copied(self):
        """Before anything is read, copy keys leave the clipboard as it was."""
        return self.s.copy_kept(CTRL, F1) and self.s.copy_kept(CTRL, KEY_C)



class WaylandSession(ProgramInSession):
    def dialog_shown(self):
        return dialog.look(self.s, TITLE) is not None

    def answer(self, share):
        dialog.answer(self.s, 1 if share else 0, TITLE)

    def assert_samples(self, x, y, expected=None, what="", unlike=None):
        """The copies at (x, y) equal what the compositor shows there."""
        truth = self.s.fresh_pixel(x, y)
        if expected is not None:
            self.assertEqual(truth, expected, "the scene at %d,%d (%s)" % (x, y, what))
        if unlike is not None:
            self.assertNotEqual(truth, unlike, "the scene at %d,%d (%s)" % (x, y, what))
        want, got = [], []

        # Either cast may hold a frame older than the screen (the compositor
        # drops a frame that comes too soon after another and sends it only
        # with the next change): each try has both see the screen anew.
        def same():
            if got:
                want[:] = [self.s.fresh_pixel(x, y)]
            else:
                want[:] = [truth]
            got[:] = self.copies()
            return tuple(got) == (rgb_text(want[0]), "#" + want[0])
        try:
            wait_for("the copies at %d,%d (%s)" % (x, y, what), same, timeout=4, interval=0)
        except AssertionError:
            self.fail("at %d,%d (%s) the program copied %s, the screen shows %s" % (x, y, what, got, want[0]))

    def pix_line(self):
        x, y, _, _ = self.s.window(TITLE)
        return self.s.digest(x + 60, y + 36, 69, 13)

    # -- cases ---------------------------------------------------------------

    def test_1_first_start_asks_once_and_keeps_the_token(self):
        pos = "[Pos]\nTop=%d\nLeft=%d\n" % (POS[1], POS[0])
        self.write_ini(pos)
        self.start()
        self.assertEqual(self.s.window(TITLE)[:2], POS, "the window opens at its stored place")
        self.answer(share=True)
        token = wait_for("the token in the INI", lambda: re.search(
            r"^\[ScreenCast\]\nRestoreToken=([0-9a-zA-Z-]+)$", self.read_ini(), re.M), timeout=5).group(1)
        self.assertTrue(self.read_ini().startswith(pos), "the [Pos] lines stay as they were")
        self.focus()
        self.assert_samples(300, 300, what="the desktop")
        self.stop()
        self.assertIn("RestoreToken=", self.read_ini())
        self.assertRegex(self.read_ini(), r"\[Pos\]\nTop=%d\nLeft=%d\n" % (POS[1], POS[0]))

        # The second start asks nothing: values come without a dialog.
        self.start()
        self.focus()
        self.assert_samples(200, 650, what="the desktop, second start")
        self.assertFalse(self.dialog_shown(), "no dialog on the second start")
        self.assertIn("RestoreToken=", self.read_ini())
        type(self).token = token

    def test_2_values_follow_the_real_pointer(self):
        if self.prog is None:
            self.start()
            self.focus()
        bg, patch, xcol = "204060", "E0A010", "C83214"
        scene = self.s.spawn("scene", [self.s.helpers["scene"], bg, "400", "300", "100", "80", patch])
        xwin = None
        try:
            wait_for("the Wayland scene", lambda: self.s.fresh_pixel(600, 200) == bg, timeout=10)
            self.focus()
            # A Wayland window, one pixel either side of each edge of its patch.
            for x, y, want in [(600, 200, bg), (450, 340, patch), (399, 340, bg), (400, 340, patch),
                               (499, 340, patch), (500, 340, bg), (450, 299, bg), (450, 300, patch),
                               (450, 379, patch), (450, 380, bg)]:
                self.assert_samples(x, y, want, "Wayland window")
            # An X11 window above it.
            xwin = self.s.spawn("xwindow", [self.s.helpers["xwindow"], "100", "100", "200", "150", xcol])
            wait_for("the X11 window", lambda: self.s.fresh_pixel(150, 150) == xcol, timeout=10)
            # The compositor shades the scene around it: outside, only "not the window's colour" is known.
            for x, y, want in [(150, 150, xcol), (99, 150, None), (100, 150, xcol), (299, 249, xcol),
                               (300, 249, None), (299, 250, None)]:
                self.assert_samples(x, y, want, "X11 window", unlike=None if want else xcol)
        finally:
            for p in (xwin, scene):
                if p is not None:
                    p.terminate()
                    p.wait(5)

        # Its own window: the top-left pixel is sampled, one further in is not.
        x, y, w, h = self.s.window(TITLE)
        self.assert_samples(x - 1, y + 1, what="beside the window")
        self.assert_samples(x, y, what="the window's top-left pixel")
        before, line = self.copies(), self.pix_line()
        self.s.move(x + 1, y + 1)
        wait_for("the position line to change", lambda: self.pix_line() != line, timeout=4)
        self.assertEqual(self.copies(), before, "over its own window the values stay")
        self.s.move(x + w - 1, y + h - 1)
        self.assertEqual(self.copies(), before, "over its own window the values stay")
        self.assert_samples(x + w, y + h - 1, what="right of the window")

    def test_3_a_refused_share_says_so_and_F5_asks_again(self):
        self.stop()
        self.write_ini("[Pos]\nTop=%d\nLeft=%d\n" % (POS[1], POS[0]))
        self.start()
        asking = self.pix_line()
        self.answer(share=False)
        wait_for("the position line to change", lambda: self.pix_line() != asking, timeout=5)
        self.s.dump(os.path.join(self.s.logs, "refused.ppm"))
        self.focus()
        self.s.move(300, 300)
        # Nothing was ever sampled: the values stay empty, no colour made up.
        self.assertTrue(self.nothing_copied(), "no value read: the clipboard keeps what it had")
        self.assertNotIn("RestoreToken", self.read_ini())
        self.s.keys(F5)
        self.answer(share=True)
        self.focus()
        self.assert_samples(300, 300, what="after F5")

    def test_4_the_window_stays_above_and_drags(self):
        if self.prog is None:
            self.start()
        scene = self.s.spawn("scene", [self.s.helpers["scene"], "305070", "0", "0", "1", "1", "305070"])
        try:
            wait_for("the Wayland scene", lambda: self.s.fresh_pixel(600, 200) == "305070", timeout=10)
            x, y, w, h = self.s.window(TITLE)
            # The full-screen window came later and has the focus; ours stays above it.
            for px, py in [(x, y), (x + w // 2, y + h - 1), (x + w - 1, y + h // 2)]:
                self.assertNotEqual(self.s.fresh_pixel(px, py), "305070", "the window shows over the full-screen one")
            # A press on a caption and a move drag the window by as much.
            # At a hand's pace: the compositor starts its move on the press.
            self.s.move(x + 10, y + 140)
            time.sleep(0.2)
            self.s.command("b 272 1")
            time.sleep(0.2)
            for i in range(1, 11):
                self.s.move(x + 10 - 30 * i, y + 140 - 20 * i)
                time.sleep(0.05)
            time.sleep(0.2)
            self.s.command("b 272 0")
            wait_for("the window dragged", lambda: self.s.window(TITLE)[:2] == (x - 300, y - 200), timeout=5)
        finally:
            scene.terminate()
            scene.wait(5)


if __name__ == "__main__":
    unittest.main()
