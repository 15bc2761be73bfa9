/*
 * Keeps one xcb connection in a function-local static and answers screen questions from the setup
 * data xcb received on connecting, so they cost no round trip. The accessors go through Opened(),
 * which connects once and never retries. Screen and visual pointers point into that connection's
 * data and must not be freed.
 */
#include "platform/x11/Connection.h"

#include <memory>

namespace platform::x11 {
namespace {
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

struct Display {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    int screen = 0;  // as DISPLAY names it, maybe one the server lacks
};

bool readsScreen = false;

const Display& Opened() {
    static const Display display = [] {
        Display d;
        // xcb_connect never returns null: a failed connect still yields an object to query for its
        // error and disconnect.
        d.connection.reset(xcb_connect(nullptr, &d.screen));
        return d;
    }();
    return display;
}
}  // namespace

xcb_connection_t* SamplingConnection() {
    xcb_connection_t* conn = Opened().connection.get();
    return xcb_connection_has_error(conn) ? nullptr : conn;
}

const xcb_screen_t* SamplingScreen() {
    xcb_connection_t* conn = SamplingConnection();
    const int wanted = Opened().screen;
    if (conn == nullptr || wanted < 0)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // With two screens and wanted 2, rem falls 2, 1, 0 and the result is nullptr.
    for (int i = 0; it.rem && i < wanted; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

bool ReadsScreen() { return readsScreen; }
void SetReadsScreen() { readsScreen = true; }

bool ScreenMissing() {
    const int error = xcb_connection_has_error(Opened().connection.get());
    // Other connection errors give false, as they don't show that a server is there.
    return error == XCB_CONN_CLOSED_INVALID_SCREEN || (error == 0 && SamplingScreen() == nullptr);
}

const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen) {
    if (screen == nullptr)
        return nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data;
    return nullptr;
}

bool HasTrueColour(const xcb_screen_t* screen) {
    const xcb_visualtype_t* visual = RootVisual(screen);
    // A null screen gives a null visual, so that test must precede reading root_depth.
    return visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && screen->root_depth >= 15;
}

}  // namespace platform::x11
