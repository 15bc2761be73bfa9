/*
 * Decides where on the desktop the window may stand, from a monitor list that ToMonitors converts
 * out of the platform's form. PlaceWindow tests a wanted place with Shows, repairs it coordinate
 * by coordinate, and falls back on DefaultPlace, which starts from PrimaryOf. MonitorOf answers by
 * the largest shared area instead of by the grip. Nothing is kept between calls, and the monitor
 * pointers returned point into the caller's list, so they last only as long as it stays unchanged.
 */
#include "core/Placement.h"

#include <algorithm>

namespace core {

namespace {
// The overlap of [a, a + al) and [b, b + bl), 0 when none.
std::int64_t Overlap(std::int64_t a, std::int64_t al, std::int64_t b, std::int64_t bl) {
    // [100, 150) and [120, 220) give 150 - 120 = 30. Spans apart give a negative difference;
    // without the 0, two of them would multiply to a positive area in MonitorOf.
    return std::max<std::int64_t>(0, std::min(a + al, b + bl) - std::max(a, b));
}
TRect ToRect(const platform::MonitorRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }
}  // namespace

TMonitors ToMonitors(const std::vector<platform::Monitor>& monitors) {
    TMonitors all;
    all.reserve(monitors.size());
    for (const platform::Monitor& m : monitors)
        all.push_back({ToRect(m.Bounds), ToRect(m.Work), m.Primary});
    return all;
}

const TMonitor* PrimaryOf(const TMonitors& monitors) {
    for (const TMonitor& m : monitors)
        if (m.Primary)
            return &m;
    return monitors.empty() ? nullptr : &monitors.front();
}

WindowPos DefaultPlace(const TMonitors& monitors, int windowWidth, int windowHeight) {
    const TMonitor* primary = PrimaryOf(monitors);
    if (primary == nullptr)
        return {};
    const TRect& b = primary->Bounds;
    WindowPos p = DefaultPosition(b.Width, b.Height, windowWidth, windowHeight);
    // DefaultPosition counts from 0, 0, so the monitor's own corner is added; it isn't 0, 0 when
    // an unmarked first monitor stands in as primary.
    p.Top += b.Top;
    p.Left += b.Left;
    return p;
}

// Rounded up: a window kFormWidth wide gives exactly 32, and any fraction above goes to the next
// pixel.
int GripSide(int windowWidth) { return (32 * windowWidth + kFormWidth - 1) / kFormWidth; }

bool Shows(const TMonitors& monitors, std::int64_t left, std::int64_t top, int windowWidth, int faceHeight) {
    const int grip = GripSide(windowWidth);
    // Capped at the window's own size, or a face lower than the grip could never count as shown.
    const std::int64_t w = std::min(grip, windowWidth), h = std::min(grip, faceHeight);
    for (const TMonitor& m : monitors) {
        const TRect& b = m.Bounds;
        if (Overlap(left, windowWidth, b.Left, b.Width) >= w && Overlap(top, faceHeight, b.Top, b.Height) >= h)
            return true;
    }
    return false;
}

WindowPos PlaceWindow(const TMonitors& monitors, WindowPos wanted, int windowWidth, int windowHeight,
                      int faceHeight) {
    const TMonitor* primary = PrimaryOf(monitors);
    if (primary == nullptr)
        return wanted;  // nothing known to check against
    if (Shows(monitors, wanted.Left, wanted.Top, windowWidth, faceHeight))
        return wanted;
    const TRect& b = primary->Bounds;
    const WindowPos def = DefaultPlace(monitors, windowWidth, windowHeight);
    WindowPos p = wanted;
    // Only the far edges are tested here. With a 1920 x 1080 primary at 0, 0, a wanted Left of
    // 2500 and Top of 300 change Left alone.
    if (p.Top >= std::int64_t{b.Top} + b.Height)
        p.Top = def.Top;
    if (p.Left >= std::int64_t{b.Left} + b.Width)
        p.Left = def.Left;
    // The repaired place can still be out of sight, such as one with Top at -5000, hence the
    // second test.
    return Shows(monitors, p.Left, p.Top, windowWidth, faceHeight) ? p : def;
}

const TMonitor* MonitorOf(const TMonitors& monitors, const TRect& window) {
    const TMonitor* best = nullptr;
    std::int64_t most = 0;
    for (const TMonitor& m : monitors) {
        const TRect& b = m.Bounds;
        const std::int64_t area =
            Overlap(window.Left, window.Width, b.Left, b.Width) * Overlap(window.Top, window.Height, b.Top, b.Height);
        // Strictly greater: the first of equals stays, and an area of 0 never picks a monitor.
        if (area > most) {
            most = area;
            best = &m;
        }
    }
    return best;
}

}  // namespace core
