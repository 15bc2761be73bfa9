/*
 * Keeps the window's place as two integers in an INI section and works out the place used when
 * none is stored. Each read or write opens the file anew, so no state is held between calls.
 * ReadPosition hands on what is stored without checking it against a screen, which leaves that to
 * PlaceWindow.
 */
#include "core/PositionStore.h"

#include "platform/IniFile.h"
#include "platform/SettingsFile.h"

namespace core {

namespace {
const char* const kSection = "Pos";
}

std::string IniFilePath() { return platform::SettingsFilePath("glimmet.ini"); }

WindowPos DefaultPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    WindowPos p;
    // A screen 1080 high and a window 300 high give 732; a window too high for the screen gives a
    // negative Top.
    p.Top = static_cast<std::int32_t>(screenHeight - windowHeight - 48);
    p.Left = static_cast<std::int32_t>(screenWidth - windowWidth - 48);
    return p;
}

std::int32_t ReadTop(const std::string& iniPath, std::int32_t defaultTop, int screenHeight) {
    const platform::TIniFile ini(iniPath);
    const std::int32_t top = ini.ReadInteger(kSection, "Top", defaultTop);
    // Only the far edge is checked: a negative coordinate passes as stored.
    return top >= screenHeight ? defaultTop : top;
}

std::int32_t ReadLeft(const std::string& iniPath, std::int32_t defaultLeft, int screenWidth) {
    const platform::TIniFile ini(iniPath);
    const std::int32_t left = ini.ReadInteger(kSection, "Left", defaultLeft);
    return left >= screenWidth ? defaultLeft : left;
}

WindowPos ReadPosition(const std::string& iniPath, WindowPos def) {
    const platform::TIniFile ini(iniPath);
    WindowPos p;
    p.Top = ini.ReadInteger(kSection, "Top", def.Top);
    p.Left = ini.ReadInteger(kSection, "Left", def.Left);
    return p;
}

void StorePosition(const std::string& iniPath, WindowPos pos) {
    platform::PrepareSettingsFolder(iniPath);
    platform::TIniFile ini(iniPath);
    ini.WriteIntegers(kSection, {{"Top", pos.Top}, {"Left", pos.Left}});
}

}  // namespace core
