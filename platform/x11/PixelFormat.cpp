/*
 * Joins a pixel's bytes into one integer in the order the server stores them, then cuts each
 * channel out by its mask and packs the three with red lowest.
 */
#include "platform/x11/PixelFormat.h"

namespace platform::x11 {

std::uint32_t ReadPixelValue(const std::uint8_t* data, std::size_t length,
                             int bitsPerPixel, bool msbFirst) {
    const int bytes = (bitsPerPixel + 7) / 8;
    if (data == nullptr || bytes < 1 || bytes > 4 || length < static_cast<std::size_t>(bytes))
        return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t b = data[msbFirst ? i : bytes - 1 - i];
        v = (v << 8) | b;
    }
    // At 32 bits the shift would equal the type's width, which is undefined, and there is nothing
    // to clear.
    if (bitsPerPixel < 32)
        v &= (std::uint32_t{1} << bitsPerPixel) - 1;
    return v;
}

std::uint8_t ScaleChannel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const std::uint64_t max = mask >> shift;
    const std::uint64_t v = (pixel & mask) >> shift;
    if (max == 255)
        return static_cast<std::uint8_t>(v);
    // Half of max is added to round: a 5-bit mask has max 31, so v = 16 gives (4080 + 15) / 31 =
    // 132.
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

colour::TColor PixelToColor(std::uint32_t pixel, const ChannelMasks& m) {
    const std::uint32_t r = ScaleChannel(pixel, m.red);
    const std::uint32_t g = ScaleChannel(pixel, m.green);
    const std::uint32_t b = ScaleChannel(pixel, m.blue);
    return static_cast<colour::TColor>(r | (g << 8) | (b << 16));
}

}  // namespace platform::x11
