#include "platform/common/TickSchedule.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(TickSchedule, ChecksBackOffFromTheirFirstPeriodToTheirLast) {
    struct Case {
        const char* what;
        TTickSchedule schedule;
        std::vector<milliseconds> waits;
    };
    const Case cases[] = {
        {"a rare safety check", TTickSchedule(),
         {milliseconds(500), milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000),
          milliseconds(8000)}},
        {"a check that bounds how late a change is shown", TTickSchedule(milliseconds(20), milliseconds(100)),
         {milliseconds(20), milliseconds(40), milliseconds(80), milliseconds(100), milliseconds(100)}},
    };
    for (const Case& c : cases) {
        TTickSchedule s = c.schedule;
        Clock::time_point now{};
        for (int i = 0; i <= TTickSchedule::kQuietTicks; ++i)
            RunDue(s, now);
        for (milliseconds wait : c.waits) {
            EXPECT_EQ(s.Next() - now, wait) << c.what;
            EXPECT_FALSE(RunDue(s, now)) << c.what;
        }
        // A change a check finds that nobody was asked to tell of: back on
        // the grid, the checks start short again, nothing proved missing.
        EXPECT_FALSE(RunDue(s, now, true, false)) << c.what;
        EXPECT_FALSE(s.Polling()) << c.what;
        EXPECT_LE(s.Next() - now, milliseconds(10)) << c.what;
        for (int i = 0; i < TTickSchedule::kQuietTicks; ++i)
            RunDue(s, now);
        EXPECT_EQ(s.Next() - now, c.waits.front()) << c.what;
    }
}

TEST(TickSchedule, DrawingThatChangesNothingCostsOneReadAnsweredEverLater) {
    TTickSchedule s;
    Clock::time_point now = Clock::time_point(milliseconds(1000000));
    for (int i = 0; i <= TTickSchedule::kQuietTicks; ++i)
        RunDue(s, now);
    // The whole screen repainted every 16 ms, the pixel never changed: each
    // report, once the tick that made the watch ready for it has run.
    const milliseconds gaps[] = {milliseconds(16), milliseconds(20), milliseconds(40), milliseconds(80),
                                 TTickSchedule::kSlowestAnswer, TTickSchedule::kSlowestAnswer};
    for (milliseconds gap : gaps) {
        const Clock::time_point before = now;
        now += milliseconds(16);
        s.Drawn();
        EXPECT_TRUE(s.LastBeforeSleep()) << "one read answers it";
        EXPECT_FALSE(RunDue(s, now));
        EXPECT_EQ(now - before, gap);
        EXPECT_GE(s.Next() - now, TTickSchedule::kFirstCheck) << "no quiet ticks after it";
    }
    EXPECT_FALSE(s.Polling());

    // News of the pointer is answered on the grid all the same.
    s.Changed();
    EXPECT_LE(s.Next() - now, milliseconds(10));
    RunDue(s, now);
    for (int i = 0; i < TTickSchedule::kQuietTicks; ++i)
        RunDue(s, now);

    // A report that finds a change: ticks on the grid, and the next report
    // is answered at once again.
    now += milliseconds(16);
    s.Drawn();
    EXPECT_EQ(s.Next() - now, TTickSchedule::kSlowestAnswer - milliseconds(16)) << "still backed off";
    RunDue(s, now, true);
    EXPECT_LE(s.Next() - now, milliseconds(10));
    for (int i = 0; i < TTickSchedule::kQuietTicks; ++i)
        RunDue(s, now);
    now += milliseconds(100);
    s.Drawn();
    EXPECT_LE(s.Next(), now);
    EXPECT_FALSE(RunDue(s, now));
    EXPECT_FALSE(s.Polling());
}

}  // namespace
