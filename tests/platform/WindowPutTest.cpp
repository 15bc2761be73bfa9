// Pictures put straight into a real window on a real X server, read back by
// another client: what waits for the next screen read goes with it, and
// nothing waits when the caller says no read follows.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <memory>

#include "platform/Screen.h"
#include "platform/WindowPut.h"
#include "platform/x11/Connection.h"
#include "platform/x11/ScreenX11.h"

namespace {

constexpr int kW = 64, kH = 48;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

class WindowPut : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader makes the sampling connection the one each tick reads.
        reader_ = platform::x11::CreateX11ScreenReader();
        ASSERT_TRUE(reader_->Acquire());
        window_.resize(kW, kH);
        window_.setFlag(Qt::FramelessWindowHint);
        window_.show();
        for (int i = 0; i < 200 && !window_.isExposed(); ++i)
            QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(window_.isExposed());
        put_ = platform::CreateWindowPut(window_.winId());
        ASSERT_NE(put_, nullptr);
        other_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(other_.get()), 0);
    }

    // The window's pixel as another client sees it, once the server has
    // taken all that was sent on the sampling connection (between clients
    // it keeps no order).
    std::uint32_t Seen(int x, int y) {
        xcb_connection_t* sampling = platform::x11::SamplingConnection();
        std::free(xcb_get_input_focus_reply(sampling, xcb_get_input_focus_unchecked(sampling), nullptr));
        return Peek(x, y);
    }

    // The same without waiting for the sampling connection.
    std::uint32_t Peek(int x, int y) {
        auto* r = xcb_get_image_reply(other_.get(),
                                      xcb_get_image(other_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                    static_cast<xcb_window_t>(window_.winId()), static_cast<std::int16_t>(x),
                                                    static_cast<std::int16_t>(y), 1, 1, ~0u),
                                      nullptr);
        std::uint32_t v = 0;
        if (r != nullptr && xcb_get_image_data_length(r) >= 4)
            v = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r)) & 0xffffffu;
        std::free(r);
        return v;
    }

    static std::uint32_t& At(const platform::TWindowPut::TPicture& p, int x, int y) {
        return *reinterpret_cast<std::uint32_t*>(p.Bits + y * p.Stride + static_cast<std::ptrdiff_t>(x) * 4);
    }

    // Paints a rectangle of the put's picture and puts it.
    void Put(platform::PutRect r, std::uint32_t colour, bool soon) {
        const platform::TWindowPut::TPicture p = put_->Picture(kW, kH);
        ASSERT_NE(p.Bits, nullptr);
        for (int y = r.Y; y < r.Y + r.H; ++y)
            for (int x = r.X; x < r.X + r.W; ++x)
                At(p, x, y) = 0xff000000u | colour;
        ASSERT_TRUE(put_->Put(&r, 1, soon));
    }

    void Read() {
        platform::ScreenPoint p;
        reader_->CursorPos(p);
    }

    std::unique_ptr<platform::TScreenReader> reader_;
    QWindow window_;
    std::unique_ptr<platform::TWindowPut> put_;
    std::unique_ptr<xcb_connection_t, Disconnect> other_;
};

TEST_F(WindowPut, NothingWaitsWhenNoReadFollows) {
    EXPECT_TRUE(put_->Picture(kW, kH).Fresh);
    Put({0, 0, kW, kH}, 0x336699, false);
    EXPECT_EQ(Seen(10, 10), 0x336699u);
    // The same memory written again at once: the first put is taken first.
    Put({8, 8, 16, 16}, 0xff0000, false);
    Put({8, 8, 16, 16}, 0x00ff00, false);
    EXPECT_EQ(Seen(10, 10), 0x00ff00u);
    EXPECT_EQ(Seen(30, 30), 0x336699u);
    // The picture keeps what was painted while its size stays.
    const platform::TWindowPut::TPicture kept = put_->Picture(kW, kH);
    EXPECT_FALSE(kept.Fresh);
    EXPECT_EQ(At(kept, 30, 30), 0xff336699u);
    EXPECT_EQ(At(kept, 10, 10), 0xff00ff00u);
    EXPECT_TRUE(put_->Picture(kW / 2, kH).Fresh);
}

TEST_F(WindowPut, WaitsForTheNextReadOrASend) {
    Put({0, 0, kW, kH}, 0x112233, false);
    ASSERT_EQ(Seen(5, 5), 0x112233u);
    Put({0, 0, 32, 24}, 0xabcdef, true);
    // Still in the program: a look from the other client alone can't send it.
    EXPECT_EQ(Peek(5, 5), 0x112233u) << "sent before any read";
    // A read's round trip sends it before itself and comes back after it.
    Read();
    EXPECT_EQ(Peek(5, 5), 0xabcdefu);
    EXPECT_EQ(Peek(40, 30), 0x112233u);

    Put({32, 24, 32, 24}, 0x445566, true);
    put_->Send();
    std::uint32_t seen = 0;
    for (int i = 0; i < 200 && (seen = Peek(40, 30)) != 0x445566u; ++i)
        QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(seen, 0x445566u);

    // Before the toolkit paints, what waits has reached the window.
    Put({0, 24, 32, 24}, 0x778899, true);
    put_->BeforeToolkitPaint();
    EXPECT_EQ(Peek(5, 30), 0x778899u);
    // The next put goes as usual, after the toolkit's picture.
    Put({0, 24, 32, 24}, 0x010203, true);
    Read();
    EXPECT_EQ(Peek(5, 30), 0x010203u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
