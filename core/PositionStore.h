#pragma once
// Where the window reopens: "Top" and "Left" of section "Pos" in
// glimmet.ini beside the executable.
#include <cstdint>
#include <string>

namespace core {

struct WindowPos {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
};

// 48 pixels from the primary monitor's right and bottom edges.
WindowPos DefaultPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// The stored coordinate, or the default where none is stored, it doesn't
// convert, or it lies at or beyond the monitor's far edge. Never throws.
std::int32_t ReadTop(const std::string& iniPath, std::int32_t defaultTop, int screenHeight);
std::int32_t ReadLeft(const std::string& iniPath, std::int32_t defaultLeft, int screenWidth);

// Writes Top, then Left; the first failure throws the INI exception and
// leaves the rest unwritten.
void StorePosition(const std::string& iniPath, WindowPos pos);

}  // namespace core
