#pragma once
// Rectangles of a window's own picture sent straight to the window: a
// toolkit's flush of a few small changes costs more than the pixels (a clip
// set and reset per rectangle and, through shared memory, a completion event
// that wakes the toolkit's threads).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct PutRect {
    int X = 0, Y = 0, W = 0, H = 0;
};

class TWindowPut {
public:
    virtual ~TWindowPut() = default;
    // Sends the rectangles (device pixels) of a picture of the whole
    // window: opaque 32-bit words 0xffRRGGBB, rows stride bytes apart,
    // width x height pixels. Sends nothing and answers false when the
    // window can't take the picture as it is. soon: the next screen read
    // comes within a tick, and the rectangles may reach the server with it
    // instead of waking it once more now.
    virtual bool Put(const std::uint8_t* bits, std::ptrdiff_t stride, int width, int height, const PutRect* rects,
                     int count, bool soon) = 0;
    // Whatever waits goes now.
    virtual void Send() {}
    // The toolkit is about to draw on the window itself: what was put
    // reaches the window first, and the next put comes after the toolkit's.
    virtual void BeforeToolkitPaint() {}
};

// The sender for a native window (its id); nullptr where the window can't be
// painted this way (another pixel layout, no such window system).
std::unique_ptr<TWindowPut> CreateWindowPut(std::uintptr_t window);

}  // namespace platform
