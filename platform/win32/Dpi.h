#pragma once
// The pixel density a window is shown at.
#include "platform/win32/Win.h"

namespace platform::win32 {

// The dots per inch of the monitor the window is on (96 at 100 %). The
// process is per-monitor aware through its manifest; on systems older
// than Windows 10 1607 this is the system's one DPI.
int WindowDpi(HWND window);

}  // namespace platform::win32
