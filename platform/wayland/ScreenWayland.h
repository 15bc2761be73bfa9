#pragma once
// The screen reader of Wayland sessions.
#include <memory>
#include <string>

#include "platform/Screen.h"

namespace platform::wayland {

// Whether the program runs inside a Wayland session (its window then lives
// on XWayland, which can't see the screen).
bool IsWaylandSession();

// Reads the screen through the desktop's screen-cast portal. iniPath: where
// the portal's restore token is kept between runs.
std::unique_ptr<TScreenReader> CreateWaylandScreenReader(const std::string& iniPath);

}  // namespace platform::wayland
