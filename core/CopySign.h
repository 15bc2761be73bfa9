#pragma once
// What shows that a copy happened: a short bar in the window's teal in the
// gap just below the copied value, where nothing else is drawn, so that
// the layout stays and the value stays exactly as it reads; and the words a
// screen reader says. Nothing is drawn or timed until a copy.
#include <string>

#include "core/Layout.h"

namespace core {

// How long the bar shows after the last copy.
constexpr int kCopySignMs = 900;
constexpr unsigned kCopySignColour = kToolbarTeal;  // 0xRRGGBB

// The bar below a value line, at 96 dpi: scaled like every child.
TRect CopySignRect(TValueLine line);

// "Copied RGB 255,0,0".
std::string CopyAnnouncement(TValueLine line, const std::string& value);

}  // namespace core
