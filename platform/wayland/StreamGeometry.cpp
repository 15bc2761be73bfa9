#include "platform/wayland/StreamGeometry.h"

namespace platform::wayland {
namespace {

// floor(v * num / den) for v >= 0, num >= 0, den > 0, without overflow for
// 32-bit inputs.
std::int64_t Scale(std::int64_t v, std::int64_t num, std::int64_t den) { return v * num / den; }

bool Inside(const TStreamRect& r, ScreenPoint p) {
    const std::int64_t dx = std::int64_t{p.X} - r.X;
    const std::int64_t dy = std::int64_t{p.Y} - r.Y;
    return dx >= 0 && dy >= 0 && dx < r.Width && dy < r.Height;
}

}  // namespace

bool BufferToLayout(const TStreamRect& r, std::int32_t bx, std::int32_t by, ScreenPoint& out) {
    if (!r.Valid() || bx < 0 || by < 0 || bx >= r.BufferWidth || by >= r.BufferHeight)
        return false;
    out.X = static_cast<std::int32_t>(r.X + Scale(bx, r.Width, r.BufferWidth));
    out.Y = static_cast<std::int32_t>(r.Y + Scale(by, r.Height, r.BufferHeight));
    return true;
}

bool LayoutToBuffer(const TStreamRect& r, ScreenPoint p, std::int32_t& bx, std::int32_t& by) {
    if (!r.Valid() || !Inside(r, p))
        return false;
    // The first buffer pixel of the layout point; exact for whole scales,
    // and never past the buffer's edge for fractional ones.
    const std::int64_t x = Scale(std::int64_t{p.X} - r.X, r.BufferWidth, r.Width);
    const std::int64_t y = Scale(std::int64_t{p.Y} - r.Y, r.BufferHeight, r.Height);
    if (x >= r.BufferWidth || y >= r.BufferHeight)
        return false;
    bx = static_cast<std::int32_t>(x);
    by = static_cast<std::int32_t>(y);
    return true;
}

int StreamAt(const std::vector<TStreamRect>& rects, ScreenPoint p) {
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Valid() && Inside(rects[i], p))
            return static_cast<int>(i);
    return -1;
}

}  // namespace platform::wayland
