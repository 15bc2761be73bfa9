// The reader of the session the program runs in: the screen-cast portal in
// a Wayland session (XWayland can't read the screen there), XCB otherwise.
// Without Wayland support (GLIMMET_WAYLAND off), XCB always.
#include "platform/ChangeWatch.h"
#include "platform/Screen.h"
#include "platform/x11/ChangeWatchX11.h"
#include "platform/x11/ScreenX11.h"
#if GLIMMET_WAYLAND
#include "platform/wayland/ScreenWayland.h"
#include "platform/wayland/StreamNews.h"
#endif

namespace platform {

std::unique_ptr<TScreenReader> CreateScreenReader([[maybe_unused]] const std::string& iniPath) {
#if GLIMMET_WAYLAND
    // The grant is kept beside the window's position, in the same file.
    if (wayland::IsWaylandSession())
        return wayland::CreateWaylandScreenReader(iniPath);
#endif
    return x11::CreateX11ScreenReader();
}

std::unique_ptr<TChangeWatch> CreateChangeWatch() {
#if GLIMMET_WAYLAND
    if (wayland::IsWaylandSession())
        return wayland::CreateStreamWatch();
#endif
    if (std::unique_ptr<TChangeWatch> w = x11::CreateX11ChangeWatch())
        return w;
    return CreatePollingWatch();
}

}  // namespace platform
