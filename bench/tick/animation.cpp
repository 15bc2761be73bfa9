// Repaints a window of its own at a steady rate, as a video or a spinner
// elsewhere on the screen does, until SIGTERM.
//
//   animation [--rate HZ] X Y W H
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "XcbCommon.h"

namespace {
// Creates one window, then for each frame fills it with a new colour, waits for the server to
// handle the fill and sleeps until the next slot on the monotonic clock. The handler only sets
// g_stop; the frame loop and the sleep loop both test it, so a signal ends the run normally and
// the frame count is printed. A lost connection ends it with status 1 and no count.
volatile std::sig_atomic_t g_stop = 0;
extern "C" void OnStop(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    double rate = 60;
    int i = 1;
    if (argc > 2 && std::string(argv[1]) == "--rate") {
        rate = std::stod(argv[2]);
        i = 3;
    }
    if (argc - i != 4 || rate <= 0) {
        std::fprintf(stderr, "usage: animation [--rate HZ] X Y W H\n");
        return 2;
    }
    try {
        bench::Display d = bench::OpenDisplay();
        xcb_connection_t* c = d.c();
        const int x = std::stoi(argv[i]), y = std::stoi(argv[i + 1]);
        const auto w = static_cast<std::uint16_t>(std::stoi(argv[i + 2]));
        const auto h = static_cast<std::uint16_t>(std::stoi(argv[i + 3]));
        // Override-redirect: exactly where asked, above the root's gradient.
        const xcb_window_t win = xcb_generate_id(c);
        // The values must stand in the order of their mask bits, lowest first: back pixel, then
        // override-redirect.
        const std::uint32_t values[] = {d.screen->black_pixel, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, d.screen->root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, win);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, win, 0, nullptr);

        struct sigaction sa {};
        sa.sa_handler = OnStop;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);

        const std::int64_t period = static_cast<std::int64_t>(1e9 / rate);
        std::int64_t next = bench::MonotonicNs();
        std::uint32_t frame = 0;
        while (!g_stop) {
            // The step is odd and taken modulo 2^24, so no value repeats within 2^24 frames: frame
            // 0 gives 0, frame 1 gives 0x030507, frame 100 gives 0x2DF6BC.
            const std::uint32_t colour = (frame++ * 0x030507u) & 0xFFFFFFu;
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t r{0, 0, w, h};
            xcb_poly_fill_rectangle(c, win, gc, 1, &r);
            // Like a client that waits for its frame to be done.
            bench::Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            if (xcb_connection_has_error(c))
                return 1;
            // Deadlines add up from the first one, not from the present time, so a late frame
            // doesn't lower the rate. At 60 Hz the step is 16666666 ns.
            next += period;
            const timespec ts = bench::ToTimespec(next);
            while (!g_stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            }
        }
        std::printf("frames %u\n", frame);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "animation: %s\n", e.what());
        return 1;
    }
}
