"""Figures for the program under the headless Sway (not a test): its CPU and
wake-ups with the pointer still and moving, and how soon a move shows on
its window's position line.
  GLIMMET_EXE=build/glimmet WL_TEXT=... WL_XWINDOW=... WLR_VPOINTER=... python3 measure.py"""
import os
import statistics
import time

import test_sway as T


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    T.SwaySession.setUpClass()
    case = T.SwaySession("test_1_values_follow_the_pointer_on_both_outputs")
    s, prog = case.s, case.prog
    try:
        case.shows(10, 10)
        # Latency: move, then read the line from the window until it follows.
        lat = []
        for i in range(30):
            x, y = 100 + (i % 2) * 300 + i, 200 + i
            t0 = time.monotonic()
            s.move(x, y)
            try:
                T.wait_for("the line", lambda: case.says(T.position(x, y), None, T.rivals(x, y)), timeout=2,
                           interval=0.001)
                lat.append((time.monotonic() - t0) * 1000)
            except AssertionError:
                pass
        print("pointer move -> new position on the window: n=%d median %.1f ms (includes a swaymsg and a window "
              "grab, ~20 ms)" % (len(lat), statistics.median(lat)))
        time.sleep(1)
        c0, w0, t0 = cpu_seconds(prog.pid), case.wakeups(), time.monotonic()
        time.sleep(10)
        still = (cpu_seconds(prog.pid) - c0) / (time.monotonic() - t0) * 100
        still_w = (case.wakeups() - w0) / (time.monotonic() - t0)
        c0, w0, t0 = cpu_seconds(prog.pid), case.wakeups(), time.monotonic()
        n = 0
        while time.monotonic() - t0 < 10:
            s.move(100 + n % 500, 100 + (n // 500) % 400)
            n += 1
            time.sleep(1 / 60)
        moving = (cpu_seconds(prog.pid) - c0) / (time.monotonic() - t0) * 100
        moving_w = (case.wakeups() - w0) / (time.monotonic() - t0)
        print("program CPU: pointer still %.2f %% of a core, moving (%d moves in 10 s) %.2f %%" % (still, n, moving))
        print("program wake-ups a second (all threads): pointer still %.1f, moving %.1f" % (still_w, moving_w))
    finally:
        T.SwaySession.tearDownClass()


if __name__ == "__main__":
    main()
