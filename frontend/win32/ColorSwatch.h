#pragma once
// The colour swatch: BaseColor as a rounded rectangle outlined in black,
// the window's background picture showing through outside its corners.
// The picture is drawn into a DIB section when it can change; painting
// only copies it.
#include <cstdint>

#include "colour/ColorObject.h"
#include "core/SwatchPicture.h"
#include "frontend/win32/Artwork.h"
#include "frontend/win32/CommonColorControl.h"
#include "frontend/win32/Gdi.h"

namespace win32ui {

class TColorSwatch final : public TCommonColorControl {
public:
    void Create(HWND parent);

    // Place and size in the parent, the line width and corner for the DPI,
    // and the parent's background (the pixels behind the control's place).
    void SetBounds(const RECT& bounds, int lineWidth, int corner, const TImage32* background);

    colour::TColor BaseColor() const { return FBaseColor; }
    void SetBaseColor(colour::TColor Value);
    // No colour at all: the outline alone, until the next SetBaseColor.
    void ClearBaseColor();
    bool Empty() const { return empty_; }

    // The buffer, for tests of the picture.
    const TDib& Buffer() const { return FBuffer; }

private:
    void Paint(HDC dc) override;
    // Screen readers read the window's text: the colour's HTML value.
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Returns whether any pixel changed.
    bool RebuildBuffer();

    colour::TColor FBaseColor = colour::clRed;
    bool empty_ = false;
    colour::TColor FColor = colour::clWhite;
    TDib FBuffer;
    core::TSwatchPicture picture_;
    const TImage32* background_ = nullptr;
    RECT bounds_{};
};

}  // namespace win32ui
