// Moves the real pointer through XTEST, as a hand on a mouse would, without
// starting a process per move.
//
//   pointer_driver park X Y
//       one absolute move, confirmed by the server, then exit.
//   pointer_driver move [--rate HZ] [--seconds S] [--box X0 Y0 X1 Y1]
//       continuous moves along a Lissajous path inside the box (default
//       60 moves a second, until SIGTERM or S seconds), then prints
//       "moves N seconds T rate R".
#include <xcb/xtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "XcbCommon.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
extern "C" void OnStop(int) { g_stop = 1; }

// Each move is checked: the server has applied it before the next is sent,
// so the rate asked for is the rate the desktop sees.
bool MoveTo(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    const xcb_void_cookie_t ck = xcb_test_fake_input_checked(c, XCB_MOTION_NOTIFY, 0 /* absolute */,
                                                             XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                                                             static_cast<int16_t>(y), 0);
    bench::Error err(xcb_request_check(c, ck));
    return !err && !xcb_connection_has_error(c);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pointer_driver park X Y\n"
                 "       pointer_driver move [--rate HZ] [--seconds S] [--box X0 Y0 X1 Y1]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    try {
        bench::Display d = bench::OpenDisplay();
        xcb_connection_t* c = d.c();
        const xcb_window_t root = d.screen->root;
        bench::Reply<xcb_test_get_version_reply_t> v(
            xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr));
        if (!v) {
            std::fprintf(stderr, "pointer_driver: the display has no XTEST extension\n");
            return 1;
        }

        if (mode == "park") {
            if (argc != 4)
                return Usage();
            return MoveTo(c, root, std::stoi(argv[2]), std::stoi(argv[3])) ? 0 : 1;
        }
        if (mode != "move")
            return Usage();

        double rate = 60;
        double seconds = 0;  // 0: until SIGTERM
        int x0 = 40, y0 = 40;
        int x1 = d.screen->width_in_pixels / 2, y1 = d.screen->height_in_pixels / 2;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--rate" && i + 1 < argc) {
                rate = std::stod(argv[++i]);
            } else if (a == "--seconds" && i + 1 < argc) {
                seconds = std::stod(argv[++i]);
            } else if (a == "--box" && i + 4 < argc) {
                x0 = std::stoi(argv[++i]);
                y0 = std::stoi(argv[++i]);
                x1 = std::stoi(argv[++i]);
                y1 = std::stoi(argv[++i]);
            } else {
                return Usage();
            }
        }
        if (rate <= 0 || x1 <= x0 || y1 <= y0)
            return Usage();

        struct sigaction sa {};
        sa.sa_handler = OnStop;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);

        // Incommensurate frequencies: the path sweeps the whole box, and at
        // these speeds (up to ~1000 px/s) nearly every move lands on a new
        // colour of the gradient.
        const double kPi = 3.14159265358979323846;
        const double fx = 0.19, fy = 0.13;
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        const double ax = (x1 - x0) / 2.0, ay = (y1 - y0) / 2.0;
        const std::int64_t period = static_cast<std::int64_t>(1e9 / rate);
        const std::int64_t start = bench::MonotonicNs();
        std::int64_t next = start;
        unsigned long long moves = 0;
        while (!g_stop) {
            const double t = static_cast<double>(next - start) / 1e9;
            if (seconds > 0 && t >= seconds)
                break;
            const int x = static_cast<int>(std::lround(cx + ax * std::sin(2 * kPi * fx * t)));
            const int y = static_cast<int>(std::lround(cy + ay * std::sin(2 * kPi * fy * t + 0.7)));
            if (!MoveTo(c, root, x, y)) {
                std::fprintf(stderr, "pointer_driver: the server refused a move\n");
                return 1;
            }
            ++moves;
            next += period;
            const timespec ts = bench::ToTimespec(next);
            while (!g_stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            }
        }
        const double elapsed = static_cast<double>(bench::MonotonicNs() - start) / 1e9;
        std::printf("moves %llu seconds %.3f rate %.1f\n", moves, elapsed, elapsed > 0 ? moves / elapsed : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pointer_driver: %s\n", e.what());
        return 1;
    }
}
