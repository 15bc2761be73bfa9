"""The desktop's screen sharing failing under the program, one fault per
fresh headless GNOME session: the position line must say what is true (read
from the window's own pixels), the values keep what they showed, the program
recovers by itself where the desktop's restore token allows, F5 where not,
and Esc still stores its place."""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

import dialog
from session import Session, wait_for
from test_session import CTRL, EXE, F1, F5, KEY_C, TITLE, rgb_text

HERE = os.path.dirname(os.path.abspath(__file__))
# A permission store granting the empty app id the virtual monitor under this
# token: a program passing it gets its stream without a dialog.
SEED = os.path.join(HERE, "screencast.seed")
TOKEN = "0c96b39c-a8b3-484b-8baa-f6d2f5ece5ef"
ESC = "0xff1b"
PLACE = (801, 499)
LINE = (60, 36, 69, 13)  # the position line inside the window
STATES = ["Asking...", "Not shared", "Share ended", "No screen", "No pointer", "No pix"]


def mutter_major():
    out = subprocess.run(["mutter", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    m = re.search(r"mutter (\d+)", out)
    return int(m.group(1)) if m else 0


class LineReader:
    """Reads the position line from the window's pixels: each known text as
    the window's font draws it, the nearest one wins; a live position is
    told by its "At:"."""

    def __init__(self, helper):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        out = subprocess.run([helper, str(LINE[2]), str(LINE[3])] + STATES + ["At:"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout.decode().split()
        self.masks = dict(zip(STATES, out[:-1]))
        self.at = out[-1]

    def read(self, mask):
        def dist(a, b, cols=LINE[2]):
            return sum(1 for i, (p, q) in enumerate(zip(a, b)) if i % LINE[2] < cols and p != q)
        # "At:" ends near column 16: the rest is the position.
        if dist(mask, self.at, 16) <= 4:
            return "At"
        best = min(self.masks, key=lambda t: dist(mask, self.masks[t]))
        return best if dist(mask, self.masks[best]) <= 12 else "?"

    def text(self, png):
        """The line in a picture of the window."""
        x, y, w, h = LINE
        gray = subprocess.run(["convert", "png:-", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                               "-colorspace", "gray", "-depth", "8", "gray:-"], input=png,
                              stdout=subprocess.PIPE, check=True).stdout
        return self.read("".join("1" if b < 160 else "0" for b in gray))


class FaultCase(unittest.TestCase):
    portal = True
    granted = True  # the seeded grant: no dialog

    @classmethod
    def setUpClass(cls):
        helpers = {k: os.environ.get("WL_" + k.upper(), "") for k in ("truth", "scene", "xwindow", "text")}
        for name, path in list(helpers.items()) + [("program", EXE)]:
            if not os.access(path, os.X_OK):
                raise unittest.SkipTest("no %s to run (%r)" % (name, path))
        cls.helpers = helpers
        cls.reader = LineReader(helpers["text"])

    def setUp(self):
        self.s = Session(self.helpers, portal=self.portal)
        self.addCleanup(self.s.close)
        self.app = os.path.join(self.s.tmp, "app")
        os.mkdir(self.app)
        shutil.copy2(EXE, os.path.join(self.app, "glimmet"))
        self.ini = os.path.join(self.app, "glimmet.ini")
        text = "[Pos]\nTop=%d\nLeft=%d\n" % (PLACE[1], PLACE[0])
        if self.granted:
            text += "[ScreenCast]\nRestoreToken=%s\n" % TOKEN
            self.own(self.s.home, ".local", "share", "flatpak", "db")
            db = os.path.join(self.s.home, ".local/share/flatpak/db/screencast")
            shutil.copy(SEED, db)
            os.chown(db, self.s.user.pw_uid, self.s.user.pw_gid)
        with open(self.ini, "w") as f:
            f.write(text)
        for p in (self.app, self.ini):
            os.chown(p, self.s.user.pw_uid, self.s.user.pw_gid)
        self.prog = self.s.spawn("glimmet", [os.path.join(self.app, "glimmet")])
        self.wid = wait_for("the program's window", lambda: re.search(
            r"Window id: (0x[0-9a-f]+)", self.s.run(["xwininfo", "-name", TITLE]).stdout.decode()), timeout=15).group(1)
        self.shots = 0

    def own(self, base, *parts):
        for p in parts:
            base = os.path.join(base, p)
            os.makedirs(base, exist_ok=True)
            os.chown(base, self.s.user.pw_uid, self.s.user.pw_gid)

    # -- what the window shows -------------------------------------------------

    def grab(self):
        """The window's own pixels, through XWayland (which still has them
        when the desktop's screen cast is down)."""
        # A window just made may not be shown yet.
        return wait_for("the window's pixels", lambda: (lambda r: r.stdout if r.returncode == 0 else None)(
            self.s.run(["import", "-window", self.wid, "png:-"])), timeout=5)

    def line(self, keep=None):
        png = self.grab()
        if keep or os.environ.get("GLIMMET_WL_SHOTS"):
            self.shots += 1
            folder = os.environ.get("GLIMMET_WL_SHOTS") or self.s.logs
            with open(os.path.join(folder, "%s-%d-%s.png" % (self._testMethodName, self.shots, keep or "")), "wb") as f:
                f.write(png)
        return self.reader.text(png)

    def wait_line(self, want, timeout=15, moving=True):
        """Waits for the line to say want, the pointer moving meanwhile (a
        live line follows it, a dead one can't)."""
        seen = []
        step = [0]

        def says():
            if moving:
                step[0] += 1
                try:
                    self.s.command("M %d %d" % (200 + 37 * (step[0] % 9), 300 + 23 * (step[0] % 7)))
                except AssertionError:
                    pass  # the compositor's input went with PipeWire
            now = self.line()
            if not seen or seen[-1] != now:
                seen.append(now)
            return now == want
        try:
            wait_for("the line to say %s" % want, says, timeout=timeout, interval=0.2)
        except AssertionError:
            self.s.dump(os.path.join(self.s.logs, "failed.ppm"))
            self.fail("the position line said %s, never %s\n%s" % (seen, want, self.logs()))
        self.line(keep=want.strip("."))

    def logs(self):
        """The last words of the program and the portals, for a failure."""
        return "\n".join("--- %s:\n%s" % (name, self.s.log(name)[-600:])
                         for name in ("glimmet", "portal", "portal-gnome", "dbus") if self.s.log(name))

    def holds(self, want, seconds):
        deadline = time.monotonic() + seconds
        step = 0
        while time.monotonic() < deadline:
            step += 1
            self.s.command("M %d %d" % (300 + 41 * (step % 5), 200 + 29 * (step % 4)))
            self.assertEqual(self.line(), want)
            time.sleep(0.2)

    # -- the user's side ----------------------------------------------------------

    def focus(self):
        x, y, _, _ = self.s.window(TITLE)

        def active():
            now = re.search(r"window id # (0x[0-9a-f]+)",
                            self.s.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout.decode())
            return bool(now and int(now.group(1), 16) == int(self.wid, 16))
        def pressed():
            self.s.command("M %d %d" % (x + 20, y + 20))
            time.sleep(0.05)
            self.s.command("b 272 1")
            time.sleep(0.05)
            self.s.command("b 272 0")
            try:
                return wait_for("the window active", active, timeout=1)
            except AssertionError:
                return False
        wait_for("the window activated by a click", pressed, timeout=8, interval=0)

    def copies(self):
        self.focus()
        return self.s.copy(CTRL, F1), self.s.copy(CTRL, KEY_C)

    def values(self):
        """The value lines and the swatch as the window shows them."""
        return subprocess.run(["convert", "png:-", "-crop", "135x100+0+54", "+repage", "-depth", "8", "rgb:-"],
                              input=self.grab(), stdout=subprocess.PIPE, check=True).stdout

    def live_at(self, x, y):
        """The line live and the copies what the compositor shows at (x, y)."""
        self.focus()
        truth = self.s.fresh_pixel(x, y)
        self.wait_line("At", moving=False)
        got = []

        def same():
            got[:] = [self.s.copy(CTRL, F1), self.s.copy(CTRL, KEY_C)]
            return got == [rgb_text(truth), "#" + truth]
        try:
            wait_for("the copies at %d,%d" % (x, y), same, timeout=6, interval=0.1)
        except AssertionError:
            self.fail("at %d,%d the program copied %s, the screen shows %s" % (x, y, got, truth))
        return tuple(got)

    def dialog_shown(self):
        return dialog.look(self.s, TITLE) is not None

    def answer(self, monitors):
        """Shares that many of the monitors the desktop's dialog lists; with
        none, cancels it."""
        dialog.answer(self.s, monitors, TITLE)

    def alive(self):
        self.assertIsNone(self.prog.poll(), "the program ended: " + self.s.log("glimmet")[-500:])

    def esc_stores_the_place(self):
        self.focus()
        x, y, _, _ = self.s.window(TITLE)
        self.s.keys(ESC)
        self.assertEqual(self.prog.wait(10), 0)
        with open(self.ini) as f:
            self.assertRegex(f.read(), r"\[Pos\]\nTop=%d\nLeft=%d\n" % (y, x))
        log = self.s.log("glimmet")
        self.assertNotRegex(log, r"ERROR: \w*Sanitizer|runtime error:")

    def kill(self, exe, sig=signal.SIGKILL):
        pids = self.s.pids(exe)
        self.assertTrue(pids, "no %s runs" % exe)
        for p in pids:
            os.kill(p, sig)
        return pids

    def gone(self, exe, pids):
        # Those killed: the bus may start another on demand at once.
        wait_for("%s gone" % exe, lambda: not set(pids) & set(self.s.pids(exe)), timeout=10)


class DesktopPartsFail(FaultCase):
    """A share granted earlier (the token), then one of the desktop's parts fails."""

    def test_session_manager_killed_and_restarted(self):
        before = self.live_at(300, 300)
        self.gone("wireplumber", self.kill("wireplumber"))
        # Still: the stream may run on a moment after its manager has gone,
        # and a moving pointer would be sampled meanwhile.
        self.wait_line("Asking...", moving=False)
        self.alive()
        self.assertEqual(self.copies(), before, "the values keep what they showed")
        self.s.spawn("wireplumber-2", ["wireplumber"])
        # The test's own eyes come back with it.
        self.s.restart_driver()
        self.live_at(420, 380)  # by itself
        self.esc_stores_the_place()

    def test_pipewire_killed_and_restarted(self):
        self.live_at(300, 300)
        before = self.values()
        self.kill("wireplumber")
        self.gone("pipewire", self.kill("pipewire"))
        # No keys reach the window while the compositor's input is down: the
        # values are read from its pixels.
        self.wait_line("Asking...", moving=False)
        self.alive()
        self.assertEqual(self.values(), before, "the values keep what they showed")
        self.s.spawn("pipewire-2", ["pipewire"])
        wait_for("pipewire", lambda: os.path.exists(os.path.join(self.s.run_dir, "pipewire-0")))
        self.s.spawn("wireplumber-2", ["wireplumber"])
        self.s.restart_driver()
        self.live_at(420, 380)
        self.esc_stores_the_place()

    def test_portal_backend_killed_and_restarted(self):
        before = self.live_at(300, 300)
        self.gone("/usr/libexec/xdg-desktop-portal-gnome", self.kill("/usr/libexec/xdg-desktop-portal-gnome"))
        self.wait_line("Asking...", timeout=10, moving=False)
        self.alive()
        self.assertEqual(self.copies(), before)
        if not self.s.pids("/usr/libexec/xdg-desktop-portal-gnome"):
            self.s.spawn("portal-gnome-2", ["/usr/libexec/xdg-desktop-portal-gnome"])
        self.live_at(420, 380)
        self.esc_stores_the_place()

    def test_cast_closed_by_the_backend_without_a_word(self):
        before = self.live_at(300, 300)
        tree = self.s.run(["gdbus", "introspect", "--session", "--recurse", "--only-properties",
                           "--dest", "org.freedesktop.impl.portal.desktop.gnome",
                           "--object-path", "/org/freedesktop/portal/desktop/session"]).stdout.decode()
        paths = re.findall(r"node (/org/freedesktop/portal/desktop/session/\S+/\S+) ", tree)
        self.assertTrue(paths, tree)
        for p in paths:
            r = self.s.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.desktop.gnome",
                            "--object-path", p, "--method", "org.freedesktop.impl.portal.Session.Close"])
            self.assertEqual(r.returncode, 0, r.stderr)
        # The share is asked for again with the token: back by itself,
        # following the pointer (a dead share would copy the old values).
        self.assertNotEqual(self.live_at(420, 380), before)
        self.esc_stores_the_place()

    def test_pipewire_stalled(self):
        before = self.live_at(300, 300)
        pids = self.kill("pipewire", signal.SIGSTOP)
        try:
            # The compositor's buffers may still reach the program past a
            # stopped PipeWire (its streams linked directly), and while they
            # do the line is live: the stall shows once the pointer rests.
            self.wait_line("Asking...", timeout=6, moving=False)
            self.alive()
            self.assertEqual(self.copies(), before, "the values keep what they showed")
        finally:
            for p in pids:
                os.kill(p, signal.SIGCONT)
        self.live_at(420, 380)
        self.esc_stores_the_place()

    def test_a_closed_signal_from_another_sender_is_ignored(self):
        self.live_at(300, 300)
        tree = self.s.run(["gdbus", "introspect", "--session", "--recurse", "--only-properties",
                           "--dest", "org.freedesktop.portal.Desktop",
                           "--object-path", "/org/freedesktop/portal/desktop/session"]).stdout.decode()
        paths = re.findall(r"node (/org/freedesktop/portal/desktop/session/\S+/\S+) ", tree)
        self.assertTrue(paths, tree)
        for p in paths:
            r = self.s.run(["gdbus", "emit", "--session", "--object-path", p,
                            "--signal", "org.freedesktop.portal.Session.Closed", "{}"])
            self.assertEqual(r.returncode, 0, r.stderr)
        time.sleep(0.5)
        self.live_at(420, 380)
        self.esc_stores_the_place()



    def test_a_monitor_added_and_removed(self):
        if mutter_major() >= 48:
            self.skipTest("mutter 48's share dialog stops drawing, or never shows, once a monitor is added headless")
        self.live_at(300, 300)
        self.assertTrue(self.s.command("V", timeout=10).startswith("virtual"))
        # The restored grant shows one monitor of two: the desktop asks anew.
        self.wait_line("Asking...", moving=False)
        self.answer(2)
        self.live_at(300, 300)
        # The pointer on the added monitor: sampled there too.
        self.focus()
        self.s.command("M 1600 300")
        self.s.command("M 1601 301")
        truth = wait_for("the added monitor's pixel", lambda: (lambda a: a[3] if a[3] != "none" else None)(
            self.s.command("P %d 301" % (1601 - 1024)).split()), timeout=5)
        wait_for("the copy from the added monitor", lambda: self.s.copy(CTRL, F1) == rgb_text(truth), timeout=6)
        self.assertEqual(self.line(keep="second-monitor"), "At")
        # Gone again: the share restarts on the monitor that is left.
        # The desktop can't restore a grant of two monitors on one: it asks.
        self.s.command("v")
        self.wait_line("Asking...", moving=False)
        self.answer(1)
        self.live_at(420, 380)
        self.esc_stores_the_place()


class NoPortal(FaultCase):
    """A session without any screen-cast portal."""
    portal = False

    def test_no_portal(self):
        self.wait_line("No screen", moving=False)
        self.alive()
        self.holds("No screen", 1.5)
        self.esc_stores_the_place()


class NoGrantYet(FaultCase):
    """A first start: the desktop's dialog is open."""
    granted = False

    def test_F5_twice_while_the_dialog_is_open(self):
        self.wait_line("Asking...", moving=False)
        wait_for("the share dialog", self.dialog_shown, timeout=10)
        backend = self.s.pids("/usr/libexec/xdg-desktop-portal-gnome")
        self.focus()
        self.s.keys(F5)
        time.sleep(0.3)
        self.s.keys(F5)
        time.sleep(1)
        self.assertEqual(self.s.pids("/usr/libexec/xdg-desktop-portal-gnome"), backend, "the dialog's process lives")
        self.assertEqual(self.line(keep="F5-twice"), "Asking...")
        self.answer(1)
        self.live_at(300, 300)
        # One request only: no second dialog comes after the first.
        time.sleep(1)
        self.assertFalse(self.dialog_shown(), "a second dialog")
        self.esc_stores_the_place()

    # Needs the core to leave the swatch and the clipboard alone before the
    # first sample; enable once it does.
    def test_nothing_read_yet_shows_and_copies_nothing(self):
        self.wait_line("Asking...", moving=False)
        self.answer(0)
        self.wait_line("Not shared", moving=False)
        self.focus()
        sentinel = "kept-%d" % time.monotonic_ns()
        owner = self.s.spawn("xclip-own", ["xclip", "-i", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE)
        owner.stdin.write(sentinel.encode())
        owner.stdin.close()
        wait_for("the clipboard set", lambda: self.s.clipboard() == sentinel, timeout=5)
        self.focus()
        self.s.keys(CTRL, F1)
        time.sleep(1)
        self.assertEqual(self.s.clipboard(), sentinel, "a copy with no value leaves the clipboard as it was")
        # The swatch shows no colour: not the red it starts with.
        x, y, _, _ = self.s.window(TITLE)
        self.assertNotEqual(self.s.fresh_pixel(x + 20, y + 20), "FF0000", "the swatch shows a colour it never read")
        self.esc_stores_the_place()
