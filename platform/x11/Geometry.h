#pragma once
// Device-pixel geometry of the X11 desktop, shared by the screen reader and
// the window placement.
#include <QPoint>

#include <xcb/xcb.h>

namespace platform::x11 {

// The primary monitor's top-left corner in root (device) coordinates: the
// origin of desktop coordinates.
QPoint PrimaryOrigin();

// The root window of the screen the toolkit uses ($DISPLAY's default).
xcb_window_t DefaultRoot(xcb_connection_t* c);

}  // namespace platform::x11
