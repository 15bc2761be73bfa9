"""A headless labwc session, as the Sway one: the same two outputs (the
second added through labwc's VirtualOutputAdd on a key sent by wtype, both
placed by wlr-randr, backgrounds by swaybg), XWayland, the virtual pointer,
which also moves the pointer (labwc has no command for it)."""
import os
import re
import subprocess

from sway import OUTPUTS, PROGRAM_AT, TITLE, Sway, wait_for

# The program's window where it is under Sway.
RC = """<?xml version="1.0"?>
<labwc_config>
  <core><gap>0</gap></core>
  <focus><followMouse>no</followMouse></focus>
  <keyboard>
    <keybind key="W-F12"><action name="VirtualOutputAdd" output_name="HEADLESS-2"/></keybind>
  </keyboard>
  <windowRules>
    <windowRule title="%s"><action name="MoveTo" x="%d" y="%d"/></windowRule>
  </windowRules>
</labwc_config>
""" % ((TITLE,) + PROGRAM_AT)


def version():
    """labwc's version as a tuple, or None where it isn't installed."""
    try:
        out = subprocess.run(["labwc", "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
    except OSError:
        return None
    m = re.search(rb"(\d+)\.(\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


class Labwc(Sway):
    OUTPUTS_AT_RUNTIME = False
    # Its seat keeps the pointer capability with no pointer device left.
    POINTER_WITH_DEVICE = False

    def _up(self):
        self.backgrounds = {}
        self.moves = 0
        config = os.path.join(self.tmp, ".config", "labwc")
        os.makedirs(config)
        with open(os.path.join(config, "rc.xml"), "w") as f:
            f.write(RC)
        # labwc hands XWayland's display to what it starts.
        with open(os.path.join(config, "autostart"), "w") as f:
            f.write(self.tell_display() + "\n")
        for d in (os.path.join(self.tmp, ".config"), config):
            self.own(d)
        self.spawn("labwc", ["labwc"])

        def socket():
            names = [n for n in os.listdir(self.run_dir) if n.startswith("wayland-") and not n.endswith(".lock")]
            return names[0] if names else None
        self.wayland = wait_for("labwc's socket", socket, timeout=20)
        self.run(["wtype", "-M", "logo", "-k", "F12", "-m", "logo"], check=True)
        wait_for("the second output", lambda: "HEADLESS-2" in self.run(["wlr-randr"]).stdout.decode(), timeout=10)
        # All in one go: labwc moves an output that would overlap another.
        argv = ["wlr-randr"]
        for name, (x, y, w, h, bg) in OUTPUTS.items():
            argv += ["--output", name, "--custom-mode", "%dx%d" % (w, h), "--pos", "%d,%d" % (x, y)]
        r = self.run(argv)
        if r.returncode != 0:
            raise AssertionError("wlr-randr: " + r.stderr.decode())
        for name, (x, y, w, h, bg) in OUTPUTS.items():
            self.output(name, x, y, w, h, bg)
        self.xwayland_up()
        self.add_pointer()

    def output(self, name, x, y, w, h, bg, scale=1):
        r = self.run(["wlr-randr", "--output", name, "--custom-mode", "%dx%d" % (w * scale, h * scale),
                      "--scale", str(scale), "--pos", "%d,%d" % (x, y)])
        if r.returncode != 0:
            raise AssertionError("wlr-randr: " + r.stderr.decode())
        old = self.backgrounds.get(name)
        self.backgrounds[name] = self.spawn("swaybg-" + name, ["swaybg", "-o", name, "-c", "#" + bg])
        if old is not None:
            old.terminate()
            old.wait(10)

    def move(self, x, y):
        self.pointer.stdin.write(b"%d %d\n" % (x, y))
        self.pointer.stdin.flush()
        self.moves += 1
        wait_for("the pointer moved", lambda: self.log("vpointer").count("moved") >= self.moves, timeout=10,
                 interval=0.01)

    def add_pointer(self):
        Sway.add_pointer(self)
        self.moves = 0
