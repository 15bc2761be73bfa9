#pragma once
// Where a screen-cast stream's pixels lie on the desktop. A stream shows one
// monitor: a rectangle of the compositor's layout, delivered in buffers that
// can hold more pixels than the rectangle has layout units (scaled monitors).
#include <cstdint>
#include <vector>

#include "platform/Screen.h"

namespace platform::wayland {

struct TStreamRect {
    // The monitor's place and size in the compositor's layout.
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The size of the stream's buffers in pixels.
    std::int32_t BufferWidth = 0;
    std::int32_t BufferHeight = 0;

    bool Valid() const { return Width > 0 && Height > 0 && BufferWidth > 0 && BufferHeight > 0; }
};

// The layout point that holds the centre of buffer pixel (bx, by); false
// outside the buffer.
bool BufferToLayout(const TStreamRect& r, std::int32_t bx, std::int32_t by, ScreenPoint& out);

// The first buffer pixel whose centre lies in layout point p (on a scaled
// monitor a point covers several); false when p lies outside the stream.
bool LayoutToBuffer(const TStreamRect& r, ScreenPoint p, std::int32_t& bx, std::int32_t& by);

// The index of the stream that shows layout point p, or -1.
int StreamAt(const std::vector<TStreamRect>& rects, ScreenPoint p);

// Whether every point lies on some stream's monitor (its buffers need not
// have come yet). A stream whose size the portal didn't name may be anywhere:
// then true.
bool CoversAll(const std::vector<TStreamRect>& rects, const std::vector<ScreenPoint>& points);

}  // namespace platform::wayland
