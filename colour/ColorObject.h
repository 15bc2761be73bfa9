// Colour records, the screen-colour value and the short value texts.
//
// Plain standard C++ (no toolkit): the records are aggregates of 32-bit
// signed integers, the routines are stateless free functions. Conversions
// write into a record owned by the caller and allocate nothing; the text
// routines return a new std::string and allocate nothing besides it.
#pragma once

#include <cstdint>
#include <string>

namespace colour {

// A 32-bit colour value.
//  - top bit clear: a plain colour 0x00BBGGRR (red in bits 0-7, green 8-15,
//    blue 16-23); bits 24-30 are ignored.
//  - top bit set (negative when read as a signed 32-bit value): a system
//    colour whose index is the low byte, e.g. 0xFF00000F = button face.
// Unsigned so that literals such as 0xFFFFFFFF need no casts and shifts and
// masks never touch a sign bit.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000u;
inline constexpr TColor clRed = 0x000000FFu;
inline constexpr TColor clWhite = 0x00FFFFFFu;
inline constexpr TColor clBtnFace = 0xFF00000Fu;  // system colour index 15
// What a failed pixel read returns. As a system colour it is index 255.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFFu;

inline constexpr TColor kSysColorFlag = 0x80000000u;

constexpr bool IsSysColor(TColor c) noexcept { return (c & kSysColorFlag) != 0; }

// Builds a plain colour from three channels 0..255 (higher bits are masked).
constexpr TColor RGBColor(unsigned r, unsigned g, unsigned b) noexcept {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

// Red, green, blue intensity, 0..255 each when made by ColorToRGBRec.
struct TRGB {
    std::int32_t R;
    std::int32_t G;
    std::int32_t B;
};

// Hue in whole degrees 0..360 (360 is kept, not folded to 0); saturation and
// brightness in percent 0..100.
struct THSB {
    std::int32_t H;
    std::int32_t S;
    std::int32_t B;
};

// Ink percentages 0..100.
struct TCMYK {
    std::int32_t C;
    std::int32_t M;
    std::int32_t Y;
    std::int32_t K;
};

// CIE 1976 L*a*b* relative to D50, whole numbers: L 0..100, a and b -128..127.
struct TLab {
    std::int32_t L;
    std::int32_t a;
    std::int32_t b;
};

constexpr bool operator==(const TRGB& x, const TRGB& y) noexcept {
    return x.R == y.R && x.G == y.G && x.B == y.B;
}
constexpr bool operator!=(const TRGB& x, const TRGB& y) noexcept { return !(x == y); }
constexpr bool operator==(const THSB& x, const THSB& y) noexcept {
    return x.H == y.H && x.S == y.S && x.B == y.B;
}
constexpr bool operator!=(const THSB& x, const THSB& y) noexcept { return !(x == y); }
constexpr bool operator==(const TCMYK& x, const TCMYK& y) noexcept {
    return x.C == y.C && x.M == y.M && x.Y == y.Y && x.K == y.K;
}
constexpr bool operator!=(const TCMYK& x, const TCMYK& y) noexcept { return !(x == y); }
constexpr bool operator==(const TLab& x, const TLab& y) noexcept {
    return x.L == y.L && x.a == y.a && x.b == y.b;
}
constexpr bool operator!=(const TLab& x, const TLab& y) noexcept { return !(x == y); }

// ---------------------------------------------------------------------------
// System colours
//
// A system colour (top bit set) is resolved through a lookup that maps the
// index (the low byte, 0..255) to a plain colour. The library's default
// lookup is DefaultSysColor. The program installs its own once at start-up,
// one that reads the desktop's palette; nullptr restores the default.
// Whatever the lookup returns is split as a plain colour, even if its top
// bit is set: resolution never recurses.
using SysColorLookup = TColor (*)(int index);

void SetSysColorLookup(SysColorLookup lookup) noexcept;

// The default system palette: the standard Windows 7/10 default colours of
// the indices COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30), e.g. index 5
// (window) white, 8 (window text) black, 15 (button face) 0x00F0F0F0.
// Indices with no colour of their own (25, 31..255, and anything outside
// 0..255) give 0, black.
TColor DefaultSysColor(int index) noexcept;

// Resolves a system colour to a plain value through the current lookup;
// a plain colour is returned unchanged.
TColor ResolveColor(TColor color);

// Splits a colour into channels: R = bits 0-7, G = 8-15, B = 16-23 of the
// resolved value; bits 24-31 are dropped. 0xFFFFFFFF is system colour 255,
// not white.
void ColorToRGBRec(TColor color, TRGB& rgb);

// ---------------------------------------------------------------------------
// Value texts
//
// Each field is written as a signed decimal with no padding or plus sign.
// Labelled / plain forms:
//   RGBToText   "R:%d G:%d B:%d"        "%d,%d,%d"
//   HSBToText   "H:%d S:%d B:%d"        "%d,%d,%d"
//   CMYKToText  "C:%d M:%d Y:%d K:%d"   "%d,%d,%d,%d"
//   LabToText   "L:%d a:%d b:%d"        "%d,%d,%d"
// Any field value is accepted and written as it is.
std::string RGBToText(TRGB rgb, bool WithLabels);
std::string HSBToText(THSB hsb, bool WithLabels);
std::string CMYKToText(TCMYK cmyk, bool WithLabels);
std::string LabToText(TLab lab, bool WithLabels);

// R, G and B in upper-case hexadecimal, each padded with "0" to at least two
// digits, joined with no separator and no prefix: "FF8000". A channel above
// 255 takes more digits (256 gives "100"); a negative channel is written as
// its 32-bit two's complement (-1 gives "FFFFFFFF").
std::string RGBToHex(TRGB rgb);

}  // namespace colour
