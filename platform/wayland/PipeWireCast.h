#pragma once
// The screen-cast streams, one per monitor, received from PipeWire on the
// GUI thread: PipeWire's loop is polled from the toolkit's event loop, so
// no thread of ours touches the frames and nothing needs a lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wayland/FrameStore.h"
#include "platform/wayland/StreamGeometry.h"

class QSocketNotifier;
class QTimer;
struct pw_loop;
struct pw_context;
struct pw_core;
struct pw_registry;
struct spa_buffer;
struct spa_hook;

namespace platform::wayland {

struct TStreamInfo {
    std::uint32_t Node = 0;
    TStreamRect Rect;  // place and size in the layout; buffer size comes with the format
};

class TPipeWireCast {
public:
    // Takes fd (a PipeWire remote that shows the cast's nodes). onEnd runs
    // from the event loop when a stream's node goes away, a stream fails or
    // the connection to PipeWire breaks.
    TPipeWireCast(int fd, const std::vector<TStreamInfo>& streams, std::function<void()> onEnd);
    ~TPipeWireCast();
    TPipeWireCast(const TPipeWireCast&) = delete;
    TPipeWireCast& operator=(const TPipeWireCast&) = delete;

    // Whether the session's PipeWire takes a connection now: a share asked
    // for while it is down fails, and the desktop then shows its dialog.
    static bool Reachable();

    // false when PipeWire could not be reached.
    bool Connected() const { return core_ != nullptr; }

    // The stream the pointer is on and its place in that stream's buffer.
    bool Pointer(int& stream, std::int32_t& bx, std::int32_t& by) const;

    // Frames arrived, but none with a pointer position: the desktop sends none.
    // Every stream flows and PipeWire answers. A still screen sends nothing,
    // so silence alone proves nothing: after a second without a word from
    // PipeWire, a call to Live() asks it for a sign of life (one round trip),
    // and until that comes back within the grace time the cast counts as
    // stalled. Once the streams fall silent, a tick asks once.
    bool Live();

    bool LacksCursor() const { return !cursorSeen_ && framesWithoutCursor_ >= kFramesBeforeNoCursor; }
    bool AnyFrame() const;
    // The pointer's metadata has come, with a frame or alone.
    bool AnyPointer() const { return cursorSeen_; }

    const std::vector<TStreamRect>& Rects() const { return rects_; }
    const TFrameStore& Frame(int stream) const;

private:
    struct Stream;
    struct LoopDeleter { void operator()(pw_loop* l) const; };
    struct ContextDeleter { void operator()(pw_context* c) const; };
    struct CoreDeleter { void operator()(pw_core* c) const; };
    struct RegistryDeleter { void operator()(pw_registry* r) const; };

    static constexpr int kFramesBeforeNoCursor = 5;

    void Consume(Stream& s, ::spa_buffer* buf);
    void End();
    void Heard();
    void Stirred();  // news from a stream
    void Answered(int seq);

    friend struct Events;  // PipeWire's callbacks

    std::function<void()> onEnd_;
    bool ended_ = false;

    std::chrono::steady_clock::time_point heard_{};  // PipeWire's last word
    int pingSeq_ = -1;                               // a sync awaiting its answer
    bool stalled_ = false;
    std::unique_ptr<QTimer> grace_;
    std::unique_ptr<QTimer> quiet_;  // once after the streams fall silent
    std::vector<TStreamRect> rects_;

    int pointerStream_ = -1;
    std::int32_t pointerX_ = 0;
    std::int32_t pointerY_ = 0;
    bool cursorSeen_ = false;
    int framesWithoutCursor_ = 0;

    // Declared in the order of building; destroyed in reverse.
    std::unique_ptr<pw_loop, LoopDeleter> loop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<pw_context, ContextDeleter> context_;
    std::unique_ptr<pw_core, CoreDeleter> core_;
    std::unique_ptr<::spa_hook> coreListener_;
    std::unique_ptr<pw_registry, RegistryDeleter> registry_;
    std::unique_ptr<::spa_hook> registryListener_;
    std::vector<std::uint32_t> nodes_;
    std::vector<std::unique_ptr<Stream>> streams_;
};

}  // namespace platform::wayland
