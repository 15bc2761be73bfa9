/*
 * Receives a screen cast over PipeWire, keeping each stream's newest picture and the last pointer
 * position that came with the buffers. The constructor ties a PipeWire loop to Qt's event loop
 * through a socket notifier; the callbacks in Events run from there and pass buffers to Consume,
 * which fills the stream's store and the pointer state shared by the streams. Callbacks announce
 * changes through NotifyNews. Live has to be asked again after such news, because it is also what
 * pings a PipeWire that has gone quiet. One lost node or failed stream ends the whole cast, and
 * that is reported once.
 */
#include "platform/wayland/PipeWireCast.h"

#include "platform/wayland/CastBuffer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cerrno>
#include <optional>
#include <unistd.h>

#include "platform/wayland/StreamNews.h"

namespace platform::wayland {

// One monitor's stream. It is the data pointer of its own callbacks, so it lives on the heap and
// must not move while Listener is attached. Index is its place in streams_, rects_ and nodes_
// alike.
struct TPipeWireCast::Stream {
    TPipeWireCast* Owner = nullptr;
    int Index = 0;
    pw_stream* Handle = nullptr;
    spa_hook Listener{};
    bool Streaming = false;
    TFrameStore Store;

    ~Stream() {
        if (Handle != nullptr) {
            // The hook goes first, so that the state changes which destroying a stream brings
            // about don't reach StateChanged and end the cast.
            spa_hook_remove(&Listener);
            pw_stream_destroy(Handle);
        }
    }
};

namespace {

// SPA names these formats by their byte order in memory, as TPixelLayout does, so the names map
// one to one.
std::optional<TPixelLayout> LayoutOf(std::uint32_t format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return TPixelLayout::BGRx;
    case SPA_VIDEO_FORMAT_BGRA: return TPixelLayout::BGRA;
    case SPA_VIDEO_FORMAT_RGBx: return TPixelLayout::RGBx;
    case SPA_VIDEO_FORMAT_RGBA: return TPixelLayout::RGBA;
    case SPA_VIDEO_FORMAT_xRGB: return TPixelLayout::xRGB;
    case SPA_VIDEO_FORMAT_ARGB: return TPixelLayout::ARGB;
    case SPA_VIDEO_FORMAT_xBGR: return TPixelLayout::xBGR;
    case SPA_VIDEO_FORMAT_ABGR: return TPixelLayout::ABGR;
    default: return std::nullopt;
    }
}

// Room for the cursor's metadata with a bitmap of up to w x h pixels: the
// compositor fills the bitmap as well, and drops metadata that doesn't fit.
constexpr int CursorMetaSize(int w, int h) {
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + w * h * 4;
}

// pw_init has to run before other PipeWire calls. The static's initialiser runs it once per
// process, however often a cast is made or Reachable is asked.
void EnsurePipeWire() {
    static const bool once = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    (void)once;
}

// How long PipeWire may stay silent before a sign of life is asked for, and
// how long the answer may take: a round trip takes well under a millisecond,
// so only a stopped or hung PipeWire misses it.
constexpr auto kQuiet = std::chrono::seconds(1);
constexpr int kGraceMs = 1000;

// A context without realtime threads: nothing here needs them, and asking
// for them (PipeWire 1.x's clients do by default) waits on D-Bus services
// that may hang while the desktop restarts its parts.
pw_context* NewContext(pw_loop* loop) {
    return pw_context_new(loop, pw_properties_new("module.rt", "false", nullptr), 0);
}

}  // namespace

// The C callbacks. Those of a stream get its Stream as data, those of the core and the registry
// get the TPipeWireCast itself.
struct Events {
    static void Process(void* data) {
        auto* s = static_cast<TPipeWireCast::Stream*>(data);
        s->Owner->Stirred();
        // Every buffer in order (cursor-only ones among them), each given back at once.
        while (pw_buffer* b = pw_stream_dequeue_buffer(s->Handle)) {
            // Consume copies the pixels out, so nothing points into the buffer once it is queued
            // again. Keeping buffers back would leave the compositor none to fill.
            s->Owner->Consume(*s, b->buffer);
            pw_stream_queue_buffer(s->Handle, b);
        }
        NotifyNews();
    }

    static void ParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
        auto* s = static_cast<TPipeWireCast::Stream*>(data);
        // A null param means the format was cleared; the store then keeps its last picture until a
        // new format arrives.
        if (param == nullptr || id != SPA_PARAM_Format)
            return;
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0)
            return;
        const std::optional<TPixelLayout> layout = LayoutOf(info.format);
        const auto w = static_cast<std::int32_t>(info.size.width);
        const auto h = static_cast<std::int32_t>(info.size.height);
        // A layout that can't be read makes the store 0 x 0, and Store then refuses every frame. A
        // readable one drops the held frame, whose bytes would be misread under the new size or
        // layout.
        s->Store.SetFormat(layout.value_or(TPixelLayout::BGRx), layout ? w : 0, layout ? h : 0);
        TStreamRect& r = s->Owner->rects_[static_cast<std::size_t>(s->Index)];
        r.BufferWidth = w;
        r.BufferHeight = h;
        // A portal that named no size: the buffer is the monitor.
        if (r.Width <= 0 || r.Height <= 0) {
            r.Width = w;
            r.Height = h;
        }

        // The builder writes the pods into this array and params only points into it, so it must
        // outlast the update call below.
        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[3];
        // Only memory the CPU can read is accepted, as frames are copied with memcpy; leaving out
        // DMA-BUF makes the other side supply shared memory.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        // The size is a range with 64 x 64 as the default. That bitmap takes 64 * 64 * 4 = 16384
        // bytes on top of the two headers, the largest accepted one 384 * 384 * 4 = 589824.
        params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(CursorMetaSize(64, 64), CursorMetaSize(1, 1), CursorMetaSize(384, 384))));
        pw_stream_update_params(s->Handle, params, 3);
    }

    static void StateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* s = static_cast<TPipeWireCast::Stream*>(data);
        s->Owner->Stirred();
        // Paused: linked to nothing (the session manager is gone); it flows
        // again once linked anew.
        s->Streaming = state == PW_STREAM_STATE_STREAMING;
        NotifyNews();
        // A pause leaves the cast alive, merely not Live; these two states are final for it.
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
            s->Owner->End();
    }

    static void CoreDone(void* data, std::uint32_t id, int seq) {
        // Answers to the sync that Live sends come back under the core's id with the number that
        // pw_core_sync returned.
        if (id == PW_ID_CORE)
            static_cast<TPipeWireCast*>(data)->Answered(seq);
    }

    static void CoreError(void* data, std::uint32_t id, int, int res, const char*) {
        // The connection broke, or the cast's remote itself failed.
        if (id == PW_ID_CORE && (res == -EPIPE || res == -ENOENT))
            static_cast<TPipeWireCast*>(data)->End();
    }

    static void GlobalRemove(void* data, std::uint32_t id) {
        auto* c = static_cast<TPipeWireCast*>(data);
        // The registry reports every object that goes away, so only the ids of this cast's own
        // nodes count.
        if (std::find(c->nodes_.begin(), c->nodes_.end(), id) != c->nodes_.end())
            c->End();
    }
};

namespace {

// The table starts zeroed, so events without a handler stay null and PipeWire skips them. It has
// static lifetime because the listeners keep a pointer to it.
const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &Events::StateChanged;
    e.param_changed = &Events::ParamChanged;
    e.process = &Events::Process;
    return e;
}();

const pw_core_events kCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.done = &Events::CoreDone;
    e.error = &Events::CoreError;
    return e;
}();

const pw_registry_events kRegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global_remove = &Events::GlobalRemove;
    return e;
}();

}  // namespace

// Leaving pairs with pw_loop_enter, so a loop held with this deleter has to be entered right after
// it is made, as the constructor and Reachable both do.
void TPipeWireCast::LoopDeleter::operator()(pw_loop* l) const {
    pw_loop_leave(l);
    pw_loop_destroy(l);
}
void TPipeWireCast::ContextDeleter::operator()(pw_context* c) const { pw_context_destroy(c); }
void TPipeWireCast::CoreDeleter::operator()(pw_core* c) const { pw_core_disconnect(c); }
void TPipeWireCast::RegistryDeleter::operator()(pw_registry* r) const {
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(r));
}

// Takes over fd on every path: it is closed here until the context gets it. An early return leaves
// core_ null, which Live reports as false.
TPipeWireCast::TPipeWireCast(int fd, const std::vector<TStreamInfo>& streams, std::function<void()> onEnd)
    : onEnd_(std::move(onEnd)) {
    EnsurePipeWire();
    loop_.reset(pw_loop_new(nullptr));
    if (!loop_) {
        ::close(fd);
        return;
    }
    pw_loop_enter(loop_.get());
    notifier_ = std::make_unique<QSocketNotifier>(pw_loop_get_fd(loop_.get()), QSocketNotifier::Read);
    // Qt watches the loop's descriptor and a timeout of 0 handles what is ready without blocking.
    // The callbacks thus run on the notifier's thread, and the state they share needs no lock.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [l = loop_.get()] { pw_loop_iterate(l, 0); });

    context_.reset(NewContext(loop_.get()));
    if (!context_) {
        ::close(fd);
        return;
    }
    // The context owns fd from here, also when connecting fails.
    core_.reset(pw_context_connect_fd(context_.get(), fd, nullptr, 0));
    if (!core_)
        return;
    coreListener_ = std::make_unique<spa_hook>();
    pw_core_add_listener(core_.get(), coreListener_.get(), &kCoreEvents, this);
    // The cast's nodes leave the registry when the desktop drops them, also
    // when nobody says so otherwise.
    registry_.reset(pw_core_get_registry(core_.get(), PW_VERSION_REGISTRY, 0));
    if (registry_) {
        registryListener_ = std::make_unique<spa_hook>();
        pw_registry_add_listener(registry_.get(), registryListener_.get(), &kRegistryEvents, this);
    }
    // The quiet spell counts from here, so Live doesn't ping at once on a fresh connection.
    heard_ = std::chrono::steady_clock::now();
    grace_ = std::make_unique<QTimer>();
    grace_->setSingleShot(true);
    grace_->setInterval(kGraceMs);
    QObject::connect(grace_.get(), &QTimer::timeout, [this] {
        // The answer is overdue only if a ping is still open. Live turns false with this, and a
        // late answer in Answered clears it again.
        stalled_ = pingSeq_ >= 0;
        NotifyNews();
    });
    // A PipeWire that stops sends nothing more, so nothing would ask
    // after it: once the streams have been quiet a while, a tick asks.
    quiet_ = std::make_unique<QTimer>();
    quiet_->setSingleShot(true);
    QObject::connect(quiet_.get(), &QTimer::timeout, [this] {
        // The timer isn't restarted for each frame but catches up here. Heard at 0 and 700 ms, it
        // fires at 1001 ms, finds 301 ms of quiet and waits another 700 ms. The added millisecond
        // makes up for rounding down, so that it doesn't fire just short of the limit.
        const auto since = std::chrono::steady_clock::now() - heard_;
        if (since > kQuiet)
            NotifyNews();
        else
            quiet_->start(std::chrono::duration_cast<std::chrono::milliseconds>(kQuiet - since) +
                          std::chrono::milliseconds(1));
    });

    std::uint8_t buffer[1024];
    for (const TStreamInfo& info : streams) {
        auto s = std::make_unique<Stream>();
        s->Owner = this;
        // Taken before the push, so the index matches the entry added next.
        s->Index = static_cast<int>(rects_.size());
        rects_.push_back(info.Rect);
        nodes_.push_back(info.Node);
        s->Handle = pw_stream_new(core_.get(), "glimmet",
                                  pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (s->Handle == nullptr) {
            // The empty stream keeps the indices aligned. It never starts streaming, so Live stays
            // false for the whole cast.
            streams_.push_back(std::move(s));
            continue;
        }
        pw_stream_add_listener(s->Handle, &s->Listener, &kStreamEvents, s.get());

        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_rectangle size = SPA_RECTANGLE(1920, 1080);
        spa_rectangle minSize = SPA_RECTANGLE(1, 1);
        spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
        // A rate of 0/1 stands for a variable one: frames come when something changes, not at a
        // fixed pace.
        spa_fraction rate = SPA_FRACTION(0, 1);
        // A high ceiling: the compositor drops frames that come sooner than
        // the rate agreed, and every frame may carry a new pointer position.
        spa_fraction maxRate = SPA_FRACTION(1000, 1);
        spa_fraction minRate = SPA_FRACTION(0, 1);
        spa_fraction topRate = SPA_FRACTION(1000, 1);
        const spa_pod* params[1];
        // The 9 counts the default and the eight choices, which is why BGRx stands twice. These
        // are the formats LayoutOf knows; one added here needs a case there and in
        // TFrameStore::Pixel.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                                   SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &topRate),
            SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_CHOICE_RANGE_Fraction(&maxRate, &minRate, &topRate)));
        // MAP_BUFFERS has PipeWire map the shared memory, so buffers arrive with readable
        // pointers. Without the RT_PROCESS flag, Process runs in this loop like the other
        // callbacks rather than on a data thread.
        pw_stream_connect(s->Handle, PW_DIRECTION_INPUT, info.Node,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1);
        streams_.push_back(std::move(s));
    }
}

TPipeWireCast::~TPipeWireCast() {
    // Taken down in reverse order of making: streams and registry are proxies on the core, the
    // core belongs to the context, and the context runs on the loop. The notifier goes before the
    // loop because it watches the loop's descriptor.
    streams_.clear();
    if (registryListener_)
        spa_hook_remove(registryListener_.get());
    registry_.reset();
    if (coreListener_)
        spa_hook_remove(coreListener_.get());
    core_.reset();
    context_.reset();
    notifier_.reset();
    loop_.reset();
}

void TPipeWireCast::Consume(Stream& s, spa_buffer* buf) {
    const TCastBuffer c = ReadCastBuffer(*buf);
    // A buffer may carry only cursor news; the store then keeps its picture while the pointer
    // still moves.
    const bool stored = c.Pixels != nullptr && s.Store.Store(c.Pixels, c.Size, c.Stride);
    switch (c.Cursor) {
    case TCastBuffer::TCursor::Valid:
        cursorSeen_ = true;
        pointerStream_ = s.Index;
        pointerX_ = c.X;
        pointerY_ = c.Y;
        break;
    case TCastBuffer::TCursor::Hidden:
        cursorSeen_ = true;
        // Only the stream that holds the pointer may clear it. If the pointer goes from stream 0
        // to 1 and stream 1 reports first, the late Hidden from stream 0 must not wipe the new
        // position.
        if (pointerStream_ == s.Index)
            pointerStream_ = -1;  // it left this monitor
        break;
    case TCastBuffer::TCursor::Absent:
        // Counts stored pictures only until the first cursor report of any stream, so a growing
        // number means that this cast delivers no pointer. Afterwards a missing report just means
        // no news.
        if (stored && !cursorSeen_)
            ++framesWithoutCursor_;
        break;
    }
}

void TPipeWireCast::End() {
    if (ended_)
        return;
    // Set before the call, so onEnd_ runs once even if several callbacks report the same loss or
    // it leads back here.
    ended_ = true;
    if (onEnd_)
        onEnd_();
}

// Tries the default PipeWire connection rather than a cast's descriptor, and keeps nothing: the
// locals go in reverse order, core, context, then loop.
bool TPipeWireCast::Reachable() {
    EnsurePipeWire();
    std::unique_ptr<pw_loop, LoopDeleter> loop(pw_loop_new(nullptr));
    if (!loop)
        return false;
    pw_loop_enter(loop.get());
    std::unique_ptr<pw_context, ContextDeleter> context(NewContext(loop.get()));
    if (!context)
        return false;
    const std::unique_ptr<pw_core, CoreDeleter> core(pw_context_connect(context.get(), nullptr, 0));
    return core != nullptr;
}

void TPipeWireCast::Heard() { heard_ = std::chrono::steady_clock::now(); }

void TPipeWireCast::Stirred() {
    Heard();
    // A running timer is left alone; its handler works out the remaining wait from heard_.
    if (quiet_ && !quiet_->isActive())
        quiet_->start(std::chrono::duration_cast<std::chrono::milliseconds>(kQuiet) + std::chrono::milliseconds(1));
}

void TPipeWireCast::Answered(int seq) {
    // Only the answer to the open ping counts, not one to some other sync.
    if (seq != pingSeq_)
        return;
    pingSeq_ = -1;
    stalled_ = false;
    grace_->stop();
    Heard();
}

// True while every stream flows and PipeWire answers. It may send a ping, so it isn't a plain
// getter.
bool TPipeWireCast::Live() {
    if (ended_ || !core_)
        return false;
    for (const auto& s : streams_)
        if (!s->Streaming)
            return false;
    // A negative pingSeq_ means no ping is open, so there is one at a time and grace_ isn't
    // restarted by repeated calls. Last heard at 0 and asked at 1001 ms, it pings, and without an
    // answer turns false about a second later.
    if (pingSeq_ < 0 && std::chrono::steady_clock::now() - heard_ > kQuiet) {
        pingSeq_ = pw_core_sync(core_.get(), PW_ID_CORE, 0);
        grace_->start();
    }
    return !stalled_;
}

// On false the three outputs are left untouched. The position is the last one reported, and it
// holds while the pointer rests and no buffers come.
bool TPipeWireCast::Pointer(int& stream, std::int32_t& bx, std::int32_t& by) const {
    if (ended_ || pointerStream_ < 0)
        return false;
    stream = pointerStream_;
    bx = pointerX_;
    by = pointerY_;
    return true;
}

bool TPipeWireCast::AnyFrame() const {
    for (const auto& s : streams_)
        if (s->Store.HasFrame())
            return true;
    return false;
}

// The index isn't checked; it must be one that Pointer gave or lie within the streams passed to
// the constructor. The reference stays valid as long as the cast, but its content changes with the
// next frame.
const TFrameStore& TPipeWireCast::Frame(int stream) const { return streams_[static_cast<std::size_t>(stream)]->Store; }

}  // namespace platform::wayland
