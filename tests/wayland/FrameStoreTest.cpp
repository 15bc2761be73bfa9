// The newest frame of a stream: pixel layouts, row padding, short buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/wayland/FrameStore.h"

using colour::CLR_INVALID;
using platform::wayland::TFrameStore;
using platform::wayland::TPixelLayout;

namespace {

// One 2 x 1 frame whose second pixel holds the bytes 0x11 0x22 0x33 0x44.
TEST(FrameStore, EveryPixelLayoutGivesRedGreenBlue) {
    const struct {
        TPixelLayout layout;
        colour::TColor expected;  // 0x00BBGGRR
    } cases[] = {
        {TPixelLayout::BGRx, 0x112233}, {TPixelLayout::BGRA, 0x112233}, {TPixelLayout::RGBx, 0x332211},
        {TPixelLayout::RGBA, 0x332211}, {TPixelLayout::xRGB, 0x443322}, {TPixelLayout::ARGB, 0x443322},
        {TPixelLayout::xBGR, 0x223344}, {TPixelLayout::ABGR, 0x223344},
    };
    const std::vector<std::uint8_t> frame{0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        TFrameStore s;
        s.SetFormat(c.layout, 2, 1);
        ASSERT_TRUE(s.Store(frame.data(), frame.size(), 8));
        EXPECT_EQ(s.Pixel(1, 0), c.expected);
        EXPECT_EQ(s.Pixel(0, 0), 0u);
    }
}

// 3 x 2 pixels in rows of 16 bytes; the last row ends after its pixels.
TEST(FrameStore, PaddedRowsAreReadAtTheirStride) {
    std::vector<std::uint8_t> frame(16 + 12, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = frame.data() + y * 16 + x * 4;
            p[0] = static_cast<std::uint8_t>(10 * y + x);  // blue
            p[1] = 0;
            p[2] = 200;  // red
            p[3] = 0;
        }
    TFrameStore s;
    s.SetFormat(TPixelLayout::BGRx, 3, 2);
    ASSERT_TRUE(s.Store(frame.data(), frame.size(), 16));
    EXPECT_EQ(s.Pixel(2, 1), colour::RGBColor(200, 0, 12));
    EXPECT_EQ(s.Pixel(0, 1), colour::RGBColor(200, 0, 10));
    EXPECT_EQ(s.Pixel(2, 0), colour::RGBColor(200, 0, 2));
}

TEST(FrameStore, ABufferTooSmallOrOddlyLaidOutKeepsTheFormerFrame) {
    TFrameStore s;
    s.SetFormat(TPixelLayout::RGBx, 2, 2);
    const std::vector<std::uint8_t> good{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    ASSERT_TRUE(s.Store(good.data(), good.size(), 8));
    const std::vector<std::uint8_t> other(64, 0x80);
    EXPECT_FALSE(s.Store(other.data(), 15, 8));        // one byte short
    EXPECT_FALSE(s.Store(other.data(), other.size(), 7));  // rows overlap
    EXPECT_FALSE(s.Store(other.data(), other.size(), -8)); // bottom-up
    EXPECT_FALSE(s.Store(nullptr, other.size(), 8));
    EXPECT_EQ(s.Pixel(1, 1), colour::RGBColor(10, 11, 12));
}

TEST(FrameStore, NoFrameOrAPointOutsideReadsAsInvalid) {
    TFrameStore s;
    EXPECT_EQ(s.Pixel(0, 0), CLR_INVALID);
    s.SetFormat(TPixelLayout::BGRA, 2, 2);
    EXPECT_FALSE(s.HasFrame());
    EXPECT_EQ(s.Pixel(0, 0), CLR_INVALID);
    const std::vector<std::uint8_t> frame(16, 0x40);
    ASSERT_TRUE(s.Store(frame.data(), frame.size(), 8));
    EXPECT_EQ(s.Pixel(1, 1), colour::RGBColor(0x40, 0x40, 0x40));
    for (auto [x, y] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}})
        EXPECT_EQ(s.Pixel(x, y), CLR_INVALID);
    // A new size drops the old frame: its pixels no longer fit the monitor.
    s.SetFormat(TPixelLayout::BGRA, 4, 2);
    EXPECT_EQ(s.Pixel(0, 0), CLR_INVALID);
}

}  // namespace

// The zoom's block from the kept frame: the pixels around a point, and
// CLR_INVALID for those beyond the frame's edges.
TEST(FrameStore, BlockAroundAPointStopsAtTheFrame) {
    std::vector<std::uint8_t> frame(4 * 3 * 4);
    for (std::size_t i = 0; i < 12; ++i)
        frame[i * 4] = static_cast<std::uint8_t>(i + 1);  // RGBx: the first byte is red
    platform::wayland::TFrameStore s;
    s.SetFormat(platform::wayland::TPixelLayout::RGBx, 4, 3);
    ASSERT_TRUE(s.Store(frame.data(), frame.size(), 16));
    colour::TColor out[9];
    s.Block(0, 0, 3, out);
    const colour::TColor want[9] = {CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID, 1, 2, CLR_INVALID, 5, 6};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
    s.Block(3, 2, 3, out);
    const colour::TColor far[9] = {7, 8, CLR_INVALID, 11, 12, CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], far[i]) << i;
}

namespace {

// A 4 x 3 frame of zeros, then rectangles of a second buffer laid over it:
// only their pixels change, clipped at the frame's edges.
TEST(FrameStore, ARectangleChangesOnlyItsPixels) {
    const std::vector<std::uint8_t> zeros(4 * 3 * 4, 0);
    std::vector<std::uint8_t> next(4 * 3 * 4);
    for (std::size_t i = 0; i < next.size(); i += 4)
        next[i] = static_cast<std::uint8_t>(1 + i / 4);  // blue: the pixel's number from 1
    const struct {
        std::int32_t x, y, w, h;
        std::vector<int> changed;  // pixel numbers y * 4 + x
    } cases[] = {
        {1, 1, 2, 1, {5, 6}},
        {0, 0, 4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {3, 2, 5, 5, {11}},        // beyond the right and bottom edges
        {-2, -1, 3, 2, {0}},       // before the left and top edges
        {4, 0, 1, 1, {}},          // wholly outside
        {1, 1, 0, 2, {}},          // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y * 100 + c.w * 10 + c.h);
        TFrameStore s;
        s.SetFormat(TPixelLayout::BGRx, 4, 3);
        EXPECT_FALSE(s.StoreRect(next.data(), next.size(), 16, 0, 0, 4, 3));  // nothing held yet
        ASSERT_TRUE(s.Store(zeros.data(), zeros.size(), 16));
        ASSERT_TRUE(s.StoreRect(next.data(), next.size(), 16, c.x, c.y, c.w, c.h));
        for (int n = 0; n < 12; ++n) {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), n) != c.changed.end();
            EXPECT_EQ(s.Pixel(n % 4, n / 4), changed ? colour::RGBColor(0, 0, n + 1) : 0u) << n;
        }
        EXPECT_FALSE(s.StoreRect(next.data(), next.size() - 1, 16, 0, 0, 1, 1));  // a short buffer
    }
}

}  // namespace
