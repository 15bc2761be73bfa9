"""glimmet.exe under Wine on a throw-away X11 desktop.

One session for the whole run: Xvfb + openbox (the X11 suite's Desktop),
a private Wine prefix made once (about ten seconds) and a wineserver kept
up, so that each start of the program costs tenths of a second and the
clipboard, which Wine's own process serves to X, outlives each copy. When
tests/windows/run.sh has made the session, it is reused.
"""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "blackbox"))
from desktop import Desktop, Glimmet, TITLE, wait_for  # noqa: E402

EXE = os.environ.get("GLIMMET_EXE", "")
# Not Wine's own fallback of 1024 x 768, so that a run without a display
# can't pass by accident.
WIDTH, HEIGHT = 1280, 720
# No menu integration: Wine would add shortcuts to this machine's own menus.
WINE_ENV = {"WINEARCH": "win64", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}


class WineDesktop(Desktop):
    def __init__(self):
        display = os.environ.get("GLIMMET_WINE_DISPLAY")
        self.own_prefix = not (display and os.environ.get("WINEPREFIX"))
        self.server = None
        if display:
            # run.sh's desktop: its X server and window manager stay its own.
            self.width, self.height = WIDTH, HEIGHT
            self.tmp = tempfile.mkdtemp(prefix="glimmet-win-")
            self.display = display
            self.env = dict(os.environ, DISPLAY=display)
            self.xvfb = self.wm = self.wm_bus = None
            self.app = None
            self.patches = []
        else:
            super().__init__(WIDTH, HEIGHT)
        self.env.update(WINE_ENV)
        try:
            self._prefix()
        except BaseException:
            self.close()
            raise

    def _prefix(self):
        if self.own_prefix:
            self.env["WINEPREFIX"] = os.path.join(self.tmp, "pfx")
            os.makedirs(self.env["WINEPREFIX"])
            self._start_server()
            # While the prefix is made a box sits in the screen's centre:
            # done before anything is sampled.
            self.wine(["wineboot", "-i"], timeout=120)
        self.dpi = None
        self.set_dpi(96)

    def _start_server(self):
        self.server = subprocess.Popen(["wineserver", "-f", "-p"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        # Also run.sh's server, which isn't a child of this process.
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        if self.server is not None:
            self.server.wait(10)
            self.server = None

    def managed(self):
        # run.sh's desktop runs openbox of its own.
        return True

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def set_dpi(self, dpi):
        """The prefix's pixel density, for programs started from now on.
        Wine 10 reads it once per wineserver, so a change starts a new one:
        no program may be running then."""
        if dpi == self.dpi:
            return
        self.wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                   "/d", str(dpi), "/f"])
        if self.dpi is not None:
            self._stop_server()
            self._start_server()
        self.dpi = dpi

    def set_managed(self, managed):
        """Whether the window manager manages the windows of programs
        started from now on."""
        self.wine(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d",
                   "Y" if managed else "N", "/f"])

    def wine(self, argv, timeout=60):
        """Runs a Wine program to its end. Not through pipes: the Wine
        processes it may start would hold them open."""
        rc = subprocess.run(["wine"] + argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=timeout).returncode
        if rc != 0:
            raise AssertionError("wine %s failed (%d)" % (argv, rc))

    def start(self, folder=None, wait=True):
        self.app = WineGlimmet(self, folder or os.path.join(self.tmp, "app"), wait)
        return self.app

    def close(self):
        if self.app is not None:
            self.app.stop()
            self.app = None
        if (self.own_prefix or self.server is not None) and "WINEPREFIX" in self.env:
            self._stop_server()
        super().close()


_session = None


def session():
    """The one desktop of this run, made on first use."""
    global _session
    if _session is None:
        _session = WineDesktop()
        atexit.register(_session.close)
    return _session


class WineGlimmet(Glimmet):
    """A copy of glimmet.exe in a folder of its own, started there by Wine."""

    def __init__(self, desktop, folder, wait=True):
        self.d = desktop
        self.folder = folder
        self.user = None
        os.makedirs(folder, exist_ok=True)
        self.exe = os.path.join(folder, "glimmet.exe")
        if not os.path.exists(self.exe):
            shutil.copy2(EXE, self.exe)
        # The wine launcher execs into the program's own process: this pid
        # is the one Wine puts on the program's X windows. Not through pipes:
        # the Wine processes it may start would hold them open.
        self.proc = subprocess.Popen(["wine", self.exe], env=desktop.env, cwd="/",
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._pid = self.proc.pid
        self.wid = None
        if wait:
            self.wait_window()

    def wait_window(self):
        self.wid = wait_for("the window mapped", self._find_window, timeout=30)
        return self.wid

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError("glimmet.exe exited with %s" % self.proc.returncode)
        ids = self.windows(TITLE)
        return ids[0] if ids else None

    def windows(self, title):
        """This program's viewable X windows with exactly this title."""
        return [int(w) for w in self.d.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid),
                                            "--name", "^%s$" % title], check=False).split()]

    def all_windows(self):
        """Every viewable X window of this program."""
        return [int(w) for w in self.d.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                                           check=False).split()]

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("glimmet.exe did not end")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
