#pragma once
// The base of the colour controls: a child window that paints every pixel
// itself (the background erase is skipped) and remembers the screen colour
// under the mouse.
#include "colour/ColorObject.h"
#include "frontend/win32/Window.h"

namespace win32ui {

class TCommonColorControl : public TWindow {
public:
    // The colour the control shows, as the control's window reads it.
    virtual bool ContainsColor(colour::TColor AColor) const = 0;
    colour::TColor ColorUnderMouse() const { return FColorUnderMouse; }

protected:
    void Create(HWND parent, const RECT& bounds, const wchar_t* className);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void Paint(HDC dc) = 0;

private:
    colour::TColor FColorUnderMouse = 0;
};

}  // namespace win32ui
