// One tick against a scripted screen: what it reads, what it writes, and
// what it leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "core/Tick.h"

namespace {

class ScriptedScreen : public platform::TScreenReader {
public:
    platform::ScreenState state = platform::ScreenState::Ready;
    bool hasPointer = true;
    bool hasPicture = true;  // what Acquire says
    platform::ScreenPoint pointer;
    colour::TColor pixel = 0;
    int acquired = 0, released = 0, pixelReads = 0;

    platform::ScreenState State() const override { return state; }
    bool Acquire() override { ++acquired; return hasPicture; }
    void Release() override { ++released; }
    bool CursorPos(platform::ScreenPoint& p) override {
        p = pointer;
        return hasPointer;
    }
    colour::TColor Pixel(platform::ScreenPoint) override {
        ++pixelReads;
        return pixel;
    }
};

constexpr core::TRect kWindow{100, 200, 135, 154};

unsigned Bits(std::initializer_list<core::TValueLine> lines) {
    unsigned b = 0;
    for (auto l : lines)
        b |= 1u << l;
    return b;
}

}  // namespace

TEST(Tick, SamplesThePixelAndWritesEveryLine) {
    ScriptedScreen s;
    s.pointer = {-200, 300};
    s.pixel = 0x0000FF;  // red
    core::TTick t;
    EXPECT_EQ(t.Text(core::Pix), "At: 1300,600");
    EXPECT_EQ(t.Text(core::RGB), "");
    const auto r = t.Run(s, kWindow);
    EXPECT_TRUE(r.Sampled);
    EXPECT_EQ(r.Colour, 0x0000FFu);
    EXPECT_EQ(r.Changed, Bits({core::Pix, core::RGB, core::HTML, core::HSB, core::CMYK, core::Lab}));
    EXPECT_EQ(t.Text(core::Pix), "At: -200,300");
    EXPECT_EQ(t.Text(core::RGB), "255,0,0");
    EXPECT_EQ(t.Text(core::HTML), "#FF0000");
    EXPECT_EQ(t.Text(core::HSB), "0,100,100");
    EXPECT_EQ(t.Text(core::CMYK), "0,100,100,0");
    EXPECT_EQ(t.Text(core::Lab), "54,81,70");
    EXPECT_EQ(s.acquired, 1);
    EXPECT_EQ(s.released, 1);

    // The same pixel again changes nothing; a new place changes the position only.
    EXPECT_EQ(t.Run(s, kWindow).Changed, 0u);
    s.pointer = {5, 6};
    EXPECT_EQ(t.Run(s, kWindow).Changed, Bits({core::Pix}));
}

TEST(Tick, OverItsOwnWindowOnlyThePositionLineChanges) {
    ScriptedScreen s;
    s.pixel = 0x00FF00;
    s.pointer = {kWindow.Left, kWindow.Top};  // the top-left pixel is sampled
    core::TTick t;
    EXPECT_TRUE(t.Run(s, kWindow).Sampled);
    const std::string rgb = t.Text(core::RGB);

    s.pixel = 0xFFFFFF;
    for (platform::ScreenPoint p : {platform::ScreenPoint{101, 201}, platform::ScreenPoint{234, 353}}) {
        s.pointer = p;
        const int reads = s.pixelReads;
        const auto r = t.Run(s, kWindow);
        EXPECT_FALSE(r.Sampled);
        EXPECT_EQ(s.pixelReads, reads) << "no pixel read over the window";
        EXPECT_EQ(t.Text(core::Pix), "No pix");
        EXPECT_EQ(t.Text(core::RGB), rgb);
    }
    // Back at the first point: the position line shows it again.
    s.pointer = {kWindow.Left, kWindow.Top};
    EXPECT_EQ(t.Run(s, kWindow).Changed & (1u << core::Pix), 1u << core::Pix);
    EXPECT_EQ(t.Text(core::Pix), "At: 100,200");
    EXPECT_EQ(t.Text(core::RGB), "255,255,255");

    // The window's real size decides: a scaled window is larger.
    s.pointer = {kWindow.Left + 150, kWindow.Top + 10};
    EXPECT_TRUE(t.Run(s, kWindow).Sampled);
    EXPECT_FALSE(t.Run(s, {100, 200, 203, 231}).Sampled);
}

TEST(Tick, AFailedReadShowsTheInvalidColourAsItIs) {
    ScriptedScreen s;
    s.pixel = colour::CLR_INVALID;
    core::TTick t;
    const auto r = t.Run(s, kWindow);
    EXPECT_TRUE(r.Sampled);
    EXPECT_EQ(r.Colour, colour::CLR_INVALID);
    EXPECT_EQ(t.Text(core::HTML), "#000000");
}

// The pointer known, no picture yet (a stream that has sent only the
// pointer's position): the position line follows, the values stay as they
// were, empty before the first read.
TEST(Tick, APointerWithoutAPictureMovesOnlyThePositionLine) {
    ScriptedScreen s;
    s.hasPicture = false;
    s.pixel = 0x123456;
    core::TTick t;
    for (int x : {400, 401}) {
        s.pointer = {x, 50};
        const auto r = t.Run(s, kWindow);
        EXPECT_FALSE(r.Sampled);
        EXPECT_EQ(r.Changed, Bits({core::Pix}));
        EXPECT_EQ(t.Text(core::Pix), "At: " + std::to_string(x) + ",50");
        EXPECT_EQ(t.Text(core::HTML), "");
    }
    EXPECT_EQ(s.pixelReads, 0);
    s.pointer = {kWindow.Left + 1, kWindow.Top + 1};
    t.Run(s, kWindow);
    EXPECT_EQ(t.Text(core::Pix), "No pix");

    // The first picture: values from then on; without one again they stay.
    s.hasPicture = true;
    s.pointer = {400, 50};
    EXPECT_TRUE(t.Run(s, kWindow).Sampled);
    EXPECT_EQ(t.Text(core::HTML), "#563412");
    s.hasPicture = false;
    s.pixel = 0x654321;
    s.pointer = {402, 50};
    EXPECT_EQ(t.Run(s, kWindow).Changed, Bits({core::Pix}));
    EXPECT_EQ(t.Text(core::HTML), "#563412");
}

TEST(Tick, AScreenThatCantBeReadSaysWhyAndKeepsTheValues) {
    ScriptedScreen s;
    s.pixel = 0x123456;
    core::TTick t;
    t.Run(s, kWindow);
    const std::string html = t.Text(core::HTML);
    for (auto st : {platform::ScreenState::Waiting, platform::ScreenState::Refused,
                    platform::ScreenState::Unavailable, platform::ScreenState::Ended,
                    platform::ScreenState::NoPointer}) {
        s.state = st;
        const int reads = s.pixelReads;
        const auto r = t.Run(s, kWindow);
        EXPECT_FALSE(r.Sampled);
        EXPECT_EQ(s.pixelReads, reads);
        ASSERT_NE(core::StateText(st), nullptr);
        EXPECT_EQ(t.Text(core::Pix), core::StateText(st));
        EXPECT_LE(t.Text(core::Pix).size(), 12u) << "fits the position line";
        EXPECT_EQ(t.Text(core::HTML), html);
    }
    // No pointer position from a ready screen: everything stays.
    s.state = platform::ScreenState::Ready;
    s.hasPointer = false;
    EXPECT_EQ(t.Run(s, kWindow).Changed, 0u);
    EXPECT_EQ(s.acquired, s.released);
}
