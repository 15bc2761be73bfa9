#include "ColorModels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ColorConst.h"

namespace colour {

namespace {

// Nearest integer, ties to even (std::rint in the default rounding mode,
// which the program never changes; unlike nearbyint it compiles inline).
// Only for values known to lie well inside the int32 range: every caller's
// value is bounded by about 8.5e8.
std::int32_t RoundBounded(double v) noexcept {
    return static_cast<std::int32_t>(std::rint(v));
}

// 100 * d rounded to the nearest integer, ties to even, where the product
// is formed exactly rather than rounded to double first. The rounding of a
// saturation such as 1/40 depends on this: its double lies a hair above
// 0.025, so the exact product lies above 2.5 and gives 3, while the product
// rounded to double is exactly 2.5 and would give 2.
//
// d = m * 2^(e - 53) with a 53-bit integer m, so 100 * d = (100 m) / 2^s
// with s = 53 - e. 100 m < 2^60 fits in 64 bits, so the quotient and the
// remainder compared with half the divisor give the exact rounding.
// Results beyond the int32 range saturate; NaN gives 0.
std::int32_t PercentRoundedExact(double d) noexcept {
    if (std::isnan(d)) return 0;
    const bool negative = std::signbit(d);
    const double mag = std::fabs(d);
    if (mag == 0.0) return 0;
    // From 2^25 on, 100 * |d| exceeds the int32 range anyway; this also keeps
    // the shift below at 28 or more.
    constexpr double kSaturateFrom = 33554432.0;  // 2^25
    if (mag >= kSaturateFrom) {
        return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }

    int exponent = 0;
    const double fraction = std::frexp(mag, &exponent);  // mag = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));  // exact, < 2^53
    const int shift = 53 - exponent;  // >= 28 here
    const std::uint64_t product = 100u * mantissa;  // < 2^60
    if (shift >= 64) return 0;  // 100 * |d| < 2^60 / 2^64, far below one half

    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    std::uint64_t q = product >> shift;
    const std::uint64_t rem = product & mask;
    if (rem > half || (rem == half && (q & 1u) != 0)) ++q;  // q < 100 * 2^25

    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (negative) {
        return q > kMax ? std::numeric_limits<std::int32_t>::min() : -static_cast<std::int32_t>(q);
    }
    return q > kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(q);
}

// A channel as a percentage of the full 255, rounded: (v / 255) * 100.
std::int32_t ChannelPercent(double v) noexcept {
    return RoundBounded(v / 255.0 * 100.0);
}

// IEC 61966-2-1 sRGB transfer function: non-linear 0..1 to linear light.
double SRGBToLinear(double c) noexcept {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CIE 1976 companding of a white-relative tristimulus ratio.
double LabF(double t) noexcept {
    return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16.0) / 116.0;
}

// Rounds and clamps to [lo, hi] (integer bounds, so clamping first gives the
// same result as rounding first). NaN goes to lo. Clamping before the
// conversion keeps out-of-range values away from the undefined double-to-int
// conversion.
std::int32_t RoundClamped(double v, double lo, double hi) noexcept {
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    return RoundBounded(v);
}

}  // namespace

void RGBToHSB(TRGB rgb, THSB& hsb) noexcept {
    const std::int32_t mn = std::min({rgb.R, rgb.G, rgb.B});
    const std::int32_t mx = std::max({rgb.R, rgb.G, rgb.B});
    // Differences of int32 values fit a double exactly; forming them in double
    // (or int64) also keeps extreme inputs free of integer overflow.
    const double delta = static_cast<double>(mx) - static_cast<double>(mn);
    const double saturation = mx == 0 ? 0.0 : delta / static_cast<double>(mx);

    double hue = 0.0;
    if (saturation != 0.0) {  // then delta > 0
        if (mx == rgb.R) {
            hue = static_cast<double>(std::int64_t{rgb.G} - rgb.B) * 60.0 / delta;
        } else if (mx == rgb.G) {
            hue = static_cast<double>(std::int64_t{rgb.B} - rgb.R) * 60.0 / delta + 120.0;
        } else {
            hue = static_cast<double>(std::int64_t{rgb.R} - rgb.G) * 60.0 / delta + 240.0;
        }
        // |diff| <= delta, so only the red sector goes negative, never below -60.
        if (hue < 0.0) hue += 360.0;
    }

    hsb.H = RoundBounded(hue);  // 359.5 and up give 360
    hsb.S = PercentRoundedExact(saturation);
    hsb.B = ChannelPercent(static_cast<double>(mx));
}

void ColorToHSB(TColor color, THSB& hsb) {
    TRGB rgb{};
    ColorToRGBRec(color, rgb);
    RGBToHSB(rgb, hsb);
}

void RGBToCMYK(TRGB rgb, TCMYK& cmyk) noexcept {
    const std::int32_t c = ChannelPercent(255.0 - rgb.R);
    const std::int32_t m = ChannelPercent(255.0 - rgb.G);
    const std::int32_t y = ChannelPercent(255.0 - rgb.B);
    const std::int32_t k = std::min({c, m, y});
    cmyk.C = c - k;
    cmyk.M = m - k;
    cmyk.Y = y - k;
    cmyk.K = k;
}

void ColorToCMYK(TColor color, TCMYK& cmyk) {
    TRGB rgb{};
    ColorToRGBRec(color, rgb);
    RGBToCMYK(rgb, cmyk);
}

void RGBToXYZ(TRGB rgb, TRGBWorkingSpace ws, TXYZ& xyz) noexcept {
    if (!WorkingSpaceHasMatrix(ws)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        xyz = TXYZ{nan, nan, nan};
        return;
    }

    double r = rgb.R / 255.0;
    double g = rgb.G / 255.0;
    double b = rgb.B / 255.0;
    if (ws == wsSRGB) {
        r = SRGBToLinear(r);
        g = SRGBToLinear(g);
        b = SRGBToLinear(b);
    } else {
        const double gamma = WorkingSpaceGamma[ws];
        r = std::pow(r, gamma);
        g = std::pow(g, gamma);
        b = std::pow(b, gamma);
    }

    const double* const m = ws == wsSRGB ? MatrixSRGB : MatrixAppleRGB;  // column by column
    xyz.X = r * m[0] + g * m[3] + b * m[6];
    xyz.Y = r * m[1] + g * m[4] + b * m[7];
    xyz.Z = r * m[2] + g * m[5] + b * m[8];
}

void XYZToLabReal(TXYZ xyz, double& L, double& a, double& b) noexcept {
    const double fx = LabF(xyz.X / WhiteD50[0]);
    const double fy = LabF(xyz.Y / WhiteD50[1]);
    const double fz = LabF(xyz.Z / WhiteD50[2]);
    L = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    b = 200.0 * (fy - fz);
}

void XYZToLab(TXYZ xyz, TLab& lab) noexcept {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
    XYZToLabReal(xyz, L, a, b);
    lab.L = RoundClamped(L, 0.0, 100.0);
    lab.a = RoundClamped(a, -128.0, 127.0);
    lab.b = RoundClamped(b, -128.0, 127.0);
}

void RGBToLab(TRGB rgb, TLab& lab) noexcept {
    TXYZ xyz{};
    RGBToXYZ(rgb, wsSRGB, xyz);
    XYZToLab(xyz, lab);
}

void ColorToLab(TColor color, TLab& lab) {
    TRGB rgb{};
    ColorToRGBRec(color, rgb);
    RGBToLab(rgb, lab);
}

}  // namespace colour
