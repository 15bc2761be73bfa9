#pragma once
// The window's commands: names, captions, hints, images, keys, the line a
// copy takes and the help text's line. Both front ends build their actions,
// toolbar and key bindings from here, and the help text is made from it.
#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "core/Layout.h"

namespace core {

enum class TCommand { Close, Help, Minimize, Copy, Zoom, Nudge, ShareAgain };

// Keys as virtual-key codes in the low byte, plus kCtrl for Ctrl and
// kShift for Shift.
constexpr int kCtrl = 0x4000;
constexpr int kShift = 0x2000;
constexpr int kVkEscape = 27;
constexpr int kVkF1 = 112;
constexpr int kVkF2 = 113;
constexpr int kVkF3 = 114;
constexpr int kVkF4 = 115;
constexpr int kVkF5 = 116;
constexpr int kVkC = 'C';
constexpr int kVk1 = '1';
constexpr int kVkLeft = 37;
constexpr int kVkUp = 38;
constexpr int kVkRight = 39;
constexpr int kVkDown = 40;

struct TKey {
    int Vk = 0;  // 0: no key
    bool Ctrl = false;
    bool Shift = false;
};
constexpr TKey DecodeKey(int key) { return {key & 0xFF, (key & kCtrl) != 0, (key & kShift) != 0}; }
// "Ctrl+F1", "F5", "Esc"; any arrow key as "arrow keys", for the help.
std::string KeyText(int key);

struct TActionSpec {
    const char* Name;
    const char* Caption;
    const char* Hint;  // empty: none
    int Image;         // index into the image list
    int Key;           // 0: none
    TCommand Command;
    int Line;          // the TValueLine a copy takes, else -1
    const char* Help;  // what the help text calls it, nullptr: not listed
    bool ConsentOnly;  // only where the desktop shares the screen by consent
    // A key of its own that no common desktop takes for itself; 0: none.
    int SecondKey = 0;
};

// An action's keys, the second one 0 when it has none.
inline std::array<int, 2> KeysOf(const TActionSpec& a) { return {a.Key, a.SecondKey}; }

// Whether the desktop takes a key for itself, so that it never reaches the
// window.
using TKeyHeld = std::function<bool(int key)>;

constexpr std::size_t kActionCount = 18;
const std::array<TActionSpec, kActionCount>& Actions();

// The toolbar's buttons, left to right.
const std::array<TCommand, 3>& ToolbarCommands();
const TActionSpec& ActionOf(TCommand command);

// The image list, by index: copy, minimise, help, close.
constexpr std::size_t kImageCount = 4;
const std::array<const char*, kImageCount>& ImageNames();

// The help box's text, its lines joined by CR LF, no break after the last;
// with the lines of the consent-only actions when consent is true, and of
// the nudges where the pointer can be moved. Each line names the action's
// keys; a key that held() says the desktop takes is marked so, with the
// other key to use.
std::string HelpText(bool consent, bool canMovePointer, const TKeyHeld& held = nullptr);

}  // namespace core
