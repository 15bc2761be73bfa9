/*
 * Holds the process-wide application object: common-control setup, the message loop, the request
 * to quit and the last stop for exceptions. Initialize belongs before the creation of controls
 * such as the toolbar's tooltip, and Run returns once Terminate has posted the quit message.
 */
#include "frontend/win32/Application.h"

#include <commctrl.h>

#include "platform/Desktop.h"

namespace win32ui {

TApplication& Application() {
    // Constructed on the first call, and shared by later callers.
    static TApplication app;
    return app;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    platform::InstallSysColorLookup();
}

int TApplication::Run(HWND target, HACCEL keys) {
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (keys != nullptr && target != nullptr && (msg.hwnd == target || ::IsChild(target, msg.hwnd)) &&
            ::TranslateAcceleratorW(target, keys, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void TApplication::Terminate() {
    // A repeated call does nothing, so one quit message is posted.
    if (terminated_)
        return;
    terminated_ = true;
    ::PostQuitMessage(0);
}

int TApplication::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

void TApplication::HandleException(std::exception_ptr e) noexcept {
    try {
        if (OnException)
            OnException(e);
    } catch (...) {  // the handler itself failing: nothing left to tell
    }
}

}  // namespace win32ui
