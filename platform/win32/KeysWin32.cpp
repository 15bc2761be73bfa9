// Another program's hot key on this combination makes registering it fail.
#include "platform/Keys.h"

#include "platform/win32/Win.h"

namespace platform {

bool DesktopHoldsKey(int vk, bool ctrl, bool shift) {
    constexpr int kProbe = 0xBFFF;  // the last id an application may use
    const UINT modifiers = (ctrl ? MOD_CONTROL : 0u) | (shift ? MOD_SHIFT : 0u);
    if (::RegisterHotKey(nullptr, kProbe, modifiers, static_cast<UINT>(vk))) {
        ::UnregisterHotKey(nullptr, kProbe);
        return false;
    }
    return ::GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
}

}  // namespace platform
