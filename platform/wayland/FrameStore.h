#pragma once
// The newest picture of one screen-cast stream. A frame is copied in when it
// arrives (the stream wants its buffer back at once, and a still screen sends
// no more); a tick then reads the one pixel it needs from here.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/ColorObject.h"

namespace platform::wayland {

// Byte order of a 4-byte pixel in memory; x is a byte that carries nothing.
enum class TPixelLayout { BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR };

class TFrameStore {
public:
    // A new size or layout: the held frame is dropped, room for the next is kept.
    void SetFormat(TPixelLayout layout, std::int32_t width, std::int32_t height);

    // Copies a frame whose rows lie stride bytes apart in the size bytes at
    // data. false, keeping the former frame, when it doesn't hold a whole frame
    // of the current format.
    bool Store(const std::uint8_t* data, std::size_t size, std::int64_t stride);

    // Copies only the rectangle (x, y, w, h) of such a frame over the held
    // one, which must be whole already (a change to a kept picture); the part
    // outside the frame is left out. false, keeping the held frame, when there
    // is none or the buffer is too small.
    bool StoreRect(const std::uint8_t* data, std::size_t size, std::int64_t stride, std::int32_t x, std::int32_t y,
                   std::int32_t w, std::int32_t h);

    bool HasFrame() const { return hasFrame_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // The pixel as 0x00BBGGRR; CLR_INVALID outside the frame or before the first.
    colour::TColor Pixel(std::int32_t x, std::int32_t y) const;
    // The side x side pixels centred on (x, y), row by row, into out; those
    // outside the frame as CLR_INVALID.
    void Block(std::int32_t x, std::int32_t y, int side, colour::TColor* out) const;

private:
    static constexpr std::size_t kBytesPerPixel = 4;

    TPixelLayout layout_ = TPixelLayout::BGRx;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool hasFrame_ = false;
    std::vector<std::uint8_t> pixels_;  // rows of width_ pixels, no padding
};

}  // namespace platform::wayland
