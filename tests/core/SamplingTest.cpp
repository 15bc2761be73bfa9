// The own-window test and the texts of a tick.
#include <gtest/gtest.h>

#include <climits>

#include "core/PositionStore.h"
#include "core/Sampling.h"

TEST(Sampling, OwnWindowBoundsAreStrictOnAllFourSides) {
    struct Case {
        const char* name;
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

TEST(Sampling, HelpTextHasFourteenLinesJoinedByCrLf) {
    const std::string& t = core::HelpText();
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = t.find("\r\n", start);
        lines.push_back(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "Morvent Glimmet v.1.0");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[6], "Copy HTML - Ctrl+C");
    EXPECT_EQ(lines[10], "Copy Lab - Ctrl+F4");
    EXPECT_EQ(lines[12], std::string(26, '-'));
    EXPECT_FALSE(lines[13].empty());
    EXPECT_EQ(t.find('\n', 0) , t.find("\r\n") + 1);  // no bare LF
    EXPECT_NE(t.back(), '\n');
}

TEST(PositionStore, DefaultIs48PixelsFromTheBottomRightCorner) {
    const auto p = core::DefaultPosition(1024, 768, 135, 154);
    EXPECT_EQ(p.Left, 841);
    EXPECT_EQ(p.Top, 566);
    const auto q = core::DefaultPosition(1920, 1080, 135, 154);
    EXPECT_EQ(q.Left, 1737);
    EXPECT_EQ(q.Top, 878);
}
