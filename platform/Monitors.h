#pragma once
// The desktop's monitors, in desktop device pixels (the primary monitor's
// top-left corner at 0, 0; see Screen.h).
#include <cstdint>
#include <vector>

namespace platform {

struct MonitorRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

struct Monitor {
    MonitorRect Bounds;
    MonitorRect Work;  // without the desktop's panels
    bool Primary = false;
};

// Every monitor the window system reports, never none: where it reports
// none, the whole screen as one.
std::vector<Monitor> Monitors();

}  // namespace platform
