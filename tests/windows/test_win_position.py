"""Where glimmet.exe opens and what it stores in glimmet.ini beside itself:
the default place, stored values in every form, values beyond the screen,
the user's own folder when the program's can't take the file, and the
warning when the file can't be written anywhere."""
import glob
import os
import shutil
import subprocess
import unittest

from wine import HEIGHT, WIDTH, session, wait_for

DEFAULT = (WIDTH - 183, HEIGHT - 202)  # (left, top): 48 px from the bottom-right corner


def ini_lines(path):
    with open(path, "rb") as f:
        return [line for line in f.read().decode().splitlines() if line]


class PositionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = session()
        cls.d.paint_root([])
        cls.count = 0

    def folder(self, ini=None):
        PositionTest.count += 1
        folder = os.path.join(self.d.tmp, "pos%d" % self.count)
        os.makedirs(folder)
        if ini is not None:
            with open(os.path.join(folder, "glimmet.ini"), "wb") as f:
                f.write(ini.encode())
        return folder

    def start(self, folder):
        app = self.d.start(folder)
        self.addCleanup(app.stop)
        return app

    def escape(self, app):
        app.activate()
        self.d.key("Escape")
        self.assertEqual(app.wait_exit(), 0)

    def test_first_start_opens_at_the_default_place_and_escape_stores_where_it_was_left(self):
        folder = self.folder()
        app = self.start(folder)
        self.assertEqual(app.geometry()[:2], DEFAULT)
        self.assertFalse(os.path.exists(app.ini), "reading made the file")
        left, top = app.drag_by(-300, -200)
        self.escape(app)
        self.assertEqual(ini_lines(app.ini), ["[Pos]", "Top=%d" % top, "Left=%d" % left])
        self.assertEqual(self.start(folder).geometry()[:2], (left, top))

    def test_stored_values_place_the_window_and_come_back_at_exit(self):
        # (name, Top text, Left text, expected (left, top))
        cases = [
            ("decimal", "100", "200", (200, 100)),
            ("hex-forms", "0x1F", "$1F", (31, 31)),
            ("not-numbers", "abc", "", DEFAULT),
            ("at-the-far-edges", str(HEIGHT), str(WIDTH), DEFAULT),
        ]
        for name, top, left, want in cases:
            with self.subTest(name):
                folder = self.folder("; mine\r\n[Pos]\r\nTop=%s\r\nLeft=%s\r\n[Other]\r\nKey=v\r\n" % (top, left))
                app = self.start(folder)
                self.assertEqual(app.geometry()[:2], want)
                self.escape(app)
                self.assertEqual(ini_lines(app.ini), ["; mine", "[Pos]", "Top=%d" % want[1], "Left=%d" % want[0],
                                                      "[Other]", "Key=v"])

    def test_a_place_stays_where_the_monitor_shows_enough_to_drag_it(self):
        # Unmanaged: openbox moves Wine's windows, placed without USPosition,
        # onto the screen, which Windows doesn't do.
        cases = [  # stored (Top, Left), where it opens (left, top)
            ((HEIGHT - 32, WIDTH - 32), (WIDTH - 32, HEIGHT - 32)),  # a 32 px corner
            ((-122, 100), (100, -122)),                              # its bottom 32 rows
            ((HEIGHT - 1, WIDTH - 1), DEFAULT),                      # one pixel
            ((-500, 100), DEFAULT),                                  # out of sight
            ((-70000, -40000), DEFAULT),
        ]
        self.d.set_managed(False)
        try:
            for (top, left), want in cases:
                with self.subTest(top=top, left=left):
                    app = self.start(self.folder("[Pos]\r\nTop=%d\r\nLeft=%d\r\n" % (top, left)))
                    self.assertEqual(app.geometry()[:2], want)
                    app.stop()
        finally:
            self.d.set_managed(True)

    def appdata_folder(self):
        """%APPDATA%\\Morvent in the prefix, as the Linux path."""
        roaming = [p for p in glob.glob(os.path.join(self.d.env["WINEPREFIX"], "drive_c", "users", "*",
                                                      "AppData", "Roaming")) if "/Public/" not in p]
        self.assertEqual(len(roaming), 1, roaming)
        return os.path.join(roaming[0], "Morvent")

    def test_a_folder_that_cant_take_the_file_keeps_it_in_appdata_or_warns(self):
        # Root writes anywhere; an immutable folder and file it can't.
        # (Wine shows no Program Files virtualisation: the write just fails.)
        # (name, INI beside, per-user folder writable, where it must be stored)
        morvent = self.appdata_folder()
        own = os.path.join(morvent, "Glimmet", "glimmet.ini")
        for name, ini, writable in [("no-file", None, True), ("stored-file", "[Pos]\r\nTop=100\r\nLeft=200\r\n", True),
                                    ("no-file-nowhere", None, False)]:
            with self.subTest(name):
                shutil.rmtree(morvent, ignore_errors=True)
                folder = self.folder(ini)
                self.d.start(folder, wait=False).stop()  # copies the program in
                paths = [folder] + ([os.path.join(folder, "glimmet.ini")] if ini else [])
                if not writable:
                    os.makedirs(morvent)
                    paths.append(morvent)
                if subprocess.run(["chattr", "+i"] + paths).returncode != 0:
                    self.skipTest("chattr +i doesn't work here")
                self.addCleanup(subprocess.run, ["chattr", "-i"] + paths, stderr=subprocess.DEVNULL)
                app = self.start(folder)
                self.assertEqual(app.geometry()[:2], (200, 100) if ini else DEFAULT, "the stored place is read")
                left, top = app.drag_by(-100, -50)
                app.activate()
                self.d.key("Escape")
                if ini is None and writable:
                    self.assertEqual(app.wait_exit(), 0)
                    self.assertEqual(app.windows("Warning"), [])
                    self.assertEqual(ini_lines(own), ["[Pos]", "Top=%d" % top, "Left=%d" % left])
                    self.assertEqual(self.start(folder).geometry()[:2], (left, top), "reopened from there")
                    self.assertEqual(os.listdir(folder), ["glimmet.exe"])
                    continue
                box = wait_for("the warning", lambda: app.windows("Warning"), timeout=10)
                self.assertEqual(len(box), 1)
                self.assertFalse(self.d.mapped(app.wid) if app.windows("Morvent Glimmet") else False,
                                 "the main window is gone first")
                self.d.run(["xdotool", "windowactivate", "--sync", str(box[0])], check=False)
                self.d.key("Return")
                self.assertEqual(app.wait_exit(), 0)
                if ini:
                    self.assertEqual(ini_lines(os.path.join(folder, "glimmet.ini")), ["[Pos]", "Top=100", "Left=200"])
                    self.assertFalse(os.path.exists(own), "stored in the user's folder instead")
                else:
                    self.assertFalse(os.path.exists(os.path.join(folder, "glimmet.ini")))
                subprocess.run(["chattr", "-i"] + paths)
        shutil.rmtree(morvent, ignore_errors=True)

if __name__ == "__main__":
    unittest.main()
