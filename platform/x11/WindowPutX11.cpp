#include "platform/WindowPut.h"

#include <QGuiApplication>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/Connection.h"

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

// A rectangle clipped to the picture; empty (W == 0) when none of it lies
// there.
PutRect Clip(const PutRect& r, int width, int height) {
    const int x0 = std::max(0, r.X), y0 = std::max(0, r.Y);
    const int x1 = std::min(width, r.X + r.W), y1 = std::min(height, r.Y + r.H);
    return x1 > x0 && y1 > y0 ? PutRect{x0, y0, x1 - x0, y1 - y0} : PutRect{};
}

// A graphics context for the window that reports no exposures.
xcb_gcontext_t QuietGc(xcb_connection_t* c, xcb_window_t w) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc, w, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return gc;
}

// On the toolkit's own connection, so that its requests for the window (an
// expose's repaint) and these reach the server in the order they were made.
// A plain put has no reply and makes no event: nothing wakes for it.
class TWindowPutX11 final : public TWindowPut {
public:
    TWindowPutX11(xcb_connection_t* c, xcb_window_t w, std::uint8_t depth)
        : c_(c), window_(w), depth_(depth), gc_(QuietGc(c, w)) {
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

    TPicture Picture(int width, int height) override {
        if (width <= 0 || height <= 0)
            return {};
        const bool fresh = width != width_ || height != height_;
        if (fresh) {
            picture_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            width_ = width;
            height_ = height;
        }
        return {reinterpret_cast<std::uint8_t*>(picture_.data()), static_cast<std::ptrdiff_t>(width) * 4, fresh};
    }

    bool Put(const PutRect* rects, int count, bool /*soon*/) override {
        if (xcb_connection_has_error(c_) || picture_.empty())
            return false;
        const auto* bits = reinterpret_cast<const std::uint8_t*>(picture_.data());
        const auto stride = static_cast<std::ptrdiff_t>(width_) * 4;
        for (int i = 0; i < count; ++i) {
            const PutRect r = Clip(rects[i], width_, height_);
            if (r.W == 0)
                continue;
            const int x0 = r.X, y0 = r.Y, x1 = r.X + r.W, y1 = r.Y + r.H;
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
    std::vector<std::uint32_t> picture_;
    int width_ = 0, height_ = 0;
};

// A shared memory segment the server reads pictures from.
class TSegment {
public:
    TSegment(xcb_connection_t* c, void* map, std::size_t size, xcb_shm_seg_t id) : c_(c), map_(map), size_(size), id_(id) {}
    ~TSegment() {
        xcb_shm_detach(c_, id_);
        ::munmap(map_, size_);
    }
    TSegment(const TSegment&) = delete;
    TSegment& operator=(const TSegment&) = delete;

    // Attached for the server to read, or nullptr.
    static std::unique_ptr<TSegment> Attach(xcb_connection_t* c, std::size_t size) {
        const int fd = ::memfd_create("glimmet-window", MFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        void* map = ::ftruncate(fd, static_cast<off_t>(size)) == 0
                        ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
        if (map == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        const xcb_shm_seg_t id = xcb_generate_id(c);
        // The request takes the descriptor and closes it once sent.
        xcb_generic_error_t* err = xcb_request_check(c, xcb_shm_attach_fd_checked(c, id, fd, 1));
        if (err != nullptr) {
            std::free(err);
            ::munmap(map, size);
            return nullptr;
        }
        return std::make_unique<TSegment>(c, map, size, id);
    }

    std::uint8_t* Bits() const { return static_cast<std::uint8_t*>(map_); }
    std::size_t Size() const { return size_; }
    xcb_shm_seg_t Id() const { return id_; }

private:
    xcb_connection_t* c_;
    void* map_;
    std::size_t size_;
    xcb_shm_seg_t id_;
};

// Through shared memory on the sampling connection, where each tick's
// screen reads come: a put made while ticks follow each other goes with the
// next tick's first read, so the server wakes for both at once, and its
// pixels cross no socket: the segment is the picture itself. The reads'
// replies also tell that the server has taken the put, so the picture can be
// written again without asking.
// Between this connection and the toolkit's the server keeps no order: each
// side waits for the other's to be taken before drawing after it.
class TSharedPut final : public TWindowPut {
public:
    TSharedPut(xcb_connection_t* c, xcb_connection_t* toolkit, xcb_window_t w, std::uint8_t depth,
               std::unique_ptr<TWindowPut> plain)
        : c_(c), toolkit_(toolkit), window_(w), depth_(depth), gc_(QuietGc(c, w)), plain_(std::move(plain)) {}
    ~TSharedPut() override {
        if (pending_)
            xcb_discard_reply(c_, last_.sequence);
        segment_.reset();
        xcb_free_gc(c_, gc_);
        xcb_flush(c_);
    }
    TSharedPut(const TSharedPut&) = delete;
    TSharedPut& operator=(const TSharedPut&) = delete;

    TPicture Picture(int width, int height) override {
        if (xcb_connection_has_error(c_) || width <= 0 || height <= 0 || width > 0xffff || height > 0xffff)
            return {};
        Taken();
        if (broken_)
            return plain_->Picture(width, height);
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        const bool fresh = !segment_ || width != width_ || height != height_;
        if (!segment_ || segment_->Size() < bytes) {
            segment_.reset();
            segment_ = TSegment::Attach(c_, bytes);
            if (!segment_) {
                broken_ = true;
                return plain_->Picture(width, height);
            }
        }
        width_ = width;
        height_ = height;
        return {segment_->Bits(), static_cast<std::ptrdiff_t>(width) * 4, fresh};
    }

    bool Put(const PutRect* rects, int count, bool soon) override {
        if (broken_)
            return plain_->Put(rects, count, soon);
        if (!segment_ || xcb_connection_has_error(c_))
            return false;
        if (toolkitDrew_) {
            // Its picture is taken before this one goes.
            std::free(xcb_get_input_focus_reply(toolkit_, xcb_get_input_focus(toolkit_), nullptr));
            toolkitDrew_ = false;
        }
        int last = -1;
        for (int i = 0; i < count; ++i)
            if (Clip(rects[i], width_, height_).W != 0)
                last = i;
        for (int i = 0; i <= last; ++i) {
            const PutRect r = Clip(rects[i], width_, height_);
            if (r.W == 0)
                continue;
            // The last one checked: its completion tells the segment is free.
            const auto put = i == last ? xcb_shm_put_image_checked : xcb_shm_put_image;
            last_ = put(c_, window_, gc_, static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_),
                        static_cast<std::uint16_t>(r.X), static_cast<std::uint16_t>(r.Y), static_cast<std::uint16_t>(r.W),
                        static_cast<std::uint16_t>(r.H), static_cast<std::int16_t>(r.X), static_cast<std::int16_t>(r.Y),
                        depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_->Id(), 0);
            pending_ = true;
        }
        waiting_ = soon;
        if (!waiting_)
            xcb_flush(c_);
        return true;
    }

    void Send() override {
        if (waiting_)
            xcb_flush(c_);
        waiting_ = false;
        plain_->Send();
    }

    void BeforeToolkitPaint() override {
        // What was put is taken before the toolkit's picture goes.
        Taken();
        waiting_ = false;
        toolkitDrew_ = true;
    }

private:
    // Waits until the server has taken the last put: at once when a reply
    // to a later request has come (a tick's read), else one round trip.
    void Taken() {
        if (pending_)
            std::free(xcb_request_check(c_, last_));
        pending_ = false;
    }

    xcb_connection_t* c_;
    xcb_connection_t* toolkit_;
    xcb_window_t window_;
    std::uint8_t depth_;
    xcb_gcontext_t gc_ = 0;
    std::unique_ptr<TWindowPut> plain_;  // where shared memory can't be had
    std::unique_ptr<TSegment> segment_;  // the picture, width_ x height_
    int width_ = 0, height_ = 0;
    bool broken_ = false;
    xcb_void_cookie_t last_{};
    bool pending_ = false;  // last_ not known to be taken
    bool waiting_ = false;  // requests not yet sent
    bool toolkitDrew_ = false;
};

// Shared memory by descriptor (MIT-SHM 1.2), on a local connection only: a
// descriptor can't cross a network one.
bool SharedMemoryUsable(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_shm_id);
    if (e == nullptr || !e->present)
        return false;
    const Reply<xcb_shm_query_version_reply_t> v{xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)};
    if (v.p == nullptr || v.p->major_version < 1 || (v.p->major_version == 1 && v.p->minor_version < 2))
        return false;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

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
    auto plain = std::make_unique<TWindowPutX11>(c, id, geometry.p->depth);
    // Only where the screen is read through the sampling connection: its
    // reads each tick are what sends the put and tell it was taken.
    xcb_connection_t* sampling = x11::ReadsScreen() ? x11::SamplingConnection() : nullptr;
    if (sampling != nullptr && SharedMemoryUsable(sampling))
        return std::make_unique<TSharedPut>(sampling, c, id, geometry.p->depth, std::move(plain));
    return plain;
}

}  // namespace platform
