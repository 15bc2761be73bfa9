#include "ColorObject.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace colour {

namespace {

// Windows 7/10 default values of GetSysColor, indices 0..30.
constexpr std::array<TColor, 31> kDefaultSysColors = {
    RGBColor(200, 200, 200),  //  0 COLOR_SCROLLBAR
    RGBColor(0, 0, 0),        //  1 COLOR_BACKGROUND (desktop)
    RGBColor(153, 180, 209),  //  2 COLOR_ACTIVECAPTION
    RGBColor(191, 205, 219),  //  3 COLOR_INACTIVECAPTION
    RGBColor(240, 240, 240),  //  4 COLOR_MENU
    RGBColor(255, 255, 255),  //  5 COLOR_WINDOW
    RGBColor(100, 100, 100),  //  6 COLOR_WINDOWFRAME
    RGBColor(0, 0, 0),        //  7 COLOR_MENUTEXT
    RGBColor(0, 0, 0),        //  8 COLOR_WINDOWTEXT
    RGBColor(0, 0, 0),        //  9 COLOR_CAPTIONTEXT
    RGBColor(180, 180, 180),  // 10 COLOR_ACTIVEBORDER
    RGBColor(244, 247, 252),  // 11 COLOR_INACTIVEBORDER
    RGBColor(171, 171, 171),  // 12 COLOR_APPWORKSPACE
    RGBColor(0, 120, 215),    // 13 COLOR_HIGHLIGHT
    RGBColor(255, 255, 255),  // 14 COLOR_HIGHLIGHTTEXT
    RGBColor(240, 240, 240),  // 15 COLOR_BTNFACE
    RGBColor(160, 160, 160),  // 16 COLOR_BTNSHADOW
    RGBColor(109, 109, 109),  // 17 COLOR_GRAYTEXT
    RGBColor(0, 0, 0),        // 18 COLOR_BTNTEXT
    RGBColor(0, 0, 0),        // 19 COLOR_INACTIVECAPTIONTEXT
    RGBColor(255, 255, 255),  // 20 COLOR_BTNHIGHLIGHT
    RGBColor(105, 105, 105),  // 21 COLOR_3DDKSHADOW
    RGBColor(227, 227, 227),  // 22 COLOR_3DLIGHT
    RGBColor(0, 0, 0),        // 23 COLOR_INFOTEXT
    RGBColor(255, 255, 225),  // 24 COLOR_INFOBK
    RGBColor(0, 0, 0),        // 25 (no colour of its own)
    RGBColor(0, 102, 204),    // 26 COLOR_HOTLIGHT
    RGBColor(185, 209, 234),  // 27 COLOR_GRADIENTACTIVECAPTION
    RGBColor(215, 228, 242),  // 28 COLOR_GRADIENTINACTIVECAPTION
    RGBColor(51, 153, 255),   // 29 COLOR_MENUHILIGHT
    RGBColor(240, 240, 240),  // 30 COLOR_MENUBAR
};

// nullptr means "use DefaultSysColor". Atomic so that installing a lookup
// is safe even if a conversion runs on another thread at that moment.
std::atomic<SysColorLookup> g_sysColorLookup{nullptr};

// Longest text: four labelled int32 values, 4 * (3 + 11) characters.
constexpr std::size_t kTextCapacity = 64;

// Fixed-capacity text builder on the stack; the only heap use is the final
// std::string, which fits the small-string buffer for typical values.
class TextBuilder {
public:
    void Append(std::string_view s) noexcept {
        for (char ch : s) buf_[len_++] = ch;
    }

    void AppendInt(std::int32_t v) noexcept {
        const auto res = std::to_chars(buf_.data() + len_, buf_.data() + buf_.size(), v);
        len_ = static_cast<std::size_t>(res.ptr - buf_.data());
    }

    // Upper-case hexadecimal of the value's 32-bit pattern, at least two digits.
    void AppendHexChannel(std::int32_t v) noexcept {
        char digits[8];
        const auto res = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(v), 16);
        const auto n = static_cast<std::size_t>(res.ptr - digits);
        if (n < 2) buf_[len_++] = '0';
        for (std::size_t i = 0; i < n; ++i) {
            const char ch = digits[i];
            buf_[len_++] = (ch >= 'a' && ch <= 'f') ? static_cast<char>(ch - 'a' + 'A') : ch;
        }
    }

    std::string Str() const { return std::string(buf_.data(), len_); }

private:
    std::array<char, kTextCapacity> buf_;  // written before it is read
    std::size_t len_ = 0;
};

// Writes the values either as "<label0>v0 <label1>v1 ..." or "v0,v1,...".
template <std::size_t N>
std::string FormatValues(const char* const (&labels)[N], const std::int32_t (&values)[N], bool withLabels) {
    TextBuilder out;
    for (std::size_t i = 0; i < N; ++i) {
        if (withLabels) {
            if (i > 0) out.Append(" ");
            out.Append(labels[i]);
        } else if (i > 0) {
            out.Append(",");
        }
        out.AppendInt(values[i]);
    }
    return out.Str();
}

}  // namespace

void SetSysColorLookup(SysColorLookup lookup) noexcept {
    g_sysColorLookup.store(lookup, std::memory_order_release);
}

TColor DefaultSysColor(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= kDefaultSysColors.size()) return 0;
    return kDefaultSysColors[static_cast<std::size_t>(index)];
}

TColor ResolveColor(TColor color) {
    if (!IsSysColor(color)) return color;
    const int index = static_cast<int>(color & 0xFFu);
    const SysColorLookup lookup = g_sysColorLookup.load(std::memory_order_acquire);
    return lookup != nullptr ? lookup(index) : DefaultSysColor(index);
}

void ColorToRGBRec(TColor color, TRGB& rgb) {
    const TColor plain = ResolveColor(color);
    rgb.R = static_cast<std::int32_t>(plain & 0xFFu);
    rgb.G = static_cast<std::int32_t>((plain >> 8) & 0xFFu);
    rgb.B = static_cast<std::int32_t>((plain >> 16) & 0xFFu);
}

std::string RGBToText(TRGB rgb, bool WithLabels) {
    static const char* const labels[] = {"R:", "G:", "B:"};
    return FormatValues(labels, {rgb.R, rgb.G, rgb.B}, WithLabels);
}

std::string HSBToText(THSB hsb, bool WithLabels) {
    static const char* const labels[] = {"H:", "S:", "B:"};
    return FormatValues(labels, {hsb.H, hsb.S, hsb.B}, WithLabels);
}

std::string CMYKToText(TCMYK cmyk, bool WithLabels) {
    static const char* const labels[] = {"C:", "M:", "Y:", "K:"};
    return FormatValues(labels, {cmyk.C, cmyk.M, cmyk.Y, cmyk.K}, WithLabels);
}

std::string LabToText(TLab lab, bool WithLabels) {
    static const char* const labels[] = {"L:", "a:", "b:"};
    return FormatValues(labels, {lab.L, lab.a, lab.b}, WithLabels);
}

std::string RGBToHex(TRGB rgb) {
    TextBuilder out;
    out.AppendHexChannel(rgb.R);
    out.AppendHexChannel(rgb.G);
    out.AppendHexChannel(rgb.B);
    return out.Str();
}

}  // namespace colour
