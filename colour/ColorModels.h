// Conversions from RGB to HSB, CMYK, CIE XYZ and CIE L*a*b*.
//
// Every routine takes its input by value and writes every field of the
// record passed last; none allocates, throws (except through an installed
// system-colour lookup, see ColorObject.h) or keeps state.
//
// Rounding: every real-to-integer step rounds to nearest with ties to even
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2), the IEEE 754 default rounding mode, which
// the program never changes.
#pragma once

#include <cstdint>

#include "ColorObject.h"

namespace colour {

// ---------------------------------------------------------------------------
// HSB and CMYK

// Hexcone HSB. B = Max / 255 * 100 and S = Saturation * 100, where
// Saturation = Delta / Max rounded to double and the product with 100 is
// formed exactly before rounding, so a saturation such as 1/40 (whose
// double lies just above 0.025) gives 3. Hue is 0 for greys, otherwise
// (diff * 60 / Delta + sector offset) in degrees; when two channels tie for
// the largest, red wins over green over blue. H ranges over 0..360: hues
// from 359.5 up give 360, which is not folded to 0.
// Channels outside 0..255 give defined values (S saturates at the int32
// range) but no meaningful colour.
void RGBToHSB(TRGB rgb, THSB& hsb) noexcept;
void ColorToHSB(TColor color, THSB& hsb);

// C' = (255 - R) / 255 * 100 (likewise M', Y'), rounded; K = min(C', M', Y');
// C = C' - K, M = M' - K, Y = Y' - K. The inks are not rescaled.
void RGBToCMYK(TRGB rgb, TCMYK& cmyk) noexcept;
void ColorToCMYK(TColor color, TCMYK& cmyk);

// ---------------------------------------------------------------------------
// CIE XYZ and L*a*b*

// CIE XYZ tristimulus values on the scale where the white has Y = 1.
struct TXYZ {
    double X;
    double Y;
    double Z;
};

// Exact comparison (NaN is unequal to everything, as for double).
constexpr bool operator==(const TXYZ& p, const TXYZ& q) noexcept {
    return p.X == q.X && p.Y == q.Y && p.Z == q.Z;
}
constexpr bool operator!=(const TXYZ& p, const TXYZ& q) noexcept { return !(p == q); }

// Index of an RGB working space, 0..9 (see WorkingSpaceGamma).
using TRGBWorkingSpace = std::uint8_t;

inline constexpr TRGBWorkingSpace wsAppleRGB = 1;
inline constexpr TRGBWorkingSpace wsSRGB = 8;

// True for the working spaces that have an RGB-to-XYZ matrix: 1 and 8.
constexpr bool WorkingSpaceHasMatrix(TRGBWorkingSpace ws) noexcept {
    return ws == wsAppleRGB || ws == wsSRGB;
}

// RGB (each channel / 255) to XYZ relative to D50.
//  - ws 8 (sRGB): IEC 61966-2-1 transfer function, then MatrixSRGB.
//  - ws 1 (Apple RGB): channel ^ 1.8, then MatrixAppleRGB.
//  - any other ws (0, 2..7, 9 and anything above 9): those spaces have a
//    gamma but no primaries here, and any matrix we picked would give
//    plausible but wrong numbers. X, Y and Z are all set to quiet NaN
//    instead, which no colour produces and which propagates: XYZToLab
//    turns it into (0, -128, -128), a Lab value outside what any colour
//    reaches. Test with WorkingSpaceHasMatrix first.
// Channels are not clamped; values outside 0..255 are extrapolated
// (a negative channel in working space 1 gives NaN).
void RGBToXYZ(TRGB rgb, TRGBWorkingSpace ws, TXYZ& xyz) noexcept;

// CIE 1976 L*a*b* relative to D50, before rounding. x = X / Xn etc.;
// f(t) = cbrt(t) for t > 0.008856, otherwise (903.3 t + 16) / 116 (the
// classic CIE constants, not 216/24389 and 24389/27: the two differ for
// some colours); L = 116 f(y) - 16, a = 500 (f(x) - f(y)),
// b = 200 (f(y) - f(z)). Non-finite input propagates as inf/NaN.
void XYZToLabReal(TXYZ xyz, double& L, double& a, double& b) noexcept;

// XYZToLabReal, rounded to whole numbers and clamped to L 0..100 and
// a, b -128..127. Total over all doubles: +inf clamps high, -inf low, and a
// NaN value goes to the bottom of its range (so all-NaN XYZ gives
// L = 0, a = -128, b = -128). Colours only reach L 0..100, a -79..94,
// b -112..93, so the clamps act only on XYZ that no colour produces.
void XYZToLab(TXYZ xyz, TLab& lab) noexcept;

// The screen's colour taken as sRGB: RGBToXYZ in working space 8, then
// XYZToLab.
void RGBToLab(TRGB rgb, TLab& lab) noexcept;
void ColorToLab(TColor color, TLab& lab);

}  // namespace colour
