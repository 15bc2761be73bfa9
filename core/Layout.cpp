/*
 * Keeps the window's children in one static table and supplies lookups into it, plus the
 * arithmetic that divides the toolbar and scales lengths. Child indexes the table directly, while
 * ChildOf goes through a map from value line to id, built from the table on first use. ScaleRect
 * rounds each edge through ScaleLength.
 */
#include "core/Layout.h"

#include <cstdint>

namespace core {

const std::array<TChild, kChildCount>& Children() {
    using I = TChildId;
    // Rows must stand in TChildId order, because Child uses the id as the index without searching.
    static const std::array<TChild, kChildCount> children = {{
        {I::Background, "imgBackground", TChildKind::Picture, {0, 0, kFormWidth, kFormHeight}, "", -1},
        {I::RGBLine, "lblRGB", TChildKind::Value, {44, 60, 85, 13}, "", RGB},
        {I::HTMLLine, "lblHTML", TChildKind::Value, {44, 79, 85, 13}, "", HTML},
        {I::HSBLine, "lblHSB", TChildKind::Value, {44, 97, 85, 13}, "", HSB},
        {I::CMYKCaption, "capCMYK", TChildKind::Caption, {8, 116, 31, 13}, "CMYK:", -1},
        {I::CMYKLine, "lblCMYK", TChildKind::Value, {44, 116, 85, 13}, "", CMYK},
        {I::LabCaption, "capLab", TChildKind::Caption, {8, 135, 21, 13}, "Lab:", -1},
        {I::LabLine, "lblLab", TChildKind::Value, {44, 135, 85, 13}, "", Lab},
        {I::HSBCaption, "capHSB", TChildKind::Caption, {8, 97, 23, 13}, "HSB:", -1},
        {I::HTMLCaption, "capHTML", TChildKind::Caption, {8, 79, 30, 13}, "HTML:", -1},
        {I::RGBCaption, "capRGB", TChildKind::Caption, {8, 60, 24, 13}, "RGB:", -1},
        {I::PixLine, "lblPix", TChildKind::Value, {60, 36, 69, 13}, "At: 1300,600", Pix},
        {I::Swatch, "ColorSwatch1", TChildKind::Swatch, {8, 8, 41, 41}, "", -1},
        {I::Toolbar, "TBXToolbar1", TChildKind::Toolbar, {58, 8, 69, 22}, "Toolbar", -1},
    }};
    return children;
}

const TChild& Child(TChildId id) { return Children()[static_cast<std::size_t>(id)]; }

const TChild& ChildOf(TValueLine line) {
    static const std::array<TChildId, kValueLines> children = [] {
        std::array<TChildId, kValueLines> ids{};
        for (const TChild& c : Children())
            if (c.Line >= 0)
                ids[static_cast<std::size_t>(c.Line)] = c.Id;
        return ids;
    }();
    return Child(children[static_cast<std::size_t>(line)]);
}

TRect ToolbarButton(int index, int count, int width, int height) {
    // Integer division leaves the remainder to the last button: a width of 70 for 3 buttons gives
    // 23, 23 and 24. A count of 0 skips the division.
    const int each = count > 0 ? width / count : 0;
    const int left = index * each;
    return {left, 0, index + 1 == count ? width - left : each, height};
}

int ScaleLength(int length, int dpi) {
    // The product is 64-bit so that it can't overflow int. Negative values are negated before half
    // is added, because division truncates towards zero: 6 at 120 dpi is 7.5 and gives 8, and -6
    // gives -8.
    const std::int64_t v = std::int64_t{length} * dpi;
    const std::int64_t half = kLayoutDpi / 2;
    return static_cast<int>(v >= 0 ? (v + half) / kLayoutDpi : -((-v + half) / kLayoutDpi));
}

TRect ScaleRect(const TRect& r, int dpi) {
    const int left = ScaleLength(r.Left, dpi);
    const int top = ScaleLength(r.Top, dpi);
    // The size is the difference of two rounded edges, so it may differ from the scaled size by a
    // pixel: Top 97, Height 13 at 120 dpi runs from 121 to 138, 17 high, where 13 alone scales to
    // 16.
    return {left, top, ScaleLength(r.Left + r.Width, dpi) - left, ScaleLength(r.Top + r.Height, dpi) - top};
}

}  // namespace core
