// Screen reads through XCB: one QueryPointer and one GetImage of the root
// window per tick (1 x 1, or the zoom's block), nothing more. The root
// visual's channel masks turn the pixel into a TColor.
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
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
            if (f.data->depth == screen->root_depth) {
                bitsPerPixel_ = f.data->bits_per_pixel;
                scanlinePad_ = f.data->scanline_pad;
            }
        rootWidth_ = screen->width_in_pixels;
        rootHeight_ = screen->height_in_pixels;

        // Only a TrueColor pixel is its colour; others index a colour map.
        trueColour_ = x11::HasTrueColour(screen);
        if (const xcb_visualtype_t* v = x11::RootVisual(screen)) {
            masks_.red = v->red_mask;
            masks_.green = v->green_mask;
            masks_.blue = v->blue_mask;
        }
        usable_ = bitsPerPixel_ > 0 && trueColour_;
        if (usable_)
            x11::SetReadsScreen();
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
            watch->BeforePixelRead(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y), 1, 1);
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

    void Block(ScreenPoint c, int side, colour::TColor* out) override {
        std::fill(out, out + static_cast<std::ptrdiff_t>(side) * side, colour::CLR_INVALID);
        if (!Acquire() || side <= 0)
            return;
        const QPoint o = PrimaryOrigin();
        const long long left = static_cast<long long>(c.X) + o.x() - side / 2;
        const long long top = static_cast<long long>(c.Y) + o.y() - side / 2;
        // A pointer beyond the known root means the root has grown (RandR).
        if (left + side / 2 >= rootWidth_ || top + side / 2 >= rootHeight_)
            ReadRootSize();
        // The change watch wakes the tick for drawing anywhere on the block,
        // and checks its middle as it does the single pixel.
        x11::TReadObserver* watch = x11::ReadObserver();
        const long long cx = left + side / 2, cy = top + side / 2;
        const bool watched = watch != nullptr && cx >= 0 && cy >= 0 && left + side <= std::numeric_limits<int16_t>::max() &&
                             top + side <= std::numeric_limits<int16_t>::max() && left >= std::numeric_limits<int16_t>::min() &&
                             top >= std::numeric_limits<int16_t>::min();
        if (watched)
            watch->BeforePixelRead(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(left),
                                   static_cast<int>(top), side, side);
        // Only what lies on the root can be asked for; after a failure the
        // root may have shrunk: once more with its new size.
        if (!ReadBlock(left, top, side, out) && ReadRootSize())
            ReadBlock(left, top, side, out);
        if (watched) {
            const colour::TColor middle = out[static_cast<std::size_t>(side / 2) * static_cast<std::size_t>(side) +
                                              static_cast<std::size_t>(side / 2)];
            watch->PixelRead(middle != colour::CLR_INVALID, middle);
        }
    }

    bool CanMovePointer() const override { return usable_; }

    bool MovePointerBy(int dx, int dy) override {
        if (!Acquire())
            return false;
        // Relative to where it is: the server clamps it to the screens.
        xcb_warp_pointer(conn_, XCB_WINDOW_NONE, XCB_WINDOW_NONE, 0, 0, 0, 0, static_cast<int16_t>(dx),
                         static_cast<int16_t>(dy));
        return xcb_flush(conn_) > 0;
    }

private:
    bool ReadRootSize() {
        xcb_generic_error_t* err = nullptr;
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), &err));
        std::free(err);
        if (!g)
            return false;
        rootWidth_ = g->width;
        rootHeight_ = g->height;
        return true;
    }

    // One GetImage of the part of the block on the root; false on an error.
    bool ReadBlock(long long left, long long top, int side, colour::TColor* out) {
        const long long x0 = std::max(left, 0LL), y0 = std::max(top, 0LL);
        const long long x1 = std::min(left + side, static_cast<long long>(rootWidth_));
        const long long y1 = std::min(top + side, static_cast<long long>(rootHeight_));
        if (x0 >= x1 || y0 >= y1 || x1 > std::numeric_limits<int16_t>::max() ||
            y1 > std::numeric_limits<int16_t>::max())
            return true;
        const auto w = static_cast<uint16_t>(x1 - x0), h = static_cast<uint16_t>(y1 - y0);
        xcb_generic_error_t* err = nullptr;
        XcbReply<xcb_get_image_reply_t> r(xcb_get_image_reply(
            conn_,
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(x0), static_cast<int16_t>(y0),
                          w, h, std::numeric_limits<uint32_t>::max()),
            &err));
        std::free(err);
        if (!r)
            return false;
        const std::uint8_t* data = xcb_get_image_data(r.get());
        const int len = xcb_get_image_data_length(r.get());
        const std::size_t bytes = static_cast<std::size_t>(bitsPerPixel_) / 8;
        const std::size_t pad = scanlinePad_ > 0 ? static_cast<std::size_t>(scanlinePad_) : 8;
        const std::size_t line = ((w * static_cast<std::size_t>(bitsPerPixel_) + pad - 1) / pad) * pad / 8;
        if (len <= 0 || bytes == 0 || static_cast<std::size_t>(len) < line * h)
            return true;
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t* p = data + y * line + x * bytes;
                const std::uint32_t v = x11::ReadPixelValue(p, bytes, bitsPerPixel_, msbFirst_);
                const auto ox = static_cast<std::size_t>(x0 - left) + x;
                const auto oy = static_cast<std::size_t>(y0 - top) + y;
                out[oy * static_cast<std::size_t>(side) + ox] = x11::PixelToColor(v, masks_);
            }
        return true;
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    int bitsPerPixel_ = 0;
    int scanlinePad_ = 0;
    int rootWidth_ = 0;
    int rootHeight_ = 0;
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
