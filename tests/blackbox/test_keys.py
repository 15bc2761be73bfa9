"""The copy keys under real window managers with their desktops' default
shortcuts: every value is copied by a key the help box names, no workspace
switches on the way, the help marks the keys the desktop takes, and a copy
shows a short sign on its line that leaves everything else as it was."""
import json
import os
import re
import subprocess
import unittest

import colours
from colours import COPIES, RED
from desktop import Desktop, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own interpreter, where its python3-pyatspi is installed.
SYSTEM_PYTHON = "/usr/bin/python3"
# The value each line shows over red, by the line's name in the help.
VALUES = {name: COPIES[RED][key] for name, key in
          [("RGB", "ctrl+F1"), ("HSB", "ctrl+F2"), ("CMYK", "ctrl+F3"), ("Lab", "ctrl+F4"), ("HTML", "ctrl+c")]}
# Where the help lists the copies: its order, the action table's.
ORDER = ["HTML", "RGB", "HSB", "CMYK", "Lab"]
# KDE Plasma and XFCE switch workspaces with Ctrl+F1 to Ctrl+F4 by default.
WORKSPACE_KEYS = {"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4"}
TEAL = (0x26, 0x93, 0xAA)
# The sign's bar below the RGB value, in window coordinates (96 dpi).
RGB_SIGN = (44, 74, 85, 2)
# A pixel inside the swatch, in the window at 96 dpi.
SWATCH_MIDDLE = (28, 28)


def xdotool_key(key):
    """"Ctrl+F1" as xdotool names it."""
    mods, _, name = key.rpartition("+")
    return (mods.lower() + "+" if mods else "") + (name.lower() if len(name) == 1 else name)


def parse_help(text):
    """{line name: (usable keys, keys marked as the desktop's)} from the
    help's copy lines."""
    copies = {}
    for name, keys in re.findall(r"^Copy (\w+) - (.+?)\s*$", text, re.M):
        m = re.fullmatch(r"(.+) \(taken by the desktop: use (.+)\)", keys)
        if m:
            copies[name] = (m.group(2).split(" or "), m.group(1).split(" or "))
        elif keys.endswith("(both taken by the desktop)"):
            copies[name] = ([], keys.rsplit(" (", 1)[0].split(" or "))
        else:
            copies[name] = (keys.split(" or "), [])
    return copies


class KeysUnderAWindowManager:
    """The tests, run under each window manager by the classes below."""
    WM = None
    HELD = set()  # the keys the desktop takes for itself

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768, window_manager=cls.WM, workspaces=4)
        try:
            # The help box is read as a screen reader reads it.
            cls.d.enable_screen_reader()
            # A window, not the root: compositors draw no root background.
            cls.red = cls.d.show_patch(100, 100, 100, 100, RED)
            cls.app = cls.d.start()
            cls.d.move(*cls.red)
        except BaseException:
            cls.d.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def setUp(self):
        self.assertTrue(self.app.running(), "the program ended in an earlier test")
        self.assertEqual(self.d.current_workspace(), 0)

    def box_text(self):
        """The text of the program's object that holds the help's copy lines."""
        r = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), str(self.app.pid)],
                           env=self.d.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if r.returncode != 0:
            return None
        for o in json.loads(r.stdout):
            for t in (o["text"], o["name"]):
                if t and "Copy RGB" in t:
                    return t
        return None

    def help_text(self):
        """The help box's text, read while it is open (box_text says how)."""
        self.app.activate()
        self.d.key("F1")
        wait_for("the help box", lambda: self.app.windows("Help"), timeout=10)
        try:
            return wait_for("the help's text", self.box_text, timeout=20)
        finally:
            for wid in self.app.windows("Help"):
                self.d.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)
                self.d.key("Return")
            wait_for("the help box closed", lambda: not self.app.windows("Help"), timeout=5)

    def test_every_value_copied_by_a_key_the_help_names_and_no_workspace_switched(self):
        held = self.HELD
        seen = []

        # The desktop's shortcut service may grab its keys a little after
        # the window manager is up: the help is read until it says so.
        def marked():
            seen[:] = [parse_help(self.help_text())]
            return seen[0] if {k for _, taken in seen[0].values() for k in taken} == held else None
        try:
            copies = wait_for("the help marking %s" % sorted(held), marked, timeout=60, interval=1)
        except AssertionError:
            self.fail("the help's copy lines: %s" % seen)
        self.assertEqual(list(copies), ORDER)
        for name in ORDER:
            usable, taken = copies[name]
            # Two keys each, one of them at least left to the program.
            self.assertEqual(len(usable) + len(taken), 2, name)
            self.assertTrue(usable, name)
            for key in usable:
                with self.subTest(line=name, key=key):
                    self.assertNotIn(key, held)
                    self.assertEqual(self.app.copy(xdotool_key(key)), VALUES[name])
                    self.assertEqual(self.d.current_workspace(), 0, "a workspace switched")
                    self.assertEqual(self.d.active_window(), self.app.wid)

    def test_the_marks_stay_with_caps_lock_and_num_lock_on(self):
        """The desktop grabs its keys with the locks on too, and the help
        asks as the keys would be pressed now."""
        def marks():
            return {k for _, taken in parse_help(self.help_text()).values() for k in taken}
        wait_for("the help marking %s" % sorted(self.HELD), lambda: marks() == self.HELD, timeout=60, interval=1)
        for locks in (["Caps_Lock"], ["Num_Lock"], ["Caps_Lock", "Num_Lock"]):
            with self.subTest(locks=locks):
                self.d.key(*locks)
                try:
                    for lock in locks:
                        name = lock.replace("_", " ")
                        wait_for(name + " on", lambda: re.search(name + r":\s+on", self.d.run(["xset", "q"])),
                                 timeout=5)
                    self.assertEqual(marks(), self.HELD)
                finally:
                    self.d.key(*locks)

    def window_image(self):
        left, top, w, h = self.app.geometry()
        return self.d.image(left, top, w, h)

    def test_a_copy_shows_a_short_sign_on_its_line_and_nothing_else_changes(self):
        self.d.move(*self.red)
        self.app.activate()
        # The window may answer the move a check period later: its swatch
        # red first, then two pictures alike.
        def still_on_red():
            a = self.window_image()
            return a if a[SWATCH_MIDDLE[1]][SWATCH_MIDDLE[0]] == RED and a == self.window_image() else None
        before = wait_for("a still window showing red", still_on_red)
        x, y, w, h = RGB_SIGN

        def sign_shown(rows):
            return all(rows[y + dy][x + dx] == TEAL for dy in range(h) for dx in range(w))
        during = None
        # On a loaded machine the sign may be gone before a screenshot is
        # taken: the key once more, as a person looking would.
        for _ in range(3):
            self.assertEqual(self.app.copy("ctrl+1"), VALUES["RGB"])
            try:
                during = wait_for("the sign", lambda: (lambda r: r if sign_shown(r) else None)(self.window_image()),
                                  timeout=2, interval=0.02)
                break
            except AssertionError:
                pass
        self.assertIsNotNone(during, "no sign seen after a copy")
        # Only the sign's pixels differ: no child moved, the values read
        # exactly as before.
        changed = {(c, r) for r, (a, b) in enumerate(zip(before, during)) for c, (p, q) in enumerate(zip(a, b))
                   if p != q}
        self.assertTrue(changed)
        self.assertLessEqual(changed, {(x + dx, y + dy) for dy in range(h) for dx in range(w)})
        # Gone again by itself.
        wait_for("the sign gone", lambda: self.window_image() == before, timeout=10)


class Openbox(KeysUnderAWindowManager, unittest.TestCase):
    WM = "openbox-defaults"


class Xfwm4(KeysUnderAWindowManager, unittest.TestCase):
    WM = "xfwm4"
    HELD = WORKSPACE_KEYS


class KWin(KeysUnderAWindowManager, unittest.TestCase):
    WM = "kwin"
    HELD = WORKSPACE_KEYS


if __name__ == "__main__":
    unittest.main()
