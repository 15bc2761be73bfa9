#pragma once
// Where the desktop shares the screen only by the user's consent (Wayland
// sessions), a key asks it again after a refusal or an ended share, and the
// help text names that key.
#include <string>

#include "core/Actions.h"

namespace core {

constexpr int kVkF5 = 116;
constexpr int kShareAgainKey = kVkF5;

// The help text with one more line, for the key above.
const std::string& HelpTextWithShare();

}  // namespace core
