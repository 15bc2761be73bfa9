#pragma once
// The base of the colour controls: a child window that paints every pixel
// itself (the background erase is skipped).
#include "frontend/win32/Window.h"

namespace win32ui {

class TCommonColorControl : public TWindow {
protected:
    void Create(HWND parent, const RECT& bounds, const wchar_t* className);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void Paint(HDC dc) = 0;
};

}  // namespace win32ui
