#pragma once
// A window of our own class: messages reach the object's Handle(); an
// exception thrown there goes to the application's exception handler and
// the program goes on with its next message.
#include "platform/win32/Win.h"

namespace win32ui {

class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return handle_; }
    // Destroys the window while the object still answers its messages
    // (WM_DESTROY reaches the derived class).
    void DestroyHandle();

protected:
    // Registers the class on first use and creates the window.
    void CreateHandle(const wchar_t* className, DWORD exStyle, const wchar_t* caption, DWORD style,
                      const RECT& bounds, HWND parent, HCURSOR cursor);
    virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
};

}  // namespace win32ui
