#pragma once
// The change watch of X11 sessions, and what the screen reader tells it.
#include <cstdint>
#include <memory>

#include "platform/ChangeWatch.h"

namespace platform::x11 {

// The screen reader's reads of one tick, in root coordinates, on the
// sampling connection.
class TReadObserver {
public:
    virtual ~TReadObserver() = default;
    virtual void PointerRead(int x, int y) = 0;
    // Before the GetImage of the pixel at x, y goes out: what damages the
    // w x h area at left, top (the pixel, or the zoom's block around it)
    // from here on is news.
    virtual void BeforePixelRead(int x, int y, int left, int top, int w, int h) = 0;
    // ok false: the read failed.
    virtual void PixelRead(bool ok, std::uint32_t value) = 0;
};

// The observer of the running watch; nullptr when none runs.
TReadObserver* ReadObserver();

// nullptr when the server lacks what watching needs (XInput 2.1, Damage,
// XFixes 2).
std::unique_ptr<TChangeWatch> CreateX11ChangeWatch();

}  // namespace platform::x11
