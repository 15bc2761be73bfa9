#pragma once
// Turning a pixel of an X image into a TColor. Plain C++, no X headers,
// so it can be tested for every visual without a server.
#include <cstddef>
#include <cstdint>

#include "colour/ColorObject.h"

namespace platform::x11 {

struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// The pixel value stored in the first bitsPerPixel bits of data, in the
// server's image byte order. 0 when data is too short.
std::uint32_t ReadPixelValue(const std::uint8_t* data, std::size_t length,
                             int bitsPerPixel, bool msbFirst);

// A channel of any width scaled to 0..255, rounding to nearest.
std::uint8_t ScaleChannel(std::uint32_t pixel, std::uint32_t mask);

// A TrueColor/DirectColor pixel as 0x00BBGGRR.
colour::TColor PixelToColor(std::uint32_t pixel, const ChannelMasks& masks);

}  // namespace platform::x11
