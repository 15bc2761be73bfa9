#include "platform/SettingsFile.h"

#include "platform/ExecutablePath.h"

namespace platform {

std::string SettingsFilePath(const std::string& name) {
    const std::string beside = ExecutableFolder();
    if (!beside.empty() && CanKeepFileIn(beside, name))
        return beside + name;
    const std::string own = UserSettingsFolder();
    if (!own.empty())
        return own + name;
    // Nowhere else to go: the write beside it fails and says so.
    return beside.empty() ? std::string() : beside + name;
}

void PrepareSettingsFolder(const std::string& path) {
    const std::string own = UserSettingsFolder();
    if (!own.empty() && path.size() > own.size() && path.compare(0, own.size(), own) == 0)
        MakeUserSettingsFolder();
}

}  // namespace platform
