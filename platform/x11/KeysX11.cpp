// A key another client holds on X11: its passive grab on the root window,
// seen by trying the same grab, which the server then refuses (BadAccess).
// A grab that succeeds is released at once. On a connection of its own, so
// that the round trips leave the sampling connection's events alone, and
// closing it drops any grab whatever happens.
#include "platform/Keys.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>


namespace platform {

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;

xcb_keysym_t KeysymOf(int vk) {
    if (vk >= 112 && vk < 112 + 24)
        return 0xffbe + static_cast<xcb_keysym_t>(vk - 112);  // F1...
    switch (vk) {
    case 27: return 0xff1b;  // Escape
    case 37: return 0xff51;  // Left
    case 38: return 0xff52;  // Up
    case 39: return 0xff53;  // Right
    case 40: return 0xff54;  // Down
    default: break;
    }
    if (vk >= '0' && vk <= '9')
        return static_cast<xcb_keysym_t>(vk);
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<xcb_keysym_t>(vk - 'A' + 'a');
    return 0;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Every keycode that has the keysym at any level.
std::vector<xcb_keycode_t> KeycodesOf(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)),
                                       nullptr),
        &std::free);
    std::vector<xcb_keycode_t> codes;
    if (!map)
        return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == sym) {
                codes.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + k));
                break;
            }
    return codes;
}

// The modifier Num Lock sets; 0 when none.
uint16_t NumLockMask(xcb_connection_t* c) {
    const std::vector<xcb_keycode_t> num = KeycodesOf(c, kNumLock);
    Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!mods || num.empty())
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
    const int per = mods->keycodes_per_modifier;
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < per; ++i)
            for (xcb_keycode_t k : num)
                if (k != 0 && codes[m * per + i] == k)
                    return static_cast<uint16_t>(1u << m);
    return 0;
}

}  // namespace

bool DesktopHoldsKey(int vk, bool ctrl, bool shift) {
    const xcb_keysym_t sym = KeysymOf(vk);
    if (sym == 0)
        return false;
    int number = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(xcb_connect(nullptr, &number),
                                                                           &xcb_disconnect);
    xcb_connection_t* c = own.get();
    if (xcb_connection_has_error(c))
        return false;
    const xcb_screen_t* screen = nullptr;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it))
        if (number-- == 0)
            screen = it.data;
    if (screen == nullptr)
        return false;
    const uint16_t base = static_cast<uint16_t>((ctrl ? XCB_MOD_MASK_CONTROL : 0) | (shift ? XCB_MOD_MASK_SHIFT : 0));
    // The key as pressed now: with Caps Lock and Num Lock as they are, and
    // without them, the way most shortcuts are grabbed.
    uint16_t locks = 0;
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr),
                                             &std::free);
    if (pointer)
        locks = static_cast<uint16_t>(pointer->mask & (XCB_MOD_MASK_LOCK | NumLockMask(c)));
    std::vector<uint16_t> variants{base};
    if (locks != 0)
        variants.push_back(static_cast<uint16_t>(base | locks));
    for (xcb_keycode_t key : KeycodesOf(c, sym))
        for (uint16_t mods : variants) {
            Reply<xcb_generic_error_t> error(
                xcb_request_check(c, xcb_grab_key_checked(c, 1, screen->root, mods, key, XCB_GRAB_MODE_ASYNC,
                                                          XCB_GRAB_MODE_ASYNC)),
                &std::free);
            if (error) {
                if (error->error_code == XCB_ACCESS)
                    return true;
                continue;
            }
            xcb_ungrab_key(c, key, screen->root, mods);
        }
    return false;
}

}  // namespace platform
