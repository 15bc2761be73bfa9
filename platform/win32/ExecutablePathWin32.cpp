// The executable's folder from GetModuleFileNameW, whatever its length and
// whatever characters its folder names hold.
#include "platform/ExecutablePath.h"

#include "platform/win32/Win.h"

#include <string>

#include "platform/win32/Wide.h"

namespace platform {

std::string ExecutableFolder() {
    // The call truncates silently when the buffer is too small: grow until
    // the name fits (paths reach 32767 characters).
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        if (name.size() >= 65536)
            return {};
        name.resize(name.size() * 2);
    }
    const std::size_t cut = name.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return {};
    name.resize(cut + 1);
    return win32::Narrow(name);
}

}  // namespace platform
