#pragma once
// The process's own X connection for screen reads. Separate from the
// toolkit's, whose event thread would otherwise wake for every reply of
// every tick. Opened on first use, closed at exit.
#include <xcb/xcb.h>

namespace platform::x11 {

// nullptr when no display can be opened.
xcb_connection_t* SamplingConnection();

}  // namespace platform::x11
