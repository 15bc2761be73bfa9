#pragma once
// The screen reader of compositors that offer image-copy-capture with
// output sources (wlroots 0.19 and later: Sway 1.11, labwc 0.9): the
// pointer's position and each monitor's pixels straight from the
// compositor, on a Wayland connection of the program's own.
#include <memory>

#include "platform/Screen.h"

namespace platform::wayland {

// nullptr when the compositor can't be reached or lacks what it needs.
std::unique_ptr<TScreenReader> CreateCopyCaptureReader();

}  // namespace platform::wayland
