/*
 * Maps buffer pixels to layout points and back, and finds the stream that shows a point. Both
 * directions go by pixel centres, in 64-bit integers so that the products don't overflow. With a
 * buffer at least as large as its rectangle, the pixel LayoutToBuffer gives leads back to the same
 * point through BufferToLayout.
 */
#include "platform/wayland/StreamGeometry.h"

#include <algorithm>

namespace platform::wayland {
namespace {

// A buffer pixel belongs to the layout point that holds its centre:
// floor((b + 1/2) * size / buffer).
std::int64_t ToLayout(std::int64_t b, std::int64_t size, std::int64_t buffer) {
    return (2 * b + 1) * size / (2 * buffer);
}

// The first buffer pixel whose centre lies in layout offset l:
// ceil(l * buffer / size - 1/2).
std::int64_t ToBuffer(std::int64_t l, std::int64_t size, std::int64_t buffer) {
    // The formula over the common denominator 2 * size, rounded up below. With size 1000 and
    // buffer 1500, point 2 gives 5000, then 6999 / 2000 = 3; ToLayout(3) is 2 again, while pixel 2
    // still belongs to point 1.
    const std::int64_t num = 2 * l * buffer - size;
    return num <= 0 ? 0 : (num + 2 * size - 1) / (2 * size);
}

bool Inside(const TStreamRect& r, ScreenPoint p) {
    const std::int64_t dx = std::int64_t{p.X} - r.X;
    const std::int64_t dy = std::int64_t{p.Y} - r.Y;
    return dx >= 0 && dy >= 0 && dx < r.Width && dy < r.Height;
}

}  // namespace

bool BufferToLayout(const TStreamRect& r, std::int32_t bx, std::int32_t by, ScreenPoint& out) {
    if (!r.Valid() || bx < 0 || by < 0 || bx >= r.BufferWidth || by >= r.BufferHeight)
        return false;
    out.X = static_cast<std::int32_t>(r.X + ToLayout(bx, r.Width, r.BufferWidth));
    out.Y = static_cast<std::int32_t>(r.Y + ToLayout(by, r.Height, r.BufferHeight));
    return true;
}

bool LayoutToBuffer(const TStreamRect& r, ScreenPoint p, std::int32_t& bx, std::int32_t& by) {
    if (!r.Valid() || !Inside(r, p))
        return false;
    const std::int64_t x = ToBuffer(std::int64_t{p.X} - r.X, r.Width, r.BufferWidth);
    const std::int64_t y = ToBuffer(std::int64_t{p.Y} - r.Y, r.Height, r.BufferHeight);
    // A buffer smaller than its rectangle can have no centre at or after p: size 4 and buffer 1
    // give pixel 1 for offset 3.
    if (x >= r.BufferWidth || y >= r.BufferHeight)
        return false;
    bx = static_cast<std::int32_t>(x);
    by = static_cast<std::int32_t>(y);
    return true;
}

// Where rectangles overlap, the lowest index wins.
int StreamAt(const std::vector<TStreamRect>& rects, ScreenPoint p) {
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Valid() && Inside(rects[i], p))
            return static_cast<int>(i);
    return -1;
}

bool CoversAll(const std::vector<TStreamRect>& rects, const std::vector<ScreenPoint>& points) {
    for (const TStreamRect& r : rects)
        if (r.Width <= 0 || r.Height <= 0)
            return true;
    // No points at all count as covered.
    for (const ScreenPoint& p : points) {
        const bool on = std::any_of(rects.begin(), rects.end(), [&p](const TStreamRect& r) {
            return std::int64_t{p.X} - r.X >= 0 && std::int64_t{p.X} - r.X < r.Width && std::int64_t{p.Y} - r.Y >= 0 &&
                   std::int64_t{p.Y} - r.Y < r.Height;
        });
        if (!on)
            return false;
    }
    return true;
}

}  // namespace platform::wayland
