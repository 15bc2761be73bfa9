#!/usr/bin/python3
"""The test's hands inside the headless KDE session, run as the session's
user: the RemoteDesktop portal (no dialog for a program outside a sandbox)
moves the real pointer and presses keys; the stream of the same session,
with the pointer as metadata, is read by the truth helper to see where the
pointer is. kwin's virtual screen sends no pixels, only the pointer. Same
commands as driver.py: m X Y, b BTN 1|0, k SYM 1|0; "ready" once the
stream has shown the pointer. Where kwin casts no screen at all, the
session has no stream: the pointer is pushed into the top-left corner and
moved from there by relative steps, and the answer is "ready nocast".
usage: kde_driver.py TRUTH-HELPER"""
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
loop = GLib.MainLoop()
sender = bus.get_unique_name()[1:].replace(".", "_")
portal = bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
rd = dbus.Interface(portal, "org.freedesktop.portal.RemoteDesktop")
sc = dbus.Interface(portal, "org.freedesktop.portal.ScreenCast")
count = [0]


def out(*a):
    print(*a, flush=True)


def request(method, *args, may_fail=False):
    """A portal call that answers through a Request's Response signal."""
    count[0] += 1
    token = "kd%d_%d" % (os.getpid(), count[0])
    got = {}

    def on_response(code, results):
        got.update(code=int(code), results=results)
        loop.quit()
    match = bus.add_signal_receiver(on_response, "Response", "org.freedesktop.portal.Request", None,
                                    "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token))
    method(*args[:-1], dict(args[-1], handle_token=token))
    timer = GLib.timeout_add_seconds(20, loop.quit)
    loop.run()
    GLib.source_remove(timer)
    match.remove()
    if got.get("code") != 0:
        if may_fail and got.get("code") == 2:
            return None
        sys.exit("kde_driver: %s answered %s" % (method._method_name, got))
    return got["results"]


def remote_desktop(cast):
    """A started session (its path) and its stream's node, or None where kwin
    refuses the cast."""
    path = dbus.ObjectPath(request(rd.CreateSession, {"session_handle_token": "kds%d_%d" % (os.getpid(), cast)})[
        "session_handle"])
    request(rd.SelectDevices, path, {"types": dbus.UInt32(3)})  # keyboard, pointer
    if cast:
        request(sc.SelectSources, path, {"types": dbus.UInt32(1), "cursor_mode": dbus.UInt32(4)})
    started = request(rd.Start, path, "", {}, may_fail=cast)
    if started is None:
        return None  # the portal has closed that session
    return path, dbus.UInt32(started["streams"][0][0]) if cast else None


session, node = remote_desktop(True) or remote_desktop(False)
opts = dbus.Dictionary({}, signature="sv")

state = {"cursor": None, "move": None, "buf": b"", "in": b"", "ready": False}


def reply_move():
    want = state["move"]
    if want and state["cursor"] == want[0]:
        GLib.source_remove(want[1])
        state["move"] = None
        out("ok" if state["ready"] else "ready")
        state["ready"] = True


def move_timeout():
    state["move"] = None
    out("err the stream never showed the pointer there; it is at %s" % (state["cursor"],))
    return False


def move(x, y):
    if node is None:
        cx, cy = state["cursor"]
        rd.NotifyPointerMotion(session, opts, float(x - cx), float(y - cy))
        state["cursor"] = (x, y)
        out("ok")
        return
    rd.NotifyPointerMotionAbsolute(session, opts, node, float(x), float(y))
    state["move"] = ((x, y), GLib.timeout_add(3000, move_timeout))
    reply_move()


def on_truth(fd, cond):
    data = os.read(fd, 65536) if cond & GLib.IO_IN else b""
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
    return True


def handle(line):
    f = line.split()
    if not f:
        return
    try:
        if f[0] == "m":
            move(int(f[1]), int(f[2]))
        elif f[0] == "b":
            rd.NotifyPointerButton(session, opts, int(f[1]), dbus.UInt32(int(f[2])))
            out("ok")
        elif f[0] == "k":
            rd.NotifyKeyboardKeysym(session, opts, int(f[1], 0), dbus.UInt32(int(f[2])))
            out("ok")
        else:
            out("err unknown command")
    except (dbus.DBusException, ValueError, IndexError) as e:
        out("err", str(e).replace("\n", " "))


def on_stdin(fd, cond):
    data = os.read(fd, 4096) if cond & GLib.IO_IN else b""
    if not data:
        loop.quit()
        return False
    state["in"] += data
    while b"\n" in state["in"]:
        line, state["in"] = state["in"].split(b"\n", 1)
        handle(line.decode())
    return True


truth = None
if node is not None:
    truth = subprocess.Popen([sys.argv[1], str(int(node))], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    GLib.io_add_watch(truth.stdout.fileno(), GLib.IO_IN | GLib.IO_HUP, on_truth)
    # kwin sends a stream's first buffer on the first pointer move.
    GLib.timeout_add(300, lambda: move(1, 1) and False)
else:
    # The screen holds the pointer: far enough up and left, it is at 0, 0.
    rd.NotifyPointerMotion(session, opts, -100000.0, -100000.0)
    state["cursor"] = (0, 0)
    state["ready"] = True
    out("ready nocast")
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_stdin)
loop.run()
try:
    dbus.Interface(bus.get_object("org.freedesktop.portal.Desktop", session), "org.freedesktop.portal.Session").Close()
except dbus.DBusException:
    pass
if truth is not None and truth.poll() is None:
    truth.terminate()
    truth.wait(3)
