#pragma once
// The timing of event-driven ticks, apart from any window system: ticks on
// a 10 ms grid while changes come in, a couple of quiet ones after the
// last, then none but a rare check whose period doubles while nothing
// happens, up to a limit. A tick that reads other values than its
// predecessor with no news since the tick before that (news of a change may
// come just after the read that saw it) proves that news went missing: from
// then on ticks run on the grid for good.
//
// News of drawing under the pointer is answered by one read: when it finds
// nothing changed (a compositor repainting the whole screen) no quiet ticks
// follow, and while such news keeps finding nothing each answer waits twice
// as long as the one before, up to kSlowestAnswer.
#include <chrono>

namespace platform {

class TTickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{10};
    static constexpr int kQuietTicks = 2;
    static constexpr std::chrono::milliseconds kFirstCheck{500};
    static constexpr std::chrono::milliseconds kLastCheck{8000};
    static constexpr std::chrono::milliseconds kSlowestAnswer{100};

    TTickSchedule() = default;
    // Checks that start at `firstCheck` and back off to `lastCheck`.
    TTickSchedule(std::chrono::milliseconds firstCheck, std::chrono::milliseconds lastCheck)
        : firstCheck_(firstCheck), lastCheck_(lastCheck), check_(firstCheck) {}

    // News of a change (or of one that may have happened).
    void Changed() { news_ = true; }
    // News that the pixel under the pointer may have been drawn on.
    void Drawn() { drawn_ = true; }
    // Whether the tick about to run is the last before sleeping, unless
    // news comes.
    bool LastBeforeSleep() const { return ran_ && !polling_ && !news_ && quiet_ >= kQuietTicks - 1; }
    // A tick ran at `now`; `differs`: its values differ from the previous
    // tick's; `watched`: news of that difference was asked for (and so
    // should have come). Returns true when this proved news missing.
    bool Ran(Clock::time_point now, bool differs, bool watched = true);
    // Ticks on the grid from now on.
    void Poll() { polling_ = true; }
    bool Polling() const { return polling_; }

    Clock::time_point Next() const;

    // Whether a change read now would prove news missing.
    bool Unexplained() const { return ran_ && !polling_ && !news_ && !drawn_ && !newsBefore_; }

    // The checks run so far.
    long Checks() const { return checks_; }

private:
    static Clock::time_point GridAfter(Clock::time_point t);

    std::chrono::milliseconds firstCheck_ = kFirstCheck;
    std::chrono::milliseconds lastCheck_ = kLastCheck;
    bool polling_ = false;
    bool news_ = true;  // the first tick runs at once
    bool drawn_ = false;
    bool newsBefore_ = true;
    bool ran_ = false;
    Clock::time_point last_{};
    int quiet_ = 0;
    std::chrono::milliseconds check_ = kFirstCheck;
    std::chrono::milliseconds answer_{0};  // how long news of drawing waits
    long checks_ = 0;
};

}  // namespace platform
