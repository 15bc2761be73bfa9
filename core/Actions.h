#pragma once
// The window's commands: names, captions, hints, images, keys and Tags.
// Both front ends build their actions, toolbar and key bindings from here.
#include <array>
#include <cstddef>
#include <optional>

#include "core/Layout.h"

namespace core {

enum class TCommand { Close, Help, Minimize, Copy };

// Keys as virtual-key codes in the low byte, plus kCtrl for Ctrl.
constexpr int kCtrl = 0x4000;
constexpr int kVkEscape = 27;
constexpr int kVkF1 = 112;
constexpr int kVkF2 = 113;
constexpr int kVkF3 = 114;
constexpr int kVkF4 = 115;
constexpr int kVkC = 'C';

struct TActionSpec {
    const char* Name;
    const char* Caption;
    const char* Hint;  // empty: none
    int Image;         // index into the image list
    int Key;           // 0: none
    int Tag;
    TCommand Command;
};

constexpr std::size_t kActionCount = 8;
const std::array<TActionSpec, kActionCount>& Actions();
const TActionSpec* FindAction(const char* name);

// The toolbar's buttons, left to right, by action name.
const std::array<const char*, 3>& ToolbarActions();

// The image list, by index: copy, minimise, help, close.
constexpr std::size_t kImageCount = 4;
const std::array<const char*, kImageCount>& ImageNames();

// The value line a copy action's Tag selects.
std::optional<TValueLine> CopiedLine(int tag);

}  // namespace core
