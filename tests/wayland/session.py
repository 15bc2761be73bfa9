"""A headless GNOME-like Wayland session for black-box tests of the program.

mutter --wayland --headless (one 1024 x 768 virtual monitor, XWayland on a
free display), PipeWire, WirePlumber, xdg-desktop-portal and its GNOME
backend on a private session D-Bus with a private XDG_RUNTIME_DIR and HOME.
Run as root, everything runs as user nobody; otherwise as the caller. The
real pointer and keys go through mutter's RemoteDesktop (driver.py); the
screen's truth comes from mutter's own screen cast (the truth helper).
Every process started here carries a marker in its environment and is
ended by its id at the end, with whatever the session's D-Bus started.
"""
import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.append(os.path.join(HERE, "..", "blackbox"))
from desktop import sanitizer_env, wait_for  # noqa: E402,F401  (wait_for also used by the tests)

WIDTH, HEIGHT = 1024, 768


class Session:
    DESKTOP = "GNOME"
    WAYLAND_SOCKET = "wayland-0"
    WIDTH, HEIGHT = WIDTH, HEIGHT

    def __init__(self, helpers, portal=True):
        # {"truth": path, "scene": path, "xwindow": path}
        self.portal = portal  # False: no screen-cast portal, not even on demand
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="glimmet-%s-" % self.DESKTOP.lower())
        os.chmod(self.tmp, 0o755)
        self.marker = "GLIMMET_WL_TEST=%s-%d" % (os.path.basename(self.tmp), os.getpid())
        self.as_root = os.geteuid() == 0
        self.user = pwd.getpwnam("nobody") if self.as_root else pwd.getpwuid(os.geteuid())
        self.run_dir = os.path.join(self.tmp, "run")
        self.home = os.path.join(self.tmp, "home")
        self.logs = os.path.join(self.tmp, "log")
        for d in (self.run_dir, self.home, self.logs):
            os.mkdir(d, 0o700)
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        # The session's user may not reach the source or build tree (a clone
        # in a mode-700 home): it runs copies kept here.
        self.bin = os.path.join(self.tmp, "bin")
        os.mkdir(self.bin, 0o755)
        self.helpers = {k: self._copy(v) for k, v in helpers.items()}
        self.driver_py = self._copy(os.path.join(HERE, "driver.py"))
        self.display = None
        self.xauth = None
        self.driver = None
        try:
            self._up()
        except BaseException:
            self.close()
            raise

    # -- processes --------------------------------------------------------

    def env(self, wayland=True):
        e = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": self.home,
             "USER": self.user.pw_name, "LOGNAME": self.user.pw_name, "XDG_RUNTIME_DIR": self.run_dir,
             "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": self.DESKTOP,
             "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s/bus" % self.run_dir, "GSETTINGS_BACKEND": "memory",
             "NO_AT_BRIDGE": "1"}
        k, v = self.marker.split("=", 1)
        e[k] = v
        e.update(sanitizer_env(self.bin))
        if wayland and self.display:
            e.update(WAYLAND_DISPLAY=self.WAYLAND_SOCKET, DISPLAY=self.display)
            if self.xauth:
                e["XAUTHORITY"] = self.xauth
        return e

    def _argv(self, argv):
        if not self.as_root:
            return list(argv)
        return ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid,
                "--clear-groups"] + list(argv)

    def _copy(self, path):
        if not path:
            return path
        copy = os.path.join(self.bin, os.path.basename(path))
        shutil.copy(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def spawn(self, name, argv, env=None, **kw):
        log = open(os.path.join(self.logs, name + ".log"), "wb")
        p = subprocess.Popen(self._argv(argv), env=env or self.env(), stdin=kw.pop("stdin", subprocess.DEVNULL),
                             stdout=kw.pop("stdout", log), stderr=log, cwd=self.tmp, **kw)
        log.close()
        self.procs.append(p)
        return p

    def run(self, argv, timeout=10, input=None):
        return subprocess.run(self._argv(argv), env=self.env(), input=input, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout, cwd=self.tmp)

    def log(self, name):
        try:
            with open(os.path.join(self.logs, name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _x11_socket_folder(self):
        # XWayland's sockets go to /tmp/.X11-unix, which a desktop's boot
        # makes world-writable and sticky; on a fresh machine nothing may
        # have made it yet, and the compositor runs as another user.
        if self.as_root:
            d = "/tmp/.X11-unix"
            os.makedirs(d, exist_ok=True)
            os.chown(d, 0, 0)
            os.chmod(d, 0o1777)

    def _no_realtime(self):
        # A desktop's PipeWire clients get realtime threads from the system's
        # RTKit; without it, PipeWire 1.x asks the realtime portal, and the
        # portal, itself a PipeWire client, then waits on itself once
        # PipeWire comes back after a restart.
        d = self.home
        for part in (".config", "pipewire", "client.conf.d"):
            d = os.path.join(d, part)
            os.makedirs(d, exist_ok=True)
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        with open(os.path.join(d, "no-realtime.conf"), "w") as f:
            f.write("context.properties = { module.rt = false }\n")

    def _bus_and_pipewire(self):
        self._x11_socket_folder()
        self._no_realtime()
        self.spawn("dbus", ["dbus-daemon", "--nofork", "--nopidfile", "--address=unix:path=%s/bus" % self.run_dir]
                   + (["--session"] if self.portal else ["--config-file=" + self._bus_without_portals()]))
        wait_for("the session bus", lambda: os.path.exists(os.path.join(self.run_dir, "bus")))
        self.spawn("pipewire", ["pipewire"])
        wait_for("pipewire", lambda: os.path.exists(os.path.join(self.run_dir, "pipewire-0")))
        self.spawn("wireplumber", ["wireplumber"])

    def _wait_portal(self):
        wait_for("the screen-cast portal", lambda: self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop",
             "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Properties.Get",
             "string:org.freedesktop.portal.ScreenCast", "string:AvailableCursorModes"]).returncode == 0,
            timeout=30, interval=0.2)

    def _up(self):
        self._bus_and_pipewire()
        self.mutter = self.spawn("mutter", ["mutter", "--wayland", "--headless", "--virtual-monitor",
                                            "%dx%d" % (WIDTH, HEIGHT)])

        def mutter_up():
            m = re.search(r"Using public X11 display (:\d+)", self.log("mutter"))
            auth = glob.glob(os.path.join(self.run_dir, ".mutter-Xwaylandauth.*"))
            if m and auth and os.path.exists(os.path.join(self.run_dir, "wayland-0")):
                return m.group(1), auth[0]
            if self.mutter.poll() is not None:
                raise AssertionError("mutter ended: " + self.log("mutter")[-500:])
            return None
        self.display, self.xauth = wait_for("mutter and XWayland", mutter_up, timeout=30)
        wait_for("XWayland", lambda: self.run(["xdpyinfo"]).returncode == 0, timeout=30, interval=0.2)
        if self.portal:
            self.start_portals()
        self.driver = self.spawn("driver", ["/usr/bin/python3", self.driver_py,
                                            self.helpers["truth"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self._answer(20)
        if not line.startswith("ready"):
            raise AssertionError("the test's screen cast did not start: %s %s" % (line, self.log("driver")[-300:]))

    def start_portals(self, backend=True):
        if backend:
            self.spawn("portal-gnome", ["/usr/libexec/xdg-desktop-portal-gnome"])
            # The portal takes what its backend offers when it starts: the
            # backend serving screen casts first (on a busy machine it owns
            # its name a while before that).
            wait_for("the portal's GNOME backend", self._backend_serves, timeout=30, interval=0.2)
        self.spawn("portal", ["/usr/libexec/xdg-desktop-portal"])
        self._wait_portal()

    def _backend_serves(self):
        name = "org.freedesktop.impl.portal.desktop.gnome"
        # Asked only once it has its name: a call before would start a
        # second one on demand.
        owned = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name]).stdout
        return b"true" in owned and b"org.freedesktop.impl.portal.ScreenCast" in self.run(
            ["gdbus", "introspect", "--session", "--dest", name, "--object-path",
             "/org/freedesktop/portal/desktop"]).stdout

    def _bus_without_portals(self):
        """A session bus that starts on demand what a desktop's bus would,
        except the portals."""
        services = os.path.join(self.tmp, "services")
        os.mkdir(services)
        for f in glob.glob("/usr/share/dbus-1/services/*.service"):
            name = os.path.basename(f)
            if not (name == "org.freedesktop.portal.Desktop.service" or name.startswith("org.freedesktop.impl.portal.desktop")):
                shutil.copy(f, services)
        conf = os.path.join(self.tmp, "bus.conf")
        with open(conf, "w") as c:
            c.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" '
                    '"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n<busconfig><type>session</type>'
                    '<keep_umask/><listen>unix:tmpdir=/tmp</listen><servicedir>%s</servicedir><auth>EXTERNAL</auth><policy context="default">'
                    '<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>'
                    '</policy></busconfig>\n' % services)
        os.chmod(conf, 0o644)
        return conf

    def pids(self, exe):
        """The session's processes running exe (a path or a name)."""
        out = []
        marker = self.marker.encode()
        for path in glob.glob("/proc/[0-9]*/environ"):
            pid = path.split("/")[2]
            try:
                with open(path, "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    argv0 = f.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            if argv0 == exe or os.path.basename(argv0) == exe:
                out.append(int(pid))
        return out

    def restart_driver(self):
        """New hands and eyes, after PipeWire went away under the old ones."""
        if self.driver is not None and self.driver.poll() is None:
            self.driver.stdin.close()
            try:
                self.driver.wait(5)
            except subprocess.TimeoutExpired:
                self.driver.kill()
                self.driver.wait()
        self.driver = self.spawn("driver", ["/usr/bin/python3", self.driver_py,
                                            self.helpers["truth"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        # PipeWire just restarted on a busy machine may take a while.
        line = self._answer(40)
        if not line.startswith("ready"):
            raise AssertionError("the test's screen cast did not start: %s" % line)

    def close(self):
        # Everything that carries the marker: what was started here and what
        # the private bus started on demand.
        tagged = []
        marker = self.marker.encode()
        for path in glob.glob("/proc/[0-9]*/environ"):
            try:
                with open(path, "rb") as f:
                    if marker in f.read().split(b"\0"):
                        tagged.append(int(path.split("/")[2]))
            except OSError:
                pass
        pids = set(tagged) | {p.pid for p in self.procs if p.poll() is None}
        pids.discard(os.getpid())
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        deadline = time.monotonic() + 3
        for p in self.procs:
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if os.environ.get("GLIMMET_WL_KEEP") != "1":
            shutil.rmtree(self.tmp, ignore_errors=True)

    # -- hands and eyes ----------------------------------------------------

    def _answer(self, timeout=5):
        import select
        r, _, _ = select.select([self.driver.stdout], [], [], timeout)
        if not r:
            raise AssertionError("the driver did not answer")
        line = self.driver.stdout.readline().decode().strip()
        if not line:
            raise AssertionError("the driver ended: " + self.log("driver")[-300:])
        return line

    def command(self, text, timeout=5):
        self.driver.stdin.write((text + "\n").encode())
        self.driver.stdin.flush()
        line = self._answer(timeout)
        if line.startswith("err"):
            raise AssertionError("%s: %s" % (text, line))
        return line

    def move(self, x, y):
        self.command("m %d %d" % (x, y))

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.05)
        self.command("b 272 1")
        time.sleep(0.05)
        self.command("b 272 0")

    def keys(self, *syms):
        for s in syms:
            self.command("k %s 1" % s)
            time.sleep(0.02)
        for s in reversed(syms):
            self.command("k %s 0" % s)
            time.sleep(0.02)

    def pixel(self, x, y):
        """RRGGBB of the newest frame of the test's own stream."""
        return self.command("p %d %d" % (x, y)).split()[3]

    def digest(self, x, y, w, h):
        return self.command("h %d %d %d %d" % (x, y, w, h)).split()[1]

    def dump(self, path):
        """The screen as a PPM picture (readable by the caller)."""
        self.command("d " + path)
        return path

    def fresh_pixel(self, x, y):
        """The pixel once the screen has been painted again: a 1-pixel
        pointer move makes headless mutter send a new frame."""
        self.move(x + 1 if x + 1 < WIDTH else x - 1, y)
        self.move(x, y)
        time.sleep(0.1)
        return self.pixel(x, y)

    # -- the X11 side -------------------------------------------------------

    def clipboard(self):
        r = self.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"], timeout=5)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def copy(self, *syms):
        """Presses the keys with a sentinel on the clipboard; the text that replaced it."""
        sentinel = "sentinel-%d" % time.monotonic_ns()
        owner = self.spawn("xclip-own", ["xclip", "-i", "-selection", "clipboard", "-quiet"],
                           env=self.env(), stdin=subprocess.PIPE)
        owner.stdin.write(sentinel.encode())
        owner.stdin.close()
        wait_for("the clipboard sentinel", lambda: self.clipboard() == sentinel, timeout=5)
        def replaced():
            t = self.clipboard()
            return (t,) if t is not None and t != sentinel else None
        self.keys(*syms)
        return wait_for("a copy on the clipboard", replaced, timeout=5)[0]

    def copy_kept(self, *syms):
        """Presses the keys with a sentinel on the clipboard; whether the
        sentinel is still there a while later (the keys copied nothing)."""
        sentinel = "kept-%d" % time.monotonic_ns()
        owner = self.spawn("xclip-own", ["xclip", "-i", "-selection", "clipboard", "-quiet"],
                           env=self.env(), stdin=subprocess.PIPE)
        owner.stdin.write(sentinel.encode())
        owner.stdin.close()
        wait_for("the clipboard sentinel", lambda: self.clipboard() == sentinel, timeout=5)
        self.keys(*syms)
        time.sleep(1)
        return self.clipboard() == sentinel

    def window(self, title):
        """(x, y, w, h) of the X11 window with that title, or None."""
        r = self.run(["xwininfo", "-name", title])
        if r.returncode != 0:
            return None
        out = r.stdout.decode()
        get = lambda k: int(re.search(k + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))
