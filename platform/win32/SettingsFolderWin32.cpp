// The user's settings folder: the roaming application data folder, as the
// shell names it, under the maker's and the program's names.
#include "platform/SettingsFile.h"

#include "platform/win32/Win.h"

#include <shlobj.h>

#include <memory>
#include <string>

#include "platform/win32/Wide.h"

namespace platform {
namespace {

struct CoTaskMemDeleter {
    void operator()(wchar_t* p) const { ::CoTaskMemFree(p); }
};

// Paths from MAX_PATH characters on in their "\\?\" form, which every
// file routine takes at any length.
std::wstring Long(std::wstring path) {
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    if (path.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::wstring AppDataFolder() {
    wchar_t* raw = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &raw);
    const std::unique_ptr<wchar_t, CoTaskMemDeleter> path(raw);
    return SUCCEEDED(hr) && path ? std::wstring(path.get()) : std::wstring();
}

}  // namespace

std::string UserSettingsFolder() {
    std::wstring base = AppDataFolder();
    if (base.empty())
        return {};
    if (base.back() != L'\\')
        base += L'\\';
    return win32::Narrow(base + L"Morvent\\Glimmet\\");
}

bool CanKeepFileIn(const std::string& folder, const std::string& name) {
    const std::wstring wideFolder = win32::Widen(folder);
    if (::GetFileAttributesW(Long(wideFolder + win32::Widen(name)).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Whether a new file may be made is a question for the folder's ACL,
    // its attributes and the volume together: ask by making one, which
    // goes again when its handle closes.
    const std::wstring probe = wideFolder + L".glimmet-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE h = ::CreateFileW(Long(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

bool MakeUserSettingsFolder() {
    std::wstring folder = AppDataFolder();
    if (folder.empty())
        return false;
    // The roaming folder exists; the maker's and the program's may not.
    for (const wchar_t* part : {L"Morvent", L"Glimmet"}) {
        if (folder.back() != L'\\')
            folder += L'\\';
        folder += part;
        if (!::CreateDirectoryW(Long(folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    const DWORD a = ::GetFileAttributesW(Long(folder).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
