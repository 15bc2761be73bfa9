// Ticks driven by X events, on the sampling connection (where the tick's
// reads go, so that events and replies arrive in the server's order):
//  - XInput 2 raw motion on the root: every move of a device, also during
//    other clients' grabs (2.1 and later);
//  - XInput 2 motion on the root: warps over the bare root or a window that
//    doesn't take motion itself (warps send no raw motion);
//  - RECORD of warp requests on a connection of its own: warps over any
//    window (the server sends its data only when it flushes output to some
//    client, which the client under the pointer receiving motion causes);
//  - Damage at level Delta on the root with a 1 x 1 hole at the sampled
//    pixel: only drawing that touches that pixel reports;
//  - RandR screen changes.
// A fixed period takes over where the server lacks any of the first,
// the damage or XFixes, and for good when a quiet tick reads a change no
// event told of.
#include "platform/x11/ChangeWatchX11.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

#include "platform/common/TickSchedule.h"
#include "platform/x11/Connection.h"

namespace platform::x11 {
namespace {

TReadObserver* observer = nullptr;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The first event code of an extension; -1 when the server lacks it.
int FirstEvent(xcb_connection_t* c, xcb_extension_t* ext) {
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, ext);
    return e != nullptr && e->present ? e->first_event : -1;
}

class X11ChangeWatch final : public TChangeWatch, public TReadObserver {
public:
    X11ChangeWatch() = default;
    ~X11ChangeWatch() override {
        if (observer == this)
            observer = nullptr;
        if (conn_ != nullptr && !xcb_connection_has_error(conn_)) {
            // Left selected, raw motion would keep arriving on a connection
            // nobody reads.
            Deselect();
            if (hole_ != 0)
                xcb_xfixes_destroy_region(conn_, hole_);
            xcb_flush(conn_);
        }
    }

    bool Start();

    int Descriptor() const override { return epoll_.get(); }
    void Readable() override {
        ReadEvents();
        ReadRecord();
    }
    Clock::time_point NextTick() const override { return schedule_.Next(); }
    void TickRan() override;
    bool Polling() const override { return schedule_.Polling(); }
    void Prompt() override { schedule_.Changed(); }

    void PointerRead(int x, int y) override {
        pointerOk_ = true;
        px_ = x;
        py_ = y;
    }
    void BeforePixelRead(int x, int y, int left, int top, int w, int h) override;
    void PixelRead(bool ok, std::uint32_t value) override {
        pixelOk_ = ok;
        pixel_ = value;
    }

private:
    void ReadEvents(bool socket = true);
    void ReadRecord();
    void Arm(int x, int y, int w, int h);
    void Listen(bool on);
    void StopWatching();
    // No more pointer events, no damage object.
    void Deselect();

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xiOpcode_ = 0;
    int damageEvent_ = -1;
    int randrEvent_ = -1;
    std::unique_ptr<xcb_connection_t, Disconnect> record_;
    unsigned int recordSequence_ = 0;
    FileDescriptor epoll_;
    bool listening_ = true;

    // The armed hole: its damage object, its place, the request after
    // which its own reports are news.
    xcb_damage_damage_t damage_ = 0;
    xcb_xfixes_region_t hole_ = 0;
    int holeX_ = 0, holeY_ = 0, holeW_ = 1, holeH_ = 1;
    bool armed_ = false;
    std::uint64_t armedAfter_ = 0;

    // This tick's reads and the previous tick's.
    bool pointerOk_ = false, pixelOk_ = false, pixelAsked_ = false, pixelWatched_ = false;
    bool armedBeforeRead_ = false;  // the hole was made before the previous pixel read
    int px_ = 0, py_ = 0, pixelX_ = 0, pixelY_ = 0;
    std::uint32_t pixel_ = 0;
    bool lastPointerOk_ = false, lastPixelOk_ = false;
    int lastPx_ = 0, lastPy_ = 0, lastPixelX_ = 0, lastPixelY_ = 0;
    std::uint32_t lastPixel_ = 0;

    TTickSchedule schedule_;
};

bool X11ChangeWatch::Start() {
    conn_ = SamplingConnection();
    const xcb_screen_t* screen = SamplingScreen();
    if (conn_ == nullptr || screen == nullptr)
        return false;
    root_ = screen->root;

    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(conn_, &xcb_input_id);
    damageEvent_ = FirstEvent(conn_, &xcb_damage_id);
    randrEvent_ = FirstEvent(conn_, &xcb_randr_id);
    if (xi == nullptr || !xi->present || damageEvent_ < 0 || FirstEvent(conn_, &xcb_xfixes_id) < 0)
        return false;
    xiOpcode_ = xi->major_opcode;

    // Versions are per connection, and each extension wants its own asked
    // before use.
    auto xiv = xcb_input_xi_query_version(conn_, 2, 2);
    auto fxv = xcb_xfixes_query_version(conn_, 5, 0);
    auto dv = xcb_damage_query_version(conn_, 1, 1);
    XcbReply<xcb_input_xi_query_version_reply_t> xr(xcb_input_xi_query_version_reply(conn_, xiv, nullptr));
    XcbReply<xcb_xfixes_query_version_reply_t> fr(xcb_xfixes_query_version_reply(conn_, fxv, nullptr));
    XcbReply<xcb_damage_query_version_reply_t> dr(xcb_damage_query_version_reply(conn_, dv, nullptr));
    // Before 2.1 raw events stop while another client grabs the pointer.
    if (!xr || !fr || !dr || xr->major_version < 2 || (xr->major_version == 2 && xr->minor_version < 1) ||
        fr->major_version < 2)
        return false;
    if (randrEvent_ >= 0) {
        auto rv = xcb_randr_query_version(conn_, 1, 2);
        XcbReply<xcb_randr_query_version_reply_t> rr(xcb_randr_query_version_reply(conn_, rv, nullptr));
        if (rr)
            xcb_randr_select_input(conn_, root_, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
        else
            randrEvent_ = -1;
    }

    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_MOTION};
    xcb_generic_error_t* err = xcb_request_check(conn_, xcb_input_xi_select_events_checked(conn_, root_, 1, &mask.head));
    if (err != nullptr) {
        std::free(err);
        return false;
    }
    hole_ = xcb_generate_id(conn_);
    const xcb_rectangle_t none{0, 0, 0, 0};
    xcb_xfixes_create_region(conn_, hole_, 0, &none);

    epoll_.reset(epoll_create1(EPOLL_CLOEXEC));
    if (epoll_.get() < 0)
        return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, xcb_get_file_descriptor(conn_), &ev) != 0)
        return false;

    // RECORD is a help, not a need: without it warps over windows that
    // take motion themselves are found by the safety check.
    record_.reset(xcb_connect(nullptr, nullptr));
    const xcb_query_extension_reply_t* rec =
        xcb_connection_has_error(record_.get()) ? nullptr : xcb_get_extension_data(record_.get(), &xcb_record_id);
    if (rec != nullptr && rec->present) {
        auto v = xcb_record_query_version(record_.get(), 1, 13);
        XcbReply<xcb_record_query_version_reply_t> vr(xcb_record_query_version_reply(record_.get(), v, nullptr));
        const xcb_record_context_t ctx = xcb_generate_id(record_.get());
        xcb_record_range_t range{};
        // Warp requests of any client, core and XInput 2: moves of the
        // pointer's own devices cost nothing here.
        range.core_requests.first = XCB_WARP_POINTER;
        range.core_requests.last = XCB_WARP_POINTER;
        range.ext_requests.major.first = xiOpcode_;
        range.ext_requests.major.last = xiOpcode_;
        range.ext_requests.minor.first = XCB_INPUT_XI_WARP_POINTER;
        range.ext_requests.minor.last = XCB_INPUT_XI_WARP_POINTER;
        const xcb_record_client_spec_t all = XCB_RECORD_CS_ALL_CLIENTS;
        xcb_generic_error_t* cerr = vr ? xcb_request_check(record_.get(), xcb_record_create_context_checked(
                                                                              record_.get(), ctx, 0, 1, 1, &all, &range))
                                       : nullptr;
        if (vr && cerr == nullptr) {
            // From here on the connection carries only the recorded data.
            recordSequence_ = xcb_record_enable_context(record_.get(), ctx).sequence;
            xcb_flush(record_.get());
            epoll_event rev{};
            rev.events = EPOLLIN;
            rev.data.u32 = 1;
            if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, xcb_get_file_descriptor(record_.get()), &rev) != 0)
                record_.reset();
        } else {
            record_.reset();
        }
        std::free(cerr);
    } else {
        record_.reset();
    }

    xcb_flush(conn_);
    observer = this;
    return true;
}

void X11ChangeWatch::Arm(int x, int y, int w, int h) {
    // A fresh damage object starts with the whole screen damaged; taking
    // the pixel out of it leaves a hole where only drawing on that pixel
    // adds damage, and Delta reports only added damage. Both steps echo
    // reports, told apart by their sequence and place.
    if (damage_ != 0)
        xcb_damage_destroy(conn_, damage_);
    damage_ = xcb_generate_id(conn_);
    xcb_damage_create(conn_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
    const xcb_rectangle_t r{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                            static_cast<std::uint16_t>(h)};
    xcb_xfixes_set_region(conn_, hole_, 1, &r);
    armedAfter_ = xcb_damage_subtract(conn_, damage_, hole_, XCB_NONE).sequence;
    holeX_ = x;
    holeY_ = y;
    holeW_ = w;
    holeH_ = h;
    armed_ = true;
}

void X11ChangeWatch::Listen(bool on) {
    if (on == listening_)
        return;
    listening_ = on;
    epoll_event ev{};
    ev.events = on ? std::uint32_t{EPOLLIN} : 0u;
    epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, xcb_get_file_descriptor(conn_), &ev);
}

void X11ChangeWatch::BeforePixelRead(int x, int y, int left, int top, int w, int h) {
    pixelAsked_ = true;
    pixelX_ = x;
    pixelY_ = y;
    // Drawing on this pixel since the previous read is news only if the
    // hole was there before that read.
    const bool sameHole = left == holeX_ && top == holeY_ && w == holeW_ && h == holeH_;
    pixelWatched_ = armed_ && sameHole && armedBeforeRead_;
    // While ticks follow each other they read the pixel anyway: the hole is
    // made by the last tick before the program sleeps, before its read. It
    // stays until it fills or the pointer moves on. (Events that came
    // before the pointer's reply are queued already.)
    ReadEvents(false);
    if (schedule_.LastBeforeSleep() && (!armed_ || !sameHole))
        Arm(left, top, w, h);
}

void X11ChangeWatch::ReadEvents(bool socket) {
    for (;;) {
        XcbReply<xcb_generic_event_t> e(socket ? xcb_poll_for_event(conn_) : xcb_poll_for_queued_event(conn_));
        if (!e)
            break;
        const int type = e->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e.get());
            if (ge->extension == xiOpcode_ &&
                (ge->event_type == XCB_INPUT_RAW_MOTION || ge->event_type == XCB_INPUT_MOTION))
                schedule_.Changed();
        } else if (damageEvent_ >= 0 && type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
            const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(e.get());
            // 32-bit sequence arithmetic: at or after the subtract.
            const bool afterArming = static_cast<std::int32_t>(e->full_sequence - armedAfter_) >= 0;
            // Arming's own reports cover the screen around the hole, never
            // the hole itself.
            if (armed_ && d->damage == damage_ && afterArming && d->area.x < holeX_ + holeW_ &&
                holeX_ < d->area.x + d->area.width && d->area.y < holeY_ + holeH_ &&
                holeY_ < d->area.y + d->area.height) {
                // The hole is filled: the next read makes a new one.
                armed_ = false;
                schedule_.Drawn();
            }
        } else if (randrEvent_ >= 0 && type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
            armed_ = false;
            schedule_.Changed();
        }
    }
    if (xcb_connection_has_error(conn_))
        schedule_.Poll();
}

void X11ChangeWatch::ReadRecord() {
    if (!record_)
        return;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* err = nullptr;
        if (!xcb_poll_for_reply(record_.get(), recordSequence_, &reply, &err))
            break;
        XcbReply<xcb_record_enable_context_reply_t> r(static_cast<xcb_record_enable_context_reply_t*>(reply));
        std::free(err);
        // Requests come as data from a client.
        if (r && r->category == 1 && xcb_record_enable_context_data_length(r.get()) > 0)
            schedule_.Changed();
        if (!r)
            break;
    }
    if (xcb_connection_has_error(record_.get())) {
        // Its descriptor goes with it; the epoll set drops closed ones.
        record_.reset();
    }
}

void X11ChangeWatch::TickRan() {
    // What arrived with the tick's replies is already in libxcb's queue,
    // where the descriptor no longer shows it. The rest waits in the
    // sockets, without a read that would mostly find nothing: the next
    // tick's replies bring it in, the descriptor wakes the program for it
    // before it sleeps, and RECORD's (only warps send any) is watched
    // throughout.
    xcb_flush(conn_);
    ReadEvents(false);

    // The pointer's moves are always watched; the pixel only where the hole is.
    const bool moved = pointerOk_ != lastPointerOk_ || (pointerOk_ && (px_ != lastPx_ || py_ != lastPy_));
    const bool repainted = pixelAsked_ && lastPixelOk_ && pixelOk_ && pixelX_ == lastPixelX_ &&
                           pixelY_ == lastPixelY_ && pixel_ != lastPixel_;
    const bool differs = moved || repainted;
    const bool watched = moved || pixelWatched_;
    if (differs && watched && schedule_.Unexplained()) {
        // RECORD's data may be on its way on the other connection.
        if (record_) {
            pollfd p{xcb_get_file_descriptor(record_.get()), POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                ReadRecord();
        }
    }
    schedule_.Ran(Clock::now(), differs, watched);
    if (pixelAsked_)
        armedBeforeRead_ = armed_;
    // While ticks follow each other they take in the news themselves: the
    // sampling connection's descriptor would only wake the program once
    // more per event.
    if (schedule_.Polling())
        StopWatching();
    else
        Listen(schedule_.Next() - Clock::now() > TTickSchedule::kPeriod);

    lastPointerOk_ = pointerOk_;
    lastPx_ = px_;
    lastPy_ = py_;
    if (pixelAsked_) {
        lastPixelOk_ = pixelOk_;
        lastPixel_ = pixel_;
        lastPixelX_ = pixelX_;
        lastPixelY_ = pixelY_;
    }
    pointerOk_ = pixelOk_ = pixelAsked_ = pixelWatched_ = false;
    xcb_flush(conn_);
}

void X11ChangeWatch::StopWatching() {
    // Polling for good: no news is wanted any more.
    if (damage_ == 0 && !record_ && !listening_)
        return;
    Listen(false);
    record_.reset();
    Deselect();
    damage_ = 0;
    armed_ = false;
}

void X11ChangeWatch::Deselect() {
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } none{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0};
    xcb_input_xi_select_events(conn_, root_, 1, &none.head);
    if (damage_ != 0)
        xcb_damage_destroy(conn_, damage_);
}

}  // namespace

TReadObserver* ReadObserver() { return observer; }

std::unique_ptr<TChangeWatch> CreateX11ChangeWatch() {
    auto w = std::make_unique<X11ChangeWatch>();
    if (!w->Start())
        return nullptr;
    return w;
}

}  // namespace platform::x11
