/*
 * Works out when the next tick is due from what the earlier ones found. News arrives through
 * Changed, Ran uses it up after each tick while counting quiet ticks and stretching the wait, and
 * Next turns that state into a time. PollingWatch runs the same schedule with polling on from the
 * start.
 */
#include "platform/common/TickSchedule.h"

#include <algorithm>

#include "platform/ChangeWatch.h"

namespace platform {

TTickSchedule::Clock::time_point TTickSchedule::GridAfter(Clock::time_point t) {
    // The next step of a grid fixed to the clock, strictly after t.
    const auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(kPeriod).count();
    // With 10 ms steps, 23 ms leads to 30 ms and 30 ms to 40 ms, so a tick exactly on the grid
    // isn't due again at once.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return Clock::time_point(std::chrono::nanoseconds((since / step + 1) * step));
}

bool TTickSchedule::Ran(Clock::time_point now, bool differs, bool watched) {
    // These flags describe the state before this tick and must be taken before it is overwritten
    // below.
    const bool quiet = !news_;
    const bool check = ran_ && quiet && quiet_ >= kQuietTicks;
    const bool unexplained = ran_ && quiet && !newsBefore_ && differs && watched;
    ran_ = true;
    last_ = now;
    newsBefore_ = news_;
    news_ = false;
    if (polling_)
        return false;
    if (check)
        ++checks_;
    if (unexplained) {
        polling_ = true;
        return true;
    }
    if (quiet && !differs) {
        // The first check comes soon after activity; while nothing happens
        // each waits twice as long as the one before.
        if (check)
            check_ = std::min(check_ * 2, std::chrono::milliseconds(kLastCheck));
        ++quiet_;
    } else {
        quiet_ = 0;
        check_ = kFirstCheck;
    }
    return false;
}

TTickSchedule::Clock::time_point TTickSchedule::Next() const {
    if (!ran_)
        return Clock::time_point::min();
    if (polling_ || news_ || quiet_ < kQuietTicks)
        return GridAfter(last_);
    return last_ + check_;
}

namespace {
class PollingWatch final : public TChangeWatch {
public:
    PollingWatch() { schedule_.Poll(); }
    Clock::time_point NextTick() const override { return schedule_.Next(); }
    // While polling, Ran returns before `differs` can matter; only the time counts.
    void TickRan() override { schedule_.Ran(Clock::now(), false); }
    bool Polling() const override { return true; }

private:
    TTickSchedule schedule_;
};
}  // namespace

std::unique_ptr<TChangeWatch> CreatePollingWatch() { return std::make_unique<PollingWatch>(); }

}  // namespace platform
