#pragma once
// The main window's layout: its size, font and children, at 96 pixels per
// inch. Both front ends build the window from this one table and scale it
// with the same rule.
#include <array>
#include <cstddef>

namespace core {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRect& o) const {
        return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height;
    }
};

enum class TChildKind {
    Picture,  // the background picture over the whole window
    Caption,  // a row caption with fixed text
    Value,    // a value line the tick writes
    Swatch,   // the colour swatch
    Toolbar,  // the three window commands
};

// The lines the tick writes, and the index each one has in TTick's texts.
enum TValueLine : int { Pix, RGB, HTML, HSB, CMYK, Lab, kValueLines };

// Every child by what it is, in creation order (the index into Children()).
enum class TChildId : int {
    Background,
    RGBLine,
    HTMLLine,
    HSBLine,
    CMYKCaption,
    CMYKLine,
    LabCaption,
    LabLine,
    HSBCaption,
    HTMLCaption,
    RGBCaption,
    PixLine,
    Swatch,
    Toolbar,
    kCount
};

struct TChild {
    TChildId Id;
    const char* Name;
    TChildKind Kind;
    TRect Bounds;
    const char* Text;  // captions, the position line's first text, the toolbar's caption
    int Line;          // the TValueLine of a value line, else -1
};

constexpr int kLayoutDpi = 96;
constexpr int kFormWidth = 135;
constexpr int kFormHeight = 154;
constexpr const char* kFormName = "MainForm";
constexpr const char* kTitle = "Morvent Glimmet";
constexpr const char* kFontFamily = "Tahoma";
constexpr int kFontPixels = 11;  // character height, at 96 dpi
constexpr int kToolbarImageSize = 16;

// The toolbar's look: flat on the window's picture; the button pointed at
// is outlined in the window's teal with a rounded rectangle and filled with
// it at kToolbarHoverAlpha / 255; pressed, at kToolbarPressedAlpha / 255 and
// outlined in the darker teal. Colours 0xRRGGBB.
constexpr unsigned kToolbarTeal = 0x2693AA;
constexpr unsigned kToolbarTealDark = 0x1B6F81;
constexpr unsigned kToolbarHoverAlpha = 40;
constexpr unsigned kToolbarPressedAlpha = 90;
constexpr int kToolbarCornerRadius = 4;

// Button index of count in a toolbar width x height: side by side, of equal
// width, the last one taking what is left so that they fill the toolbar.
TRect ToolbarButton(int index, int count, int width, int height);

// The children in creation order, which is also their stacking order: a
// later one lies above an earlier one, the picture beneath all.
constexpr std::size_t kChildCount = static_cast<std::size_t>(TChildId::kCount);
const std::array<TChild, kChildCount>& Children();

const TChild& Child(TChildId id);
// The child that shows a value line.
const TChild& ChildOf(TValueLine line);

// A length at dpi pixels per inch, rounded to the nearest pixel (halves
// away from zero, as the desktop's own scaling does).
int ScaleLength(int length, int dpi);
// A rectangle at dpi: its edges are scaled, so rectangles that touch at 96
// dpi still touch.
TRect ScaleRect(const TRect& r, int dpi);

}  // namespace core
