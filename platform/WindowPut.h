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
    // The picture of the whole window that puts send from, kept here:
    // opaque 32-bit words 0xffRRGGBB, rows Stride bytes apart. Its pixels
    // stay as they were left while the size stays; Fresh when they are new
    // (and undefined).
    struct TPicture {
        std::uint8_t* Bits = nullptr;
        std::ptrdiff_t Stride = 0;
        bool Fresh = false;
    };
    // The picture, width x height pixels, free to be written: the server is
    // done reading the last put (a round trip only if no reply has told so
    // yet). Bits nullptr when none can be had.
    virtual TPicture Picture(int width, int height) = 0;
    // Sends the rectangles (device pixels) of the picture. False when they
    // can't go. soon: the next screen read comes within a tick, and the
    // rectangles may reach the server with it instead of waking it once
    // more now.
    virtual bool Put(const PutRect* rects, int count, bool soon) = 0;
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
