// Whole-range checks: every one of the 2^24 plain colours, compared with
// oracles that reach the same rules by other arithmetic (exact integers,
// 128-bit cross-multiplication, extended precision), plus range and
// round-trip properties.
//
// Sanitizer builds step through the colours with a stride (a definition set
// by the build), which still visits every value of every channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ColourTestSupport.h"
#include "colour/ColorModels.h"
#include "colour/ColorObject.h"

#ifndef GLIMMET_COLOUR_SWEEP_STRIDE
#define GLIMMET_COLOUR_SWEEP_STRIDE 1
#endif

namespace colour_test {
namespace {

using colour::TCMYK;
using colour::TColor;
using colour::THSB;
using colour::TLab;
using colour::TRGB;

constexpr std::uint32_t kColourCount = 1u << 24;
constexpr std::uint32_t kStride = GLIMMET_COLOUR_SWEEP_STRIDE;
static_assert(kStride % 2 == 1, "an odd stride visits every value of every channel");
constexpr bool kFullSweep = kStride == 1;

// The colour with some bits 24..30 set: they must not matter.
TColor WithNoise(std::uint32_t c) { return c | (((c >> 5) & 0x7Fu) << 24); }

// Counts failures of one property over the sweep and keeps the first few.
class Failures {
public:
    explicit Failures(const char* property) : property_(property) {}

    template <class Expected, class Actual>
    void Add(std::uint32_t c, const Expected& expected, const Actual& actual) {
        if (++count_ > kKept) return;
        std::ostringstream os;
        os << "colour " << (c & 0xFF) << "," << ((c >> 8) & 0xFF) << "," << (c >> 16) << ": expected "
           << ::testing::PrintToString(expected) << ", actual " << ::testing::PrintToString(actual);
        kept_.push_back(os.str());
    }

    ::testing::AssertionResult Result() const {
        if (count_ == 0) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        failure << property_ << ": " << count_ << " colours fail; first ones:";
        for (const std::string& s : kept_) failure << "\n  " << s;
        return failure;
    }

private:
    static constexpr long kKept = 8;
    const char* property_;
    long count_ = 0;
    std::vector<std::string> kept_;
};

// ---------------------------------------------------------------------------
// Oracles

// 100 * d rounded to nearest, ties to even, for a double d in (0, 1]. d is
// decoded from its bit pattern as k / 2^p; a candidate from double
// arithmetic is then moved until 100 d lies within half a unit of it, the
// comparisons done exactly as 200 k against (2 s +- 1) * 2^p in 128 bits.
int SaturationPercentOracle(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t k = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int p = 1075 - biasedExponent;  // d = k / 2^p for normal d
    if (biasedExponent == 0 || p < 0 || p > 100) return -1000;  // not a saturation

    using u128 = unsigned __int128;
    const u128 lhs = u128{200} * k;
    int s = static_cast<int>(std::rint(100.0 * d));
    for (int step = 0; step < 4; ++step) {
        const u128 upper = u128(static_cast<unsigned>(2 * s + 1)) << p;  // s + 1/2
        if (lhs > upper || (lhs == upper && s % 2 != 0)) {
            ++s;
            continue;
        }
        if (s > 0) {
            const u128 lower = u128(static_cast<unsigned>(2 * s - 1)) << p;  // s - 1/2
            if (lhs < lower || (lhs == lower && s % 2 != 0)) {
                --s;
                continue;
            }
        }
        return s;
    }
    return -2000;  // never settles: the candidate was far off
}

// Hue rounded to nearest, ties to even, in exact integer arithmetic:
// hue = N / Delta degrees with an integer N.
int HueOracle(int r, int g, int b) {
    const int mx = std::max({r, g, b});
    const int delta = mx - std::min({r, g, b});
    if (delta == 0) return 0;
    long n = 0;
    if (mx == r) {
        n = 60L * (g - b);
    } else if (mx == g) {
        n = 60L * (b - r) + 120L * delta;
    } else {
        n = 60L * (r - g) + 240L * delta;
    }
    if (n < 0) n += 360L * delta;
    long q = n / delta;
    const long twiceRem = 2 * (n % delta);
    if (twiceRem > delta || (twiceRem == delta && q % 2 != 0)) ++q;
    return static_cast<int>(q);
}

// 100 * v / 255 rounded to nearest; never a tie for whole v (255 = 3*5*17).
int PercentOf255(int v) { return (200 * v + 255) / 510; }

// L*a*b* evaluated independently in extended precision (where long double
// is wider than double), with the sRGB-to-D50 matrix typed in row by row.
class LabOracle {
public:
    LabOracle() {
        for (int v = 0; v < 256; ++v) {
            const long double c = v / 255.0L;
            linear_[v] = c <= 0.04045L ? c / 12.92L : std::pow((c + 0.055L) / 1.055L, 2.4L);
        }
    }

    TLab operator()(int r, int g, int b) const {
        const long double lr = linear_[r], lg = linear_[g], lb = linear_[b];
        const long double x = (0.4360747L * lr + 0.3850649L * lg + 0.1430804L * lb) / 0.96422L;
        const long double y = 0.2225045L * lr + 0.7168786L * lg + 0.0606169L * lb;
        const long double z = (0.0139322L * lr + 0.0971045L * lg + 0.7141733L * lb) / 0.82521L;
        const long double fx = F(x), fy = F(y), fz = F(z);
        return {Clamp(std::rint(116.0L * fy - 16.0L), 0, 100), Clamp(std::rint(500.0L * (fx - fy)), -128, 127),
                Clamp(std::rint(200.0L * (fy - fz)), -128, 127)};
    }

private:
    static long double F(long double t) { return t > 0.008856L ? Cbrt(t) : (903.3L * t + 16.0L) / 116.0L; }

    // Cube root of t > 0 to extended precision: one Newton step from the
    // double result (quicker than the library's long double routine).
    static long double Cbrt(long double t) {
        const long double y = std::cbrt(static_cast<double>(t));
        return y - (y * y * y - t) / (3.0L * y * y);
    }
    static std::int32_t Clamp(long double v, int lo, int hi) {
        return static_cast<std::int32_t>(std::min<long double>(std::max<long double>(v, lo), hi));
    }

    long double linear_[256];
};

// ---------------------------------------------------------------------------
// Sweeps

TEST(ColourSweep, HsbAgreesWithExactArithmetic) {
    Failures hue("H"), sat("S"), satExtended("S against extended precision"), bright("B"), grey("grey H = S = 0"),
        range("H in 0..360, S and B in 0..100");
    constexpr bool kExtended = std::numeric_limits<long double>::digits >= 64;
    for (std::uint32_t c = 0; c < kColourCount; c += kStride) {
        const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c >> 16);
        THSB hsb{};
        colour::ColorToHSB(WithNoise(c), hsb);

        const int mx = std::max({r, g, b});
        const int mn = std::min({r, g, b});
        const double d = mx == 0 ? 0.0 : static_cast<double>(mx - mn) / mx;  // the stored saturation
        const int expectedS = d == 0.0 ? 0 : SaturationPercentOracle(d);
        if (hsb.S != expectedS) sat.Add(c, expectedS, hsb.S);
        if (kExtended) {
            // Extended precision holds 100 * d exactly (at most 60 bits).
            const auto extended = static_cast<int>(std::rint(static_cast<long double>(d) * 100.0L));
            if (hsb.S != extended) satExtended.Add(c, extended, hsb.S);
        }
        const int expectedH = HueOracle(r, g, b);
        if (hsb.H != expectedH) hue.Add(c, expectedH, hsb.H);
        if (hsb.B != PercentOf255(mx)) bright.Add(c, PercentOf255(mx), hsb.B);
        if (r == g && g == b && (hsb.H != 0 || hsb.S != 0)) grey.Add(c, THSB{0, 0, hsb.B}, hsb);
        if (hsb.H < 0 || hsb.H > 360 || hsb.S < 0 || hsb.S > 100 || hsb.B < 0 || hsb.B > 100) range.Add(c, "in range", hsb);
    }
    EXPECT_TRUE(hue.Result());
    EXPECT_TRUE(sat.Result());
    EXPECT_TRUE(satExtended.Result());
    EXPECT_TRUE(bright.Result());
    EXPECT_TRUE(grey.Result());
    EXPECT_TRUE(range.Result());
}

TEST(ColourSweep, CmykDrawsBlackAsTheSmallestInk) {
    Failures rule("K = min(C', M', Y'), inks = C' - K ..."), range("0..100 with one of C, M, Y zero");
    for (std::uint32_t c = 0; c < kColourCount; c += kStride) {
        const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c >> 16);
        TCMYK cmyk{};
        colour::ColorToCMYK(WithNoise(c), cmyk);
        const int c1 = PercentOf255(255 - r), m1 = PercentOf255(255 - g), y1 = PercentOf255(255 - b);
        const int k = std::min({c1, m1, y1});
        const TCMYK expected{c1 - k, m1 - k, y1 - k, k};
        if (cmyk != expected) rule.Add(c, expected, cmyk);
        const bool inRange = std::min({cmyk.C, cmyk.M, cmyk.Y, cmyk.K}) >= 0 &&
                             std::max({cmyk.C, cmyk.M, cmyk.Y, cmyk.K}) <= 100 &&
                             (cmyk.C == 0 || cmyk.M == 0 || cmyk.Y == 0);
        if (!inRange) range.Add(c, "in range", cmyk);
    }
    EXPECT_TRUE(rule.Result());
    EXPECT_TRUE(range.Result());
}

TEST(ColourSweep, LabAgreesWithExtendedPrecisionAndStaysInRange) {
    const LabOracle oracle;
    Failures value("Lab"), grey("grey a = b = 0");
    TLab lo{1000, 1000, 1000};
    TLab hi{-1000, -1000, -1000};
    for (std::uint32_t c = 0; c < kColourCount; c += kStride) {
        const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c >> 16);
        TLab lab{};
        colour::ColorToLab(WithNoise(c), lab);
        const TLab expected = oracle(r, g, b);
        if (lab != expected) value.Add(c, expected, lab);
        if (r == g && g == b && (lab.a != 0 || lab.b != 0)) grey.Add(c, TLab{lab.L, 0, 0}, lab);
        lo = {std::min(lo.L, lab.L), std::min(lo.a, lab.a), std::min(lo.b, lab.b)};
        hi = {std::max(hi.L, lab.L), std::max(hi.a, lab.a), std::max(hi.b, lab.b)};
    }
    EXPECT_TRUE(value.Result());
    EXPECT_TRUE(grey.Result());
    // Colours reach exactly L 0..100, a -79..94 and b -112..93; the clamps of
    // XYZToLab never act on them.
    EXPECT_TRUE(lo.L >= 0 && lo.a >= -79 && lo.b >= -112) << "lowest " << lo;
    EXPECT_TRUE(hi.L <= 100 && hi.a <= 94 && hi.b <= 93) << "highest " << hi;
    if (kFullSweep) {
        EXPECT_TRUE(Same("lowest L, a, b over all colours", TLab{0, -79, -112}, lo));
        EXPECT_TRUE(Same("highest L, a, b over all colours", TLab{100, 94, 93}, hi));
    }
}

TEST(ColourSweep, RgbTextAndHexRoundTrip) {
    Failures split("ColorToRGBRec"), hex("hex parses back"), text("plain text parses back");
    for (std::uint32_t c = 0; c < kColourCount; c += kStride) {
        const TRGB expected{static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c >> 16)};
        TRGB rgb{};
        colour::ColorToRGBRec(WithNoise(c), rgb);
        if (rgb != expected) split.Add(c, expected, rgb);

        const std::string h = colour::RGBToHex(rgb);
        unsigned parsed = 0;
        const bool upperHexOnly = h.size() == 6 && h.find_first_not_of("0123456789ABCDEF") == std::string::npos;
        const auto hexEnd = std::from_chars(h.data(), h.data() + h.size(), parsed, 16);
        const unsigned rgbOrder = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16);  // R first
        if (!upperHexOnly || hexEnd.ptr != h.data() + h.size() || parsed != rgbOrder) hex.Add(c, rgbOrder, h);

        const std::string t = colour::RGBToText(rgb, false);
        TRGB back{-1, -1, -1};
        const char* p = t.data();
        const char* const end = t.data() + t.size();
        p = std::from_chars(p, end, back.R).ptr;
        if (p != end && *p == ',') p = std::from_chars(p + 1, end, back.G).ptr;
        if (p != end && *p == ',') p = std::from_chars(p + 1, end, back.B).ptr;
        if (p != end || back != expected) text.Add(c, expected, t);
    }
    EXPECT_TRUE(split.Result());
    EXPECT_TRUE(hex.Result());
    EXPECT_TRUE(text.Result());
}

}  // namespace
}  // namespace colour_test
