"""The program against displays it can't use or that go away, and against
signals that arrive while a box is open."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from desktop import EXE, Desktop, wait_for

RED = (255, 0, 0)


def start_xvfb(*server_args):
    """An X server with the given screen options on a display of its own;
    (process, display name)."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-ac", "-noreset"]
                            + list(server_args), pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        proc.wait()
        raise unittest.SkipTest("Xvfb did not start with %s" % (server_args,))
    return proc, ":" + number


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_refused(test, display, timeout=20):
    """Runs the program on a display it must refuse: status 1, one line on
    stderr, nothing else. The line."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display is not None:
        env["DISPLAY"] = display
    try:
        r = subprocess.run([EXE], env=env, cwd="/", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        test.fail("still running after %d s on DISPLAY=%r" % (timeout, display))
    err = r.stderr.decode(errors="replace")
    test.assertEqual(r.returncode, 1, "DISPLAY=%r: status %d (a negative one is a signal), stderr: %r"
                     % (display, r.returncode, err))
    test.assertEqual(r.stdout, b"")
    lines = err.splitlines()
    test.assertEqual(len(lines), 1, "one line: %r" % err)
    test.assertTrue(lines[0].startswith("Morvent Glimmet "), lines[0])
    return lines[0]


class DyingDisplayTest(unittest.TestCase):
    def test_program_ends_when_the_x_server_goes_away(self):
        d = Desktop(800, 600)
        try:
            app = d.start()
            d.xvfb.kill()
            d.xvfb.wait()
            deadline = time.monotonic() + 10
            while app.proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIsNotNone(app.proc.poll(), "still running 10 s after the display died")
            self.assertFalse(os.path.exists(app.ini), "no position can be stored without a display")
        finally:
            d.close()


class BadDisplayTest(unittest.TestCase):
    def test_every_display_it_cant_open_gives_status_1_and_one_line(self):
        server, live = start_xvfb("-screen", "0", "640x480x24")  # one screen, number 0
        self.addCleanup(stop, server)
        cases = [
            ("not_set", None),
            ("empty", ""),
            ("no_server_there", ":64999"),
            ("not_a_display_name", "no:such:display"),
            # A live server asked for a screen it doesn't have.
            ("screen_7_of_a_one_screen_server", live + ".7"),
            ("screen_1_of_a_one_screen_server", live + ".1"),
        ]
        for name, display in cases:
            with self.subTest(name):
                line = run_refused(self, display)
                if display and display.startswith(live + "."):
                    self.assertIn("no such screen", line)


class ScreenVisualTest(unittest.TestCase):
    """Screens whose pixels aren't colours (colour-mapped) or are too shallow:
    the toolkit would paint a window that stays blank."""

    def test_screens_without_true_colour_are_refused_with_a_message(self):
        cases = [
            ("8_bit_pseudocolor", ["-screen", "0", "640x480x8"], "8-bit PseudoColor"),
            ("8_bit_truecolor", ["-cc", "4", "-screen", "0", "640x480x8"], "8-bit TrueColor"),
            ("24_bit_directcolor", ["-cc", "5", "-screen", "0", "640x480x24"], "24-bit DirectColor"),
        ]
        for name, args, what in cases:
            with self.subTest(name):
                server, display = start_xvfb(*args)
                try:
                    line = run_refused(self, display)
                finally:
                    stop(server)
                self.assertIn(what, line)

    def test_16_bit_true_colour_shows_the_window_and_exact_colours(self):
        d = Desktop(800, 600, depth=16)
        self.addCleanup(d.close)
        d.paint_root([(100, 100, 100, 100, RED)])
        app = d.start()
        left, top, _, _ = app.geometry()
        d.move(150, 150)
        wait_for("the swatch red", lambda: d.pixel(left + 28, top + 28) == RED, timeout=10)
        self.assertEqual(app.copy("ctrl+F1"), "255,0,0")


def unwritable_folder(d, name):
    """A folder with the program in it that the program's user can't write,
    and that user: root bypasses permissions, so root runs it as nobody."""
    folder = os.path.join(d.tmp, name)
    os.makedirs(folder)
    shutil.copy(EXE, os.path.join(folder, "glimmet"))
    os.chmod(os.path.join(folder, "glimmet"), 0o755)
    os.chmod(folder, 0o555)
    return folder, ("nobody" if os.geteuid() == 0 else None)


class SignalWhileBoxTest(unittest.TestCase):
    """A logout or kill ends the program at once, also while a box waits for
    an answer nobody may give."""

    SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        os.chmod(cls.d.tmp, 0o755)  # nobody reaches the folders below

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def start(self, folder, user=None):
        app = self.d.start(folder, user=user, wait=False)
        self.addCleanup(app.stop)
        return app

    def assert_ends_at_once(self, app, what):
        try:
            rc = app.wait_exit(10)
        except AssertionError:
            self.fail("still running 10 s after the signal, " + what)
        self.assertGreaterEqual(rc, 0, "killed by the signal instead of ending")

    def test_help_box_open_the_program_ends_and_stores_its_position(self):
        apps = []
        for i, sig in enumerate(self.SIGNALS):
            folder = os.path.join(self.d.tmp, "help-%s" % sig.name)
            os.makedirs(folder)
            with open(os.path.join(folder, "glimmet.ini"), "w") as f:
                f.write("[Pos]\nTop=%d\nLeft=100\n" % (50 + 220 * i))
            apps.append(self.start(folder))
        for app in apps:
            app.wait_window()
        places = [app.geometry()[:2] for app in apps]
        for app in apps:
            app.activate()
            self.d.key("F1")
            wait_for("the help box", lambda: app.windows("Help"), timeout=10)
        for sig, app in zip(self.SIGNALS, apps):
            app.signal(sig)
        for sig, app, (left, top) in zip(self.SIGNALS, apps, places):
            with self.subTest(sig.name):
                self.assert_ends_at_once(app, "with the help box open")
                with open(app.ini) as f:
                    self.assertEqual(f.read(), "[Pos]\nTop=%d\nLeft=%d\n" % (top, left))

    def test_warning_box_open_the_program_ends(self):
        for sig in self.SIGNALS:
            with self.subTest(sig.name):
                folder, user = unwritable_folder(self.d, "warning-%s" % sig.name)
                app = self.start(folder, user)
                app.wait_window()
                app.activate()
                self.d.key("Escape")
                wait_for("the warning box", lambda: app.windows("Warning"), timeout=10)
                app.signal(sig)
                self.assert_ends_at_once(app, "with the warning box open")
                self.assertEqual(sorted(os.listdir(folder)), ["glimmet"])

    def test_ended_by_a_signal_with_nowhere_to_store_it_shows_no_box(self):
        # Whoever sent the signal is ending the program, a logout perhaps:
        # a box there would hold that up with nobody to answer it.
        folder, user = unwritable_folder(self.d, "signalled")
        app = self.start(folder, user)
        app.wait_window()
        app.signal(signal.SIGTERM)
        boxes = set()
        wait_for("the program ended", lambda: boxes.update(app.windows("Warning")) or not app.running(),
                 timeout=10)
        self.assertEqual(boxes, set(), "a warning box")
        self.assertGreaterEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
