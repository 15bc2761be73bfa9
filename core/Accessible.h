#pragma once
// What a screen reader is told about the window's children: names by which
// it announces them. Their values are the texts they show.
#include <string>

#include "colour/ColorObject.h"
#include "core/Layout.h"

namespace core {

// A value line's name: its row caption without the colon ("RGB"), or
// "Position" for the position line, which has none.
const std::string& LineName(TValueLine line);

// The swatch is a picture named for its colour: "#" and six hex digits.
std::string SwatchName(colour::TColor c);

constexpr const char* kZoomName = "Zoom";
constexpr const char* kPositionName = "Position";

}  // namespace core
