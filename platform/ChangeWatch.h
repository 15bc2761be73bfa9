#pragma once
// When the sampling tick has to run. Where the window system tells of
// pointer moves and of drawing under the pointer, ticks run only after such
// news; elsewhere they run on a fixed 10 ms period. Toolkit-free: the front
// end watches Descriptor() for reading, calls Readable() when it is, runs a
// tick at NextTick() and then calls TickRan().
#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class TChangeWatch {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~TChangeWatch() = default;

    // A descriptor to watch for reading; -1 when there is none.
    virtual int Descriptor() const { return -1; }
    // Takes in what arrived on the descriptor.
    virtual void Readable() {}
    // When the next tick is due; Clock::time_point::max() when none is
    // (sleep until the descriptor is readable).
    virtual Clock::time_point NextTick() const = 0;
    // A tick has just run.
    virtual void TickRan() = 0;
    // Whether ticks run on the fixed period (no events, or events found
    // missing a change).
    virtual bool Polling() const = 0;
    // Where news comes as window messages instead: called after each is
    // taken in, so that the next tick is timed anew.
    virtual void OnNews(std::function<void()> /*handler*/) {}
    // The program itself changed what the next tick reads (it moved the
    // pointer, showed the zoom): that tick runs soon.
    virtual void Prompt() {}
};

// The watch of the session the program runs in; the reader of
// CreateScreenReader reports its reads to it. Where nothing can be
// watched, a tick every 10 ms.
std::unique_ptr<TChangeWatch> CreateChangeWatch();

// A tick every 10 ms, nothing else.
std::unique_ptr<TChangeWatch> CreatePollingWatch();

}  // namespace platform
