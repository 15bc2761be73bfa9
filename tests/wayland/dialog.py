"""The desktop's share dialog, found in a picture of the screen as a person
finds it, whatever its size and place: the light box over the dark desktop,
in its header the blue Share button at the end and Cancel at the start,
below them the monitors by their names."""
import os
import re
import time

from session import wait_for


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise AssertionError("not an 8-bit PPM picture: %s" % path)
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def light(c):
    return min(c) >= 0xC8


def blue(c):  # the suggested button, enabled or not
    return c[2] >= 0xC0 and c[2] - c[0] >= 0x40


def strong_blue(c):  # enabled
    return blue(c) and c[0] < 0x70


class Dialog:
    """What a picture shows of the dialog; None from look() when none shows.
    share is None while the dialog is in the background."""

    def __init__(self, box, share, enabled, cancel, rows):
        self.box, self.share, self.enabled, self.cancel, self.rows = box, share, enabled, cancel, rows


def look_at(path, skip=None, offset=(0, 0)):
    """The dialog in a picture of one monitor at offset; skip: a rectangle
    (x, y, w, h, in the picture's coordinates) that is not the dialog (the
    program's own light window)."""
    w, h, px = read_ppm(path)

    def at(x, y):
        i = 3 * (y * w + x)
        return px[i], px[i + 1], px[i + 2]

    def skipped(x, y):
        return skip is not None and skip[0] <= x < skip[0] + skip[2] and skip[1] <= y < skip[1] + skip[3]
    step = 4
    pts = [(x, y) for y in range(0, h, step) for x in range(0, w, step) if light(at(x, y)) and not skipped(x, y)]
    if len(pts) < 2000:  # a box of about 180 x 180 at the least
        return None
    x0, x1 = min(p[0] for p in pts), max(p[0] for p in pts)
    y0, y1 = min(p[1] for p in pts), max(p[1] for p in pts)
    # The header: the top rows of the box.
    ox, oy = offset
    band = [(x, y) for y in range(y0, min(y0 + 60, h)) for x in range(x0, min(x1 + step, w)) if blue(at(x, y))]
    if len(band) < 200:
        # Another window has the keys: the dialog draws its header faded.
        return Dialog((x0 + ox, y0 + oy, x1 - x0, y1 - y0), None, False, None, [])
    sx = (min(p[0] for p in band) + max(p[0] for p in band)) // 2
    sy = (min(p[1] for p in band) + max(p[1] for p in band)) // 2
    enabled = sum(1 for p in band if strong_blue(at(*p))) * 2 > len(band)
    # Cancel: along the same row from the box's left edge, the first thing
    # unlike the header's own colour, up to where that colour comes back.
    left = x0
    while left > 0 and light(at(left - 1, sy)):
        left -= 1
    bg = at(left + 3, sy)

    def unlike(c):
        return max(abs(a - b) for a, b in zip(c, bg)) > 6
    x = left + 3
    while x < sx and not unlike(at(x, sy)):
        x += 1
    c0 = x
    while x < sx and unlike(at(x, sy)):
        x += 1
    # (the label's letters lie inside: the run ends only on the header's colour
    # over several pixels)
    while x < sx:
        if all(not unlike(at(x + i, sy)) for i in range(4)):
            break
        x += 1
    cancel = ((c0 + x) // 2, sy)
    # The monitors: their names, the dark words below the box's check box
    # (its "remember" choice, the first blue below the header).
    top = next((y for y in range(sy + 20, y1) if any(blue(at(x, y)) for x in range(x0, x1, 2))), None)
    rows = []
    if top is not None:
        start = top + 30  # below the check box's line
        dark = {y: [x for x in range(x0, x1) if max(at(x, y)) < 0x80 and not skipped(x, y)]
                for y in range(start, y1)}
        # Words: runs of rows with dark pixels, split where columns lie apart.
        y = start
        while y < y1:
            if not dark[y]:
                y += 1
                continue
            ys = []
            while y < y1 and dark[y]:
                ys.append(y)
                y += 1
            xs = sorted({x for r in ys for x in dark[r]})
            group = [xs[0]]
            for x in xs[1:] + [None]:
                if x is not None and x - group[-1] <= 20:
                    group.append(x)
                    continue
                # A name, not a bar or an edge: a word's width, a line's height.
                py = [r for r in ys if any(group[0] <= px <= group[-1] for px in dark[r])]
                if 20 <= group[-1] - group[0] <= 200 and 6 <= py[-1] - py[0] + 1 <= 30:
                    rows.append(((group[0] + group[-1]) // 2, (py[0] + py[-1]) // 2))
                if x is not None:
                    group = [x]
    return Dialog((x0 + ox, y0 + oy, x1 - x0, y1 - y0), (sx + ox, sy + oy), enabled, (cancel[0] + ox, cancel[1] + oy),
                  [(x + ox, y + oy) for x, y in rows])


def look(s, title):
    """The dialog on the session's first monitor, seen anew: the pointer
    is moved off it first (a button under it looks otherwise); the window
    of that title is not taken for it."""
    skip = s.window(title)
    s.move(5, 5)
    s.move(6, 5)
    time.sleep(0.1)
    path = os.path.join(s.logs, "dialog.ppm")
    s.dump(path)
    return look_at(path, skip)


def answer(s, monitors, title):
    """Shares that many monitors of those listed, or cancels (0)."""
    d = wait_for("the share dialog", lambda: look(s, title), timeout=15)
    if not d.enabled:
        # In the background it draws its header faded, Share as if off: a
        # click on its title brings it to the front.
        x, y, w, _ = d.box
        s.click(x + w // 2, y + 10)
        d = wait_for("the share dialog in front", lambda: (lambda n: n if n and n.share else None)(look(s, title)),
                     timeout=5)
        try:
            d = wait_for("Share enabled", lambda: (lambda n: n if n and n.enabled else None)(look(s, title)),
                         timeout=1.5)
        except AssertionError:
            pass  # off indeed: no monitor chosen yet
    if monitors == 0:
        s.click(*d.cancel)
    else:
        # One monitor may come already chosen, and a click would un-choose it.
        if not (d.enabled and monitors == 1):
            for row in d.rows[:monitors]:
                s.click(*row)
            d = wait_for("Share enabled", lambda: (lambda n: n if n and n.enabled else None)(look(s, title)),
                         timeout=5)
        s.click(*d.share)
    wait_for("the dialog gone", lambda: look(s, title) is None, timeout=10)
