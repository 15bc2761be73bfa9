// Screen reads through XCB: one QueryPointer and one 1 x 1 GetImage of the
// root window per tick, nothing more. The root visual's channel masks turn the pixel into a TColor.
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/x11/ChangeWatchX11.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Geometry.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/ScreenX11.h"

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

using x11::PrimaryOrigin;

class X11ScreenReader final : public TScreenReader {
public:
    X11ScreenReader() {
        conn_ = x11::SamplingConnection();
        if (conn_ == nullptr)
            return;
        // The toolkit connected to the screen DISPLAY names, as this does.
        const xcb_screen_t* screen = x11::SamplingScreen();
        if (screen == nullptr)
            return;
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        msbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        root_ = screen->root;

        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == screen->root_depth)
                bitsPerPixel_ = f.data->bits_per_pixel;

        // Only a TrueColor pixel is its colour; others index a colour map.
        trueColour_ = x11::HasTrueColour(screen);
        if (const xcb_visualtype_t* v = x11::RootVisual(screen)) {
            masks_.red = v->red_mask;
            masks_.green = v->green_mask;
            masks_.blue = v->blue_mask;
        }
        usable_ = bitsPerPixel_ > 0 && trueColour_;
    }

    bool Acquire() override { return usable_ && !xcb_connection_has_error(conn_); }
    void Release() override {}

    bool CursorPos(ScreenPoint& p) override {
        if (!Acquire())
            return false;
        xcb_generic_error_t* err = nullptr;
        XcbReply<xcb_query_pointer_reply_t> r(
            xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), &err));
        std::free(err);
        // On another X screen the coordinates aren't ours to read.
        if (!r || !r->same_screen)
            return false;
        if (x11::TReadObserver* w = x11::ReadObserver())
            w->PointerRead(r->root_x, r->root_y);
        const QPoint o = PrimaryOrigin();
        p.X = r->root_x - o.x();
        p.Y = r->root_y - o.y();
        return true;
    }

    colour::TColor Pixel(ScreenPoint p) override {
        const QPoint o = PrimaryOrigin();
        const long long x = static_cast<long long>(p.X) + o.x();
        const long long y = static_cast<long long>(p.Y) + o.y();
        // The root's size can change at run time (RandR); the server itself
        // answers a point off the root with an error.
        if (!Acquire() || x < 0 || y < 0 || x > std::numeric_limits<int16_t>::max() ||
            y > std::numeric_limits<int16_t>::max())
            return colour::CLR_INVALID;
        x11::TReadObserver* watch = x11::ReadObserver();
        if (watch != nullptr)
            watch->BeforePixelRead(static_cast<int>(x), static_cast<int>(y));
        const colour::TColor c = ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
        if (watch != nullptr)
            watch->PixelRead(c != colour::CLR_INVALID, c);
        return c;
    }

private:
    colour::TColor ReadPixel(int16_t x, int16_t y) {
        xcb_generic_error_t* err = nullptr;
        XcbReply<xcb_get_image_reply_t> r(xcb_get_image_reply(
            conn_,
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x, y, 1, 1, std::numeric_limits<uint32_t>::max()),
            &err));
        std::free(err);
        if (!r)
            return colour::CLR_INVALID;
        const auto* data = xcb_get_image_data(r.get());
        const int len = xcb_get_image_data_length(r.get());
        if (len <= 0)
            return colour::CLR_INVALID;
        const std::uint32_t v =
            x11::ReadPixelValue(data, static_cast<std::size_t>(len), bitsPerPixel_, msbFirst_);
        return x11::PixelToColor(v, masks_);
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    int bitsPerPixel_ = 0;
    bool msbFirst_ = false;
    bool trueColour_ = false;
    bool usable_ = false;
    x11::ChannelMasks masks_;
};

}  // namespace

namespace x11 {
std::unique_ptr<TScreenReader> CreateX11ScreenReader() { return std::make_unique<X11ScreenReader>(); }
}  // namespace x11

}  // namespace platform
