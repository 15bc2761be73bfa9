"""A headless KDE Plasma session for black-box tests of the program.

kwin_wayland --virtual (one 1024 x 768 screen, QPainter) with its own
XWayland on a display whose sockets are made here, PipeWire, WirePlumber,
xdg-desktop-portal with its KDE backend, on the private bus and folders of
the shared Session. The packaged kwin_wayland carries a file capability that
a container's bounding set may lack (exec then fails): a plain copy runs.
Under kwin 5.27's virtual screen a monitor stream never carries pixels, only
the pointer: the truth here is the pointer and the X11 side, not colours.
"""
import glob
import os
import shutil
import socket
import struct
import subprocess
import uuid

from session import HERE, Session, wait_for

KWIN = "/usr/bin/kwin_wayland"


def kde_portal():
    found = glob.glob("/usr/lib/*/libexec/xdg-desktop-portal-kde") + glob.glob("/usr/libexec/xdg-desktop-portal-kde")
    return found[0] if found else None


def available():
    """Why a KDE session can't run here, or None."""
    for path in (KWIN, kde_portal(), "/usr/libexec/xdg-desktop-portal"):
        if not path or not os.access(path, os.X_OK):
            return "not installed: %s" % (path or "xdg-desktop-portal-kde")
    return None


def restore_data(outputs):
    """The KDE backend's restore data for a grant of these outputs (ids are
    their places, "XxY"): Qt 5 QDataStream of {outputs: [...], windows: []}."""
    def qstring(s):
        b = s.encode("utf-16-be")
        return struct.pack(">I", len(b)) + b

    def qvariant(type_id, payload):  # type, is-null, data
        return struct.pack(">IB", type_id, 0) + payload
    qvariantlist, qstring_t, qstringlist = 9, 10, 11
    entries = [("windows", qvariant(qstringlist, struct.pack(">I", 0))),
               ("outputs", qvariant(qvariantlist, struct.pack(">I", len(outputs)) +
                                    b"".join(qvariant(qstring_t, qstring(o)) for o in outputs)))]
    return struct.pack(">I", len(entries)) + b"".join(qstring(k) + v for k, v in entries)


class KdeSession(Session):
    DESKTOP = "KDE"
    WAYLAND_SOCKET = "wayland-kde"

    def __init__(self, helpers):
        self.x_files = []
        super().__init__(helpers)

    def _x_display(self):
        """Listening sockets and lock of a free X display; their fds."""
        for n in range(240, 400):
            lock = "/tmp/.X%d-lock" % n
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            path = "/tmp/.X11-unix/X%d" % n
            socks = []
            try:
                for addr in (path, "\0" + path):
                    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    socks.append(s)
                    s.bind(addr)
                    s.listen(64)
            except OSError:
                for s in socks:
                    s.close()
                os.unlink(lock)
                continue
            os.chmod(path, 0o777)
            self.x_files = [lock, path]
            return ":%d" % n, socks
        raise AssertionError("no free X display number")

    def _up(self):
        # What the session's user runs must be readable by it, also when
        # this tree lies in a folder only its owner may enter.
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir, 0o755, exist_ok=True)
        kwin = os.path.join(bin_dir, "kwin_wayland")
        shutil.copyfile(KWIN, kwin)  # without the file capability
        os.chmod(kwin, 0o755)
        for name in ("kde_driver.py",):
            shutil.copyfile(os.path.join(HERE, name), os.path.join(bin_dir, name))
        truth = os.path.join(bin_dir, "truth")
        shutil.copyfile(self.helpers["truth"], truth)
        os.chmod(truth, 0o755)

        # kwin 6 knows the portal (privileged, by its desktop file) only
        # through the applications menu, which a desktop installs.
        self.menus = os.path.join(self.home, ".config", "menus")
        for d in (os.path.dirname(self.menus), self.menus):
            os.mkdir(d, 0o755)
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        with open(os.path.join(self.menus, "applications.menu"), "w") as f:
            f.write('<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN" '
                    '"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">\n'
                    "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
                    "<Include><All/></Include></Menu>\n")

        self._bus_and_pipewire()
        display, socks = self._x_display()
        fds = [s.fileno() for s in socks]
        argv = [kwin, "--virtual", "--xwayland", "--socket", self.WAYLAND_SOCKET,
                "--width", str(self.WIDTH), "--height", str(self.HEIGHT),
                "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities", "--xwayland-display", display]
        for fd in fds:
            argv += ["--xwayland-fd", str(fd)]
        env = self.env(wayland=False)
        env.update(KWIN_COMPOSE="Q")
        self.kwin = self.spawn("kwin", argv, env=env, pass_fds=fds)
        for s in socks:
            s.close()

        def kwin_up():
            if self.kwin.poll() is not None:
                raise AssertionError("kwin ended: " + self.log("kwin")[-500:])
            return os.path.exists(os.path.join(self.run_dir, self.WAYLAND_SOCKET))
        wait_for("kwin", kwin_up, timeout=30)
        self.display = display
        wait_for("XWayland", lambda: self.run(["xdpyinfo"]).returncode == 0, timeout=30, interval=0.2)
        # Services the bus starts see the session's displays.
        self.run(["dbus-update-activation-environment", "WAYLAND_DISPLAY", "DISPLAY", "XDG_CURRENT_DESKTOP",
                  "XDG_SESSION_TYPE"])
        portal_env = self.env()
        portal_env["QT_QPA_PLATFORM"] = "wayland"  # else it never sees kwin's screen-cast interface
        self.spawn("portal-kde", [kde_portal()], env=portal_env)
        wait_for("the KDE portal", lambda: b"true" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.impl.portal.desktop.kde"]).stdout,
            timeout=30, interval=0.1)
        self.spawn("portal", ["/usr/libexec/xdg-desktop-portal"])
        self._wait_portal()
        # The remote desktop granted as KDE's dialog would leave it (newer
        # portals ask otherwise).
        self.store("s.SetPermission('kde-authorized', True, 'remote-desktop', '', ['yes'])")
        self.driver = self.spawn("driver", ["/usr/bin/python3", os.path.join(bin_dir, "kde_driver.py"), truth],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self._answer(30)
        if not line.startswith("ready"):
            raise AssertionError("the test's remote desktop did not start: %s %s" % (line, self.log("driver")[-300:]))
        self.cast = line == "ready"  # else kwin refused the driver's screen cast

    def close(self):
        super().close()
        for path in self.x_files:
            try:
                os.unlink(path)
            except OSError:
                pass

    # -- the portal's permission store ----------------------------------------

    def seed_grant(self, outputs=("0x0",)):
        """A grant of the screen as KDE's dialog would leave it; its token."""
        token = str(uuid.uuid4())
        self.store("s.SetPermission('screencast', True, t, '', ['yes'])\n"
                   "s.SetValue('screencast', True, t, dbus.Struct(('KDE', dbus.UInt32(1),"
                   " dbus.ByteArray(data, variant_level=1)), signature='suv'))",
                   token, restore_data(list(outputs)).hex())
        return token

    def store(self, calls, t="", data=""):
        """Python calls on the permission store s (t and data at hand)."""
        script = (
            "import dbus, sys\n"
            "s = dbus.Interface(dbus.SessionBus().get_object('org.freedesktop.impl.portal.PermissionStore',"
            " '/org/freedesktop/impl/portal/PermissionStore'), 'org.freedesktop.impl.portal.PermissionStore')\n"
            "t, data = sys.argv[1], bytes.fromhex(sys.argv[2])\n" + calls + "\n")
        r = self.run(["/usr/bin/python3", "-c", script, t, data])
        if r.returncode != 0:
            raise AssertionError("seeding the permission store: " + r.stderr.decode(errors="replace"))

    def grants(self):
        """The screen-cast grants the permission store holds."""
        r = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                      "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method",
                      "org.freedesktop.impl.portal.PermissionStore.List", "screencast"])
        return r.stdout.decode()

    # -- the X11 side --------------------------------------------------------

    def window_image(self, title):
        """The window's own pixels as (width, height, rgb bytes): XWayland
        can't read the screen, but a window's contents it can."""
        r = self.run(["import", "-silent", "-window", title, "-depth", "8", "ppm:-"])
        if r.returncode != 0:
            return None
        return parse_ppm(r.stdout)

    def stacking(self):
        """XWayland's managed windows, bottom to top, as window ids."""
        r = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w, 16) for w in r.stdout.decode().split("#")[-1].replace(",", " ").split()
                if w.startswith("0x")]


def parse_ppm(data):
    """A binary PPM picture as (width, height, rgb bytes)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError("not an 8-bit PPM picture")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + 3 * w * h]
