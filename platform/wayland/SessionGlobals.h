#pragma once
// What the Wayland compositor of this session offers every client, asked
// once at start-up on a connection of its own.
#include <memory>

#include "platform/Screen.h"

namespace platform::wayland {

struct TSessionGlobals {
    bool Connected = false;    // the compositor answered
    bool CopyCapture = false;  // image-copy-capture with output sources: pointer and pixels
    bool ScreenCopy = false;   // wlroots' older screen copy: pixels, no pointer
};

TSessionGlobals ProbeSessionGlobals();

// For a desktop that shares no pointer position with anybody: says so,
// reads nothing.
std::unique_ptr<TScreenReader> CreateNoPointerReader();

}  // namespace platform::wayland
