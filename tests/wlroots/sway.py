"""A headless Sway session for black-box tests of the program.

Sway on wlroots' headless backend with the pixman renderer (no GPU, no input
devices), two outputs side by side with solid backgrounds, XWayland, and a
virtual pointer device on its seat (a seat without one gives no client a
pointer). The pointer is moved by the compositor (`seat - cursor set`). Run as
root, everything runs as user nobody (Sway before 1.11 refuses root);
otherwise as the caller. Every process started here is ended by its id at
the end.
"""
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.append(os.path.join(HERE, "..", "blackbox"))
from desktop import sanitizer_env, wait_for  # noqa: E402,F401  (wait_for also used by the tests)

# name: (x, y, width, height, background)
OUTPUTS = {"HEADLESS-1": (0, 0, 800, 600, "204060"), "HEADLESS-2": (800, 0, 640, 480, "603020")}
TITLE = "Morvent Glimmet"
PROGRAM_AT = (1250, 150)  # where the compositor puts the program's window

CONFIG = """
default_border none
gaps inner 0
focus_follows_mouse no
xwayland enable
for_window [title="^%s$"] floating enable, move absolute position %d %d
""" % ((TITLE,) + PROGRAM_AT)


class Sway:
    OUTPUTS_AT_RUNTIME = True  # the tests may add and remove outputs
    POINTER_WITH_DEVICE = True  # the seat has a pointer while a pointer device is there

    def __init__(self, vpointer):
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="glimmet-sway-")
        self.as_root = os.geteuid() == 0
        self.user = pwd.getpwnam("nobody") if self.as_root else pwd.getpwuid(os.geteuid())
        self.run_dir = os.path.join(self.tmp, "run")
        os.mkdir(self.run_dir, 0o700)
        self.bin = os.path.join(self.tmp, "bin")
        os.mkdir(self.bin, 0o755)
        for d in (self.tmp, self.run_dir):
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        os.chmod(self.tmp, 0o755)
        self.display = None
        self.wayland = None
        self.swaysock = None
        try:
            if self.as_root:
                # XWayland's sockets: the folder a desktop's boot makes
                # world-writable and sticky, which a fresh machine may lack.
                os.makedirs("/tmp/.X11-unix", exist_ok=True)
                os.chmod("/tmp/.X11-unix", 0o1777)
            self.vpointer = self.copy(vpointer)
            self._up()
        except BaseException:
            self.close()
            raise

    def env(self, wayland=True):
        e = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": self.tmp,
             "XDG_RUNTIME_DIR": self.run_dir, "XDG_SESSION_TYPE": "wayland",
             "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        e.update(sanitizer_env(self.bin))
        if wayland and self.wayland:
            e["WAYLAND_DISPLAY"] = self.wayland
            if self.swaysock:
                e["SWAYSOCK"] = self.swaysock
            if self.display:
                e["DISPLAY"] = self.display
        return e

    def copy(self, path, folder=None):
        """A copy the session's user may run (the build tree may be closed to it)."""
        copy = os.path.join(folder or self.bin, os.path.basename(path))
        shutil.copy(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def own(self, path):
        os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def _argv(self, argv):
        if not self.as_root:
            return list(argv)
        return ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid,
                "--clear-groups"] + list(argv)

    def log(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def spawn(self, name, argv, stdin=subprocess.DEVNULL):
        log = open(os.path.join(self.tmp, name + ".log"), "w")
        p = subprocess.Popen(self._argv(argv), env=self.env(), stdin=stdin, stdout=log,
                             stderr=subprocess.STDOUT, cwd=self.tmp)
        log.close()
        self.procs.append(p)
        return p

    def run(self, argv, timeout=10, check=False):
        return subprocess.run(self._argv(argv), env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, check=check, cwd=self.tmp)

    def swaymsg(self, *command):
        r = self.run(["swaymsg"] + list(command))
        if r.returncode != 0:
            raise AssertionError("swaymsg %s: %s%s" % (command, r.stdout.decode(), r.stderr.decode()))
        return r.stdout.decode()

    def _up(self):
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            f.write(CONFIG)
        self.spawn("sway", ["sway", "-c", config])

        def socket():
            names = [n for n in os.listdir(self.run_dir) if n.startswith("wayland-") and not n.endswith(".lock")]
            socks = glob.glob(os.path.join(self.run_dir, "sway-ipc.*.sock"))
            return (names[0], socks[0]) if names and socks else None
        self.wayland, self.swaysock = wait_for("sway's sockets", socket, timeout=20)
        # The second output, then both where the tests expect them.
        self.swaymsg("create_output")
        for name, (x, y, w, h, bg) in OUTPUTS.items():
            self.output(name, x, y, w, h, bg)
        # XWayland's display, as sway hands it to what it starts.
        self.swaymsg("exec", self.tell_display())
        self.xwayland_up()
        self.add_pointer()

    def tell_display(self):
        """A shell command that keeps its DISPLAY where xwayland_up looks."""
        where = os.path.join(self.tmp, "display")
        return "printenv DISPLAY > %s.new && mv %s.new %s" % (where, where, where)

    def xwayland_up(self):
        where = os.path.join(self.tmp, "display")

        def display():
            try:
                with open(where) as f:
                    return f.read().strip() or None
            except OSError:
                return None
        self.display = wait_for("XWayland's display", display, timeout=10)
        # XWayland starts with its first client; a window mapped before the
        # compositor's window manager is up there is never shown.
        wait_for("XWayland's window manager",
                 lambda: '"wlroots wm"' in self.run(["xwininfo", "-root", "-children"]).stdout.decode(), timeout=20,
                 interval=0.2)

    def add_pointer(self):
        """The seat's pointer device."""
        self.pointer = self.spawn("vpointer", [self.vpointer], stdin=subprocess.PIPE)
        wait_for("the virtual pointer", lambda: "ready" in self.log("vpointer") or self.pointer.poll() is not None,
                 timeout=10)
        if self.pointer.poll() is not None:
            raise AssertionError("no virtual pointer: " + self.log("vpointer"))

    def remove_pointer(self):
        self.pointer.stdin.close()
        self.pointer.terminate()
        self.pointer.wait(10)

    def output(self, name, x, y, w, h, bg, scale=1):
        """An output of w x h layout pixels at x, y."""
        self.swaymsg("output", name, "mode", "%dx%d" % (w * scale, h * scale), "scale", str(scale),
                     "position", str(x), str(y), "bg", "#" + bg, "solid_color")

    def move(self, x, y):
        self.swaymsg("seat", "-", "cursor", "set", str(x), str(y))

    def globals(self):
        """The interface names the compositor offers every client."""
        r = self.run(["wayland-info"])
        return r.stdout.decode(errors="replace")

    def close(self):
        for p in reversed(self.procs):
            if p.stdin:
                p.stdin.close()
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(5)
        shutil.rmtree(self.tmp, ignore_errors=True)
