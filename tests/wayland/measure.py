"""Figures for the program in the headless GNOME session (not a test):
latency from a real pointer move to the new position on the program's
window, and the program's CPU and wake-ups with the pointer still and moving.
  GLIMMET_EXE=build/glimmet WL_TRUTH=... WL_SCENE=... WL_XWINDOW=... python3 measure.py"""
import os
import shutil
import statistics
import time

import dialog
from session import Session, wait_for
import test_session as T

B = os.environ


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wakeups(pid):
    """Context switches of all the process's threads: each wake-up makes one."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                total += sum(int(l.split()[1]) for l in f if "ctxt_switches" in l)
        except OSError:
            pass
    return total


def main():
    s = Session({k: B["WL_" + k.upper()] for k in ("truth", "scene", "xwindow")})
    try:
        app = os.path.join(s.tmp, "app")
        os.mkdir(app)
        shutil.copy2(B["GLIMMET_EXE"], os.path.join(app, "glimmet"))
        os.chown(app, s.user.pw_uid, s.user.pw_gid)
        prog = s.spawn("glimmet", [os.path.join(app, "glimmet")])
        wait_for("the window", lambda: s.window(T.TITLE), timeout=15)
        dialog.answer(s, 1, T.TITLE)
        x, y, _, _ = s.window(T.TITLE)
        line = (x + 60, y + 36, 69, 13)
        s.move(10, 10)
        time.sleep(1)

        # Latency: move, then watch the position line on the compositor's own cast.
        lat = []
        for i in range(60):
            before = s.digest(*line)
            t0 = time.monotonic()
            s.move(100 + (i % 2) * 300 + i, 200 + i)
            try:
                wait_for("a new position line", lambda: s.digest(*line) != before, timeout=2, interval=0.001)
                lat.append((time.monotonic() - t0) * 1000)
            except AssertionError:
                pass
            time.sleep(0.05)
        print("pointer move -> new position on screen: n=%d median %.1f ms, p95 %.1f ms (includes the test cast's "
              "own frame delivery)" % (len(lat), statistics.median(lat), sorted(lat)[int(len(lat) * 0.95) - 1]))

        # CPU, pointer still.
        time.sleep(1)
        c0, w0, t0 = cpu_seconds(prog.pid), wakeups(prog.pid), time.monotonic()
        time.sleep(10)
        still = (cpu_seconds(prog.pid) - c0) / (time.monotonic() - t0) * 100
        still_w = (wakeups(prog.pid) - w0) / (time.monotonic() - t0)
        # CPU, pointer moving at about 60 moves a second.
        c0, w0, t0 = cpu_seconds(prog.pid), wakeups(prog.pid), time.monotonic()
        n = 0
        while time.monotonic() - t0 < 10:
            s.command("m %d %d" % (100 + n % 500, 100 + (n // 500) % 400))
            n += 1
            time.sleep(1 / 60)
        moving = (cpu_seconds(prog.pid) - c0) / (time.monotonic() - t0) * 100
        moving_w = (wakeups(prog.pid) - w0) / (time.monotonic() - t0)
        print("program CPU: pointer still %.2f %% of a core, moving (%d moves in 10 s) %.2f %%" % (still, n, moving))
        print("program wake-ups a second (all threads): pointer still %.1f (target <= 5), moving %.1f"
              % (still_w, moving_w))
    finally:
        s.close()


if __name__ == "__main__":
    main()
