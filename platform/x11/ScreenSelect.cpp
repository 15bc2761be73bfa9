// The reader of the session the program runs in: in a Wayland session
// (XWayland can't read the screen there) what the compositor offers, XCB
// otherwise. Without Wayland support (GLIMMET_WAYLAND off), XCB always.
//
// In a Wayland session the compositor's own image-copy-capture wins where it
// is offered, even beside a portal: it asks nobody, gives the pointer to the
// buffer pixel and tells which parts changed, and the portals of the
// compositors that offer it (wlroots') give no pointer. A compositor with
// wlroots' older screen copy alone (wlroots before 0.19) has no portal that
// gives the pointer either: the line says so without asking. Elsewhere
// (GNOME, KDE) the screen-cast portal.
#include "platform/ChangeWatch.h"
#include "platform/Screen.h"
#include "platform/x11/ChangeWatchX11.h"
#include "platform/x11/ScreenX11.h"
#if GLIMMET_WAYLAND
#include "platform/wayland/ScreenWayland.h"
#include "platform/wayland/StreamNews.h"
#endif
#if GLIMMET_WAYLAND_CLIENT
#include "platform/wayland/SessionGlobals.h"
#endif
#if GLIMMET_COPY_CAPTURE
#include "platform/wayland/CopyCapture.h"
#endif

namespace platform {

std::unique_ptr<TScreenReader> CreateScreenReader([[maybe_unused]] const std::string& iniPath) {
#if GLIMMET_WAYLAND
    // The grant is kept beside the window's position, in the same file.
    if (wayland::IsWaylandSession()) {
#if GLIMMET_WAYLAND_CLIENT
        const wayland::TSessionGlobals offered = wayland::ProbeSessionGlobals();
#if GLIMMET_COPY_CAPTURE
        if (offered.CopyCapture)
            if (std::unique_ptr<TScreenReader> r = wayland::CreateCopyCaptureReader())
                return r;
#endif
        if (offered.ScreenCopy)
            return wayland::CreateNoPointerReader();
#endif
        return wayland::CreateWaylandScreenReader(iniPath);
    }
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
