/*
 * Asks the compositor over a short-lived connection which capture protocols it announces: the
 * registry listener notes matching names in a local record, and one round trip later that record
 * becomes the result flags. Nothing is bound, and the connection closes on return, so the flags
 * are a snapshot. The reader here gives fixed answers and needs no connection.
 */
#include "platform/wayland/SessionGlobals.h"

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cstdint>
#include <cstring>

#include "platform/wayland/WaylandProxy.h"

namespace platform::wayland {
namespace {

struct TSeen {
    bool copy = false;
    bool outputSources = false;
    bool screenCopy = false;
};

void Global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto& seen = *static_cast<TSeen*>(data);
    if (std::strcmp(interface, "ext_image_copy_capture_manager_v1") == 0)
        seen.copy = true;
    else if (std::strcmp(interface, "ext_output_image_capture_source_manager_v1") == 0)
        seen.outputSources = true;
    else if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0)
        seen.screenCopy = true;
}

// Must exist though empty: libwayland aborts on an event whose handler is null.
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kListener = {Global, GlobalRemove};

class NoPointerReader final : public TScreenReader {
public:
    ScreenState State() const override { return ScreenState::NoPointer; }
    bool Acquire() override { return false; }
    void Release() override {}
    bool CursorPos(ScreenPoint&) override { return false; }
    colour::TColor Pixel(ScreenPoint) override { return colour::CLR_INVALID; }
};

}  // namespace

TSessionGlobals ProbeSessionGlobals() {
    TSessionGlobals g;
    const TDisplay display(wl_display_connect(nullptr));
    if (!display)
        return g;
    // Declared after the display so that it is destroyed first, while the connection still exists.
    const TProxy<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    TSeen seen;
    wl_registry_add_listener(registry.get(), &kListener, &seen);
    // The globals are sent before the round trip's reply, so one suffices; on failure every flag
    // stays false, Connected included.
    if (wl_display_roundtrip(display.get()) < 0)
        return g;
    g.Connected = true;
    // A copy manager without output sources gives false.
    g.CopyCapture = seen.copy && seen.outputSources;
    g.ScreenCopy = seen.screenCopy;
    return g;
}

std::unique_ptr<TScreenReader> CreateNoPointerReader() { return std::make_unique<NoPointerReader>(); }

}  // namespace platform::wayland
