/*
 * Holds one stream's newest frame as tightly packed rows and hands out single pixels or small
 * blocks as colours. SetFormat comes first, since it fixes the layout and size that the other
 * methods measure against. Store then takes a whole frame and sets hasFrame_, which StoreRect and
 * Pixel require. Both copying methods check the buffer before they write, so a refused one leaves
 * the held picture as it was.
 */
#include "platform/wayland/FrameStore.h"

#include <algorithm>
#include <cstring>

namespace platform::wayland {

void TFrameStore::SetFormat(TPixelLayout layout, std::int32_t width, std::int32_t height) {
    layout_ = layout;
    // If either side isn't positive both become 0, so Store can test width_ alone to know there is
    // no usable format.
    width_ = width > 0 && height > 0 ? width : 0;
    height_ = width > 0 && height > 0 ? height : 0;
    hasFrame_ = false;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * kBytesPerPixel);
}

bool TFrameStore::Store(const std::uint8_t* data, std::size_t size, std::int64_t stride) {
    if (data == nullptr || width_ == 0)
        return false;
    const std::size_t row = static_cast<std::size_t>(width_) * kBytesPerPixel;
    if (stride < 0 || static_cast<std::uint64_t>(stride) < row)
        return false;
    const auto step = static_cast<std::size_t>(stride);
    // Dividing rather than multiplying stride by rows can't overflow. For 100 x 3 pixels with
    // stride 512, row is 400 and 1424 bytes suffice: (1424 - 400) / 512 = 2 = rows - 1.
    const auto rows = static_cast<std::size_t>(height_);
    // The last row needs only its pixels, not the padding after them.
    if (size < row || (size - row) / step < rows - 1)
        return false;
    if (step == row) {
        std::memcpy(pixels_.data(), data, row * rows);
    } else {
        for (std::size_t y = 0; y < rows; ++y)
            std::memcpy(pixels_.data() + y * row, data + y * step, row);
    }
    hasFrame_ = true;
    return true;
}

bool TFrameStore::StoreRect(const std::uint8_t* data, std::size_t size, std::int64_t stride, std::int32_t x,
                            std::int32_t y, std::int32_t w, std::int32_t h) {
    if (data == nullptr || !hasFrame_)
        return false;
    const std::size_t row = static_cast<std::size_t>(width_) * kBytesPerPixel;
    if (stride < 0 || static_cast<std::uint64_t>(stride) < row)
        return false;
    const auto step = static_cast<std::size_t>(stride);
    if (size < row || (size - row) / step < static_cast<std::size_t>(height_) - 1)
        return false;
    // Clipped in 64 bits, as x + w may pass the 32-bit range. With width 10, x = -5 and w = 20
    // give columns 0 to 9. A rectangle wholly outside changes nothing, yet counts as success.
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + w, width_);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + h, height_);
    if (left >= right || top >= bottom)
        return true;
    const auto from = static_cast<std::size_t>(left) * kBytesPerPixel;
    const auto bytes = static_cast<std::size_t>(right - left) * kBytesPerPixel;
    for (auto r = static_cast<std::size_t>(top); r < static_cast<std::size_t>(bottom); ++r)
        std::memcpy(pixels_.data() + r * row + from, data + r * step + from, bytes);
    return true;
}

void TFrameStore::Block(std::int32_t x, std::int32_t y, int side, colour::TColor* out) const {
    // Side 5 at x = 10 covers 8 to 12; side 4 covers 8 to 11, one more on the left.
    const std::int64_t left = std::int64_t{x} - side / 2, top = std::int64_t{y} - side / 2;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const std::int64_t px = left + i, py = top + j;
            out[j * side + i] = px < 0 || py < 0 || px >= width_ || py >= height_
                                    ? colour::CLR_INVALID
                                    : Pixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
        }
}

colour::TColor TFrameStore::Pixel(std::int32_t x, std::int32_t y) const {
    if (!hasFrame_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return colour::CLR_INVALID;
    const std::uint8_t* p =
        pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
                             kBytesPerPixel;
    std::uint32_t r = 0, g = 0, b = 0;
    switch (layout_) {
    case TPixelLayout::BGRx:
    case TPixelLayout::BGRA: b = p[0]; g = p[1]; r = p[2]; break;
    case TPixelLayout::RGBx:
    case TPixelLayout::RGBA: r = p[0]; g = p[1]; b = p[2]; break;
    case TPixelLayout::xRGB:
    case TPixelLayout::ARGB: r = p[1]; g = p[2]; b = p[3]; break;
    case TPixelLayout::xBGR:
    case TPixelLayout::ABGR: b = p[1]; g = p[2]; r = p[3]; break;
    }
    // Red lands in the low byte: r 0x11, g 0x22, b 0x33 give 0x332211.
    return static_cast<colour::TColor>(r | (g << 8) | (b << 16));
}

}  // namespace platform::wayland
