#pragma once
// News for the change watch of Wayland sessions: a buffer came on a
// stream (a frame, or the pointer alone), or the share's state changed.
// Everything on the GUI thread.
#include <memory>

#include "platform/ChangeWatch.h"

namespace platform::wayland {

void NotifyNews();

// Ticks run on news alone: nothing changes between buffers.
std::unique_ptr<TChangeWatch> CreateStreamWatch();

}  // namespace platform::wayland
