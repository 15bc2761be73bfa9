"""The zoom in a headless GNOME session: its squares come from the screen
cast's kept frame, around the real pointer, and follow it."""
import unittest

import test_session
from session import wait_for

TITLE = test_session.TITLE
FACE, SIDE = 154, 135
BG, PATCH = "204060", "E0A010"
PATCH_RECT = (400, 300, 3, 2)  # x, y, w, h: smaller than the zoom, so its edges show


def scene_at(x, y):
    px, py, pw, ph = PATCH_RECT
    return PATCH if px <= x < px + pw and py <= y < py + ph else BG


class ZoomSession(test_session.ProgramInSession):
    dialog_shown = test_session.WaylandSession.dialog_shown
    answer = test_session.WaylandSession.answer

    def zoom_matches(self, px, py):
        x, y, _, _ = self.s.window(TITLE)
        # Each square's middle, read from the compositor's own cast.
        for r, c in ((0, 0), (7, 7), (7, 6), (7, 8), (6, 7), (8, 7), (7, 9), (14, 14), (3, 11)):
            if self.s.pixel(x + 9 * c + 4, y + FACE + 9 * r + 4) != scene_at(px - 7 + c, py - 7 + r):
                return False
        return True

    def test_zoom_follows_the_pointer_from_the_stream(self):
        # Clear of the share dialog, which the window would lie above.
        self.write_ini("[Pos]\nTop=100\nLeft=860\n[View]\nZoom=1\n")
        self.start()
        self.answer(share=True)
        scene = self.s.spawn("scene", [self.s.helpers["scene"], BG] + [str(v) for v in PATCH_RECT] + [PATCH])
        try:
            wait_for("the Wayland scene", lambda: self.s.fresh_pixel(600, 200) == BG, timeout=10)
            x, y, w, h = self.s.window(TITLE)
            self.assertEqual((w, h), (SIDE, FACE + SIDE))
            for px, py in ((401, 300), (399, 302), (405, 296)):
                self.s.move(px, py)
                wait_for("the zoom around %d,%d" % (px, py), lambda: self.zoom_matches(px, py), timeout=5)
        finally:
            scene.terminate()
            scene.wait(5)


def load_tests(loader, tests, pattern):
    # The session's own cases run in their own test.
    return loader.loadTestsFromTestCase(ZoomSession)


if __name__ == "__main__":
    unittest.main()
