// Screen reads through image-copy-capture. Each monitor is a capture source
// with two sessions: one copies its pixels into a buffer of the program's
// (kept, and only the parts the compositor names as changed copied out),
// the other tells where the pointer is, in that monitor's buffer pixels.
// One frame request per monitor is always pending: the compositor answers
// it only when something on the monitor changes, so a still screen wakes
// nobody. Everything runs on the GUI thread; what arrives becomes news for
// the change watch.
#include "platform/wayland/CopyCapture.h"

#include <QPoint>
#include <QSocketNotifier>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ext-image-capture-source-v1-client.h"
#include "ext-image-copy-capture-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

#include "platform/WindowGeometry.h"
#include "platform/wayland/FrameStore.h"
#include "platform/wayland/StreamGeometry.h"
#include "platform/wayland/StreamNews.h"
#include "platform/wayland/WaylandProxy.h"

namespace platform::wayland {
namespace {

// Objects whose destructor request came with a later version.
void ReleaseOutput(wl_output* o) {
    if (wl_output_get_version(o) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(o);
    else
        wl_output_destroy(o);
}
void ReleaseSeat(wl_seat* s) {
    if (wl_seat_get_version(s) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(s);
    else
        wl_seat_destroy(s);
}
void ReleasePointer(wl_pointer* p) {
    if (wl_pointer_get_version(p) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(p);
    else
        wl_pointer_destroy(p);
}

using TRegistry = TProxy<wl_registry, wl_registry_destroy>;
using TShm = TProxy<wl_shm, wl_shm_destroy>;
using TSeat = TProxy<wl_seat, ReleaseSeat>;
using TPointer = TProxy<wl_pointer, ReleasePointer>;
using TOutput = TProxy<wl_output, ReleaseOutput>;
using TBuffer = TProxy<wl_buffer, wl_buffer_destroy>;
using TShmPool = TProxy<wl_shm_pool, wl_shm_pool_destroy>;
using TXdgOutputManager = TProxy<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy>;
using TXdgOutput = TProxy<zxdg_output_v1, zxdg_output_v1_destroy>;
using TSourceManager =
    TProxy<ext_output_image_capture_source_manager_v1, ext_output_image_capture_source_manager_v1_destroy>;
using TSource = TProxy<ext_image_capture_source_v1, ext_image_capture_source_v1_destroy>;
using TCopyManager = TProxy<ext_image_copy_capture_manager_v1, ext_image_copy_capture_manager_v1_destroy>;
using TSession = TProxy<ext_image_copy_capture_session_v1, ext_image_copy_capture_session_v1_destroy>;
using TFrame = TProxy<ext_image_copy_capture_frame_v1, ext_image_copy_capture_frame_v1_destroy>;
using TCursorSession =
    TProxy<ext_image_copy_capture_cursor_session_v1, ext_image_copy_capture_cursor_session_v1_destroy>;

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Shared memory the compositor copies a monitor into.
class TShmBuffer {
public:
    TShmBuffer() = default;
    ~TShmBuffer() { Reset(); }
    TShmBuffer(const TShmBuffer&) = delete;
    TShmBuffer& operator=(const TShmBuffer&) = delete;

    bool Make(wl_shm* shm, std::int32_t width, std::int32_t height, std::uint32_t format) {
        Reset();
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        const std::size_t size = stride * static_cast<std::size_t>(height);
        if (width <= 0 || height <= 0 || size > INT32_MAX)
            return false;
        const TFd fd(::memfd_create("glimmet-capture", MFD_CLOEXEC));
        if (fd.get() < 0 || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0)
            return false;
        void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (data == MAP_FAILED)
            return false;
        data_ = static_cast<std::uint8_t*>(data);
        size_ = size;
        const TShmPool pool(wl_shm_create_pool(shm, fd.get(), static_cast<std::int32_t>(size)));
        buffer_.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, static_cast<std::int32_t>(stride),
                                                format));
        width_ = width;
        height_ = height;
        format_ = format;
        return true;
    }

    void Reset() {
        buffer_.reset();
        if (data_ != nullptr)
            ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
        width_ = height_ = 0;
    }

    wl_buffer* Buffer() const { return buffer_.get(); }
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    std::int64_t Stride() const { return std::int64_t{width_} * 4; }
    bool Fits(std::int32_t w, std::int32_t h, std::uint32_t format) const {
        return buffer_ && w == width_ && h == height_ && format == format_;
    }

private:
    TBuffer buffer_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t format_ = 0;
};

// wl_shm formats name the pixel as a little-endian word.
bool LayoutOf(std::uint32_t format, TPixelLayout& layout) {
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888: layout = TPixelLayout::BGRx; return true;
    case WL_SHM_FORMAT_ARGB8888: layout = TPixelLayout::BGRA; return true;
    case WL_SHM_FORMAT_XBGR8888: layout = TPixelLayout::RGBx; return true;
    case WL_SHM_FORMAT_ABGR8888: layout = TPixelLayout::RGBA; return true;
    default: return false;
    }
}

struct TRect {
    std::int32_t X, Y, W, H;
};

class CopyCaptureReader;

// One monitor: its capture source, the pixel and pointer sessions.
struct TMonitor {
    CopyCaptureReader* Reader = nullptr;
    std::uint32_t Name = 0;  // the registry's
    TOutput Output;
    TXdgOutput Xdg;
    TSource Source;
    TSession Session;
    TFrame Frame;
    TCursorSession Cursor;
    TShmBuffer Shm;
    TFrameStore Store;
    TStreamRect Rect;  // the layout's place from the xdg output, the buffer's size from the session

    // The session's constraints as they come, taken at its done.
    std::int32_t OfferedWidth = 0;
    std::int32_t OfferedHeight = 0;
    std::vector<std::uint32_t> Formats;

    bool FreshBuffer = false;  // never captured into: all of it is to be filled
    std::vector<TRect> Damage;
    int Failures = 0;  // in a row
    bool Stopped = false;

    bool Inside = false;  // the cursor image touches the monitor
    bool HasPosition = false;
    std::int32_t PointerX = 0;  // in buffer pixels
    std::int32_t PointerY = 0;
    std::uint64_t Moved = 0;  // when the position came, in the reader's count

    bool Holds(std::int32_t x, std::int32_t y) const {
        return Inside && HasPosition && x >= 0 && y >= 0 && x < Rect.BufferWidth && y < Rect.BufferHeight;
    }
};

// Frames that fail for no stated reason are asked for again this many
// times in a row before the monitor counts as stopped.
constexpr int kFailuresInARow = 3;

class CopyCaptureReader final : public TScreenReader {
public:
    bool Open() {
        display_.reset(wl_display_connect(nullptr));
        if (!display_)
            return false;
        registry_.reset(wl_display_get_registry(display_.get()));
        wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
        // The globals, then what binding them brought (seat capabilities).
        if (wl_display_roundtrip(display_.get()) < 0 || !copy_ || !sources_ || !shm_ || !xdgOutputs_)
            return false;
        started_ = true;
        for (auto& m : monitors_)
            Start(*m);
        if (wl_display_roundtrip(display_.get()) < 0)
            return false;
        notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_.get()), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Dispatch(); });
        Flush();
        return true;
    }

    ~CopyCaptureReader() override { Close(); }

    ScreenState State() const override {
        if (lost_)
            return ScreenState::Unavailable;
        if (!pointer_)
            return ScreenState::NoPointer;
        if (const TMonitor* m = PointerMonitor())
            return m->Stopped ? ScreenState::Ended : ScreenState::Ready;
        // The pointer nowhere (a surface hides it): every monitor stopped by
        // the compositor, or none told of the pointer yet, or the line keeps
        // what it showed.
        bool stopped = !monitors_.empty();
        for (const auto& m : monitors_)
            stopped = stopped && m->Stopped;
        if (stopped)
            return ScreenState::Ended;
        return moves_ == 0 ? ScreenState::Waiting : ScreenState::Ready;
    }

    // After a stop or a broken connection: a new connection, every session anew.
    void Reconnect() override {
        Close();
        lost_ = !Open();
        if (lost_)
            Close();
        NotifyNews();
    }

    // false while the pointer's monitor has sent no picture yet.
    bool Acquire() override {
        const TMonitor* m = PointerMonitor();
        return State() == ScreenState::Ready && m != nullptr && m->Store.HasFrame();
    }
    void Release() override {}

    bool CursorPos(ScreenPoint& p) override {
        known_ = nullptr;
        const TMonitor* m = PointerMonitor();
        ScreenPoint layout;
        if (lost_ || m == nullptr || !BufferToLayout(m->Rect, m->PointerX, m->PointerY, layout))
            return false;
        p = ToDesktop(QPoint(layout.X, layout.Y));
        // The pixel is read where the compositor put the pointer, which on
        // a scaled monitor is finer than the layout.
        known_ = m;
        point_ = p;
        layout_ = layout;
        return true;
    }

    colour::TColor Pixel(ScreenPoint p) override {
        if (lost_)
            return colour::CLR_INVALID;
        if (known_ != nullptr && p.X == point_.X && p.Y == point_.Y)
            return known_->Store.Pixel(known_->PointerX, known_->PointerY);
        const QPoint g = FromDesktop(p);
        return LayoutPixel({g.x(), g.y()});
    }

    void Block(ScreenPoint p, int side, colour::TColor* out) override {
        // From the kept picture of the pointer's monitor, in its own pixels.
        if (!lost_ && known_ != nullptr && p.X == point_.X && p.Y == point_.Y) {
            known_->Store.Block(known_->PointerX, known_->PointerY, side, out);
            // Beyond its edge the neighbours' pixels, where the monitor's
            // pixels are the layout's (unscaled).
            const TStreamRect& r = known_->Rect;
            if (r.BufferWidth != r.Width || r.BufferHeight != r.Height)
                return;
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i)
                    if (out[j * side + i] == colour::CLR_INVALID)
                        out[j * side + i] = LayoutPixel({layout_.X + i - side / 2, layout_.Y + j - side / 2});
            return;
        }
        TScreenReader::Block(p, side, out);
    }

private:
    colour::TColor LayoutPixel(ScreenPoint layout) const {
        for (const auto& m : monitors_) {
            std::int32_t bx = 0, by = 0;
            if (m->Rect.Valid() && LayoutToBuffer(m->Rect, layout, bx, by))
                return m->Store.Pixel(bx, by);
        }
        return colour::CLR_INVALID;
    }

    // The monitor whose buffer holds the pointer; the one told last where
    // several claim it (the cursor image touches a neighbour too).
    const TMonitor* PointerMonitor() const {
        const TMonitor* best = nullptr;
        for (const auto& m : monitors_)
            if (m->Holds(m->PointerX, m->PointerY) && m->Rect.Valid() && (best == nullptr || m->Moved > best->Moved))
                best = m.get();
        return best;
    }

    void Close() {
        known_ = nullptr;
        notifier_.reset();
        monitors_.clear();
        pointer_.reset();
        seat_.reset();
        copy_.reset();
        sources_.reset();
        xdgOutputs_.reset();
        shm_.reset();
        registry_.reset();
        display_.reset();
        started_ = false;
    }

    void Flush() {
        if (display_ && wl_display_flush(display_.get()) < 0 && errno != EAGAIN)
            Lost();
    }

    void Dispatch() {
        wl_display* d = display_.get();
        if (wl_display_prepare_read(d) == 0) {
            if (wl_display_read_events(d) < 0) {
                Lost();
                return;
            }
        }
        if (wl_display_dispatch_pending(d) < 0) {
            Lost();
            return;
        }
        Flush();
        if (news_) {
            news_ = false;
            NotifyNews();
        }
    }

    // The compositor went away or ended the connection.
    void Lost() {
        if (lost_)
            return;
        lost_ = true;
        known_ = nullptr;
        if (notifier_)
            notifier_->setEnabled(false);
        NotifyNews();
    }

    // -- globals ------------------------------------------------------------

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto& r = *static_cast<CopyCaptureReader*>(data);
        const auto bind = [&](const wl_interface* i, std::uint32_t most) {
            return wl_registry_bind(registry, name, i, std::min(version, most));
        };
        if (std::strcmp(interface, ext_image_copy_capture_manager_v1_interface.name) == 0 && !r.copy_) {
            r.copy_.reset(static_cast<ext_image_copy_capture_manager_v1*>(
                bind(&ext_image_copy_capture_manager_v1_interface, 1)));
        } else if (std::strcmp(interface, ext_output_image_capture_source_manager_v1_interface.name) == 0 &&
                   !r.sources_) {
            r.sources_.reset(static_cast<ext_output_image_capture_source_manager_v1*>(
                bind(&ext_output_image_capture_source_manager_v1_interface, 1)));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !r.xdgOutputs_) {
            r.xdgOutputs_.reset(static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !r.shm_) {
            r.shm_.reset(static_cast<wl_shm*>(bind(&wl_shm_interface, 1)));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !r.seat_) {
            // The first seat is the one the pointer of the person at the desk moves.
            r.seat_.reset(static_cast<wl_seat*>(bind(&wl_seat_interface, 5)));
            wl_seat_add_listener(r.seat_.get(), &kSeatListener, &r);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto m = std::make_unique<TMonitor>();
            m->Reader = &r;
            m->Name = name;
            m->Output.reset(static_cast<wl_output*>(bind(&wl_output_interface, 3)));
            r.monitors_.push_back(std::move(m));
            if (r.started_)
                r.Start(*r.monitors_.back());
        }
    }

    static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
        auto& r = *static_cast<CopyCaptureReader*>(data);
        for (auto it = r.monitors_.begin(); it != r.monitors_.end(); ++it)
            if ((*it)->Name == name) {
                if (r.known_ == it->get())
                    r.known_ = nullptr;
                r.monitors_.erase(it);
                r.news_ = true;
                return;
            }
    }

    static constexpr wl_registry_listener kRegistryListener = {Global, GlobalRemove};

    static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
        auto& r = *static_cast<CopyCaptureReader*>(data);
        const bool has = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (has == static_cast<bool>(r.pointer_))
            return;
        r.news_ = true;
        if (!has) {
            for (auto& m : r.monitors_) {
                m->Cursor.reset();
                m->Inside = m->HasPosition = false;
            }
            r.known_ = nullptr;
            r.pointer_.reset();
            return;
        }
        r.pointer_.reset(wl_seat_get_pointer(seat));
        for (auto& m : r.monitors_)
            r.FollowPointer(*m);
    }
    static void SeatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

    // -- a monitor ------------------------------------------------------------

    void Start(TMonitor& m) {
        m.Xdg.reset(zxdg_output_manager_v1_get_xdg_output(xdgOutputs_.get(), m.Output.get()));
        zxdg_output_v1_add_listener(m.Xdg.get(), &kXdgListener, &m);
        m.Source.reset(ext_output_image_capture_source_manager_v1_create_source(sources_.get(), m.Output.get()));
        // Options 0: the pixels without the cursor drawn into them.
        m.Session.reset(ext_image_copy_capture_manager_v1_create_session(copy_.get(), m.Source.get(), 0));
        ext_image_copy_capture_session_v1_add_listener(m.Session.get(), &kSessionListener, &m);
        FollowPointer(m);
    }

    void FollowPointer(TMonitor& m) {
        if (!pointer_ || !m.Source)
            return;
        m.Cursor.reset(
            ext_image_copy_capture_manager_v1_create_pointer_cursor_session(copy_.get(), m.Source.get(), pointer_.get()));
        ext_image_copy_capture_cursor_session_v1_add_listener(m.Cursor.get(), &kCursorListener, &m);
    }

    static void LogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto& m = *static_cast<TMonitor*>(data);
        m.Rect.X = x;
        m.Rect.Y = y;
        m.Reader->news_ = true;
    }
    static void LogicalSize(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
        auto& m = *static_cast<TMonitor*>(data);
        m.Rect.Width = w;
        m.Rect.Height = h;
        m.Reader->news_ = true;
    }
    static void XdgDone(void*, zxdg_output_v1*) {}
    static void XdgText(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener kXdgListener = {LogicalPosition, LogicalSize, XdgDone, XdgText, XdgText};

    static void BufferSize(void* data, ext_image_copy_capture_session_v1*, std::uint32_t w, std::uint32_t h) {
        auto& m = *static_cast<TMonitor*>(data);
        m.OfferedWidth = static_cast<std::int32_t>(std::min<std::uint32_t>(w, INT32_MAX));
        m.OfferedHeight = static_cast<std::int32_t>(std::min<std::uint32_t>(h, INT32_MAX));
    }
    static void ShmFormat(void* data, ext_image_copy_capture_session_v1*, std::uint32_t format) {
        auto& m = *static_cast<TMonitor*>(data);
        TPixelLayout layout;
        if (LayoutOf(format, layout))
            m.Formats.push_back(format);
    }
    static void DmabufDevice(void*, ext_image_copy_capture_session_v1*, wl_array*) {}
    static void DmabufFormat(void*, ext_image_copy_capture_session_v1*, std::uint32_t, wl_array*) {}

    // New constraints: a buffer that meets them, and a capture into it.
    static void SessionDone(void* data, ext_image_copy_capture_session_v1*) {
        auto& m = *static_cast<TMonitor*>(data);
        CopyCaptureReader& r = *m.Reader;
        std::vector<std::uint32_t> formats;
        formats.swap(m.Formats);
        if (formats.empty())
            return;
        const std::uint32_t format = formats.front();
        m.Rect.BufferWidth = m.OfferedWidth;
        m.Rect.BufferHeight = m.OfferedHeight;
        r.news_ = true;
        if (m.Shm.Fits(m.OfferedWidth, m.OfferedHeight, format) && m.Frame)
            return;
        m.Frame.reset();
        TPixelLayout layout = TPixelLayout::BGRx;
        LayoutOf(format, layout);
        if (!m.Shm.Make(r.shm_.get(), m.OfferedWidth, m.OfferedHeight, format))
            return;
        m.Store.SetFormat(layout, m.OfferedWidth, m.OfferedHeight);
        m.FreshBuffer = true;
        m.Failures = 0;
        r.Capture(m);
    }

    static void SessionStopped(void* data, ext_image_copy_capture_session_v1*) {
        auto& m = *static_cast<TMonitor*>(data);
        m.Frame.reset();
        m.Session.reset();
        m.Stopped = true;
        m.Reader->news_ = true;
    }

    static constexpr ext_image_copy_capture_session_v1_listener kSessionListener = {
        BufferSize, ShmFormat, DmabufDevice, DmabufFormat, SessionDone, SessionStopped};

    // The frame request that waits for the monitor's next change.
    void Capture(TMonitor& m) {
        m.Damage.clear();
        m.Frame.reset(ext_image_copy_capture_session_v1_create_frame(m.Session.get()));
        ext_image_copy_capture_frame_v1_add_listener(m.Frame.get(), &kFrameListener, &m);
        ext_image_copy_capture_frame_v1_attach_buffer(m.Frame.get(), m.Shm.Buffer());
        // The buffer keeps what was copied into it: only a new one needs all of it.
        if (m.FreshBuffer)
            ext_image_copy_capture_frame_v1_damage_buffer(m.Frame.get(), 0, 0, m.OfferedWidth, m.OfferedHeight);
        ext_image_copy_capture_frame_v1_capture(m.Frame.get());
    }

    static void FrameTransform(void*, ext_image_copy_capture_frame_v1*, std::uint32_t) {}
    static void FrameDamage(void* data, ext_image_copy_capture_frame_v1*, std::int32_t x, std::int32_t y,
                            std::int32_t w, std::int32_t h) {
        static_cast<TMonitor*>(data)->Damage.push_back({x, y, w, h});
    }
    static void FrameTime(void*, ext_image_copy_capture_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}

    static void FrameReady(void* data, ext_image_copy_capture_frame_v1*) {
        auto& m = *static_cast<TMonitor*>(data);
        CopyCaptureReader& r = *m.Reader;
        if (m.FreshBuffer || !m.Store.HasFrame()) {
            m.Store.Store(m.Shm.Data(), m.Shm.Size(), m.Shm.Stride());
        } else {
            for (const TRect& d : m.Damage)
                m.Store.StoreRect(m.Shm.Data(), m.Shm.Size(), m.Shm.Stride(), d.X, d.Y, d.W, d.H);
        }
        m.FreshBuffer = false;
        m.Failures = 0;
        r.news_ = true;
        r.Capture(m);
    }

    static void FrameFailed(void* data, ext_image_copy_capture_frame_v1*, std::uint32_t reason) {
        auto& m = *static_cast<TMonitor*>(data);
        CopyCaptureReader& r = *m.Reader;
        m.Frame.reset();
        switch (reason) {
        case EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_BUFFER_CONSTRAINTS:
            return;  // new constraints come, then a buffer that meets them
        case EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_STOPPED:
            break;
        default:
            if (++m.Failures < kFailuresInARow) {
                m.FreshBuffer = true;
                r.Capture(m);
                return;
            }
            break;
        }
        m.Session.reset();
        m.Stopped = true;
        r.news_ = true;
    }

    static constexpr ext_image_copy_capture_frame_v1_listener kFrameListener = {
        FrameTransform, FrameDamage, FrameTime, FrameReady, FrameFailed};

    static void CursorEnter(void* data, ext_image_copy_capture_cursor_session_v1*) {
        auto& m = *static_cast<TMonitor*>(data);
        m.Inside = true;
        m.Moved = ++m.Reader->moves_;
        m.Reader->news_ = true;
    }
    static void CursorLeave(void* data, ext_image_copy_capture_cursor_session_v1*) {
        auto& m = *static_cast<TMonitor*>(data);
        m.Inside = false;
        m.Reader->news_ = true;
    }
    static void CursorPosition(void* data, ext_image_copy_capture_cursor_session_v1*, std::int32_t x,
                               std::int32_t y) {
        auto& m = *static_cast<TMonitor*>(data);
        m.HasPosition = true;
        m.PointerX = x;
        m.PointerY = y;
        m.Moved = ++m.Reader->moves_;
        m.Reader->news_ = true;
    }
    static void CursorHotspot(void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t, std::int32_t) {}
    static constexpr ext_image_copy_capture_cursor_session_v1_listener kCursorListener = {
        CursorEnter, CursorLeave, CursorPosition, CursorHotspot};

    // Declared in the order they may go: the display last.
    TDisplay display_;
    TRegistry registry_;
    TShm shm_;
    TXdgOutputManager xdgOutputs_;
    TSourceManager sources_;
    TCopyManager copy_;
    TSeat seat_;
    TPointer pointer_;
    std::vector<std::unique_ptr<TMonitor>> monitors_;
    std::unique_ptr<QSocketNotifier> notifier_;

    bool started_ = false;  // the managers are bound: monitors start at once
    bool lost_ = false;
    bool news_ = false;  // something to tell the watch after this dispatch
    std::uint64_t moves_ = 0;

    // Where the last CursorPos found the pointer.
    const TMonitor* known_ = nullptr;
    ScreenPoint point_;
    ScreenPoint layout_;
};

}  // namespace

std::unique_ptr<TScreenReader> CreateCopyCaptureReader() {
    auto r = std::make_unique<CopyCaptureReader>();
    if (!r->Open())
        return nullptr;
    return r;
}

}  // namespace platform::wayland
