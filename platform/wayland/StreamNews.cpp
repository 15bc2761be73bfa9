/*
 * One eventfd shared by the process carries news from NotifyNews to the watch: a write makes it
 * readable, Readable empties it and tells the schedule, which sets the next tick. If the
 * descriptor can't be made, NotifyNews does nothing and CreateStreamWatch gives a polling watch
 * instead.
 */
#include "platform/wayland/StreamNews.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/common/TickSchedule.h"

namespace platform::wayland {
namespace {

// Readable while news is waiting.
class EventFd {
public:
    EventFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~EventFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

EventFd& News() {
    static EventFd fd;
    return fd;
}

class StreamWatch final : public TChangeWatch {
public:
    int Descriptor() const override { return News().get(); }
    void Readable() override {
        std::uint64_t n = 0;
        // The read returns the summed count and resets it to zero, so three notices before it make
        // one Changed(). With no news it fails at once, being non-blocking.
        if (::read(News().get(), &n, sizeof n) == static_cast<ssize_t>(sizeof n))
            schedule_.Changed();
    }
    Clock::time_point NextTick() const override { return schedule_.Next(); }
    void TickRan() override { schedule_.Ran(Clock::now(), false); }
    bool Polling() const override { return schedule_.Polling(); }

private:
    TTickSchedule schedule_;
};

}  // namespace

void NotifyNews() {
    const std::uint64_t one = 1;
    if (News().get() >= 0)
        (void)!::write(News().get(), &one, sizeof one);
}

std::unique_ptr<TChangeWatch> CreateStreamWatch() {
    if (News().get() < 0)
        return CreatePollingWatch();
    return std::make_unique<StreamWatch>();
}

}  // namespace platform::wayland
