#pragma once
// The small rules of a sampling tick, apart from the window that runs them.
#include <cstdint>
#include <string>

namespace core {

// Whether the cursor at offset (dx, dy) from the window's top-left corner
// counts as over the window. The left column and top row (offset 0) count
// as outside and are sampled.
constexpr bool IsOverWindow(std::int64_t dx, std::int64_t dy, std::int64_t width, std::int64_t height) {
    return dx < width && dx > 0 && dy < height && dy > 0;
}

// "At: X,Y"
std::string PositionText(std::int32_t x, std::int32_t y);

// The help box's text: its lines joined by CR LF, no break after the last.
const std::string& HelpText();

}  // namespace core
