// The value lines as a tick leaves them on screen, change after change,
// painted straight into the window: every pixel must be what the toolkit's
// own text drawing gives for the line's text over the same background.
// Run once per scale (QT_SCALE_FACTOR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <array>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "colour/ColorModels.h"
#include "colour/ColorObject.h"
#include "core/Layout.h"
#include "core/Tick.h"
#include "frontend/qt/Application.h"
#include "frontend/qt/DirectPaint.h"
#include "frontend/qt/ValueLabel.h"

namespace {

// Backgrounds: one of many colours, so that any difference in how a glyph
// is blended shows (no two places alike); one of rows of a colour each with
// a few odd pixels, as the window's own (places along a row alike: glyphs
// drawn once and moved, except over an odd pixel).
enum class TBackdrop { ManyColours, Rows };

QPixmap Backdrop(TBackdrop kind) {
    QImage img(core::kFormWidth, core::kFormHeight, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, kind == TBackdrop::ManyColours
                                   ? qRgb((x * 13 + y * 3) % 256, (y * 11 + 40) % 256, (x * y) % 256)
                                   : ((x * 7 + y * 5) % 997 == 0 ? qRgb(200, 40, 90)
                                                                : qRgb(236 + y % 3 * 8, 236 + y % 3 * 8, 230 + y % 2 * 9)));
    return QPixmap::fromImage(img);
}

QFont WindowFont() {
    QFont f(QLatin1String(core::kFontFamily));
    f.setPixelSize(core::kFontPixels);
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

class Face;
Face* current = nullptr;  // the face being shown

// The window's face: the background and the six value lines where the
// layout puts them, painted directly.
class Face : public QWidget {
public:
    ~Face() override { current = nullptr; }
    explicit Face(TBackdrop backdrop = TBackdrop::ManyColours) {
        setFixedSize(core::kFormWidth, core::kFormHeight);
        setFont(WindowFont());
        background_ = new QLabel(this);
        background_->setPixmap(Backdrop(backdrop));
        background_->setAttribute(Qt::WA_OpaquePaintEvent);
        background_->setGeometry(0, 0, width(), height());
        for (const core::TChild& c : core::Children())
            if (c.Kind == core::TChildKind::Value) {
                auto* l = new TValueLabel(this);
                l->setGeometry(c.Bounds.Left, c.Bounds.Top, c.Bounds.Width, c.Bounds.Height);
                lines_[static_cast<std::size_t>(c.Line)] = l;
            }
        direct_ = std::make_unique<TDirectPaint>(*this, *background_);
        for (TValueLabel* l : lines_)
            l->SetDirectPaint(direct_.get());
        current = this;
    }

    void Set(int line, const std::string& text) { lines_[static_cast<std::size_t>(line)]->SetValue(text); }
    void Flush() { direct_->Flush(false); }
    // As the application tells it before the toolkit paints.
    void BeforeToolkitPaint(bool pass) { direct_->BeforeToolkitPaint(pass); }
    std::size_t Stamps() const { return direct_->Stamps(); }
    std::size_t StampsMoved() const { return direct_->StampsMoved(); }
    TValueLabel& Line(int line) { return *lines_[static_cast<std::size_t>(line)]; }
    QWidget& Background() { return *background_; }

private:
    QLabel* background_ = nullptr;
    std::array<TValueLabel*, core::kValueLines> lines_{};
    std::unique_ptr<TDirectPaint> direct_;
};

// The line's text as the toolkit draws a one-line label's, over the
// background, at the window's scale: the pixels of the line's rectangle.
QImage Drawn(Face& face, int line, const QImage& like) {
    QImage ref(like.size(), like.format());
    ref.setDevicePixelRatio(like.devicePixelRatio());
    ref.fill(Qt::white);
    face.Background().render(&ref);
    TValueLabel& l = face.Line(line);
    {
        QPainter p(&ref);
        p.setFont(l.font());
        p.setPen(l.palette().color(l.foregroundRole()));
        p.setClipRect(l.geometry());
        p.drawText(l.geometry(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.text());
    }
    const qreal dpr = like.devicePixelRatio();
    return ref.copy(QRectF(QPointF(l.pos()) * dpr, QSizeF(l.size()) * dpr).toRect());
}

// What the window shows, as the server has it.
QImage Screen(QWidget& window) { return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage(); }

QImage Shown(const QImage& screen, TValueLabel& l, qreal dpr) {
    return screen.copy(QRectF(QPointF(l.pos()) * dpr, QSizeF(l.size()) * dpr).toRect());
}

// The texts a tick writes for a colour, by line.
std::array<std::string, core::kValueLines> Texts(colour::TColor s, int x, int y) {
    std::array<std::string, core::kValueLines> t;
    colour::TRGB rgb;
    colour::ColorToRGBRec(s, rgb);
    t[core::Pix] = core::PositionText(x, y);
    t[core::RGB] = colour::RGBToText(rgb, false);
    t[core::HTML] = "#" + colour::RGBToHex(rgb);
    colour::THSB hsb;
    colour::ColorToHSB(s, hsb);
    t[core::HSB] = colour::HSBToText(hsb, false);
    colour::TCMYK cmyk;
    colour::ColorToCMYK(s, cmyk);
    t[core::CMYK] = colour::CMYKToText(cmyk, false);
    colour::TLab lab;
    colour::ColorToLab(s, lab);
    t[core::Lab] = colour::LabToText(lab, false);
    return t;
}

const QImage& Store(QWidget& window) { return *static_cast<const QImage*>(window.backingStore()->paintDevice()); }

// What the window shows on screen, as the server has it, against the
// picture in its backing store: the count of pixels that differ.
int ScreenDiffers(QWidget& window, const QImage& store) {
    const QImage screen = Screen(window);
    if (screen.width() < store.width() || screen.height() < store.height())
        return store.width() * store.height();
    int differ = 0;
    for (int y = 0; y < store.height(); ++y)
        for (int x = 0; x < store.width(); ++x)
            differ += (screen.pixel(x, y) | 0xFF000000u) != (store.pixel(x, y) | 0xFF000000u);
    return differ;
}


}  // namespace

class ValueLinesOver : public ::testing::TestWithParam<TBackdrop> {};

TEST_P(ValueLinesOver, ChangeAfterChangeEveryLineLooksAsTheToolkitDrawsItsText) {
    Face face(GetParam());
    face.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&face));

    // Random colours and places, the other texts of the position line, and
    // colours whose values use the characters random ones rarely do.
    std::vector<std::array<std::string, core::kValueLines>> ticks;
    std::mt19937 rnd(7);
    for (int i = 0; i < 150; ++i) {
        const auto c = static_cast<colour::TColor>(rnd() & 0xFFFFFFu);
        ticks.push_back(Texts(c, static_cast<int>(rnd() % 5000) - 1500, static_cast<int>(rnd() % 3000) - 900));
    }
    // A pointer moving a pixel at a time over a gradient: a few characters
    // change here and there, each line repainted in several pieces.
    for (int i = 0; i < 150; ++i) {
        const auto c = static_cast<colour::TColor>((i * 3) | ((255 - i) << 8) | ((i * 7 % 256) << 16));
        ticks.push_back(Texts(c, 95 + i, 1001 - i * 3));
    }
    for (colour::TColor c : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0xFF00FFu, 0xABCDEFu, 0x12EF34u, colour::CLR_INVALID})
        ticks.push_back(Texts(c, -1, 0));
    for (const char* state : {"No pix", "Asking...", "Not shared", "No screen", "Share ended", "No pointer"}) {
        ticks.push_back(ticks.back());
        ticks.back()[core::Pix] = state;
    }

    std::array<std::set<char>, core::kValueLines> seen;
    int compared = 0;
    for (const auto& tick : ticks) {
        for (int line = 0; line < core::kValueLines; ++line) {
            face.Set(line, tick[static_cast<std::size_t>(line)]);
            seen[static_cast<std::size_t>(line)].insert(tick[static_cast<std::size_t>(line)].begin(),
                                                        tick[static_cast<std::size_t>(line)].end());
        }
        face.Flush();
        const QImage screen = Screen(face);
        for (int line = 0; line < core::kValueLines; ++line) {
            const QImage& store = Store(face);
            const QImage shown = Shown(screen, face.Line(line), store.devicePixelRatio());
            const QImage drawn = Drawn(face, line, store);
            ASSERT_EQ(shown.size(), drawn.size());
            int differ = 0;
            QPoint first(-1, -1);
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if ((shown.pixel(x, y) | 0xFF000000u) != (drawn.pixel(x, y) | 0xFF000000u)) {
                        if (differ++ == 0)
                            first = QPoint(x, y);
                    }
            if (differ != 0 && qEnvironmentVariableIsSet("VALUE_LINES_DUMP")) {
                shown.save(qEnvironmentVariable("VALUE_LINES_DUMP") + "-shown.png");
                drawn.save(qEnvironmentVariable("VALUE_LINES_DUMP") + "-drawn.png");
            }
            ASSERT_EQ(differ, 0) << "line " << line << " showing \"" << tick[static_cast<std::size_t>(line)]
                                 << "\": " << differ << " pixels differ, the first at (" << first.x() << ","
                                 << first.y() << ")";
            ++compared;
        }
        // Now and then the toolkit paints: its store then holds what is
        // on screen, and the next change starts from it.
        if (compared / core::kValueLines % 50 == 0) {
            face.BeforeToolkitPaint(true);
            ASSERT_EQ(ScreenDiffers(face, Store(face)), 0) << "on screen after tick " << compared / core::kValueLines;
        }
    }
    face.BeforeToolkitPaint(true);
    EXPECT_EQ(ScreenDiffers(face, Store(face)), 0) << "on screen at the end";
    // Every character each line can show was shown.
    const std::array<std::string, core::kValueLines> alphabet{"At: -0123456789,Nopixskng.Sharedc",
                                                              "0123456789,", "#0123456789ABCDEF", "0123456789,",
                                                              "0123456789,", "-0123456789,"};
    for (int line = 0; line < core::kValueLines; ++line)
        for (char c : alphabet[static_cast<std::size_t>(line)])
            EXPECT_TRUE(seen[static_cast<std::size_t>(line)].count(c))
                << "line " << line << " never showed '" << c << "'";
    EXPECT_EQ(compared, static_cast<int>(ticks.size()) * core::kValueLines);
    // Drawn by stamps, not left to the toolkit; over rows, most of them
    // moved from a place drawn before.
    EXPECT_GT(face.Stamps(), 100u);
    if (GetParam() == TBackdrop::Rows) {
        EXPECT_GT(face.StampsMoved(), face.Stamps() / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Backdrops, ValueLinesOver, ::testing::Values(TBackdrop::ManyColours, TBackdrop::Rows),
                         [](const auto& info) {
                             return info.param == TBackdrop::Rows ? std::string("Rows") : std::string("ManyColours");
                         });

TEST(ValueLines, ACoveredWindowShowsTheSameWhenUncovered) {
    Face face;
    face.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&face));
    const std::array<std::string, core::kValueLines> texts = Texts(0x3A7FC1u, 1234, -56);
    for (int line = 0; line < core::kValueLines; ++line)
        face.Set(line, texts[static_cast<std::size_t>(line)]);
    face.Flush();
    const QImage before = Screen(face);

    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setGeometry(face.geometry());
    QPalette black = cover.palette();
    black.setColor(QPalette::Window, Qt::black);
    cover.setPalette(black);
    cover.setAutoFillBackground(true);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenDiffers(face, before) != 0; }, 10000)) << "never covered";
    cover.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenDiffers(face, before) == 0; }, 10000))
        << ScreenDiffers(face, before) << " pixels differ after the window was uncovered";
}

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // As the program's window does: told before the toolkit paints.
    app.SetBeforePaint([](QObject* o, bool pass) {
        Face* face = current;
        if (face != nullptr && (o->isWidgetType() ? static_cast<QWidget*>(o)->window() == face : o == face->windowHandle()))
            face->BeforeToolkitPaint(pass);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
