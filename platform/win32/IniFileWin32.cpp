// The profile file on Windows: the system's private profile routines do the
// reading and writing; only the integer conversion is our own.
#include "platform/IniFile.h"

#include "platform/common/ProfileText.h"

#include <windows.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The profile routines look for a name without a folder in the Windows
// folder, not in the current one.
std::string ProfilePath(const std::string& name)
{
    if (name.find_first_of("\\/:") == std::string::npos)
        return ".\\" + name;
    return name;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    try {
        std::vector<char> buffer(profile::kMaxValueLength + 1);
        const DWORD length = ::GetPrivateProfileStringA(
            section.c_str(), key.c_str(), def.c_str(), buffer.data(),
            static_cast<DWORD>(buffer.size()), ProfilePath(FFileName).c_str());
        return std::string(buffer.data(), length);
    } catch (const std::exception&) {  // out of memory: reading never fails
        return def;
    }
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t def) const
{
    return profile::ParseInteger(ReadString(section, key, std::string())).value_or(def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value)
{
    const std::string path = ProfilePath(FFileName);
    if (!::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
        const DWORD error = ::GetLastError();
        throw EIniFileException("Profile file \"" + FFileName + "\" can't be written (error " +
                                std::to_string(error) + ")");
    }
    // All four NULL hands the system's cached profile writes to the disk
    // now; this call reports zero even when it works.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

}  // namespace platform
