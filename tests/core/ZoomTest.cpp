// The zoom view's picture and place, the tick that feeds it, the keys that
// nudge the pointer and the help lines for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "core/Accessible.h"
#include "core/Actions.h"
#include "core/Tick.h"
#include "core/Zoom.h"

namespace {

// A screen whose pixel at (x, y) is a colour made of x and y; beyond
// [0, width) x [0, height) nothing.
class PatternScreen : public platform::TScreenReader {
public:
    int width = 1024, height = 768;
    platform::ScreenPoint pointer{500, 400};
    int blockReads = 0, pixelReads = 0;

    // Neighbouring pixels differ, so a block shifted by one pixel shows up. For 500,400 the low
    // bytes are 0xF4 and 0x90 and the sum 900 leaves 4, giving 0x0490F4.
    static colour::TColor At(int x, int y) {
        return static_cast<colour::TColor>((x & 0xFF) | ((y & 0xFF) << 8) | (((x + y) & 0x7F) << 16));
    }
    bool Acquire() override { return true; }
    void Release() override {}
    bool CursorPos(platform::ScreenPoint& p) override {
        p = pointer;
        return true;
    }
    colour::TColor Pixel(platform::ScreenPoint p) override {
        ++pixelReads;
        return p.X < 0 || p.Y < 0 || p.X >= width || p.Y >= height ? colour::CLR_INVALID : At(p.X, p.Y);
    }
    // The base class builds the block from Pixel calls. Putting the counter back keeps those out
    // of pixelReads, which then counts only the single reads a tick asks for itself.
    void Block(platform::ScreenPoint c, int side, colour::TColor* out) override {
        ++blockReads;
        const int reads = pixelReads;
        TScreenReader::Block(c, side, out);
        pixelReads = reads;
    }
};

// Swaps red and blue and adds full alpha: a TColor has red in the low byte, the picture has it
// above green. Red 0x0000FF becomes 0xFFFF0000.
std::uint32_t Rgb(colour::TColor c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Gives each square its own colour, so one drawn in the wrong place can't match. The last of the
// 225 entries is 0xF1E2D0, still within 24 bits.
core::TZoomBlock Distinct() {
    core::TZoomBlock b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<colour::TColor>(i * 0x010203u + 0x102030u);
    return b;
}

}  // namespace

// At 144 dpi 135 scales to 202.5 and rounds to 203, and 154 scales to 231, so the full height is
// 231 + 203 = 434. The height is the sum of the rounded parts and not a rounded sum, which keeps
// the area flush with the face.
TEST(Zoom, AreaBelowTheFaceAsWideAsTheWindow) {
    struct Case {
        int dpi;
        core::TRect zoom;
        int height;
    };
    for (const Case& c : {Case{96, {0, 154, 135, 135}, 289}, Case{144, {0, 231, 203, 203}, 434},
                          Case{120, {0, 193, 169, 169}, 362}}) {
        EXPECT_TRUE(core::ZoomRect(c.dpi) == c.zoom) << c.dpi;
        EXPECT_EQ(core::FormHeight(true, c.dpi), c.height) << c.dpi;
        // Hidden, the window is just the scaled face.
        EXPECT_EQ(core::FormHeight(false, c.dpi), core::ScaleLength(core::kFormHeight, c.dpi));
        EXPECT_EQ(core::FormWidth(c.dpi), c.zoom.Width);
    }
}

TEST(Zoom, EverySquareShowsItsPixelAndTheMiddleIsOutlined) {
    for (int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        const int side = core::ZoomRect(dpi).Width;
        core::TZoomPicture z;
        z.SetSize(side, dpi >= 144 ? 2 : 1);
        const int base = core::ScaleLength(core::kZoomCell, dpi);
        // The first and last edges meet the picture's borders, so the squares cover it without a
        // margin.
        EXPECT_EQ(z.Edge(0), 0);
        EXPECT_EQ(z.Edge(core::kZoomPixels), side);
        // The side seldom divides evenly: 203 over 15 squares is about 13.5. The remainder is
        // spread, so no square may be more than one pixel off the scaled cell size.
        for (int i = 0; i < core::kZoomPixels; ++i)
            EXPECT_LE(std::abs(z.Edge(i + 1) - z.Edge(i) - base), 1) << i;
        if (dpi == 96) {
            EXPECT_EQ(z.Edge(1), 9);
        }

        const core::TZoomBlock block = Distinct();
        std::vector<std::uint32_t> out(static_cast<std::size_t>(side * side), 0);
        // The second argument is the row length in pixels, here the side because the buffer has no
        // padding.
        z.Render(out.data(), static_cast<std::size_t>(side), block);
        const std::uint32_t ink = core::OutlineColour(block[core::kZoomMiddle * core::kZoomPixels + core::kZoomMiddle]);
        for (int row = 0; row < core::kZoomPixels; ++row)
            for (int col = 0; col < core::kZoomPixels; ++col) {
                const bool middle = row == core::kZoomMiddle && col == core::kZoomMiddle;
                const std::uint32_t want = Rgb(block[static_cast<std::size_t>(row * core::kZoomPixels + col)]);
                // Edge(row + 1) already belongs to the next square, so the ranges are half open
                // and no pixel is visited twice.
                for (int y = z.Edge(row); y < z.Edge(row + 1); ++y)
                    for (int x = z.Edge(col); x < z.Edge(col + 1); ++x) {
                        const std::uint32_t got = out[static_cast<std::size_t>(y * side + x)];
                        const bool edge = x == z.Edge(col) || y == z.Edge(row) || x == z.Edge(col + 1) - 1 ||
                                          y == z.Edge(row + 1) - 1;
                        // The outermost ring of the middle square must be ink. Pixels further in
                        // aren't compared here; only the centre is, below.
                        if (middle && edge) {
                            ASSERT_EQ(got, ink) << x << "," << y;
                        } else if (!middle) {
                            ASSERT_EQ(got, want) << x << "," << y;
                        }
                    }
                // The square's own middle pixel is always its colour.
                const int mx = (z.Edge(col) + z.Edge(col + 1)) / 2, my = (z.Edge(row) + z.Edge(row + 1)) / 2;
                EXPECT_EQ(out[static_cast<std::size_t>(my * side + mx)], want);
            }
    }
}

// Light colours get black and dark ones white. One full channel doesn't make a colour light: pure
// red and pure blue still get white, while yellow, with red and green full, gets black.
TEST(Zoom, OutlineStandsOutFromTheMiddle) {
    EXPECT_EQ(core::OutlineColour(0xFFFFFF), 0xFF000000u);
    EXPECT_EQ(core::OutlineColour(0x00FFFF), 0xFF000000u);  // yellow
    EXPECT_EQ(core::OutlineColour(0x000000), 0xFFFFFFFFu);
    EXPECT_EQ(core::OutlineColour(0xFF0000), 0xFFFFFFFFu);  // blue
    EXPECT_EQ(core::OutlineColour(0x0000FF), 0xFFFFFFFFu);  // red
}

TEST(Zoom, PixelsBeyondTheScreenAreStripedNotAColour) {
    core::TZoomPicture z;
    z.SetSize(135, 1);
    // Only columns 0 to 2 are made unreadable. The middle is column 7, so its outline doesn't
    // touch the squares checked here.
    core::TZoomBlock block = Distinct();
    for (int row = 0; row < core::kZoomPixels; ++row)
        for (int col = 0; col < 3; ++col)
            block[static_cast<std::size_t>(row * core::kZoomPixels + col)] = colour::CLR_INVALID;
    std::vector<std::uint32_t> out(135 * 135, 0);
    z.Render(out.data(), 135, block);
    // Every such square holds both greys: no screen pixel looks like that.
    for (int row = 0; row < core::kZoomPixels; ++row)
        for (int col = 0; col < 3; ++col) {
            std::set<std::uint32_t> seen;
            for (int y = z.Edge(row); y < z.Edge(row + 1); ++y)
                for (int x = z.Edge(col); x < z.Edge(col + 1); ++x)
                    seen.insert(out[static_cast<std::size_t>(y * 135 + x)]);
            // Comparing whole sets demands both greys and rules out a third colour.
            EXPECT_EQ(seen, (std::set<std::uint32_t>{core::kBeyondDark, core::kBeyondLight})) << row << "," << col;
        }
}

TEST(Zoom, TopMovesUpOnlyAsFarAsTheZoomNeeds) {
    const core::TMonitors monitor{{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}};
    struct Case {
        std::int32_t top, left;
        int height;
        std::int32_t want;
    };
    for (const Case& c : {
             Case{566, 841, 154, 566},   // fits
             Case{566, 841, 289, 479},   // bottom at the monitor's edge
             Case{479, 841, 289, 479},   // just fits
             Case{767, 0, 289, 479},     // only the top row on the screen
             Case{100, 0, 900, 0},       // taller than the monitor: its top
             Case{-500, 0, 289, -500},   // above the monitor: not on it
             Case{566, 1100, 289, 566},  // on another monitor
         })
        EXPECT_EQ(core::ZoomTop(monitor, {c.left, c.top, 135, c.height}), c.want) << c.top << "," << c.left;
    const core::TRect other{1024, 200, 800, 600};
    EXPECT_EQ(core::ZoomTop({{other, other, false}}, {1100, 700, 135, 289}), 511);
}

TEST(Zoom, TheTickReadsTheBlockOnlyWhileShown) {
    PatternScreen s;
    const core::TRect window{0, 0, 135, 289};
    core::TTick t;
    auto r = t.Run(s, window);
    EXPECT_EQ(s.blockReads, 0);
    EXPECT_EQ(s.pixelReads, 1);
    EXPECT_FALSE(r.ZoomChanged);

    t.ShowZoom(true);
    r = t.Run(s, window);
    EXPECT_EQ(s.blockReads, 1);
    // The count is still the 1 from the first tick, because the colour is now taken from the
    // middle of the block.
    EXPECT_EQ(s.pixelReads, 1) << "the block replaces the pixel read";
    EXPECT_TRUE(r.ZoomChanged);
    EXPECT_EQ(r.Colour, PatternScreen::At(500, 400));
    // The block reaches 7 pixels each way from the pointer: 500 - 7 = 493 and 400 - 7 = 393, up to
    // 507,407 in the last entry.
    EXPECT_EQ(t.Zoom()[0], PatternScreen::At(493, 393));
    EXPECT_EQ(t.Zoom()[core::kZoomCount - 1], PatternScreen::At(507, 407));
    EXPECT_FALSE(t.Run(s, window).ZoomChanged) << "the same pixels again";

    // One pixel on: everything moves along.
    s.pointer = {501, 400};
    EXPECT_TRUE(t.Run(s, window).ZoomChanged);
    EXPECT_EQ(t.Zoom()[0], PatternScreen::At(494, 393));

    // In the corner: what lies beyond the screen can't be read.
    s.pointer = {0, 0};
    t.Run(s, core::TRect{200, 200, 135, 289});
    // Entry 0 is the pixel at -7,-7. It must say invalid and not keep the colour of the previous
    // block, while the middle entry is the readable corner pixel.
    EXPECT_EQ(t.Zoom()[0], colour::CLR_INVALID);
    EXPECT_EQ(t.Zoom()[core::kZoomMiddle * core::kZoomPixels + core::kZoomMiddle], PatternScreen::At(0, 0));

    // Over its own window (the zoom included) it keeps what it showed.
    const core::TZoomBlock kept = t.Zoom();
    // 50,250 from the window's corner: below the 154 rows of the face but within 289, so this
    // point is over the zoom itself.
    s.pointer = {250, 450};
    const int reads = s.blockReads;
    r = t.Run(s, {200, 200, 135, 289});
    EXPECT_FALSE(r.Sampled);
    EXPECT_FALSE(r.ZoomChanged);
    EXPECT_EQ(s.blockReads, reads);
    EXPECT_EQ(t.Zoom(), kept);
    EXPECT_EQ(t.Text(core::Pix), "No pix");

    t.ShowZoom(false);
    s.pointer = {600, 600};
    t.Run(s, window);
    // reads was taken before the tick over the window, so equality covers that tick and the hidden
    // one.
    EXPECT_EQ(s.blockReads, reads) << "nothing extra while hidden";
}

TEST(Zoom, ArrowsNudgeByOneAndShiftArrowsByTen) {
    int nudges = 0;
    for (const core::TActionSpec& a : core::Actions()) {
        if (a.Command != core::TCommand::Nudge)
            continue;
        ++nudges;
        // A key is a key code with the shift bit added, and both step and direction are worked out
        // from it.
        const core::TNudge n = core::NudgeOf(a.Key);
        const int step = (a.Key & core::kShift) ? core::kNudgeBigStep : 1;
        EXPECT_EQ(std::abs(n.Dx) + std::abs(n.Dy), step) << a.Name;
    }
    // Four arrows, each with and without Shift.
    EXPECT_EQ(nudges, 8);
    EXPECT_EQ(core::NudgeOf(core::kVkLeft).Dx, -1);
    EXPECT_EQ(core::NudgeOf(core::kShift | core::kVkDown).Dy, 10);
    // A key that isn't an arrow gives no movement.
    EXPECT_EQ(core::NudgeOf(core::kVkF2).Dx, 0);
    EXPECT_EQ(core::ActionOf(core::TCommand::Zoom).Key, core::kVkF2);
}

TEST(Accessible, LinesNamedByTheirCaptionsAndTheSwatchByItsColour) {
    // In the order of the value lines, since the loop uses the line's number as the index.
    const char* names[] = {"Position", "RGB", "HTML", "HSB", "CMYK", "Lab"};
    for (int line = 0; line < core::kValueLines; ++line)
        EXPECT_EQ(core::LineName(static_cast<core::TValueLine>(line)), names[line]);
    // The bytes are turned round to give red first, so the name reads like the HTML line.
    EXPECT_EQ(core::SwatchName(0x0000FF), "#FF0000");
    EXPECT_EQ(core::SwatchName(0x563412), "#123456");
}

TEST(Zoom, HelpGainsTheLinesAfterTheCopyKeysAndBeforeTheShareKey) {
    const std::string plain = core::HelpText(false, false);
    const std::string help = core::HelpText(false, true);
    EXPECT_NE(help.find("Copy Lab - Ctrl+F4 or Ctrl+5\r\nZoom on/off - F2\r\nMove 1 pixel - arrow keys\r\n"
                        "Move 10 pixels - Shift+arrow keys\r\n\r\n---"),
              std::string::npos)
        << help;
    EXPECT_NE(plain.find("Copy Lab - Ctrl+F4 or Ctrl+5\r\nZoom on/off - F2\r\n\r\n---"), std::string::npos) << plain;
    const std::string shared = core::HelpText(true, false);
    EXPECT_NE(shared.find("Copy Lab - Ctrl+F4 or Ctrl+5\r\nZoom on/off - F2\r\nShare the screen again - F5\r\n"),
              std::string::npos);
}
