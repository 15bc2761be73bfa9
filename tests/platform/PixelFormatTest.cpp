// Pixels of X images of the common visuals turned into TColor values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/PixelFormat.h"

using platform::x11::ChannelMasks;
using platform::x11::PixelToColor;
using platform::x11::ReadPixelValue;

namespace {

// The masks are given as red, green, blue, and each marks where that channel sits in the pixel
// value.
const ChannelMasks kRgb888{0xFF0000, 0x00FF00, 0x0000FF};
const ChannelMasks kBgr888{0x0000FF, 0x00FF00, 0xFF0000};
const ChannelMasks kRgb565{0xF800, 0x07E0, 0x001F};
const ChannelMasks kRgb555{0x7C00, 0x03E0, 0x001F};
const ChannelMasks kRgb101010{0x3FF00000, 0x000FFC00, 0x000003FF};

struct PixelCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int bitsPerPixel;
    bool msbFirst;
    ChannelMasks masks;
    // Red is in the low byte, the reverse of a kRgb888 pixel: 0x123456 becomes 0x563412.
    std::uint32_t expected;  // 0x00BBGGRR
};

}  // namespace

TEST(PixelFormat, ImagesOfCommonVisuals) {
    // For depth24-lsb-123456 the bytes 56 34 12 00 read low byte first as 0x00123456, which
    // kRgb888 splits into red 0x12, green 0x34 and blue 0x56. In depth16-mid-levels 10 84 reads as
    // 0x8410: red 16, green 32, blue 16. depth30-half-red is 0x20000000, a red level of 512 out of
    // 1023, and 512/1023*255 = 127.6 rounds to 0x80. One byte is too few for a 32-bit pixel, so
    // too-short-is-black gives 0.
    const PixelCase cases[] = {
        {"depth24-lsb-red", {0x00, 0x00, 0xFF, 0x00}, 32, false, kRgb888, 0x000000FF},
        {"depth24-lsb-123456", {0x56, 0x34, 0x12, 0x00}, 32, false, kRgb888, 0x00563412},
        {"depth24-msb-123456", {0x00, 0x12, 0x34, 0x56}, 32, true, kRgb888, 0x00563412},
        {"depth24-lsb-ignores-pad-byte", {0x56, 0x34, 0x12, 0xAB}, 32, false, kRgb888, 0x00563412},
        {"depth24-bgr-visual", {0x12, 0x34, 0x56, 0x00}, 32, false, kBgr888, 0x00563412},
        {"packed-24bpp-lsb", {0x56, 0x34, 0x12}, 24, false, kRgb888, 0x00563412},
        {"depth16-lsb-white", {0xFF, 0xFF}, 16, false, kRgb565, 0x00FFFFFF},
        {"depth16-lsb-red", {0x00, 0xF8}, 16, false, kRgb565, 0x000000FF},
        {"depth16-msb-red", {0xF8, 0x00}, 16, true, kRgb565, 0x000000FF},
        {"depth16-green-full", {0xE0, 0x07}, 16, false, kRgb565, 0x0000FF00},
        // 5 bits of 16 → 132 (16/31*255 = 131.6), 6 bits of 32 → 130 (32/63*255 = 129.5)
        {"depth16-mid-levels", {0x10, 0x84}, 16, false, kRgb565, 0x00848284},
        {"depth15-blue", {0x1F, 0x00}, 16, false, kRgb555, 0x00FF0000},
        {"depth30-white", {0xFF, 0xFF, 0xFF, 0x3F}, 32, false, kRgb101010, 0x00FFFFFF},
        {"depth30-half-red", {0x00, 0x00, 0x00, 0x20}, 32, false, kRgb101010, 0x00000080},
        {"too-short-is-black", {0xFF}, 32, false, kRgb888, 0x00000000},
    };
    for (const auto& c : cases) {
        const std::uint32_t v = ReadPixelValue(c.bytes.data(), c.bytes.size(), c.bitsPerPixel, c.msbFirst);
        const auto got = static_cast<std::uint32_t>(PixelToColor(v, c.masks));
        EXPECT_EQ(got, c.expected) << c.name << ": got 0x" << std::hex << got << ", expected 0x" << c.expected;
    }
}

TEST(PixelFormat, EveryChannelLevelOfA565VisualScalesMonotonicallyToTheFullRange) {
    for (const std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
        // Below any level, so that the first value, 0, passes the strict comparison.
        int previous = -1;
        // mask & (~mask + 1) is the lowest set bit of the mask, one step of the channel: 0x07E0
        // gives 0x20 and so 64 values from 0 to 0x07E0.
        for (std::uint32_t v = 0; v <= mask; v += mask & (~mask + 1)) {
            const int level = platform::x11::ScaleChannel(v, mask);
            // Strictly greater, so no two values of a channel may share a level.
            EXPECT_GT(level, previous) << "mask " << mask << " value " << v;
            previous = level;
        }
        EXPECT_EQ(platform::x11::ScaleChannel(0, mask), 0);
        EXPECT_EQ(platform::x11::ScaleChannel(mask, mask), 255);
    }
}
