#pragma once
// Between the toolkit's coordinates and desktop device pixels, for the Qt
// front end: where a window is, and where a point of the toolkit lies.
#include <cstdint>

#include "platform/Screen.h"

class QPoint;
class QWidget;

namespace platform {

// The toolkit's global coordinates: on a scaled desktop they are device-
// independent (each monitor's top-left corner stays in device pixels, the
// rest is divided by its scale). Desktop coordinates are device pixels,
// with the origin at the primary monitor. These convert a point as the
// toolkit itself maps it, by the scale of the monitor it lies on; the
// conversion can't be undone exactly, so a window's own place comes from
// WindowRect and goes to MoveWindow.
ScreenPoint ToDesktop(const QPoint& global);
QPoint FromDesktop(ScreenPoint p);

struct ScreenRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// A top-level window's place and size in desktop device pixels, as the
// window system has them. Cheap enough for every tick: read again from
// the window system only after the window has moved or changed.
ScreenRect WindowRect(const QWidget& window);

// Puts the window's top-left corner at p, to the device pixel (which the
// toolkit's scaled coordinates can't always name). Before the window is
// shown too.
void MoveWindow(QWidget& window, ScreenPoint p);

}  // namespace platform
