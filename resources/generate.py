#!/usr/bin/env python3
"""Draws every picture in this folder.

From the repository root (the script finds its own folder, so any working
directory will do):

    python3 resources/generate.py

Needs only the Python 3 standard library, plus ImageMagick's `convert` for the
JPEG (Python has no JPEG encoder). It takes a few seconds. The outputs are
committed beside this file; the build never runs it. The PNGs come out
byte-identical on every run; the JPEG is written with fixed settings and
`-strip`, so it is stable too as long as the ImageMagick/libjpeg versions are.

Outputs:
    background.jpg                        window backdrop, 135 x 154
    toolbar/{copy,minimize,help,close}.png  16 x 16 pixel art
    toolbar/{minimize,help,close}-{24,32}.png  the same buttons for scaled desktops
    icons/glimmet-{16,32,48,64}.png       application icon, anti-aliased
    icons/glimmet.svg                     the same icon as a vector drawing
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# --------------------------------------------------------------------------
# PNG writing
# --------------------------------------------------------------------------

def write_png(path, width, height, rgba):
    """rgba: flat list of (r, g, b, a) tuples, row-major, 8-bit each."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none; zlib does the work at this size
        for x in range(width):
            raw.extend(rgba[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    # No time, gamma or text chunks, so the bytes depend only on the pixels.
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def hex_rgb(s):
    s = s.lstrip("#")
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


# --------------------------------------------------------------------------
# Background
# --------------------------------------------------------------------------

BG_W, BG_H = 135, 154
BORDER = hex_rgb("#2693AA")
# Pinstripe levels, one per row, repeating every three rows.
STRIPES = (236, 252, 244)


def background_pixels():
    px = []
    for y in range(BG_H):
        for x in range(BG_W):
            if x in (0, BG_W - 1) or y in (0, BG_H - 1):
                px.append(BORDER)
            else:
                g = STRIPES[y % 3]
                px.append((g, g, g))
    return px


def make_background():
    out = os.path.join(HERE, "background.jpg")
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "background.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (BG_W, BG_H))
            f.write(bytes(c for p in background_pixels() for c in p))
        # Quality 100 and no chroma subsampling keep the one-pixel teal frame
        # and the pinstripes within a few levels after decoding; baseline
        # (non-interlaced) and stripped of metadata for stable bytes.
        subprocess.run(
            ["convert", ppm, "-quality", "100", "-sampling-factor", "1x1",
             "-interlace", "none", "-strip", out],
            check=True)


# --------------------------------------------------------------------------
# Toolbar pixel art
# --------------------------------------------------------------------------

TOOLBAR_COLOURS = {
    ".": None,                  # transparent
    "T": hex_rgb("#CDAE7E"),    # tan frame, lit edges
    "t": hex_rgb("#A9875A"),    # tan frame, shaded edges
    "c": hex_rgb("#BE9D6C"),    # tan frame, corner blend
    "W": hex_rgb("#FFFFFF"),    # face highlight
    "f": hex_rgb("#EAF1FB"),    # pale blue-white face
    "s": hex_rgb("#D3DFEE"),    # face shade along the lower right
    "D": hex_rgb("#1B3A8C"),    # dark-blue glyph
    # copy: pages
    "O": hex_rgb("#4B5D7D"),    # page outline
    "P": hex_rgb("#FFFFFF"),    # front page
    "B": hex_rgb("#E6ECF5"),    # back page
    "L": hex_rgb("#7F97BF"),    # lines of text
    "F": hex_rgb("#DCE4F0"),    # folded corner
    "m": hex_rgb("#9AABC6"),    # crease of the fold
}

FACE = [
    ".cTTTTTTTTTTTTc.",
    "cTWWWWWWWWWWWWtc",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "TWffffffffffffst",
    "cTssssssssssssst",
    ".cttttttttttttt.",
]

GLYPH_MINIMIZE = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "....DDDDDDDD....",
    "....DDDDDDDD....",
    "................",
    "................",
    "................",
    "................",
]

GLYPH_HELP = [
    "................",
    "................",
    "................",
    "......DDDD......",
    ".....DD..DD.....",
    ".....DD..DD.....",
    ".........DD.....",
    "........DD......",
    ".......DD.......",
    ".......DD.......",
    "................",
    ".......DD.......",
    ".......DD.......",
    "................",
    "................",
    "................",
]

GLYPH_CLOSE = [
    "................",
    "................",
    "................",
    "................",
    "....DD....DD....",
    ".....DD..DD.....",
    "......DDDD......",
    ".......DD.......",
    ".......DD.......",
    "......DDDD......",
    ".....DD..DD.....",
    "....DD....DD....",
    "................",
    "................",
    "................",
    "................",
]

COPY = [
    ".OOOOOOOO.......",
    ".OBBBBBBO.......",
    ".OBLLLLBO.......",
    ".OBBBBBBO.......",
    ".OBLLOOOOOOO....",
    ".OBBBOPPPPPmO...",
    ".OBLLOPLLLPmFO..",
    ".OBBBOPPPPPmmmO.",
    ".OBLLOPLLLLPPPO.",
    ".OBBBOPPPPPPPPO.",
    ".OOOOOPLLLLLLPO.",
    ".....OPPPPPPPPO.",
    ".....OPLLLLLLPO.",
    ".....OPPPPPPPPO.",
    ".....OOOOOOOOOO.",
    "................",
]


def pixel_art(*layers):
    px = [(0, 0, 0, 0)] * 256
    for layer in layers:
        assert len(layer) == 16 and all(len(r) == 16 for r in layer)
        for y, row in enumerate(layer):
            for x, ch in enumerate(row):
                c = TOOLBAR_COLOURS[ch]
                if c is not None:
                    px[y * 16 + x] = c + (255,)
    return px


def make_toolbar():
    d = os.path.join(HERE, "toolbar")
    write_png(os.path.join(d, "copy.png"), 16, 16, pixel_art(COPY))
    write_png(os.path.join(d, "minimize.png"), 16, 16, pixel_art(FACE, GLYPH_MINIMIZE))
    write_png(os.path.join(d, "help.png"), 16, 16, pixel_art(FACE, GLYPH_HELP))
    write_png(os.path.join(d, "close.png"), 16, 16, pixel_art(FACE, GLYPH_CLOSE))
    # The buttons' images on scaled desktops (150 % and 200 %), drawn at
    # their own size rather than enlarged. The copy image is shown by no
    # control and has none.
    for size in LARGE_TOOLBAR_SIZES:
        for name in ("minimize", "help", "close"):
            write_png(os.path.join(d, "%s-%d.png" % (name, size)), size, size, large_button(name, size))


# --------------------------------------------------------------------------
# Toolbar images at 24 and 32 pixels
#
# The same button face, drawn for the size: the frame, highlight and shade
# are whole pixels wide (1 at 24, 2 at 32), so their edges are sharp; the
# glyphs are shapes in the 16-unit design of the small images, scaled and
# anti-aliased, with their straight edges on whole pixels.
# --------------------------------------------------------------------------

LARGE_TOOLBAR_SIZES = (24, 32)


def button_face(n):
    """The face of an n x n button: rows of colour keys as in FACE."""
    k = max(1, n // 16)

    def key(x, y):
        left, top, right, bottom = x < k, y < k, x >= n - k, y >= n - k
        # The outer corners are cut away, their neighbours blended.
        if (left or right) and (top or bottom):
            return "."
        near_x = x < 2 * k or x >= n - 2 * k
        near_y = y < 2 * k or y >= n - 2 * k
        if (left or right) and near_y or (top or bottom) and near_x:
            if (right and y < 2 * k) or (bottom and x >= n - 2 * k):
                return "t" if not (right and bottom) else "c"
            return "c" if not (top and right) else "t"
        if top or left:
            return "T"
        if bottom or right:
            return "t"
        # The ring inside the frame: highlight up and left, shade down and
        # right; its corners round the frame off.
        in_left, in_top = x < 2 * k, y < 2 * k
        in_right, in_bottom = x >= n - 2 * k, y >= n - 2 * k
        if (in_left or in_right) and (in_top or in_bottom):
            if in_right and in_bottom:
                return "s"
            return "t" if in_right else "T"
        if in_top or in_left:
            return "W"
        if in_bottom or in_right:
            return "s"
        return "f"

    return [[key(x, y) for x in range(n)] for y in range(n)]


def sd_box(x0, y0, x1, y1):
    """An axis-aligned box, inside < 0 (exact outside, as needed here)."""
    def f(x, y):
        dx = max(x0 - x, x - x1)
        dy = max(y0 - y, y - y1)
        if dx <= 0 or dy <= 0:
            return max(dx, dy)
        return math.hypot(dx, dy)
    return f


def sd_arc(cx, cy, r, w, a0, a1):
    """A stroke of width w along a circle of radius r from angle a0 to a1
    (degrees, clockwise on screen from the +x axis), with round ends."""
    def point(a):
        return cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))

    ends = [point(a0), point(a1)]

    def f(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        lo, hi = a0 % 360, (a0 % 360) + ((a1 - a0) % 360)
        if lo <= a <= hi or lo <= a + 360 <= hi:
            return abs(math.hypot(x - cx, y - cy) - r) - w / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - w / 2
    return f


def glyph_shapes(name, n):
    """The glyph's shapes in pixels of an n x n image."""
    s = n / 16.0
    snap = lambda v: round(v * s)
    w = 2 * s * 0.95  # the small images' strokes are two pixels wide
    if name == "minimize":
        return [sd_box(snap(4), snap(9), snap(12), snap(9) + max(2, round(2 * s)))]
    if name == "close":
        return [sd_capsule(4.9 * s, 4.9 * s, 11.1 * s, 11.1 * s, w / 2),
                sd_capsule(11.1 * s, 4.9 * s, 4.9 * s, 11.1 * s, w / 2)]
    # help: a hook over a short stem, and the dot beneath
    cx, cy, r = 8.0 * s, 6.0 * s, 2.0 * s
    hook_end = (cx + r * math.cos(math.radians(70)), cy + r * math.sin(math.radians(70)))
    dot = max(2, round(2 * s))
    return [sd_arc(cx, cy, r, w, 180, 70),
            sd_capsule(hook_end[0], hook_end[1], 8.0 * s, 9.6 * s, w / 2),
            sd_box(snap(8) - dot // 2, snap(11), snap(8) - dot // 2 + dot, snap(11) + dot)]


def large_button(name, n, ss=8):
    face = button_face(n)
    shapes = glyph_shapes(name, n)
    glyph = TOOLBAR_COLOURS["D"]
    offs = [(i + 0.5) / ss for i in range(ss)]
    px = []
    for y in range(n):
        for x in range(n):
            c = TOOLBAR_COLOURS[face[y][x]]
            if c is None:
                px.append((0, 0, 0, 0))
                continue
            cover = sum(1 for oy in offs for ox in offs
                        if any(f(x + ox, y + oy) <= 0 for f in shapes)) / (ss * ss)
            px.append(tuple(round(glyph[i] * cover + c[i] * (1 - cover)) for i in range(3)) + (255,))
    return px


# --------------------------------------------------------------------------
# Application icon
#
# One description of the drawing feeds both the supersampling rasteriser and
# the SVG writer, so the PNGs and the vector file cannot drift apart. Every
# shape is a circle, a capsule (a line with round ends) or a convex polygon;
# outlined shapes get their outline as the same shape grown outwards, painted
# first, which SVG expresses without any transforms.
# --------------------------------------------------------------------------

def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def sd_capsule(ax, ay, bx, by, r):
    return lambda x, y: seg_dist(x, y, ax, ay, bx, by) - r


def sd_convex(points):
    """Exact distance to a convex polygon given in either winding order."""
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1]
               for i in range(n))
    if area < 0:
        points = points[::-1]  # clockwise on screen (y down)
    edges = []
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        ln = math.hypot(x1 - x0, y1 - y0)
        nx, ny = (y1 - y0) / ln, -(x1 - x0) / ln  # outward normal
        edges.append((x0, y0, x1, y1, nx, ny, nx * x0 + ny * y0))

    def f(x, y):
        inside = max(nx * x + ny * y - c for _, _, _, _, nx, ny, c in edges)
        if inside <= 0:
            return inside
        # Outside: true distance, so grown corners come out round as in SVG.
        return min(seg_dist(x, y, x0, y0, x1, y1) for x0, y0, x1, y1, _, _, _ in edges)
    return f


def sdf(prim):
    kind, args = prim[0], prim[1:]
    if kind == "circle":
        return sd_circle(*args)
    if kind == "capsule":
        return sd_capsule(*args)
    return sd_convex(args[0])


YELLOW, YELLOW_EDGE = "#FFCC1F", "#B8860B"
BLUE, BLUE_EDGE = "#2F86E8", "#174E9C"
TEAL, TEAL_EDGE, TEAL_SHINE = "#17A5A0", "#0B5E5E", "#7FD9D0"
COLLAR, COLLAR_EDGE = "#5B6470", "#2A3038"
GLASS, GLASS_EDGE = "#EAF6FA", "#3A4756"


def icon_groups(size):
    """Returns (outline width, groups) in a 64-unit square.

    Each group is (comment, fill, outline colour or None, opacity, shapes);
    a group's outlines are all painted before its fills so that touching
    pieces (glass barrel and tip) read as one outlined body.
    """
    s = size / 64.0
    # Outlines stay about a pixel wide, else they vanish at 16 px.
    ow = 3.6 if size <= 16 else max(2.2, 1.0 / s)
    # At 16 px the glass and bulb get a little fatter to stay readable.
    fat = 1.0 if size >= 32 else 1.1

    # The eyedropper lies on the diagonal: t runs from the bulb at the upper
    # right to the tip at the lower left, n across it.
    ux, uy = -1 / math.sqrt(2), 1 / math.sqrt(2)
    nx, ny = uy, -ux

    def at(t, n=0.0):
        return (53 + ux * t + nx * n, 11 + uy * t + ny * n)

    def capsule(t0, t1, r, n=0.0):
        return ("capsule",) + at(t0, n) + at(t1, n) + (r,)

    tr = 3.4 * fat
    # The sampled colour fills the lower glass; at 16 px only the tip, or a
    # blue barrel would melt into the blue spot beneath it.
    lt = 34 if size >= 32 else 45
    w = 2.5 * fat
    liquid = [at(lt, -w), at(lt, w), at(46, w), at(57.4, 0.6 * fat),
              at(57.4, -0.6 * fat), at(46, -w)]

    groups = [
        ("yellow spot", YELLOW, YELLOW_EDGE, 1.0, [("circle", 23, 39, 18)]),
        ("blue spot", BLUE, BLUE_EDGE, 1.0, [("circle", 41, 39, 18)]),
        ("glass barrel and tip", GLASS, GLASS_EDGE, 1.0, [
            capsule(19, 46, tr),
            ("poly", [at(44, tr), at(58, 1.1 * fat), at(58, -1.1 * fat), at(44, -tr)]),
        ]),
        ("sampled colour", BLUE, None, 1.0, [("poly", liquid)]),
        ("glint", "#FFFFFF", None, 0.9, [capsule(22, 32, 0.7 * fat, -1.4 * fat)]),
        ("collar", COLLAR, COLLAR_EDGE, 1.0, [capsule(15, 19, 4.4 * fat)]),
        ("rubber bulb", TEAL, TEAL_EDGE, 1.0, [capsule(0, 7, 6.2 * fat)]),
        ("bulb shine", TEAL_SHINE, None, 1.0, [capsule(1, 5, 1.3 * fat, -2.6 * fat)]),
    ]
    return ow, groups


def icon_layers(size):
    """Flattens the groups into paint order: (distance fn, rgb, opacity)."""
    ow, groups = icon_groups(size)
    layers = []
    for _, fill, edge, op, shapes in groups:
        if edge:
            for prim in shapes:
                f = sdf(prim)
                layers.append((lambda x, y, f=f: f(x, y) - ow, hex_rgb(edge), op))
        for prim in shapes:
            layers.append((sdf(prim), hex_rgb(fill), op))
    return layers


def render_icon(size, ss=None):
    if ss is None:
        ss = 16 if size <= 16 else 8 if size <= 32 else 6
    s = size / 64.0
    layers = icon_layers(size)
    offs = [(i + 0.5) / ss for i in range(ss)]
    n = ss * ss
    px = []
    for py in range(size):
        for pxl in range(size):
            # Premultiplied accumulation over the samples of this pixel.
            ar = ag = ab = aa = 0.0
            for oy in offs:
                y = (py + oy) / s
                for ox in offs:
                    x = (pxl + ox) / s
                    r = g = b = a = 0.0
                    for f, c, op in layers:
                        if f(x, y) <= 0:
                            r = c[0] * op + r * (1 - op)
                            g = c[1] * op + g * (1 - op)
                            b = c[2] * op + b * (1 - op)
                            a = op + a * (1 - op)
                    ar += r
                    ag += g
                    ab += b
                    aa += a
            if aa <= 0:
                px.append((0, 0, 0, 0))
            else:
                px.append((round(ar / aa), round(ag / aa), round(ab / aa), round(255 * aa / n)))
    return px


def make_icons():
    d = os.path.join(HERE, "icons")
    for size in (16, 32, 48, 64):
        write_png(os.path.join(d, "glimmet-%d.png" % size), size, size, render_icon(size))


def num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg_shape(prim, colour, grow_by, opacity):
    # stroke="none" is the default, but some simple renderers stroke anyway.
    extra = ' opacity="%s"' % num(opacity) if opacity < 1 else ""
    kind = prim[0]
    if kind == "circle":
        _, cx, cy, r = prim
        return '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="none"%s/>' % (
            num(cx), num(cy), num(r + grow_by), colour, extra)
    if kind == "capsule":
        _, ax, ay, bx, by, r = prim
        return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" '
                'stroke-linecap="round"%s/>' % (
                    num(ax), num(ay), num(bx), num(by), colour, num(2 * (r + grow_by)), extra))
    pts = " ".join("%s,%s" % (num(x), num(y)) for x, y in prim[1])
    if grow_by:
        # A round-joined stroke of twice the width grows the polygon outwards.
        return ('<polygon points="%s" fill="%s" stroke="%s" stroke-width="%s" '
                'stroke-linejoin="round"%s/>' % (pts, colour, colour, num(2 * grow_by), extra))
    return '<polygon points="%s" fill="%s" stroke="none"%s/>' % (pts, colour, extra)


def make_svg():
    ow, groups = icon_groups(64)
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">',
        '  <title>Morvent Glimmet</title>',
        '  <!-- Outlines are the shapes grown outwards, painted beneath the fills. -->',
    ]
    for comment, fill, edge, op, shapes in groups:
        lines.append('  <!-- %s -->' % comment)
        if edge:
            lines += ['  ' + svg_shape(p, edge, ow, op) for p in shapes]
        lines += ['  ' + svg_shape(p, fill, 0, op) for p in shapes]
    lines.append('</svg>')
    with open(os.path.join(HERE, "icons", "glimmet.svg"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    make_background()
    make_toolbar()
    make_icons()
    make_svg()
    return 0


if __name__ == "__main__":
    sys.exit(main())
