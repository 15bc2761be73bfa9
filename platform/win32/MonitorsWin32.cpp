// The monitors Windows reports, with their work areas.
#include "platform/Monitors.h"

#include "platform/win32/Win.h"

#include "platform/Screen.h"

namespace platform {

namespace {
MonitorRect RectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM all) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfoW(monitor, &mi))
        reinterpret_cast<std::vector<Monitor>*>(all)->push_back(
            {RectOf(mi.rcMonitor), RectOf(mi.rcWork), (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}
}  // namespace

std::vector<Monitor> Monitors() {
    std::vector<Monitor> all;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&all));
    if (all.empty()) {
        const MonitorRect b{0, 0, PrimaryWidth(), PrimaryHeight()};
        all.push_back({b, b, true});
    }
    return all;
}

}  // namespace platform
