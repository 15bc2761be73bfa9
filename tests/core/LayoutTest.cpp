// The window's layout and commands as both front ends build them, and the
// one scaling rule they share.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Actions.h"
#include "core/CopySign.h"
#include "core/Layout.h"
#include "core/SwatchPicture.h"

// Checks the window's tables of children and actions, the scaling of its rectangles, the copy
// sign, the toolbar split and the swatch picture, all as plain values without opening a window.
// The tables hold sizes for 96 dpi; the tests pass them through ScaleRect or ScaleLength and
// compare the rounded results, since rounding is where neighbours could come to overlap or leave
// the window. An action's Line leads to the child that shows it through ChildOf. A new action has
// to be added to the expected rows here too, at the same position.
TEST(Layout, ChildrenInStackingOrderWithTheirLines) {
    const auto& c = core::Children();
    // An entry's Id has to equal its index, so a child put into the table without the same change
    // to TChildId fails here.
    for (std::size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(c[i].Id), i) << c[i].Name;
    EXPECT_EQ(c.front().Kind, core::TChildKind::Picture);
    EXPECT_TRUE(c.front().Bounds == (core::TRect{0, 0, core::kFormWidth, core::kFormHeight}));
    EXPECT_EQ(core::Child(core::TChildId::PixLine).Line, core::Pix);
    EXPECT_EQ(core::Child(core::TChildId::Toolbar).Kind, core::TChildKind::Toolbar);
    EXPECT_STREQ(core::Child(core::TChildId::CMYKCaption).Text, "CMYK:");
    std::set<int> lines;
    for (const auto& child : c) {
        // Holds both ways: a Value child has a line of 0 or more, and a child of another kind has
        // a negative one.
        EXPECT_EQ(child.Kind == core::TChildKind::Value, child.Line >= 0) << child.Name;
        if (child.Line >= 0) {
            EXPECT_TRUE(lines.insert(child.Line).second) << child.Name;
        }
    }
    // The lines were all different, so this count together with the lookups below gives each value
    // line exactly one child.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(core::kValueLines));
    for (int line = 0; line < core::kValueLines; ++line)
        EXPECT_EQ(core::ChildOf(static_cast<core::TValueLine>(line)).Line, line);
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
    // 135 * 1.5 is 202.5 and rounds up to 203; 154 * 1.5 is 231 exactly.
    EXPECT_TRUE(core::ScaleRect({0, 0, 135, 154}, 144) == (core::TRect{0, 0, 203, 231}));
    EXPECT_TRUE(core::ScaleRect({0, 0, 135, 154}, 192) == (core::TRect{0, 0, 270, 308}));
    // -7 * 1.5 is -10.5 and becomes -11: halves round away from zero, so a length and its negative
    // keep the same size.
    EXPECT_EQ(core::ScaleLength(-7, 144), -11);
}

TEST(Actions, KeysAndCopiedLines) {
    struct Row {
        const char* name;
        // The key code with its modifier bits added in: 16496 is 16384 for Ctrl plus 112 for F1,
        // and 0x2000 marks Shift.
        int key;
        const char* keyText;
        int line;  // -1: not a copy
        // Left out, it means that the action must have 0 as its second key, not that the second
        // key goes unchecked.
        const char* secondKey = nullptr;
    } rows[] = {
        {"actClose", 27, "Esc", -1},
        {"actHelp", 112, "F1", -1},
        {"actMinimize", 0, nullptr, -1},
        {"actCopyHTML", 16451, "Ctrl+C", core::HTML, "Ctrl+2"},
        {"actCopyRGB", 16496, "Ctrl+F1", core::RGB, "Ctrl+1"},
        {"actCopyHSB", 16497, "Ctrl+F2", core::HSB, "Ctrl+3"},
        {"actCopyCMYK", 16498, "Ctrl+F3", core::CMYK, "Ctrl+4"},
        {"actCopyLab", 16499, "Ctrl+F4", core::Lab, "Ctrl+5"},
        {"actZoom", 113, "F2", -1},
        {"actNudgeLeft", 37, "arrow keys", -1},
        {"actNudgeRight", 39, "arrow keys", -1},
        {"actNudgeUp", 38, "arrow keys", -1},
        {"actNudgeDown", 40, "arrow keys", -1},
        {"actNudgeLeft10", 0x2000 | 37, "Shift+arrow keys", -1},
        {"actNudgeRight10", 0x2000 | 39, "Shift+arrow keys", -1},
        {"actNudgeUp10", 0x2000 | 38, "Shift+arrow keys", -1},
        {"actNudgeDown10", 0x2000 | 40, "Shift+arrow keys", -1},
        {"actShareAgain", 116, "F5", -1},
    };
    // An ASSERT, because the loop below uses the index of a row for Actions() as well and would
    // run past the end of a shorter table.
    ASSERT_EQ(std::size(rows), core::Actions().size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const core::TActionSpec& a = core::Actions()[i];
        EXPECT_STREQ(a.Name, r.name);
        EXPECT_EQ(a.Key, r.key) << r.name;
        EXPECT_EQ(a.Line, r.line) << r.name;
        EXPECT_EQ(a.Command == core::TCommand::Copy, r.line >= 0) << r.name;
        if (r.keyText != nullptr) {
            // The four arrow codes share one text, "arrow keys", so the text alone does not tell
            // which nudge is meant.
            EXPECT_EQ(core::KeyText(a.Key), r.keyText) << r.name;
        }
        if (r.secondKey != nullptr)
            EXPECT_EQ(core::KeyText(a.SecondKey), r.secondKey) << r.name;
        else
            EXPECT_EQ(a.SecondKey, 0) << r.name;
    }
    // Each command once, so that a command names its action; copies and
    // nudges tell theirs apart by line and key.
    std::set<core::TCommand> commands;
    for (const auto& a : core::Actions())
        if (a.Command != core::TCommand::Copy && a.Command != core::TCommand::Nudge) {
            EXPECT_TRUE(commands.insert(a.Command).second) << a.Name;
        }
    EXPECT_STREQ(core::ActionOf(core::TCommand::Minimize).Name, "actMinimize");
}

// No key serves two actions, second keys included.
TEST(Actions, EveryKeyOnce) {
    // Key 0 stands for no key and occurs in several actions, so it is skipped before the insert;
    // otherwise the second such action would count as a duplicate.
    std::set<int> keys;
    for (const auto& a : core::Actions())
        for (int key : core::KeysOf(a))
            if (key != 0) {
                EXPECT_TRUE(keys.insert(key).second) << a.Name << " " << core::KeyText(key);
            }
}

// The copy sign lies in the gap below its line at every scale: inside the
// face, over nothing but the picture, so that nothing moves or is hidden.
TEST(Layout, CopySignBelowItsLineOverNothingElse) {
    // Rectangles that merely touch do not overlap: one ending at 10 and one starting at 10 fail
    // the test 10 < 10.
    auto overlap = [](const core::TRect& a, const core::TRect& b) {
        return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
               b.Top < a.Top + a.Height;
    };
    for (int dpi : {96, 120, 144, 192}) {
        const core::TRect face = core::ScaleRect({0, 0, core::kFormWidth, core::kFormHeight}, dpi);
        for (const auto& a : core::Actions()) {
            if (a.Command != core::TCommand::Copy)
                continue;
            // Sound after the Copy filter above, as the other actions carry -1, which is no value
            // line.
            const auto line = static_cast<core::TValueLine>(a.Line);
            // CopySignRect knows nothing of the dpi; sign and value go through the same ScaleRect,
            // so their edges round alike.
            const core::TRect sign = core::ScaleRect(core::CopySignRect(line), dpi);
            const core::TRect value = core::ScaleRect(core::ChildOf(line).Bounds, dpi);
            SCOPED_TRACE(std::string(a.Name) + " at " + std::to_string(dpi));
            EXPECT_GT(sign.Width, 0);
            EXPECT_GT(sign.Height, 0);
            EXPECT_GE(sign.Top, value.Top + value.Height);
            EXPECT_EQ(sign.Left, value.Left);
            EXPECT_LE(sign.Top + sign.Height, face.Height);
            EXPECT_LE(sign.Left + sign.Width, face.Width);
            for (const auto& child : core::Children())
                if (child.Kind != core::TChildKind::Picture) {
                    // The sign's own value line is among these children, as is the one below it,
                    // so the sign has to fit between the two after rounding. The picture is left
                    // out because it covers the whole form.
                    EXPECT_FALSE(overlap(sign, core::ScaleRect(child.Bounds, dpi))) << child.Name;
                }
        }
    }
}

TEST(Layout, ToolbarButtonsFillTheToolbar) {
    // The arguments are index, count, width and height: 69 / 3 gives 23 for each button.
    EXPECT_TRUE(core::ToolbarButton(0, 3, 69, 22) == (core::TRect{0, 0, 23, 22}));
    EXPECT_TRUE(core::ToolbarButton(2, 3, 69, 22) == (core::TRect{46, 0, 23, 22}));
    // Scaled, the last one takes what is left.
    EXPECT_TRUE(core::ToolbarButton(1, 3, 104, 33) == (core::TRect{34, 0, 34, 33}));
    // 104 / 3 is 34 with 2 over, so the last button starts at 2 * 34 = 68 and is 104 - 68 = 36
    // wide.
    EXPECT_TRUE(core::ToolbarButton(2, 3, 104, 33) == (core::TRect{68, 0, 36, 33}));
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
        // Columns 0 to line - 1 are rim and column line is already inside, which pins the width of
        // the rim from both sides.
        EXPECT_EQ(p.At(line - 1, size / 2), core::TSwatchPart::Outline);
        EXPECT_EQ(p.At(line, size / 2), core::TSwatchPart::Inside);
        EXPECT_EQ(p.At(size / 2, size / 2), core::TSwatchPart::Inside);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const auto v = p.At(x, y);
                ASSERT_EQ(v, p.At(size - 1 - x, y)) << x << "," << y;
                ASSERT_EQ(v, p.At(x, size - 1 - y)) << x << "," << y;
                // Mirroring along the diagonal makes sense only because the picture is set up as a
                // square.
                ASSERT_EQ(v, p.At(y, x)) << x << "," << y;
                // The inside never touches the outside.
                if (v == core::TSwatchPart::Inside) {
                    // Compares the four neighbours that share an edge; contact from corner to
                    // corner does not fail.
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
    // A different value for each pixel, so one taken from the wrong place shows. The top byte is
    // 0, so the 0xFF expected below has to come from Render.
    for (std::uint32_t i = 0; i < 81; ++i)
        bg[i] = 0x10000u + i;
    EXPECT_TRUE(p.Render(out, 9, bg, 9, 0xFFFFFF, 0x00FF00));
    EXPECT_EQ(out[0], 0xFF010000u) << "the background shows through the corner, opaque";
    EXPECT_EQ(out[4], 0xFF000000u) << "the outline is black";
    EXPECT_EQ(out[4 * 9 + 4], 0xFF00FF00u);
    // With the same input the pixels already match, and false tells the caller that there is
    // nothing to draw.
    EXPECT_FALSE(p.Render(out, 9, bg, 9, 0xFFFFFF, 0x00FF00));
    EXPECT_TRUE(p.Render(out, 9, nullptr, 0, 0xFFFFFF, 0x00FF00));
    EXPECT_EQ(out[0], 0xFFFFFFFFu) << "the fill colour without a background";
}

// Without a colour the swatch is its outline alone: what lies behind it
// shows inside too, the fill where there is no background.
TEST(SwatchPicture, AnEmptySwatchShowsItsOutlineOverWhatLiesBehind) {
    core::TSwatchPicture p;
    p.SetSize(9, 9);
    std::uint32_t out[81] = {};
    std::uint32_t bg[81];
    for (std::uint32_t i = 0; i < 81; ++i)
        bg[i] = 0x10000u + i;
    // Draws with a colour first, so that dropping the colour has something to change.
    p.Render(out, 9, bg, 9, 0xFFFFFF, 0x00FF00);
    EXPECT_TRUE(p.Render(out, 9, bg, 9, 0xFFFFFF, std::nullopt));
    EXPECT_EQ(out[4], 0xFF000000u) << "the outline stays";
    // The middle is index 4 * 9 + 4 = 40, so the background value 0x10028 comes out as 0xFF010028.
    EXPECT_EQ(out[4 * 9 + 4], 0xFF010000u + 4 * 9 + 4) << "the background inside";
    EXPECT_EQ(out[0], 0xFF010000u);
    EXPECT_TRUE(p.Render(out, 9, nullptr, 0, 0xFFFFFF, std::nullopt));
    EXPECT_EQ(out[4 * 9 + 4], 0xFFFFFFFFu);
    EXPECT_EQ(out[4], 0xFF000000u);
}
