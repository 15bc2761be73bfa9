#!/usr/bin/env python3
"""Calls per tick of the functions that tell where a tick's work goes.

Usage: callgrind_calls.py CALLGRIND_OUT TICKS [PATTERN...]

Sums the 'calls=' lines of a callgrind output per callee and prints, for
each function whose name contains one of the patterns, its calls in all
and per tick, with its inclusive cost (Ir) per tick. callgrind_annotate
shows costs but not call counts, which is what counts here: round trips,
allocations and repaints per tick.
"""
import re
import sys
from collections import defaultdict

DEFAULT_PATTERNS = [
    "TMainForm::Timer1Timer",
    "core::TTick::Run",
    "TValueLabel::SetValue",
    "TDirectPaint::Flush",
    "QPainter::drawGlyphRun",
    "QBackingStore::flush",
    "TMainForm::Line::Set",
    "TColorSwatch::SetBaseColor",
    "TColorSwatch::RebuildBuffer",
    "TColorSwatch::UpdateBackground",
    "TColorSwatch::paintEvent",
    "QLabel::setText",
    "QLabel::paintEvent",
    "QWidget::update()",
    "QWidget::update(QRect const&)",
    "QWidgetRepaintManager::sync()",
    "QWidgetRepaintManager::paintAndFlush",
    "QWidgetPrivate::drawWidget",
    "QWidgetPrivate::paintBackground",
    "QXcbBackingStore::flush",
    "QXcbBackingStore::beginPaint",
    "QXcbConnection::sync",
    "QPainter::begin",
    "QPainter::drawPixmap",
    "QPainter::drawImage",
    "QFontEngine",
    "QTextEngine::itemize",
    "QTextLayout::beginLayout",
    "xcb_wait_for_reply",
    "xcb_send_request",
    "xcb_flush",
    "malloc",
    "operator new(unsigned long)",
    "realloc",
    "free",
    "poll",
]


def parse(path):
    names = {}
    calls = defaultdict(int)
    incl = defaultdict(int)
    current_cfn = None
    pending_calls = None
    events = []
    name_re = re.compile(r"^\((\d+)\)(?: (.*))?$")

    def resolve(field):
        m = name_re.match(field)
        if not m:
            return field
        ident, name = m.group(1), m.group(2)
        if name is not None:
            names[ident] = name
        return names.get(ident, "(%s)" % ident)

    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith(("cfn=", "cfnc=")):
                current_cfn = resolve(line.split("=", 1)[1])
            elif line.startswith("fn="):
                resolve(line[3:])
            elif line.startswith("calls="):
                n = int(line[6:].split()[0])
                calls[current_cfn] += n
                pending_calls = current_cfn
            elif pending_calls is not None and line and (line[0].isdigit() or line[0] in "+-*"):
                # The cost line after calls= is the call's inclusive cost.
                parts = line.split()
                if len(parts) > 1:
                    incl[pending_calls] += int(parts[1])
                pending_calls = None
            else:
                pending_calls = None
    return calls, incl, events


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    path, ticks = sys.argv[1], int(sys.argv[2])
    patterns = sys.argv[3:] or DEFAULT_PATTERNS
    calls, incl, events = parse(path)
    ticks = max(ticks, 1)
    print("%-62s %10s %10s %14s" % ("function (callee)", "calls", "per tick", "Ir/tick incl."))
    for pat in patterns:
        matched = [name for name in calls if pat in name]
        # Exact-ish names first, then the shortest, so the pattern's own
        # function leads.
        for name in sorted(matched, key=lambda n: (-calls[n], len(n)))[:3]:
            shown = name if len(name) <= 62 else name[:59] + "..."
            print("%-62s %10d %10.2f %14.0f" % (shown, calls[name], calls[name] / ticks, incl[name] / ticks))
    return 0


if __name__ == "__main__":
    sys.exit(main())
