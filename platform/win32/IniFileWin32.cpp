// The profile file on Windows: the system's private profile routines do the
// reading and writing, with wide paths; only the integer conversion is our
// own.
#include "platform/IniFile.h"

#include "platform/win32/Win.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/ProfileText.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

// The path as the profile routines need it. A name without a folder would
// be looked for in the Windows folder: it means the current one. A path of
// MAX_PATH characters or more goes by its folder's short (8.3) name where
// the volume has one, since not every implementation of the routines takes
// longer paths; else in its "\\?\" form.
std::wstring ProfilePath(const std::string& name) {
    std::wstring path = win32::Widen(name);
    if (path.find_first_of(L"\\/:") == std::wstring::npos)
        return L".\\" + path;
    const std::wstring prefix = L"\\\\?\\";
    if (path.size() < MAX_PATH || path.rfind(prefix, 0) == 0)
        return path;
    std::wstring full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD m = full.empty() ? 0 : ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (m == 0 || m >= full.size())
        return path;
    full.resize(m);
    const bool unc = full.rfind(L"\\\\", 0) == 0;  // \\server\share\...
    const std::wstring extended = unc ? prefix + L"UNC\\" + full.substr(2) : prefix + full;

    const std::size_t cut = extended.find_last_of(L'\\');
    const std::wstring folder = extended.substr(0, cut);
    std::wstring shortFolder(::GetShortPathNameW(folder.c_str(), nullptr, 0), L'\0');
    const DWORD k = shortFolder.empty() ? 0
                                        : ::GetShortPathNameW(folder.c_str(), shortFolder.data(),
                                                              static_cast<DWORD>(shortFolder.size()));
    if (k > 0 && k < shortFolder.size()) {
        shortFolder.resize(k);
        if (!unc && shortFolder.rfind(prefix, 0) == 0)
            shortFolder.erase(0, prefix.size());
        const std::wstring shortPath = shortFolder + extended.substr(cut);
        if (shortPath.size() < MAX_PATH && shortPath.rfind(prefix, 0) != 0)
            return shortPath;
    }
    return extended;
}

// A file bigger than any profile file is something else: the profile
// routines would read it for ever. Not read, and never written.
bool TooLarge(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a))
        return false;
    const unsigned long long size = (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    return size > profile::kMaxFileSize;
}

bool HasAny(std::string_view s, std::string_view bytes) { return s.find_first_of(bytes) != std::string_view::npos; }

std::string_view Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// What the profile routines would store wrongly or not at all: a line
// break would split the line, a NUL ends the text early, and the other
// marks would be read back as something else.
const char* Unstorable(const std::string& section, const std::string& key, const std::string& value) {
    using namespace std::string_view_literals;
    const std::string_view lineEnds("\r\n\0", 3);
    const std::string_view s = Trimmed(section);
    const std::string_view k = Trimmed(key);
    if (s.empty() || HasAny(section, lineEnds) || HasAny(section, "]"sv))
        return "section name";
    if (k.empty() || HasAny(key, lineEnds) || HasAny(key, "="sv) || k.front() == '[' || k.front() == ';')
        return "key name";
    if (HasAny(value, lineEnds))
        return "value";
    return nullptr;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    try {
        const std::wstring path = ProfilePath(FFileName);
        if (TooLarge(path))
            return def;
        std::vector<wchar_t> buffer(profile::kMaxValueLength + 1);
        const DWORD length = ::GetPrivateProfileStringW(
            win32::Widen(section).c_str(), win32::Widen(key).c_str(), win32::Widen(def).c_str(), buffer.data(),
            static_cast<DWORD>(buffer.size()), path.c_str());
        return win32::Narrow(std::wstring_view(buffer.data(), length));
    } catch (const std::exception&) {  // out of memory: reading never fails
        return def;
    }
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t def) const {
    return profile::ParseInteger(ReadString(section, key, std::string())).value_or(def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (const char* what = Unstorable(section, key, value))
        throw EIniFileException("Profile file \"" + FFileName + "\": the " + what + " can't be stored");
    const std::wstring path = ProfilePath(FFileName);
    if (TooLarge(path))
        throw EIniFileException("Profile file \"" + FFileName + "\" is too large to be one");
    if (!::WritePrivateProfileStringW(win32::Widen(section).c_str(), win32::Widen(key).c_str(),
                                      win32::Widen(value).c_str(), path.c_str())) {
        const DWORD error = ::GetLastError();
        throw EIniFileException("Profile file \"" + FFileName + "\" can't be written (error " +
                                std::to_string(error) + ")");
    }
    // All NULL hands the system's cached profile writes to the disk now;
    // this call reports zero even when it works.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    // Everything is checked before anything is written, so names or values
    // that can't be stored change nothing. The profile routines then write
    // key by key; a folder or file that refuses the first write refuses the
    // rest as well.
    for (const auto& [key, value] : values)
        if (const char* what = Unstorable(section, key, value))
            throw EIniFileException("Profile file \"" + FFileName + "\": the " + what + " can't be stored");
    for (const auto& [key, value] : values)
        WriteString(section, key, value);
}

}  // namespace platform
