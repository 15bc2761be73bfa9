#!/usr/bin/python3
"""The test's hands and eyes inside the headless session, run as the session's
user: mutter's own RemoteDesktop (the real pointer and keys) and a ScreenCast
stream of the same session with the pointer as metadata, consumed by the
truth helper. One command a line on stdin, one answer a line on stdout:
  m X Y       move the pointer; answers once the stream shows it there
  M X Y       move the pointer; answers at once (the stream may be down)
  b BTN 1|0   button (evdev code, 272 = left)
  k SYM 1|0   key by keysym
  p X Y       the pixel there in the newest frame: "px X Y RRGGBB"
  h X Y W H   a digest of a rectangle of it: "hash N"
  d PATH      the newest frame as a PPM picture: "dumped PATH"
  V           add a virtual monitor (a mutter cast of its own, consumed by a
              second truth helper, which sets its size): "virtual NODE"
  v           remove it again
  P X Y / D PATH   as p and d, on the added monitor (its own coordinates)
usage: driver.py TRUTH-HELPER"""
import subprocess
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
loop = GLib.MainLoop()


def out(*a):
    print(*a, flush=True)


dc = dbus.Interface(bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
                    "org.gnome.Mutter.DisplayConfig")
connector = str(dc.GetCurrentState()[1][0][0][0])
rd = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
                    "org.gnome.Mutter.RemoteDesktop")
rd_obj = bus.get_object("org.gnome.Mutter.RemoteDesktop", rd.CreateSession())
session = dbus.Interface(rd_obj, "org.gnome.Mutter.RemoteDesktop.Session")
sid = dbus.Interface(rd_obj, "org.freedesktop.DBus.Properties").Get("org.gnome.Mutter.RemoteDesktop.Session",
                                                                     "SessionId")
sc = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast"),
                    "org.gnome.Mutter.ScreenCast")
sc_session = dbus.Interface(
    bus.get_object("org.gnome.Mutter.ScreenCast", sc.CreateSession(dbus.Dictionary(
        {"remote-desktop-session-id": sid}, signature="sv"))), "org.gnome.Mutter.ScreenCast.Session")
# Mutter's own cursor modes: 2 is metadata (the pointer isn't painted in).
stream = sc_session.RecordMonitor(connector, dbus.Dictionary({"cursor-mode": dbus.UInt32(2)}, signature="sv"))

state = {"truth": None, "cursor": None, "move": None, "buf": b"", "in": b""}


def reply_move():
    want = state["move"]
    if want and state["cursor"] == want[0]:
        GLib.source_remove(want[1])
        state["move"] = None
        out("ok")


def move_timeout():
    state["move"] = None
    out("err the stream never showed the pointer there; it is at %s" % (state["cursor"],))
    return False


def on_truth(fd, cond):
    data = state["truth"].stdout.read1(65536) if cond & GLib.IO_IN else b""
    if not data:
        loop.quit()
        return False
    state["buf"] += data
    while b"\n" in state["buf"]:
        line, state["buf"] = state["buf"].split(b"\n", 1)
        f = line.decode().split()
        if f and f[0] == "cursor":
            state["cursor"] = (int(f[1]), int(f[2]))
            reply_move()
        elif f and f[0] in ("px", "ready", "hash", "dumped"):
            out(line.decode())
    return True


def on_stream_added(node):
    p = subprocess.Popen([sys.argv[1], str(int(node))], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    state["truth"] = p
    GLib.io_add_watch(p.stdout.fileno(), GLib.IO_IN | GLib.IO_HUP, on_truth)


def add_virtual():
    vs = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast", sc.CreateSession(
        dbus.Dictionary({}, signature="sv"))), "org.gnome.Mutter.ScreenCast.Session")
    vstream = vs.RecordVirtual(dbus.Dictionary({"cursor-mode": dbus.UInt32(2)}, signature="sv"))

    # The monitor lives while its stream is consumed.
    def added(node):
        state["virtual_sink"] = subprocess.Popen([sys.argv[1], str(int(node))], stdin=subprocess.PIPE,
                                                 stdout=subprocess.PIPE)
        out("virtual", int(node))
    bus.add_signal_receiver(added, "PipeWireStreamAdded", "org.gnome.Mutter.ScreenCast.Stream", path=vstream)
    state["virtual"] = vs
    vs.Start()


def remove_virtual():
    vs = state.pop("virtual", None)
    if vs is not None:
        vs.Stop()
    sink = state.pop("virtual_sink", None)
    if sink is not None:
        sink.terminate()
        sink.wait(3)
    out("ok")


def handle(line):
    f = line.split()
    if not f:
        return
    try:
        if f[0] == "m":
            x, y = int(f[1]), int(f[2])
            session.NotifyPointerMotionAbsolute(stream, float(x), float(y))
            state["move"] = ((x, y), GLib.timeout_add(3000, move_timeout))
            reply_move()
        elif f[0] == "M":
            session.NotifyPointerMotionAbsolute(stream, float(f[1]), float(f[2]))
            out("ok")
        elif f[0] == "b":
            session.NotifyPointerButton(int(f[1]), f[2] == "1")
            out("ok")
        elif f[0] == "k":
            session.NotifyKeyboardKeysym(dbus.UInt32(int(f[1], 0)), f[2] == "1")
            out("ok")
        elif f[0] == "V":
            add_virtual()
        elif f[0] == "v":
            remove_virtual()
        elif f[0] in ("P", "D"):
            sink = state["virtual_sink"]
            sink.stdin.write((f[0].lower() + line.strip()[1:] + "\n").encode())
            sink.stdin.flush()
            while True:
                answer = sink.stdout.readline().decode()
                if not answer or answer.split()[0] in ("px", "dumped"):
                    out(answer.strip() or "err the added monitor's cast ended")
                    break
        elif f[0] in ("p", "h", "d"):
            state["truth"].stdin.write((line.strip() + "\n").encode())
            state["truth"].stdin.flush()
        else:
            out("err unknown command")
    except (dbus.DBusException, ValueError, IndexError, AttributeError) as e:
        out("err", str(e).replace("\n", " "))


def on_stdin(fd, cond):
    data = sys.stdin.buffer.read1(4096) if cond & GLib.IO_IN else b""
    if not data:
        loop.quit()
        return False
    state["in"] += data
    while b"\n" in state["in"]:
        line, state["in"] = state["in"].split(b"\n", 1)
        handle(line.decode())
    return True


bus.add_signal_receiver(on_stream_added, "PipeWireStreamAdded", "org.gnome.Mutter.ScreenCast.Stream", path=stream)
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_stdin)
session.Start()
# Mutter makes the session's keyboard on its first key, and that key,
# press and release, never reaches XWayland's clients; a physical keyboard
# is there from the start. A lone Shift makes it here, before any window
# has the keys.
for down in (True, False):
    session.NotifyKeyboardKeysym(dbus.UInt32(0xffe1), down)
loop.run()
try:
    session.Stop()
except dbus.DBusException:
    pass
if state["truth"] and state["truth"].poll() is None:
    state["truth"].terminate()
    state["truth"].wait(3)
