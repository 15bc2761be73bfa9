#pragma once
// The change watch of Windows, and what the screen reader tells it.
#include <cstdint>
#include <memory>

#include "colour/ColorObject.h"
#include "platform/ChangeWatch.h"

namespace platform::win32 {

// The screen reader's reads of one tick.
class TReadObserver {
public:
    virtual ~TReadObserver() = default;
    // ok false: the position couldn't be read.
    virtual void PointerRead(bool ok, int x, int y) = 0;
    // The pixel under the pointer, or the side x side block around it.
    virtual void PixelRead(colour::TColor value) = 0;
    virtual void BlockRead(const colour::TColor* block, int side) = 0;
};

// The observer of the running watch; nullptr when none runs.
TReadObserver* ReadObserver();

// The pointer's moves from raw input, where the system delivers them, and
// a check every 100 ms at the longest for all the rest. nullptr when the
// window it needs can't be made.
std::unique_ptr<TChangeWatch> CreateWin32ChangeWatch();

}  // namespace platform::win32
