"""A throw-away X11 desktop for driving the real program as a user would.

Xvfb with a window manager (openbox, or XFCE's xfwm4 or KDE's kwin_x11 with
their default shortcuts), the root window painted with known colour patches, the
pointer and keys driven with xdotool, the clipboard read with xclip, pixels
read with ImageMagick's import. Every wait is for a condition, with a limit.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

EXE = os.environ.get("GLIMMET_EXE", "")
TITLE = "Morvent Glimmet"


def wait_for(what, condition, timeout=10.0, interval=0.05):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def sanitizer_env(folder):
    """The sanitizers' settings for a program run as another user: leak
    suppressions in a folder that user may not enter go by a copy in folder,
    made once (the program reads it at its exit)."""
    e = {n: os.environ[n] for n in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS") if n in os.environ}
    lsan = e.get("LSAN_OPTIONS", "")
    m = re.search(r"(?:^|:)suppressions=([^:]*)", lsan)
    if m:
        copy = os.path.join(folder, os.path.basename(m.group(1)))
        if not os.path.exists(copy):
            shutil.copy(m.group(1), copy)
            os.chmod(copy, 0o644)
        e["LSAN_OPTIONS"] = lsan[:m.start(1)] + copy + lsan[m.end(1):]
    return e


# The window managers a desktop can run, by name: True means openbox with
# the suite's settings (no key bindings); the others with their desktops'
# defaults.
WINDOW_MANAGERS = ("openbox", "openbox-defaults", "xfwm4", "kwin")


class Desktop:
    """Xvfb + a window manager (openbox unless told) on a display of its own."""

    def __init__(self, width=1024, height=768, depth=24, monitors=None, window_manager=True, dpi=None,
                 workspaces=1):
        self.width, self.height = width, height
        self.tmp = tempfile.mkdtemp(prefix="glimmet-bb-")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx%d" % (width, height, depth), "-nolisten", "tcp", "-ac",
             # A reset when the last client leaves would drop the monitors set below.
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("XAUTHORITY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        # The per-user settings folder, where a copy in a folder it can't
        # write keeps its position: here, never the caller's own. Nobody
        # may add to it unless a test opens it.
        self.config_home = os.path.join(self.tmp, "config")
        os.mkdir(self.config_home, 0o555)
        self.env["XDG_CONFIG_HOME"] = self.config_home
        # Virtual monitors splitting the screen: (name, w, h, x, y, primary).
        # The first takes over the server's one output, so that no monitor
        # spanning the whole screen is left beside them.
        for i, (name, w, h, x, y, primary) in enumerate(monitors or []):
            self.run(["xrandr", "--setmonitor", ("*" if primary else "") + name,
                      "%d/%dx%d/%d+%d+%d" % (w, w, h, h, x, y), "screen" if i == 0 else "none"])
        wait_for("the X server", lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0)
        # The desktop's scale as desktops set it for dense screens: Xft.dpi
        # in the root's resources (144 is 150 %, 192 is 200 %), read by
        # programs as they start.
        if dpi is not None:
            path = os.path.join(self.tmp, "xresources")
            with open(path, "w") as f:
                f.write("Xft.dpi:\t%d\n" % dpi)
            self.run(["xrdb", "-nocpp", "-merge", path])
        # Without a window manager windows map exactly where they ask to,
        # which isolates the program's own placement from a manager's rules.
        self.wm = self.wm_bus = None
        self.window_manager = "openbox" if window_manager is True else window_manager or None
        self.workspaces = workspaces
        self.app = None
        self.patches = []
        self.wm_helpers = []
        if self.window_manager:
            try:
                self._start_window_manager()
            except BaseException:
                self.close()
                raise

    def _start_window_manager(self):
        name = self.window_manager
        if name == "openbox":
            argv, env = ["openbox", "--sm-disable", "--config-file", self._openbox_config()], self.env
        else:
            # A session of the manager's own, as its desktop starts it: a
            # private D-Bus session bus for its settings and shortcut
            # services, a home of its own with nothing but the defaults.
            home = os.path.join(self.tmp, "wm-home")
            runtime = os.path.join(self.tmp, "wm-runtime")
            os.makedirs(os.path.join(home, ".config", "openbox"))
            os.mkdir(runtime, 0o700)
            env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                       XDG_RUNTIME_DIR=runtime, GSETTINGS_BACKEND="memory")
            self.wm_bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
            env["DBUS_SESSION_BUS_ADDRESS"] = self.wm_bus.stdout.readline().decode().strip()
            if name == "openbox-defaults":
                argv = ["openbox", "--sm-disable"]
            elif name == "xfwm4":
                argv = ["xfwm4", "--replace", "--compositor=on", "--vblank=off"]
            elif name == "kwin":
                with open(os.path.join(home, ".config", "kwinrc"), "w") as f:
                    f.write("[Desktops]\nNumber=%d\nRows=1\n" % self.workspaces)
                argv = ["kwin_x11", "--replace"]
            else:
                raise ValueError("no such window manager: %s" % name)
            self.wm_env = env
        # Plasma 6's session starts its shortcut service, a program of its
        # own, before kwin, which gives it its shortcuts as it starts
        # (Plasma 5's kwin starts it on D-Bus itself).
        for daemon in glob.glob("/usr/lib/*/libexec/kglobalacceld") if name == "kwin" else []:
            self.wm_helpers.append(subprocess.Popen([daemon], env=env, stdout=subprocess.DEVNULL,
                                                    stderr=subprocess.DEVNULL))
            wait_for("the shortcut service", lambda: "true" in subprocess.run(
                ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.kde.kglobalaccel"],
                env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(), timeout=30)
        self.wm = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                 self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), timeout=30)
        if name == "xfwm4" and self.workspaces:
            self.run(["xfconf-query", "-c", "xfwm4", "-p", "/general/workspace_count", "-n", "-t", "int",
                      "-s", str(self.workspaces)], check=False)
        wait_for("%d workspaces" % self.workspaces, lambda: self.workspace_count() == self.workspaces, timeout=30)

    def enable_screen_reader(self):
        """Switches the accessibility bus on for programs started from now
        on, as a screen reader does; on the window manager's session bus,
        or one of the desktop's own."""
        if self.wm_bus is None:
            self.wm_bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
            self.wm_env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.wm_bus.stdout.readline().decode().strip())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.wm_env["DBUS_SESSION_BUS_ADDRESS"]
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                  "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled",
                  "<true>"])

    def workspace_count(self):
        m = re.search(r"= (\d+)", self.run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], check=False))
        return int(m.group(1)) if m else None

    def current_workspace(self):
        """The workspace shown, as the window manager says: 0 is the first."""
        m = re.search(r"= (\d+)", self.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"], check=False))
        return int(m.group(1)) if m else None

    def _openbox_config(self):
        path = os.path.join(self.tmp, "rc.xml")
        with open(path, "w") as f:
            f.write("""<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>%d</number></desktops>
</openbox_config>
""" % self.workspaces)
        return path

    # -- plumbing ---------------------------------------------------------

    def run(self, argv, check=True, timeout=20, input=None):
        r = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout, input=input)
        if check and r.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (argv, r.returncode, r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    def close(self):
        if self.app is not None:
            self.app.stop()
        if self.wm_bus is not None:
            self.wm_bus.stdout.close()
        helpers = getattr(self, "patches", []) + getattr(self, "wm_helpers", [])
        for p in helpers + [self.wm, self.wm_bus, self.xvfb]:
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- the screen -------------------------------------------------------

    def paint_root(self, patches, ground=(128, 128, 128)):
        """patches: list of (x, y, w, h, (r, g, b)). Paints the root window."""
        row = bytes(ground) * self.width
        img = bytearray(row * self.height)
        for x, y, w, h, rgb in patches:
            for yy in range(max(0, y), min(self.height, y + h)):
                start = (yy * self.width + max(0, x)) * 3
                end = (yy * self.width + min(self.width, x + w)) * 3
                img[start:end] = bytes(rgb) * ((end - start) // 3)
        path = os.path.join(self.tmp, "root.ppm")
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(img)
        # display sets the root's background and exits; its exit code is
        # not meaningful, so check the result instead.
        self.run(["display", "-window", "root", path], check=False)
        if patches:
            x, y, w, h, rgb = patches[0]
            wait_for("the root window painted", lambda: self.pixel(x + w // 2, y + h // 2) == tuple(rgb))

    def show_patch(self, x, y, w, h, rgb):
        """A window of one colour near (x, y), for desktops whose compositor
        draws no root background; the centre of its colour on the screen."""
        path = os.path.join(self.tmp, "patch-%d.ppm" % len(self.patches))
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb) * (w * h))
        title = "Patch %d" % len(self.patches)
        self.patches.append(subprocess.Popen(
            ["display", "-title", title, "-geometry", "+%d+%d" % (x, y), path], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wid = wait_for("the patch window", lambda: self.windows("^%s$" % title), timeout=20)[0]

        def centre():
            left, top, width, height = self.geometry(wid)
            c = (left + width // 2, top + height // 2)
            return c if width == w and self.pixel(*c) == tuple(rgb) else None
        return wait_for("the patch shown", centre, timeout=20)

    def pixel(self, x, y):
        out = self.run(["import", "-silent", "-window", "root", "-crop", "1x1+%d+%d" % (x, y),
                        "-depth", "8", "txt:-"])
        m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
        return tuple(int(v) for v in m.groups())

    def screenshot(self, path, geometry=None):
        argv = ["import", "-silent", "-window", "root"]
        if geometry:
            argv += ["-crop", "%dx%d+%d+%d" % geometry, "+repage"]
        self.run(argv + [path])
        return path

    def image(self, x, y, w, h):
        """The screen's pixels in a rectangle, as rows of (r, g, b)."""
        out = subprocess.run(["import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                              "-depth", "8", "rgb:-"], env=self.env, stdout=subprocess.PIPE, check=True).stdout
        return [[tuple(out[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    # -- the pointer and the keyboard --------------------------------------

    def move(self, x, y):
        # Not "mousemove --sync": it stalls for seconds when the pointer is
        # already there.
        self.run(["xdotool", "mousemove", str(x), str(y)])
        wait_for("the pointer at %d,%d" % (x, y), lambda: self.pointer() == (x, y), timeout=5)

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"], check=False)
        found = dict(re.findall(r"^(X|Y)=(-?\d+)$", out, re.M))
        return (int(found["X"]), int(found["Y"])) if len(found) == 2 else None

    def drag(self, x, y, dx, dy, steps=10):
        self.move(x, y)
        self.run(["xdotool", "mousedown", "1"])
        for i in range(1, steps + 1):
            self.run(["xdotool", "mousemove", str(x + dx * i // steps), str(y + dy * i // steps)])
            time.sleep(0.03)
        time.sleep(0.1)
        self.run(["xdotool", "mouseup", "1"])
        time.sleep(0.2)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.run(["xdotool", "click", str(button)])

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "30"] + list(keys))

    # -- windows and the clipboard -----------------------------------------

    def windows(self, name, visible=True):
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", name]
        return [int(w) for w in self.run(argv, check=False).split()]

    def geometry(self, wid):
        out = self.run(["xwininfo", "-id", str(wid)])
        get = lambda k: int(re.search(k + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))

    def prop(self, wid, name):
        return self.run(["xprop", "-id", str(wid), name], check=False)

    def clipboard(self):
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def set_clipboard(self, text, target=None):
        """Puts text on the clipboard, offered as plain text or, with target,
        as that one type only."""
        argv = ["xclip", "-i", "-selection", "clipboard"] + (["-t", target] if target else [])
        p = subprocess.Popen(argv, env=self.env, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p.communicate(text.encode(), timeout=10)
        if target:
            wait_for("the clipboard set", lambda: self.clipboard_bytes(target) == text.encode())
        else:
            wait_for("the clipboard set", lambda: self.clipboard() == text)

    def clipboard_bytes(self, target):
        """The clipboard's data in one type, as bytes; None when not offered."""
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        return r.stdout if r.returncode == 0 else None

    def clipboard_targets(self):
        """The types the clipboard's owner offers."""
        data = self.clipboard_bytes("TARGETS")
        return set(data.decode(errors="replace").split()) if data else set()

    # -- the program -------------------------------------------------------

    def start(self, folder=None, user=None, wait=True):
        """Starts a copy in folder; with wait false, call wait_window() later
        (several copies then start side by side)."""
        self.app = Glimmet(self, folder or os.path.join(self.tmp, "app"), user, wait)
        return self.app

    def mapped(self, wid):
        """Whether the window is viewable (mapped, with mapped ancestors)."""
        return "IsViewable" in self.run(["xwininfo", "-id", str(wid)], check=False)

    def managed(self):
        """Whether a window manager runs on this desktop."""
        return self.wm is not None

    def active_window(self):
        argv = ["xdotool", "getactivewindow" if self.managed() else "getwindowfocus"]
        out = self.run(argv, check=False).strip()
        return int(out) if out.isdigit() else None


class Glimmet:
    """A copy of the executable in a folder of its own, started there."""

    def __init__(self, desktop, folder, user=None, wait=True):
        self.d = desktop
        self.folder = folder
        self.user = user
        os.makedirs(folder, exist_ok=True)
        self.exe = os.path.join(folder, "glimmet")
        if not os.path.exists(self.exe):
            shutil.copy2(EXE, self.exe)
        argv = [self.exe]
        if user:
            argv = ["runuser", "-u", user, "--"] + argv
        self.proc = subprocess.Popen(argv, env=desktop.env, cwd="/", stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self._pid = None if user else self.proc.pid
        self.wid = None
        if wait:
            self.wait_window()

    def wait_window(self):
        self.wid = wait_for("the window mapped", self._find_window, timeout=20)
        return self.wid

    @property
    def pid(self):
        """The program's own process (under runuser, runuser's child)."""
        if self._pid is None:
            self._pid = wait_for("the program's process", self._child_pid, timeout=10)
        return self._pid

    def _child_pid(self):
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == self.proc.pid:
                    return int(entry)
        return None

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError("glimmet exited with %s: %s" % (self.proc.returncode,
                                                                 self.proc.stderr.read().decode(errors="replace")))
        # By process too, so that copies running side by side aren't mixed up.
        ids = [int(w) for w in self.d.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid),
                                           "--name", "^%s$" % TITLE], check=False).split()]
        return ids[0] if ids else None

    def windows(self, title):
        """This program's viewable windows with exactly this title."""
        return [w for w in self.d.windows("^%s$" % re.escape(title))
                if re.search(r"= %d$" % self.pid, self.d.prop(w, "_NET_WM_PID").strip())]

    def running(self):
        return self.proc.poll() is None

    def signal(self, sig):
        os.kill(self.pid, sig)

    @property
    def ini(self):
        return os.path.join(self.folder, "glimmet.ini")

    def geometry(self):
        return self.d.geometry(self.wid)

    def activate(self):
        # With no window manager to ask, the keyboard focus is set directly.
        verb = "windowactivate" if self.d.managed() else "windowfocus"
        self.d.run(["xdotool", verb, "--sync", str(self.wid)], check=False)
        wait_for("the window active", lambda: self.d.active_window() == self.wid)

    def drag_by(self, dx, dy, at=(12, 66)):
        """Drags the window by a point of its surface (by default the "RGB:"
        caption); its new (left, top)."""
        left, top, _, _ = self.geometry()
        want = (left + dx, top + dy)
        # On a loaded machine the window manager may take up the move after
        # the button is up already: the rest of the way once more.
        for _ in range(2):
            self.d.drag(left + at[0], top + at[1], want[0] - left, want[1] - top)
            try:
                return wait_for("the window at %d,%d" % want, lambda: self.geometry()[:2] == want and want, timeout=4)
            except AssertionError:
                left, top, _, _ = self.geometry()
        return wait_for("the window at %d,%d" % want, lambda: self.geometry()[:2] == want and want)

    def copy(self, key):
        """Presses a copy key with the window active; the clipboard's text.
        A key the X server delivers while focus is still moving is lost, as
        it would be for a person, who presses it again: so does this, once."""
        self.d.set_clipboard("-")

        def filled():
            c = self.d.clipboard()
            return c if c not in (None, "-") else None

        for attempt in (1, 2):
            self.activate()
            self.d.key(key)
            try:
                return wait_for("the clipboard filled by " + key, filled, timeout=3 if attempt == 1 else 5)
            except AssertionError:
                if attempt == 2:
                    raise

    def wait_exit(self, timeout=10):
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("glimmet did not end")
        self._check_stderr()
        return rc

    def _check_stderr(self):
        # The program writes nothing to stderr; a sanitizer build reports
        # there, and any report fails the test. (LeakSanitizer's own tracer
        # now and then fails to stop the toolkit's exiting threads; that is
        # no report about the program and is let pass.)
        if self.proc.stderr.closed:
            return
        err = self.proc.stderr.read().decode(errors="replace")
        self.proc.stderr.close()
        if re.search(r"ERROR: \w*Sanitizer|runtime error:", err):
            raise AssertionError("sanitizer report from glimmet:\n" + err)

    def stop(self):
        if self.proc.poll() is None:
            if self.user and self._pid is not None:
                # runuser doesn't pass SIGKILL on: end the program itself too.
                try:
                    os.kill(self._pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        else:
            self._check_stderr()
        for s in (self.proc.stdout, self.proc.stderr):
            if not s.closed:
                s.close()
