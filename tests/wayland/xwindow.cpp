// An override-redirect X11 window of one colour at an exact place.
//   usage: xwindow X Y W H RRGGBB
#include <xcb/xcb.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 6)
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // Values must follow the order of their mask bits: back pixel first, then override-redirect,
    // here 1. The colour is read as hex, so FF8000 becomes the pixel 0xFF8000.
    const uint32_t values[2] = {static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 16)), 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, static_cast<int16_t>(std::atoi(argv[1])),
                      static_cast<int16_t>(std::atoi(argv[2])), static_cast<uint16_t>(std::atoi(argv[3])),
                      static_cast<uint16_t>(std::atoi(argv[4])), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, w);
    xcb_flush(c);
    // The window lasts only as long as this connection, so the loop waits until the connection
    // breaks and the call returns null.
    while (xcb_generic_event_t* e = xcb_wait_for_event(c))
        std::free(e);
    return 0;
}
