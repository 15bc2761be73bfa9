// Stands in for the program where only a real start can tell: reads Top
// from the INI file where the program keeps it, prints it, and stores it
// plus one there.
#include <cstdio>
#include <exception>

#include "platform/IniFile.h"
#include "platform/SettingsFile.h"

int main()
{
    try {
        platform::TIniFile ini(platform::SettingsFilePath("glimmet.ini"));
        const int top = ini.ReadInteger("Pos", "Top", 0);
        std::printf("%d\n", top);
        ini.WriteInteger("Pos", "Top", top + 1);
        return 0;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
