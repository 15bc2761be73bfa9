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
    const bool news = news_ || drawn_;
    const bool quiet = !news_;
    const bool check = ran_ && !news && quiet_ >= kQuietTicks;
    const bool falseAlarm = ran_ && drawn_ && !news_ && !differs;
    const bool unexplained = ran_ && !news && !newsBefore_ && differs && watched;
    ran_ = true;
    last_ = now;
    newsBefore_ = news;
    news_ = drawn_ = false;
    if (polling_)
        return false;
    if (check)
        ++checks_;
    if (unexplained) {
        polling_ = true;
        return true;
    }
    if (falseAlarm)
        answer_ = std::min(answer_ == answer_.zero() ? 2 * kPeriod : 2 * answer_, kSlowestAnswer);
    else if (differs)
        answer_ = answer_.zero();
    if (quiet && !differs) {
        // The first check comes soon after activity; while nothing happens
        // each waits twice as long as the one before.
        if (check)
            check_ = std::min(check_ * 2, lastCheck_);
        quiet_ = std::min(quiet_ + 1, kQuietTicks);
    } else {
        quiet_ = 0;
        check_ = firstCheck_;
    }
    return false;
}

TTickSchedule::Clock::time_point TTickSchedule::Next() const {
    if (!ran_)
        return Clock::time_point::min();
    if (polling_ || news_ || quiet_ < kQuietTicks)
        return GridAfter(last_);
    const Clock::time_point check = last_ + check_;
    if (!drawn_)
        return check;
    return std::min(check, answer_ == answer_.zero() ? GridAfter(last_) : last_ + answer_);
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
