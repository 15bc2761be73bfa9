/*
 * Derives spoken names from the layout table and the colour routines: a value line takes the text
 * of the caption in its row, and a swatch takes the hex digits of its resolved colour.
 */
#include "core/Accessible.h"

#include <array>

#include "colour/ColorObject.h"

namespace core {

const std::string& LineName(TValueLine line) {
    static const std::array<std::string, kValueLines> names = [] {
        std::array<std::string, kValueLines> n;
        for (const TChild& value : Children()) {
            if (value.Kind != TChildKind::Value)
                continue;
            // Kept when no caption has the same Top, as for lblPix at 36; the RGB line at 60
            // matches capRGB and becomes "RGB".
            std::string name = kPositionName;
            // The caption on the value's row names it.
            for (const TChild& c : Children())
                if (c.Kind == TChildKind::Caption && c.Bounds.Top == value.Bounds.Top) {
                    name = c.Text;
                    if (!name.empty() && name.back() == ':')
                        name.pop_back();
                }
            n[static_cast<std::size_t>(value.Line)] = name;
        }
        return n;
    }();
    return names[static_cast<std::size_t>(line)];
}

std::string SwatchName(colour::TColor c) {
    colour::TRGB rgb;
    colour::ColorToRGBRec(c, rgb);
    return "#" + colour::RGBToHex(rgb);
}

}  // namespace core
