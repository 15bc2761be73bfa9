#pragma once
// Words a screen reader says at once: a UI Automation notification from the
// window, where the system has them (Windows 10 1709 and later); elsewhere
// nothing happens. The library is loaded at the first announcement.
#include <string>

#include "platform/win32/Win.h"

namespace win32ui {

class TAnnouncer {
public:
    TAnnouncer() = default;
    ~TAnnouncer();
    TAnnouncer(const TAnnouncer&) = delete;
    TAnnouncer& operator=(const TAnnouncer&) = delete;

    void Say(HWND window, const std::wstring& text);

private:
    bool Load();

    bool tried_ = false;
    HMODULE library_ = nullptr;
    FARPROC listening_ = nullptr;
    FARPROC hostProvider_ = nullptr;
    FARPROC raise_ = nullptr;
};

}  // namespace win32ui
