// The own-window test and the texts of a tick.
#include <gtest/gtest.h>

#include <climits>

#include "core/PositionStore.h"
#include "core/Tick.h"

// With dx and dy measured from the window's top-left corner, a point is over the window when 0 <
// dx < 135 and 0 < dy < 154. So 134,153 is inside, while 0,70 and 135,70 are sampled.
TEST(Sampling, OwnWindowBoundsAreStrictOnAllFourSides) {
    struct Case {
        const char* name;
        // 64 bits hold the difference of two int coordinates even at the extremes, where int would
        // overflow.
        long long dx, dy;
        bool over;
    } cases[] = {
        {"top-left-pixel-is-sampled", 0, 0, false},
        {"left-column-is-sampled", 0, 70, false},
        {"top-row-is-sampled", 70, 0, false},
        {"one-in-from-top-left", 1, 1, true},
        {"rightmost-column", 134, 70, true},
        {"bottom-row", 70, 153, true},
        {"far-corner-inside", 134, 153, true},
        {"just-right-of-window", 135, 70, false},
        {"just-below-window", 70, 154, false},
        {"left-of-window", -1, 70, false},
        {"above-window", 70, -1, false},
        {"far-away-negative", INT_MIN, INT_MIN, false},
        {"far-away-positive", INT_MAX, INT_MAX, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::IsOverWindow(c.dx, c.dy, 135, 154), c.over) << c.name;
}

TEST(Sampling, PositionTextIsSignedDecimal) {
    EXPECT_EQ(core::PositionText(1300, 600), "At: 1300,600");
    EXPECT_EQ(core::PositionText(-200, 300), "At: -200,300");
    EXPECT_EQ(core::PositionText(0, -1), "At: 0,-1");
    EXPECT_EQ(core::PositionText(INT_MIN, INT_MAX), "At: -2147483648,2147483647");
}

// Each coordinate is screen size minus window size minus 48: 1024 - 135 - 48 = 841 and 768 - 154 -
// 48 = 566.
TEST(PositionStore, DefaultIs48PixelsFromTheBottomRightCorner) {
    const auto p = core::DefaultPosition(1024, 768, 135, 154);
    EXPECT_EQ(p.Left, 841);
    EXPECT_EQ(p.Top, 566);
    const auto q = core::DefaultPosition(1920, 1080, 135, 154);
    EXPECT_EQ(q.Left, 1737);
    EXPECT_EQ(q.Top, 878);
}
