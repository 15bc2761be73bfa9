#pragma once
// Small RAII pieces shared by the desktop helpers of the tick benchmark.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <time.h>

namespace bench {

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
// Replies and errors come from malloc inside xcb.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = Reply<xcb_generic_error_t>;

struct DisconnectDeleter {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, DisconnectDeleter>;

struct Display {
    Connection conn;
    xcb_screen_t* screen = nullptr;
    xcb_connection_t* c() const { return conn.get(); }
};

// Opens $DISPLAY and finds its default screen; throws when it can't.
inline Display OpenDisplay() {
    int screenNumber = 0;
    Display d;
    d.conn.reset(xcb_connect(nullptr, &screenNumber));
    if (!d.conn || xcb_connection_has_error(d.conn.get()))
        throw std::runtime_error("can't open the X display \"" +
                                 std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") + "\"");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d.conn.get()));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        throw std::runtime_error("the display has no screen " + std::to_string(screenNumber));
    d.screen = it.data;
    return d;
}

// A round trip: everything sent before has been handled by the server.
inline void Sync(xcb_connection_t* c) {
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

inline std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

inline timespec ToTimespec(std::int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}

}  // namespace bench
