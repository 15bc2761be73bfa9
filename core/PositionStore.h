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

// glimmet.ini in the executable's folder where it is or can be made there,
// else in the user's own settings folder; empty when neither can be told
// (then nothing is read or stored).
std::string IniFilePath();

// 48 pixels from the primary monitor's right and bottom edges.
WindowPos DefaultPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// The stored coordinate, or the default where none is stored, it doesn't
// convert, or it lies at or beyond the monitor's far edge. Never throws.
std::int32_t ReadTop(const std::string& iniPath, std::int32_t defaultTop, int screenHeight);
std::int32_t ReadLeft(const std::string& iniPath, std::int32_t defaultLeft, int screenWidth);

// The stored place as it is, each coordinate the default's where none is
// stored or it doesn't convert. Never throws.
WindowPos ReadPosition(const std::string& iniPath, WindowPos def);

// Writes Top and Left by one change of the file: afterwards it holds both
// new values or, when this throws the INI exception, the old ones.
void StorePosition(const std::string& iniPath, WindowPos pos);

}  // namespace core
