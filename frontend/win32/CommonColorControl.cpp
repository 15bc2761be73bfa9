/*
 * Answers erase and paint messages for the colour controls and passes the others to TWindow; the
 * derived class supplies the drawing through Paint.
 */
#include "frontend/win32/CommonColorControl.h"

#include "frontend/win32/Gdi.h"

namespace win32ui {

void TCommonColorControl::Create(HWND parent, const RECT& bounds, const wchar_t* className) {
    CreateHandle(className, 0, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds, parent,
                 ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */));
}

LRESULT TCommonColorControl::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        // The scope ends the paint even when Paint throws, so the update region is still
        // validated.
        TPaint paint(Handle());
        Paint(paint.Dc());
        return 0;
    }
    default:
        return TWindow::Message(message, wParam, lParam);
    }
}

}  // namespace win32ui
