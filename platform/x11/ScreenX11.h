#pragma once
// The screen reader of X11 sessions.
#include <memory>

#include "platform/Screen.h"

namespace platform::x11 {

std::unique_ptr<TScreenReader> CreateX11ScreenReader();

}  // namespace platform::x11
