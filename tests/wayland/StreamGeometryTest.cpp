// Stream buffers to desktop layout and back, on plain and scaled monitors.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/StreamGeometry.h"

using platform::ScreenPoint;
using platform::wayland::BufferToLayout;
using platform::wayland::CoversAll;
using platform::wayland::LayoutToBuffer;
using platform::wayland::StreamAt;
using platform::wayland::TStreamRect;

namespace {

// A primary 1024 x 768 at scale 1, a 1280 x 720 one at scale 2 right of it,
// a 1280 x 720 one at scale 1.5 left of it, lower down.
const TStreamRect kPlain{0, 0, 1024, 768, 1024, 768};
const TStreamRect kDouble{1024, 0, 1280, 720, 2560, 1440};
const TStreamRect kOneAndHalf{-1280, 100, 1280, 720, 1920, 1080};

struct Case {
    const char* name;
    TStreamRect rect;
    int bx, by;       // buffer pixel
    int lx, ly;       // layout point that shows it
    int backX, backY; // the first buffer pixel whose centre that point holds
};

TEST(StreamGeometry, BufferPixelsMapToTheLayoutAndBack) {
    const Case cases[] = {
        {"scale 1, origin", kPlain, 0, 0, 0, 0, 0, 0},
        {"scale 1, far corner", kPlain, 1023, 767, 1023, 767, 1023, 767},
        {"scale 2, first pixel", kDouble, 0, 0, 1024, 0, 0, 0},
        {"scale 2, second pixel of a point", kDouble, 3, 5, 1025, 2, 2, 4},
        {"scale 2, far corner", kDouble, 2559, 1439, 2303, 719, 2558, 1438},
        {"scale 1.5, left monitor origin", kOneAndHalf, 0, 0, -1280, 100, 0, 0},
        {"scale 1.5, inside", kOneAndHalf, 4, 2, -1277, 101, 4, 1},
        {"scale 1.5, far corner", kOneAndHalf, 1919, 1079, -1, 819, 1918, 1078},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenPoint l;
        ASSERT_TRUE(BufferToLayout(c.rect, c.bx, c.by, l));
        EXPECT_EQ(l.X, c.lx);
        EXPECT_EQ(l.Y, c.ly);
        std::int32_t bx = -1, by = -1;
        ASSERT_TRUE(LayoutToBuffer(c.rect, l, bx, by));
        EXPECT_EQ(bx, c.backX);
        EXPECT_EQ(by, c.backY);
    }
}

// Every buffer pixel of a scaled stream lands on a layout point whose first
// buffer pixel maps back to that same point.
TEST(StreamGeometry, EveryBufferPixelRoundTripsToItsLayoutPoint) {
    for (const TStreamRect& r : {TStreamRect{5, 7, 20, 10, 20, 10}, TStreamRect{5, 7, 20, 10, 40, 20},
                                 TStreamRect{5, 7, 20, 10, 30, 15}, TStreamRect{5, 7, 20, 10, 25, 13}}) {
        SCOPED_TRACE(r.BufferWidth);
        for (int by = 0; by < r.BufferHeight; ++by)
            for (int bx = 0; bx < r.BufferWidth; ++bx) {
                ScreenPoint l, again;
                ASSERT_TRUE(BufferToLayout(r, bx, by, l));
                std::int32_t fx = 0, fy = 0;
                ASSERT_TRUE(LayoutToBuffer(r, l, fx, fy));
                EXPECT_LE(fx, bx);
                EXPECT_LE(fy, by);
                ASSERT_TRUE(BufferToLayout(r, fx, fy, again));
                EXPECT_EQ(again.X, l.X);
                EXPECT_EQ(again.Y, l.Y);
            }
    }
}

TEST(StreamGeometry, PointsOutsideAStreamOrItsBufferAreRefused) {
    ScreenPoint l;
    std::int32_t bx = 0, by = 0;
    EXPECT_FALSE(BufferToLayout(kDouble, 2560, 0, l));
    EXPECT_FALSE(BufferToLayout(kDouble, 0, 1440, l));
    EXPECT_FALSE(BufferToLayout(kDouble, -1, 0, l));
    EXPECT_FALSE(LayoutToBuffer(kDouble, {1023, 0}, bx, by));
    EXPECT_FALSE(LayoutToBuffer(kDouble, {2304, 0}, bx, by));
    EXPECT_FALSE(LayoutToBuffer(kDouble, {1024, 720}, bx, by));
    // A stream whose format hasn't come yet maps nothing.
    const TStreamRect noFormat{0, 0, 1024, 768, 0, 0};
    EXPECT_FALSE(BufferToLayout(noFormat, 0, 0, l));
    EXPECT_FALSE(LayoutToBuffer(noFormat, {0, 0}, bx, by));
}

TEST(StreamGeometry, ThePointFindsItsMonitor) {
    const std::vector<TStreamRect> rects{kPlain, kDouble, kOneAndHalf};
    const struct {
        ScreenPoint p;
        int stream;
    } cases[] = {
        {{0, 0}, 0},      {{1023, 767}, 0}, {{1024, 0}, 1},  {{2303, 719}, 1},
        {{-1, 100}, 2},   {{-1280, 819}, 2}, {{-1, 99}, -1}, {{1024, 720}, -1},
        {{2304, 0}, -1},  {{0, 768}, -1},   {{-1281, 100}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
        EXPECT_EQ(StreamAt(rects, c.p), c.stream);
    }
}

// A grant covers the desktop when every monitor's middle lies on a stream,
// before any buffer has come (the portal names the places at once).
TEST(StreamGeometry, AGrantCoversTheMonitorsItShows) {
    const TStreamRect plain{0, 0, 1024, 768, 0, 0};
    const TStreamRect right{1024, 0, 1280, 720, 0, 0};
    const TStreamRect unnamed{0, 0, 0, 0, 0, 0};
    const std::vector<ScreenPoint> one{{512, 384}}, two{{512, 384}, {1664, 360}};
    EXPECT_TRUE(CoversAll({plain}, one));
    EXPECT_FALSE(CoversAll({plain}, two)) << "a monitor added beside the one granted";
    EXPECT_TRUE(CoversAll({plain, right}, two));
    EXPECT_FALSE(CoversAll({}, one)) << "no stream at all";
    EXPECT_TRUE(CoversAll({unnamed}, two)) << "a portal that names no place can't be judged";
}

}  // namespace
