/*
 * Ties a C++ object to one system window. CreateHandle passes the object as the creation
 * parameter, WindowProc stores it in the window's user data at WM_NCCREATE, and later messages go
 * from there to the virtual Message, which by default hands them to Default. handle_ is set before
 * CreateWindowExW returns and cleared at WM_NCDESTROY, so it is non-null only while the window
 * exists.
 */
#include "frontend/win32/Window.h"

#include <exception>
#include <stdexcept>

#include "frontend/win32/Application.h"

namespace win32ui {

TWindow::~TWindow() {
    // The derived part is already gone here. Clearing the pointer first sends the messages of
    // DestroyWindow to DefWindowProcW, not to a half-destroyed object.
    if (handle_ != nullptr) {
        ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        ::DestroyWindow(handle_);
    }
}

void TWindow::CreateHandle(const wchar_t* className, DWORD exStyle, const wchar_t* caption, DWORD style,
                           const RECT& bounds, HWND parent, HCURSOR cursor) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    if (!::GetClassInfoExW(instance, className, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &TWindow::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = cursor;
        wc.lpszClassName = className;
        // No class brush: every window paints all of itself.
        if (!::RegisterClassExW(&wc))
            throw std::runtime_error("RegisterClassExW failed");
    }
    ::CreateWindowExW(exStyle, className, caption, style, bounds.left, bounds.top, bounds.right - bounds.left,
                      bounds.bottom - bounds.top, parent, nullptr, instance, this);
    // WindowProc sets handle_ during the call and clears it again if creation fails after
    // WM_NCCREATE, so the return value isn't needed.
    if (handle_ == nullptr)
        throw std::runtime_error("CreateWindowExW failed");
}

void TWindow::DestroyHandle() {
    if (handle_ != nullptr)
        ::DestroyWindow(handle_);
}

LRESULT TWindow::Message(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }

LRESULT TWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE has supplied the
    // object.
    if (self == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's frames.
    try {
        const LRESULT result = self->Message(message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->handle_ = nullptr;
        }
        return result;
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
    // The window is gone even if the handler threw, so the handle mustn't outlive it.
    if (message == WM_NCDESTROY)
        self->handle_ = nullptr;
    return 0;
}

}  // namespace win32ui
