"""The program in a headless KDE Plasma session, driven as a user would: the
real pointer and keys through the RemoteDesktop portal, the window's own
pixels read from XWayland, copies read back from its clipboard.
Not shown here: colours. kwin 5.27's virtual screen streams only the pointer
(every buffer cursor-only), so no value can be checked against the screen.
kwin 6 casts nothing at all where it composites with QPainter (no DRM
render node): there the program's answer to that is shown instead."""
import glob
import os
import re
import subprocess
import time
import unittest

import kde
from session import wait_for
from test_faults import LineReader
from test_session import F5, TITLE, ProgramInSession

POS = (800, 500)
KEPT = "[Pos]\nTop=%d\nLeft=%d\n" % (POS[1], POS[0])
LINE = (60, 36, 69, 13)  # the position line inside the window


def no_cast():
    return ("kwin casts no screen here%s: the position line from a cast can't be shown" %
            ("" if glob.glob("/dev/dri/renderD*") else " (no DRM render node, so it composites with QPainter)"))


@unittest.skipIf(kde.available(), kde.available())
class KdeSession(ProgramInSession):
    SESSION = kde.KdeSession

    @classmethod
    def setUpClass(cls):
        text = os.environ.get("WL_TEXT", "")
        if not os.access(text, os.X_OK):
            raise unittest.SkipTest("no text helper to run (%r)" % text)
        cls.reader = LineReader(text)
        super().setUpClass()

    def said(self):
        """The position line's text."""
        r = self.s.run(["import", "-silent", "-window", TITLE, "png:-"])
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return self.reader.text(r.stdout)

    def wait_said(self, want):
        seen = []

        def says():
            seen.append(self.said())
            return seen[-1] == want
        try:
            wait_for("the line to say %s" % want, says, timeout=10, interval=0.2)
        except AssertionError:
            self.fail("the position line said %s, never %s" % (sorted(set(seen)), want))

    def line(self):
        """The position line's pixels."""
        img = self.s.window_image(TITLE)
        self.assertIsNotNone(img, "the window's pixels")
        w, _, rgb = img
        x0, y0, lw, lh = LINE
        return b"".join(rgb[3 * ((y0 + y) * w + x0): 3 * ((y0 + y) * w + x0 + lw)] for y in range(lh))

    def line_after(self, before, what):
        """The position line once it has changed from before."""
        got = []

        def changed():
            got[:] = [self.line()]
            return got[0] != before
        wait_for(what, changed, timeout=5, interval=0.1)
        return got[0]

    def at(self, x, y, before, what, want=None):
        """The position line with the pointer at x, y, once it differs from
        before (or equals want). kwin sends a buffer only when the pointer
        moves: one sent before the program's stream started is not resent,
        so the pointer is moved again until the line shows it."""
        tries = [0]

        def shown():
            if tries[0]:
                self.s.move(x - 1 if x > 0 else x + 1, y)
            tries[0] += 1
            self.s.move(x, y)
            time.sleep(0.2)  # the driver has seen the pointer there; the program gets the same buffer
            got = self.line()
            return got if (got == want if want is not None else got != before) else None
        try:
            return wait_for(what, shown, timeout=8, interval=0.2)
        except AssertionError:
            self.shot("failed")
            raise

    def shot(self, name):
        """The window's pixels as a picture in the session's logs."""
        w, h, rgb = self.s.window_image(TITLE)
        with open(os.path.join(self.s.logs, name + ".ppm"), "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + rgb)

    def test_1_a_kept_grant_shares_without_a_dialog_and_the_line_follows_the_pointer(self):
        if not self.s.cast:
            self.skipTest(no_cast())
        token = self.s.seed_grant()
        self.write_ini(KEPT + "[ScreenCast]\nRestoreToken=%s\n" % token)
        self.start()
        self.assertEqual(self.s.window(TITLE)[:2], POS, "the window opens at its stored place")
        # kwin sends nothing before the pointer moves: the line says Asking...
        asking = self.line()
        type(self).asking = asking

        # Every buffer that comes is cursor-only: the line follows the pointer.
        at1 = self.at(300, 300, asking, "a position on the line")
        at2 = self.at(301, 300, at1, "the line one pixel on")
        at3 = self.at(100, 700, at2, "the line at the far corner")
        self.assertEqual(self.at(300, 300, at3, "the line back at the first place"), at1)
        self.shot("position")
        type(self).at1 = at1

        # Over its own window: No pix, the same all over it, and nothing else.
        x, y, w, h = self.s.window(TITLE)
        nopix = self.at(x + 1, y + 1, at1, "No pix")
        self.shot("nopix")
        self.s.move(x + w - 1, y + h - 1)
        time.sleep(0.3)
        self.assertEqual(self.line(), nopix)
        beside = self.at(x - 1, y + 1, nopix, "the position beside the window")
        self.assertNotIn(nopix, (asking, at1, beside))

        # No frame has come: no colour is made up.
        self.focus()
        self.assertTrue(self.nothing_copied(), "no value read: the clipboard keeps what it had")

        self.stop()
        self.assertEqual(self.read_ini(), KEPT + "[ScreenCast]\nRestoreToken=%s\n" % token)
        self.assertIn(token, self.s.grants(), "the desktop keeps the grant")

        # The second start: the same grant, no dialog, the same line at the same place.
        self.start()
        self.assertEqual(self.line(), asking)
        self.at(300, 300, None, "the same line on the second start", want=at1)
        self.assertIn("RestoreToken=%s" % token, self.read_ini())

    def test_2_without_a_grant_it_says_not_shared_and_F5_asks_again(self):
        self.stop()
        self.write_ini(KEPT)
        self.start()
        # KDE's dialog needs parts of the full desktop that aren't here: the
        # portal answers as if the user had cancelled.
        self.wait_said("Not shared")
        refused = self.line()
        self.s.move(300, 300)
        time.sleep(0.3)
        self.assertEqual(self.line(), refused, "the line stays while the pointer moves")
        self.shot("refused")
        self.focus()
        self.assertTrue(self.nothing_copied(), "no value read: the clipboard keeps what it had")
        self.assertNotIn("RestoreToken", self.read_ini())

        # A grant comes to be (as the dialog would leave it): F5 takes it.
        token = self.s.seed_grant()
        with open(self.ini, "a") as f:
            f.write("[ScreenCast]\nRestoreToken=%s\n" % token)
        self.s.keys(F5)
        if self.s.cast:
            self.at(300, 300, None, "the position after F5", want=self.at1)
        else:
            # Granted, and still nothing to read: the desktop offers no screen.
            self.wait_said("No screen")
            for x, y in ((300, 300), (100, 700), (500, 200)):
                self.s.move(x, y)
                time.sleep(0.2)
                self.assertEqual(self.said(), "No screen", "the line stays while the pointer moves")
            self.assertIn("RestoreToken=%s" % token, self.read_ini(), "the grant is kept for a desktop that casts")
        self.focus()
        self.assertTrue(self.nothing_copied(), "no value read: the clipboard keeps what it had")

    def test_3_the_window_stays_above_and_drags(self):
        if self.prog is None:
            self.start()
        ours = int(re.search(r"Window id: (0x[0-9a-f]+)",
                             self.s.run(["xwininfo", "-name", TITLE]).stdout.decode()).group(1), 16)
        # A managed X11 window over it that comes later and takes the focus.
        # (An active full-screen window kwin puts above every other, ours too.)
        x, y, w, h = self.s.window(TITLE)
        cover = self.s.spawn("cover", ["xev", "-geometry", "%dx%d+%d+%d" % (w + 100, h + 100, x - 50, y - 50),
                                       "-name", "glimmet test cover"])
        try:
            wait_for("the covering window", lambda: len(self.s.stacking()) >= 2, timeout=10)
            self.s.run(["wmctrl", "-a", "glimmet test cover"])
            wait_for("the cover active", lambda: not self.active(), timeout=5)
            time.sleep(0.3)
            self.assertEqual(self.s.stacking()[-1], ours, "the window stays above the active one")
            x, y, _, _ = self.s.window(TITLE)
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
            self.assertEqual(self.s.stacking()[-1], ours, "still on top after the drag")
        finally:
            cover.terminate()
            cover.wait(5)


if __name__ == "__main__":
    unittest.main()
