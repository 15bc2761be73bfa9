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

struct TChild {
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

// The children in creation order, which is also their stacking order: a
// later one lies above an earlier one, the picture beneath all.
constexpr std::size_t kChildCount = 14;
const std::array<TChild, kChildCount>& Children();

// The child of that name; the picture when there is none.
const TChild& Child(const char* name);
// The child that shows a value line.
const TChild& ChildOf(TValueLine line);

// A length at dpi pixels per inch, rounded to the nearest pixel (halves
// away from zero, as the desktop's own scaling does).
int ScaleLength(int length, int dpi);
// A rectangle at dpi: its edges are scaled, so rectangles that touch at 96
// dpi still touch.
TRect ScaleRect(const TRect& r, int dpi);

}  // namespace core
