#include "platform/WindowPut.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

template <typename T>
struct Reply {
    T* p;
    ~Reply() { std::free(p); }
};

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id)
                    return v.data;
    return nullptr;
}

// On the toolkit's own connection, so that its requests for the window (an
// expose's repaint) and these reach the server in the order they were made.
// A plain put has no reply and makes no event: nothing wakes for it.
class TWindowPutX11 final : public TWindowPut {
public:
    TWindowPutX11(xcb_connection_t* c, xcb_window_t w, std::uint8_t depth) : c_(c), window_(w), depth_(depth) {
        gc_ = xcb_generate_id(c_);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        // Request length in 4-byte units, less the request's own header.
        const std::size_t max = xcb_get_maximum_request_length(c_);
        maxBytes_ = max > 16 ? (max - 8) * 4 : 0;
    }
    ~TWindowPutX11() override {
        xcb_free_gc(c_, gc_);
        xcb_flush(c_);
    }
    TWindowPutX11(const TWindowPutX11&) = delete;
    TWindowPutX11& operator=(const TWindowPutX11&) = delete;

    bool Put(const std::uint8_t* bits, std::ptrdiff_t stride, int width, int height, const PutRect* rects,
             int count) override {
        if (xcb_connection_has_error(c_))
            return false;
        for (int i = 0; i < count; ++i) {
            const int x0 = std::max(0, rects[i].X), y0 = std::max(0, rects[i].Y);
            const int x1 = std::min(width, rects[i].X + rects[i].W), y1 = std::min(height, rects[i].Y + rects[i].H);
            if (x1 <= x0 || y1 <= y0)
                continue;
            const auto rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
            const int band = std::max<int>(1, static_cast<int>(maxBytes_ / rowBytes));
            for (int y = y0; y < y1; y += band) {
                const int rows = std::min(band, y1 - y);
                const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
                // Kept between ticks: grows to the largest change once.
                if (rows_.size() < bytes)
                    rows_.resize(bytes);
                for (int r = 0; r < rows; ++r)
                    std::memcpy(rows_.data() + rowBytes * static_cast<std::size_t>(r),
                                bits + (y + r) * stride + static_cast<std::ptrdiff_t>(x0) * 4, rowBytes);
                xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(x1 - x0),
                              static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x0),
                              static_cast<std::int16_t>(y), 0, depth_, static_cast<std::uint32_t>(bytes),
                              rows_.data());
            }
        }
        xcb_flush(c_);
        return true;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_;
    std::uint8_t depth_;
    xcb_gcontext_t gc_ = 0;
    std::size_t maxBytes_ = 0;
    std::vector<std::uint8_t> rows_;
};

}  // namespace

std::unique_ptr<TWindowPut> CreateWindowPut(std::uintptr_t window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr || window == 0 || xcb_connection_has_error(c))
        return nullptr;
    const auto id = static_cast<xcb_window_t>(window);
    // Once per window: its depth and visual must take the picture's words as
    // they are, in the client's byte order, 32 bits a pixel.
    const Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)};
    const Reply<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)};
    if (geometry.p == nullptr || attributes.p == nullptr || geometry.p->depth != 24)
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint16_t one = 1;
    std::uint8_t little = 0;
    std::memcpy(&little, &one, 1);
    if (setup->image_byte_order != (little != 0 ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return nullptr;
    bool words = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            words = f.data->bits_per_pixel == 32;
    const xcb_visualtype_t* v = FindVisual(setup, attributes.p->visual);
    if (!words || v == nullptr || v->_class != XCB_VISUAL_CLASS_TRUE_COLOR || v->red_mask != 0xff0000 ||
        v->green_mask != 0xff00 || v->blue_mask != 0xff)
        return nullptr;
    return std::make_unique<TWindowPutX11>(c, id, geometry.p->depth);
}

}  // namespace platform
