// The floor of the sampling tick: every 10 ms exactly what a tick must ask
// of the display (one QueryPointer, then one 1 x 1 GetImage of the root at
// the pointer), with nothing else around it. No sampler can do less.
//
// Usage: tick_floor [--period-ms N]
// SIGUSR1 prints "ticks N" (cumulative); SIGTERM/SIGINT print it and stop.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "XcbCommon.h"

namespace {

volatile std::sig_atomic_t g_report = 0;
volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnReport(int) { g_report = 1; }
extern "C" void OnStop(int) { g_stop = 1; }

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);  // no SA_RESTART: the sleep wakes to report
}

}  // namespace

int main(int argc, char** argv) {
    long periodMs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--period-ms") == 0 && i + 1 < argc) {
            periodMs = std::stol(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: tick_floor [--period-ms N]\n");
            return 2;
        }
    }
    Install(SIGUSR1, OnReport);
    Install(SIGTERM, OnStop);
    Install(SIGINT, OnStop);
    try {
        bench::Display d = bench::OpenDisplay();
        xcb_connection_t* c = d.c();
        const xcb_window_t root = d.screen->root;
        const std::int64_t period = periodMs * 1000000;
        std::int64_t next = bench::MonotonicNs();
        unsigned long long ticks = 0;
        while (!g_stop) {
            bench::Reply<xcb_query_pointer_reply_t> p(
                xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
            if (p && p->same_screen) {
                bench::Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
                    c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, p->root_x, p->root_y, 1, 1, ~0u),
                    nullptr));
            }
            if (xcb_connection_has_error(c)) {
                std::fprintf(stderr, "tick_floor: the X connection broke\n");
                return 1;
            }
            ++ticks;
            next += period;
            // Paced like a toolkit timer: the period doesn't drift with the
            // work, and a tick later than a whole period is not caught up.
            const std::int64_t now = bench::MonotonicNs();
            if (next < now)
                next = now + period;
            for (;;) {
                if (g_report) {
                    g_report = 0;
                    std::printf("ticks %llu\n", ticks);
                    std::fflush(stdout);
                }
                if (g_stop)
                    break;
                const timespec ts = bench::ToTimespec(next);
                if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == 0)
                    break;
            }
        }
        std::printf("ticks %llu\n", ticks);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tick_floor: %s\n", e.what());
        return 1;
    }
}
