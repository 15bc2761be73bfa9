#include "platform/common/TickSchedule.h"

#include <gtest/gtest.h>

namespace {

using platform::TTickSchedule;
using Clock = TTickSchedule::Clock;
using std::chrono::milliseconds;

// Ticks run when due; returns whether one proved news missing.
bool RunDue(TTickSchedule& s, Clock::time_point& now, bool differs = false, bool watched = true) {
    if (s.Next() > now)
        now = s.Next();
    return s.Ran(now, differs, watched);
}

TEST(TickSchedule, TicksOnTheGridWhileNewsComesThenChecksEverMoreRarely) {
    TTickSchedule s;
    Clock::time_point now = Clock::time_point(milliseconds(1000003));
    EXPECT_LE(s.Next(), now) << "the first tick runs at once";
    EXPECT_FALSE(s.Ran(now, false));
    EXPECT_EQ(s.Next(), Clock::time_point(milliseconds(1000010))) << "the next grid step";
    for (int i = 0; i < TTickSchedule::kQuietTicks; ++i) {
        EXPECT_EQ(s.Next() - now, milliseconds(i == 0 ? 7 : 10));
        RunDue(s, now);
    }
    // Asleep: a check after each wait, each twice the one before, up to a limit.
    for (milliseconds wait : {milliseconds(500), milliseconds(1000), milliseconds(2000), milliseconds(4000),
                              milliseconds(8000), milliseconds(8000)}) {
        EXPECT_EQ(s.Next() - now, wait);
        EXPECT_FALSE(RunDue(s, now));
    }
    EXPECT_EQ(s.Checks(), 6);
    // News: back on the grid, and the checks start short again.
    now += milliseconds(3);
    s.Changed();
    EXPECT_LE(s.Next() - now, milliseconds(10)) << "at the next grid step";
    EXPECT_GT(s.Next() - now, milliseconds(0)) << "one tick per grid step at most";
    RunDue(s, now, true);
    RunDue(s, now);
    RunDue(s, now);
    EXPECT_EQ(s.Next() - now, milliseconds(500));
    EXPECT_FALSE(s.Polling());
}

TEST(TickSchedule, AChangeNoNewsToldOfMeansPollingForGood) {
    struct Case {
        const char* what;
        bool newsBefore;      // news before the tick before
        bool newsSince;       // news since the tick before
        bool watched;         // news of the change was asked for
        bool missing;
    };
    const Case cases[] = {
        {"quiet twice: missed", false, false, true, true},
        {"news just before the previous tick: it came after that tick's read", true, false, true, false},
        {"news since the previous tick", false, true, true, false},
        {"a change nobody was asked to tell of", false, false, false, false},
    };
    for (const Case& c : cases) {
        TTickSchedule s;
        Clock::time_point now{};
        RunDue(s, now);
        RunDue(s, now);
        RunDue(s, now);
        if (c.newsBefore)
            s.Changed();
        RunDue(s, now);
        if (c.newsSince)
            s.Changed();
        EXPECT_EQ(RunDue(s, now, true, c.watched), c.missing) << c.what;
        EXPECT_EQ(s.Polling(), c.missing) << c.what;
        if (c.missing) {
            // From then on every grid step, news or not.
            for (int i = 0; i < 5; ++i) {
                const Clock::time_point before = now;
                RunDue(s, now);
                EXPECT_LE(now - before, milliseconds(10)) << c.what;
            }
        }
    }
}

}  // namespace
