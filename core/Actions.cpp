#include "core/Actions.h"

#include <vector>

namespace core {

std::string KeyText(int key) {
    const TKey k = DecodeKey(key);
    std::string s = k.Ctrl ? "Ctrl+" : "";
    if (k.Shift)
        s += "Shift+";
    // The arrows are the contiguous codes 37 to 40 and the F keys count from 112, so 116 gives
    // "F5". Other codes are appended as the character itself, which suits letters: kCtrl | kVkC
    // gives "Ctrl+C". A key of 0 would append a NUL character, so a row without a key must keep
    // Help null, as actMinimize does.
    if (k.Vk == kVkEscape)
        s += "Esc";
    else if (k.Vk >= kVkLeft && k.Vk <= kVkDown)
        s += "arrow keys";
    else if (k.Vk >= kVkF1 && k.Vk < kVkF1 + 24)
        s += "F" + std::to_string(k.Vk - kVkF1 + 1);
    else
        s += static_cast<char>(k.Vk);
    return s;
}

const std::array<TActionSpec, kActionCount>& Actions() {
    using C = TCommand;
    static const std::array<TActionSpec, kActionCount> actions = {{
        {"actClose", "Close", "Close program", 3, kVkEscape, C::Close, -1, nullptr, false},
        {"actHelp", "Help", "Show help", 2, kVkF1, C::Help, -1, nullptr, false},
        {"actMinimize", "Minimize", "Minimize program to the task bar", 1, 0, C::Minimize, -1, nullptr, false},
        // In the help text's order. Ctrl+F1 to Ctrl+F4 switch workspaces on
        // several desktops: Ctrl+1 to Ctrl+5, the lines' order on screen,
        // reach the window everywhere.
        {"actCopyHTML", "actCopyHTML", "", 0, kCtrl | kVkC, C::Copy, HTML, "Copy HTML", false, kCtrl | (kVk1 + 1)},
        {"actCopyRGB", "actCopyRGB", "", 0, kCtrl | kVkF1, C::Copy, RGB, "Copy RGB", false, kCtrl | kVk1},
        {"actCopyHSB", "actCopyHSB", "", 0, kCtrl | kVkF2, C::Copy, HSB, "Copy HSB", false, kCtrl | (kVk1 + 2)},
        {"actCopyCMYK", "actCopyCMYK", "", 0, kCtrl | kVkF3, C::Copy, CMYK, "Copy CMYK", false, kCtrl | (kVk1 + 3)},
        {"actCopyLab", "actCopyLab", "", 0, kCtrl | kVkF4, C::Copy, Lab, "Copy Lab", false, kCtrl | (kVk1 + 4)},
        {"actZoom", "actZoom", "", 0, kVkF2, C::Zoom, -1, "Zoom on/off", false},
        // The pointer by one screen pixel, by ten with Shift; one help line each.
        {"actNudgeLeft", "actNudgeLeft", "", 0, kVkLeft, C::Nudge, -1, "Move 1 pixel", false},
        {"actNudgeRight", "actNudgeRight", "", 0, kVkRight, C::Nudge, -1, nullptr, false},
        {"actNudgeUp", "actNudgeUp", "", 0, kVkUp, C::Nudge, -1, nullptr, false},
        {"actNudgeDown", "actNudgeDown", "", 0, kVkDown, C::Nudge, -1, nullptr, false},
        {"actNudgeLeft10", "actNudgeLeft10", "", 0, kShift | kVkLeft, C::Nudge, -1, "Move 10 pixels", false},
        {"actNudgeRight10", "actNudgeRight10", "", 0, kShift | kVkRight, C::Nudge, -1, nullptr, false},
        {"actNudgeUp10", "actNudgeUp10", "", 0, kShift | kVkUp, C::Nudge, -1, nullptr, false},
        {"actNudgeDown10", "actNudgeDown10", "", 0, kShift | kVkDown, C::Nudge, -1, nullptr, false},
        // After a refusal or an ended share, asks the desktop again.
        {"actShareAgain", "actShareAgain", "", 0, kVkF5, C::ShareAgain, -1, "Share the screen again", true},
    }};
    return actions;
}

const std::array<TCommand, 3>& ToolbarCommands() {
    static const std::array<TCommand, 3> items = {TCommand::Minimize, TCommand::Help, TCommand::Close};
    return items;
}

const TActionSpec& ActionOf(TCommand command) {
    // The first match wins where rows share a command: Copy gives actCopyHTML and Nudge gives
    // actNudgeLeft, so reordering the table changes the result. Each TCommand enumerator has a
    // row; the front row only serves a value outside them.
    for (const TActionSpec& a : Actions())
        if (a.Command == command)
            return a;
    return Actions().front();
}

const std::array<const char*, kImageCount>& ImageNames() {
    static const std::array<const char*, kImageCount> names = {"copy", "minimize", "help", "close"};
    return names;
}

namespace {

// "Ctrl+F1 or Ctrl+1"; a key the desktop takes is marked, with the one to use.
std::string KeysText(const TActionSpec& a, const TKeyHeld& held) {
    std::vector<int> keys, taken, free;
    for (int key : KeysOf(a))
        if (key != 0) {
            keys.push_back(key);
            (held && held(key) ? taken : free).push_back(key);
        }
    auto join = [](const std::vector<int>& list) {
        std::string s;
        for (int key : list)
            s += (s.empty() ? "" : " or ") + KeyText(key);
        return s;
    };
    if (taken.empty())
        return join(keys);
    if (free.empty())
        return join(keys) + (keys.size() > 1 ? " (both taken by the desktop)" : " (taken by the desktop)");
    return join(taken) + " (taken by the desktop: use " + join(free) + ")";
}

}  // namespace

std::string HelpText(bool consent, bool canMovePointer, const TKeyHeld& held) {
    std::string t =
        "Morvent Glimmet v." GLIMMET_VERSION "\r\n"
        "\r\n"
        "Move your mouse cursor around the whole desktop\r\n"
        "in the real-time mode. Use these hot keys to\r\n"
        "copy the color value to a clipboard:\r\n"
        "\r\n";
    for (const TActionSpec& a : Actions())
        if (a.Help != nullptr && (consent || !a.ConsentOnly) &&
            (canMovePointer || a.Command != TCommand::Nudge))
            t += std::string(a.Help) + " - " + KeysText(a, held) + "\r\n";
    t += "\r\n"
         "--------------------------\r\n"
         "(c) 2026 The Morvent Glimmet developers";
    return t;
}

}  // namespace core
