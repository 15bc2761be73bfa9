#include "core/Layout.h"

#include <cstdint>
#include <cstring>

namespace core {

const std::array<TChild, kChildCount>& Children() {
    static const std::array<TChild, kChildCount> children = {{
        {"Image1", TChildKind::Picture, {0, 0, kFormWidth, kFormHeight}, "", -1},
        {"lblRGB", TChildKind::Value, {44, 60, 85, 13}, "", RGB},
        {"lblHTML", TChildKind::Value, {44, 79, 85, 13}, "", HTML},
        {"lblHSB", TChildKind::Value, {44, 97, 85, 13}, "", HSB},
        {"Label4", TChildKind::Caption, {8, 116, 31, 13}, "CMYK:", -1},
        {"lblCMYK", TChildKind::Value, {44, 116, 85, 13}, "", CMYK},
        {"Label5", TChildKind::Caption, {8, 135, 21, 13}, "Lab:", -1},
        {"lblLab", TChildKind::Value, {44, 135, 85, 13}, "", Lab},
        {"Label2", TChildKind::Caption, {8, 97, 23, 13}, "HSB:", -1},
        {"Label1", TChildKind::Caption, {8, 79, 30, 13}, "HTML:", -1},
        {"Label3", TChildKind::Caption, {8, 60, 24, 13}, "RGB:", -1},
        {"lblPix", TChildKind::Value, {60, 36, 69, 13}, "At: 1300,600", Pix},
        {"ColorSwatch1", TChildKind::Swatch, {8, 8, 41, 41}, "", -1},
        {"TBXToolbar1", TChildKind::Toolbar, {58, 8, 69, 22}, "Toolbar", -1},
    }};
    return children;
}

const TChild& Child(const char* name) {
    for (const TChild& c : Children())
        if (std::strcmp(c.Name, name) == 0)
            return c;
    return Children()[0];
}

const TChild& ChildOf(TValueLine line) {
    for (const TChild& c : Children())
        if (c.Line == line)
            return c;
    return Children()[0];
}

int ScaleLength(int length, int dpi) {
    const std::int64_t v = std::int64_t{length} * dpi;
    const std::int64_t half = kLayoutDpi / 2;
    return static_cast<int>(v >= 0 ? (v + half) / kLayoutDpi : -((-v + half) / kLayoutDpi));
}

TRect ScaleRect(const TRect& r, int dpi) {
    const int left = ScaleLength(r.Left, dpi);
    const int top = ScaleLength(r.Top, dpi);
    return {left, top, ScaleLength(r.Left + r.Width, dpi) - left, ScaleLength(r.Top + r.Height, dpi) - top};
}

}  // namespace core
