// The window's layout and commands as both front ends build them, and the
// one scaling rule they share.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Actions.h"
#include "core/Layout.h"
#include "core/SwatchPicture.h"

TEST(Layout, ChildrenInStackingOrderWithTheirLines) {
    const auto& c = core::Children();
    EXPECT_STREQ(c.front().Name, "Image1");
    EXPECT_TRUE(c.front().Bounds == (core::TRect{0, 0, core::kFormWidth, core::kFormHeight}));
    EXPECT_STREQ(c[11].Name, "lblPix");
    EXPECT_STREQ(c.back().Name, "TBXToolbar1");
    std::set<int> lines;
    for (const auto& child : c) {
        EXPECT_EQ(child.Kind == core::TChildKind::Value, child.Line >= 0) << child.Name;
        if (child.Line >= 0) {
            EXPECT_TRUE(lines.insert(child.Line).second) << child.Name;
        }
    }
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(core::kValueLines));
    EXPECT_STREQ(core::ChildOf(core::HTML).Name, "lblHTML");
}

TEST(Layout, ScalingKeepsTouchingEdgesTogether) {
    for (int dpi : {96, 120, 144, 168, 192, 288}) {
        const core::TRect w = core::ScaleRect({0, 0, core::kFormWidth, core::kFormHeight}, dpi);
        for (const auto& child : core::Children()) {
            const core::TRect r = core::ScaleRect(child.Bounds, dpi);
            if (dpi == 96) {
                EXPECT_TRUE(r == child.Bounds) << child.Name;
            }
            // Right and bottom edges scale as edges, so nothing leaves the window.
            EXPECT_LE(r.Left + r.Width, w.Width) << child.Name << " at " << dpi;
            EXPECT_LE(r.Top + r.Height, w.Height) << child.Name << " at " << dpi;
        }
    }
    EXPECT_TRUE(core::ScaleRect({0, 0, 135, 154}, 144) == (core::TRect{0, 0, 203, 231}));
    EXPECT_TRUE(core::ScaleRect({0, 0, 135, 154}, 192) == (core::TRect{0, 0, 270, 308}));
    EXPECT_EQ(core::ScaleLength(-7, 144), -11);
}

TEST(Actions, KeysTagsAndCopiedLines) {
    struct Row {
        const char* name;
        int key;
        int tag;
        int line;  // -1: not a copy
    } rows[] = {
        {"actClose", 27, 0, -1},           {"actHelp", 112, 0, -1},
        {"actMinimize", 0, 0, -1},         {"actCopyRGB", 16496, 0, core::RGB},
        {"actCopyHSB", 16497, 1, core::HSB}, {"actCopyCMYK", 16498, 2, core::CMYK},
        {"actCopyLab", 16499, 3, core::Lab}, {"actCopyHTML", 16451, 4, core::HTML},
    };
    for (const Row& r : rows) {
        const core::TActionSpec* a = core::FindAction(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->Key, r.key) << r.name;
        EXPECT_EQ(a->Tag, r.tag) << r.name;
        if (r.line >= 0) {
            ASSERT_TRUE(core::CopiedLine(a->Tag).has_value());
            EXPECT_EQ(*core::CopiedLine(a->Tag), r.line) << r.name;
        }
    }
    EXPECT_FALSE(core::CopiedLine(5).has_value());
    EXPECT_FALSE(core::CopiedLine(-1).has_value());
    for (const char* name : core::ToolbarActions())
        EXPECT_NE(core::FindAction(name), nullptr) << name;
}

// The swatch's shape at any scale: symmetric, a closed rim of the asked
// width, the corners cut.
TEST(SwatchPicture, ShapeAtEveryScale) {
    for (int dpi : {96, 144, 192}) {
        const int size = core::ScaleLength(41, dpi);
        const int line = core::SwatchLineWidth(dpi);
        core::TSwatchPicture p;
        p.SetSize(size, size, line, core::SwatchCorner(dpi));
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        EXPECT_EQ(p.At(0, 0), core::TSwatchPart::Outside);
        EXPECT_EQ(p.At(size / 2, 0), core::TSwatchPart::Outline);
        EXPECT_EQ(p.At(line - 1, size / 2), core::TSwatchPart::Outline);
        EXPECT_EQ(p.At(line, size / 2), core::TSwatchPart::Inside);
        EXPECT_EQ(p.At(size / 2, size / 2), core::TSwatchPart::Inside);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const auto v = p.At(x, y);
                ASSERT_EQ(v, p.At(size - 1 - x, y)) << x << "," << y;
                ASSERT_EQ(v, p.At(x, size - 1 - y)) << x << "," << y;
                ASSERT_EQ(v, p.At(y, x)) << x << "," << y;
                // The inside never touches the outside.
                if (v == core::TSwatchPart::Inside) {
                    for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
                        ASSERT_NE(p.At(nx, ny), core::TSwatchPart::Outside) << x << "," << y;
                }
            }
    }
}

TEST(SwatchPicture, RenderWritesOnlyWhatChanged) {
    core::TSwatchPicture p;
    p.SetSize(9, 9);
    std::uint32_t out[81] = {};
    std::uint32_t bg[81];
    for (std::uint32_t i = 0; i < 81; ++i)
        bg[i] = 0x10000u + i;
    EXPECT_TRUE(p.Render(out, 9, bg, 9, 0xFFFFFF, 0x00FF00));
    EXPECT_EQ(out[0], 0xFF010000u) << "the background shows through the corner, opaque";
    EXPECT_EQ(out[4], 0xFF000000u) << "the outline is black";
    EXPECT_EQ(out[4 * 9 + 4], 0xFF00FF00u);
    EXPECT_FALSE(p.Render(out, 9, bg, 9, 0xFFFFFF, 0x00FF00));
    EXPECT_TRUE(p.Render(out, 9, nullptr, 0, 0xFFFFFF, 0x00FF00));
    EXPECT_EQ(out[0], 0xFFFFFFFFu) << "the fill colour without a background";
}
