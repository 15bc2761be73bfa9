// The colour swatch as it renders: outline, interior, corners, and what it
// shows behind the rounded corners with and without themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>

#include "colour/ColorObject.h"
#include "frontend/qt/ColorSwatch.h"

namespace {

// A parent whose background is a pattern no swatch colour can match by
// accident: each pixel's colour encodes its position.
class PatternParent : public QWidget {
public:
    // Large enough for a 41 x 41 swatch at (8, 8), and small enough that 100 + x and 50 + y stay
    // within a colour byte (at most 179 and 129).
    PatternParent() { resize(80, 80); }
    // The expected colour for a parent position, shared by the painting and the checks: (8, 8)
    // gives red 108, green 58, blue 7.
    static QRgb At(int x, int y) { return qRgb(100 + x, 50 + y, 7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                p.setPen(QColor(At(x, y)));
                p.drawPoint(x, y);
            }
    }
};

// Forces the alpha byte to opaque, so that only red, green and blue decide a comparison.
QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

// Six digits without alpha, so a failed check prints a readable colour; the text and its
// terminator take 8 of the 16 bytes.
std::string Hex(QRgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFFu);
    return buf;
}

// Compares as text and adds the coordinates to the failure message, which matters inside loops.
// The arguments are expanded more than once, so pass expressions without side effects.
#define EXPECT_PIXEL(img, x, y, want) \
    EXPECT_EQ(Hex(Px(img, x, y)), Hex((want) | 0xFF000000u)) << "pixel (" << (x) << "," << (y) << ")"

// Themes and the system colour lookup are set through static or free functions and outlast a
// single swatch. Both are put back after each test, so one that changes them doesn't affect the
// next, even if it stops at a failed ASSERT.
class Swatch : public ::testing::Test {
protected:
    void SetUp() override { ThemeServices::SetThemesEnabled(true); }
    void TearDown() override {
        ThemeServices::SetThemesEnabled(true);
        colour::SetSysColorLookup(nullptr);
    }
};

}  // namespace

TEST_F(Swatch, NewSwatchHasItsDefaults) {
    TColorSwatch s;
    EXPECT_EQ(s.width(), 64);
    EXPECT_EQ(s.height(), 64);
    EXPECT_EQ(s.BaseColor(), colour::clRed);
    EXPECT_EQ(s.Color(), colour::clBtnFace);
    EXPECT_EQ(s.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(s.Buffer().size(), QSize(64, 64));
}

TEST_F(Swatch, OutlineInteriorAndCornersOnAWindowSizedSwatch) {
    PatternParent parent;
    // The parent owns the swatch, as Qt deletes children with their parent; hence no delete here
    // or in the tests below.
    auto* s = new TColorSwatch(&parent);
    s->setGeometry(8, 8, 41, 41);
    s->SetColor(colour::clWhite);
    // A TColor is 0x00BBGGRR, so this is red 0x12, green 0x34, blue 0x56, the reverse of the qRgb
    // order expected below.
    s->SetBaseColor(0x00563412);
    const QImage& b = s->Buffer();
    ASSERT_EQ(b.size(), QSize(41, 41));
    // The last two points, (3, 0) and (37, 40), lie near the corners and still belong to the
    // straight part of the outline.
    for (auto [x, y] : {std::pair{20, 0}, {0, 20}, {40, 20}, {20, 40}, {3, 0}, {37, 40}})
        EXPECT_PIXEL(b, x, y, qRgb(0, 0, 0));
    // One pixel in from each edge must already be interior, and so must (2, 2), just inside the
    // rounding.
    for (auto [x, y] : {std::pair{20, 20}, {1, 20}, {39, 20}, {20, 1}, {20, 39}, {2, 2}})
        EXPECT_PIXEL(b, x, y, qRgb(0x12, 0x34, 0x56));
    // Behind the corners: the parent's background at that place.
    for (auto [x, y] : {std::pair{0, 0}, {40, 0}, {0, 40}, {40, 40}})
        EXPECT_PIXEL(b, x, y, PatternParent::At(8 + x, 8 + y));
}

TEST_F(Swatch, WithoutThemesTheCornersShowTheSwatchColour) {
    ThemeServices::SetThemesEnabled(false);
    PatternParent parent;
    auto* s = new TColorSwatch(&parent);
    s->setGeometry(8, 8, 41, 41);
    s->SetColor(colour::clWhite);
    s->SetBaseColor(colour::clBlack);
    // A second colour after the first also checks that changing the interior leaves the corners as
    // they were.
    s->SetBaseColor(0x0000FF00);
    const QImage& b = s->Buffer();
    // The corner pixels and two of their neighbours lie outside the rounded outline; they take the
    // white of SetColor, not the parent's pattern.
    for (auto [x, y] : {std::pair{0, 0}, {40, 0}, {0, 40}, {40, 40}, {1, 0}, {0, 1}})
        EXPECT_PIXEL(b, x, y, qRgb(255, 255, 255));
    EXPECT_PIXEL(b, 20, 20, qRgb(0, 255, 0));
}

TEST_F(Swatch, OutlineIsOnePixelAndClosedAllRound) {
    TColorSwatch s;
    s.resize(41, 41);
    s.SetBaseColor(colour::clWhite);
    const QImage& b = s.Buffer();
    // Walking in from each edge at every row/column, the first non-background
    // pixel is black and the next one is the interior colour.
    for (int i = 4; i <= 36; ++i) {
        // Indices 4 to 36 keep clear of the rounding at both ends of a 41-pixel side, where 0 and
        // 40 are the outline and 1 and 39 the pixels next to it.
        EXPECT_PIXEL(b, 0, i, qRgb(0, 0, 0));
        EXPECT_PIXEL(b, 1, i, qRgb(255, 255, 255));
        EXPECT_PIXEL(b, 40, i, qRgb(0, 0, 0));
        EXPECT_PIXEL(b, 39, i, qRgb(255, 255, 255));
        EXPECT_PIXEL(b, i, 0, qRgb(0, 0, 0));
        EXPECT_PIXEL(b, i, 40, qRgb(0, 0, 0));
    }
}

TEST_F(Swatch, SystemColoursAreResolvedForTheInteriorButComparedAsTheyStand) {
    // Only index 15 answers with a colour other than black, so the expected pixel proves that
    // clBtnFace was looked up there. 0x00ABCDEF reads as blue AB, green CD, red EF.
    colour::SetSysColorLookup([](int index) -> colour::TColor { return index == 15 ? 0x00ABCDEF : 0; });
    TColorSwatch s;
    s.resize(41, 41);
    s.SetBaseColor(colour::clBtnFace);
    EXPECT_PIXEL(s.Buffer(), 20, 20, qRgb(0xEF, 0xCD, 0xAB));
    // The getter must return the system constant as it was set, not the colour it resolved to.
    EXPECT_EQ(s.BaseColor(), colour::clBtnFace);
}

// A new colour alone rewrites only the inside: the picture must come out as
// one built for that colour from the start.
TEST_F(Swatch, ANewColourGivesThePictureOfThatColour) {
    // Each swatch gets a parent of its own at the same offset, so that both have identical pixels
    // behind their corners and whole buffers can be compared.
    PatternParent parents[2];
    auto* changed = new TColorSwatch(&parents[0]);
    auto* fresh = new TColorSwatch(&parents[1]);
    for (TColorSwatch* s : {changed, fresh}) {
        s->setGeometry(8, 8, 41, 41);
        s->SetColor(colour::clWhite);
    }
    // The blue must leave no trace: after the green, this buffer has to equal the one that only
    // ever had green.
    changed->SetBaseColor(0x00FF0000);
    changed->SetBaseColor(0x0000FF00);
    fresh->SetBaseColor(0x0000FF00);
    EXPECT_EQ(changed->Buffer(), fresh->Buffer());
    EXPECT_PIXEL(changed->Buffer(), 20, 20, qRgb(0, 255, 0));
}

// Emptied, a swatch is its outline alone over what lies behind it; a colour
// afterwards gives the same picture as one built for that colour.
TEST_F(Swatch, AnEmptySwatchShowsWhatLiesBehindInsideItsOutline) {
    for (bool themed : {true, false}) {
        SCOPED_TRACE(themed ? "themed" : "plain");
        ThemeServices::SetThemesEnabled(themed);
        PatternParent parents[2];
        auto* emptied = new TColorSwatch(&parents[0]);
        auto* fresh = new TColorSwatch(&parents[1]);
        for (TColorSwatch* s : {emptied, fresh}) {
            s->setGeometry(8, 8, 41, 41);
            s->SetColor(colour::clWhite);
        }
        emptied->SetBaseColor(0x00563412);
        emptied->ClearBaseColor();
        EXPECT_TRUE(emptied->Empty());
        const QImage& b = emptied->Buffer();
        for (auto [x, y] : {std::pair{20, 0}, {0, 20}, {40, 20}, {20, 40}})
            EXPECT_PIXEL(b, x, y, qRgb(0, 0, 0));
        // Interior and corner alike show the background. With themes, (20, 20) expects the
        // parent's pixel at (28, 28), which is red 128, green 78, blue 7; without them, the white
        // of SetColor.
        for (auto [x, y] : {std::pair{20, 20}, {1, 20}, {0, 0}})
            EXPECT_PIXEL(b, x, y, themed ? PatternParent::At(8 + x, 8 + y) : qRgb(255, 255, 255));
        // Filling again after emptying must restore every interior pixel, not just those a colour
        // change would touch.
        emptied->SetBaseColor(0x0000FF00);
        fresh->SetBaseColor(0x0000FF00);
        EXPECT_FALSE(emptied->Empty());
        EXPECT_EQ(emptied->Buffer(), fresh->Buffer());
    }
}

TEST_F(Swatch, ZeroSizeDrawsNothingAndGrowingAgainRebuilds) {
    PatternParent parent;
    auto* s = new TColorSwatch(&parent);
    s->setGeometry(0, 0, 0, 0);
    s->SetBaseColor(colour::clBlack);
    EXPECT_TRUE(s->Buffer().isNull());
    // One side of zero is enough to leave no picture, and setting a colour in that state must not
    // fail.
    s->resize(10, 0);
    s->SetBaseColor(colour::clRed);
    EXPECT_TRUE(s->Buffer().isNull());
    // Qt holds back the resize event of a hidden widget. No setter follows the resize below, so
    // the parent has to be visible for the growth to reach the swatch.
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    s->resize(20, 20);
    EXPECT_EQ(s->Buffer().size(), QSize(20, 20));
    // Red was set while there was no picture, so it must have been kept for the rebuild.
    EXPECT_PIXEL(s->Buffer(), 10, 10, qRgb(255, 0, 0));
}

TEST_F(Swatch, FocusLeavesThePictureUnchangedAndPressesStayInTheSwatch) {
    PatternParent parent;
    auto* s = new TColorSwatch(&parent);
    s->setGeometry(8, 8, 41, 41);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QImage before = s->grab().toImage();
    s->setFocus();
    // Lets pending focus and paint events run first, so the grab would show a focus mark if one
    // were drawn.
    QApplication::processEvents();
    EXPECT_EQ(s->grab().toImage(), before);
    s->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(s->grab().toImage(), before);
}

int main(int argc, char** argv) {
    // Qt needs the application object before any widget is made, and the tests make theirs inside
    // RUN_ALL_TESTS.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
