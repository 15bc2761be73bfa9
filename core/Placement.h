#pragma once
// Where on the desktop the window may be: on a monitor that shows enough of
// it to be seen and dragged. Desktop device pixels, the primary monitor's
// top-left corner at 0, 0.
#include <cstdint>
#include <vector>

#include "core/Layout.h"
#include "core/PositionStore.h"
#include "platform/Monitors.h"

namespace core {

struct TMonitor {
    TRect Bounds;
    TRect Work;  // without the desktop's panels
    bool Primary = false;
};
using TMonitors = std::vector<TMonitor>;

TMonitors ToMonitors(const std::vector<platform::Monitor>& monitors);

// The primary monitor, or the first where none is marked; nullptr when
// the list is empty.
const TMonitor* PrimaryOf(const TMonitors& monitors);

// The default place (DefaultPosition) on the primary monitor; 0, 0 with
// no monitors.
WindowPos DefaultPlace(const TMonitors& monitors, int windowWidth, int windowHeight);

// The side of the square of the window's face a monitor has to show: 32 px
// at 96 dpi, growing with the window. Enough to see the window by, and as
// a monitor cuts the window at its edges, such a square always holds a
// point of the face it can be dragged by.
int GripSide(int windowWidth);

// Whether one monitor shows a grip of the face (the window's top
// windowWidth x faceHeight pixels) at left, top. No monitor shows a place
// the window system's coordinates can't hold, as monitors lie within them.
bool Shows(const TMonitors& monitors, std::int64_t left, std::int64_t top, int windowWidth, int faceHeight);

// Where a window wanted at `wanted` goes: there where a monitor shows it;
// else each coordinate at or beyond the primary monitor's far edge set to
// the default place's, where a monitor shows that; else the default place
// on the primary monitor. windowHeight with the zoom, faceHeight without.
WindowPos PlaceWindow(const TMonitors& monitors, WindowPos wanted, int windowWidth, int windowHeight,
                      int faceHeight);

// The monitor the window is on: the one holding most of it (the first of
// equals); nullptr when none holds any of it.
const TMonitor* MonitorOf(const TMonitors& monitors, const TRect& window);

}  // namespace core
