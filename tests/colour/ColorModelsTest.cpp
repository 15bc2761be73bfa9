// Table tests of the HSB, CMYK, XYZ and Lab conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ColourTestSupport.h"
#include "colour/ColorConst.h"
#include "colour/ColorModels.h"

namespace colour_test {
namespace {

using colour::TCMYK;
using colour::THSB;
using colour::TLab;
using colour::TRGB;
using colour::TXYZ;

// Channels at the ends of the int32 range. A difference such as 1 - kIntMin is 2147483649, which
// no int32 can hold, so rows built on these values catch channel arithmetic done in 32 bits.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// A high byte that must be ignored when a record is made from a TColor.
constexpr colour::TColor kNoiseHighByte = 0x5A000000u;

// Meant for channels in 0..255: the casts would turn a negative channel into a huge unsigned
// value. The rows with channels outside that range therefore go through the record routines and
// never through here.
colour::TColor ToColor(const TRGB& rgb) {
    return colour::RGBColor(static_cast<unsigned>(rgb.R), static_cast<unsigned>(rgb.G),
                            static_cast<unsigned>(rgb.B));
}

// ---------------------------------------------------------------------------
// HSB and CMYK of colours

struct HsbCmykRow {
    // Points to a string literal, so the copies that GoogleTest makes of a row stay valid.
    const char* name;
    TRGB rgb;
    THSB hsb;
    TCMYK cmyk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HsbCmykRow. Without it a failing parameter would be shown as a dump of the row's bytes.
void PrintTo(const HsbCmykRow& row, std::ostream* os) { *os << row.name; }

class HsbCmykTable : public ::testing::TestWithParam<HsbCmykRow> {};

// Outputs start at -1, which no row of the table expects, so a conversion that leaves a field
// unwritten fails instead of passing by luck.
TEST_P(HsbCmykTable, ConvertsRecordAndScreenColour) {
    const HsbCmykRow& row = GetParam();
    THSB hsb{-1, -1, -1};
    colour::RGBToHSB(row.rgb, hsb);
    EXPECT_TRUE(Same(row.name, row.hsb, hsb));
    TCMYK cmyk{-1, -1, -1, -1};
    colour::RGBToCMYK(row.rgb, cmyk);
    EXPECT_TRUE(Same(row.name, row.cmyk, cmyk));

    // The TColor route splits the colour first; its high byte plays no part.
    const colour::TColor color = ToColor(row.rgb) | kNoiseHighByte;
    THSB hsbFromColor{-1, -1, -1};
    colour::ColorToHSB(color, hsbFromColor);
    EXPECT_TRUE(Same(row.name, row.hsb, hsbFromColor));
    TCMYK cmykFromColor{-1, -1, -1, -1};
    colour::ColorToCMYK(color, cmykFromColor);
    EXPECT_TRUE(Same(row.name, row.cmyk, cmykFromColor));
}

// The hue of {18, 52, 86} is 240 + 60 * (18 - 52) / 68 = 210. For the inks, each channel's
// complement is rounded to a percentage first and the smallest is then taken off as K: 93, 80 and
// 66 give C 27, M 14, Y 0, K 66. Subtracting before rounding would give M 13. Exact halves go to
// the even neighbour (12.5 to 12, 37.5 to 38), but 1/40 is expected as 3, not 2, because the
// double lands just above 2.5. Rearranging the saturation arithmetic can thus break rows.
const HsbCmykRow kHsbCmykRows[] = {
    // name                                    R, G, B          H, S, B          C, M, Y, K
    {"black_max0_gives_hue0_sat0", {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 100}},
    {"white", {255, 255, 255}, {0, 0, 100}, {0, 0, 0, 0}},
    {"grey128_only_black_ink", {128, 128, 128}, {0, 0, 50}, {0, 0, 0, 50}},
    {"grey127_same_percentages_as_128", {127, 127, 127}, {0, 0, 50}, {0, 0, 0, 50}},
    {"near_black_grey2", {2, 2, 2}, {0, 0, 1}, {0, 0, 0, 99}},
    {"red", {255, 0, 0}, {0, 100, 100}, {0, 100, 100, 0}},
    {"green", {0, 255, 0}, {120, 100, 100}, {100, 0, 100, 0}},
    {"blue", {0, 0, 255}, {240, 100, 100}, {100, 100, 0, 0}},
    {"red_green_tie_red_test_decides", {255, 255, 0}, {60, 100, 100}, {0, 0, 100, 0}},
    {"green_blue_tie_green_test_decides", {0, 255, 255}, {180, 100, 100}, {100, 0, 0, 0}},
    {"red_blue_tie_minus60_plus_360", {255, 0, 255}, {300, 100, 100}, {0, 100, 0, 0}},
    {"orange", {255, 128, 0}, {30, 100, 100}, {0, 50, 100, 0}},
    {"blue_sector_black_drawn_from_all_inks", {18, 52, 86}, {210, 79, 34}, {27, 14, 0, 66}},
    {"hue_0_5_ties_down_to_0", {120, 1, 0}, {0, 100, 47}, {0, 47, 47, 53}},
    {"hue_1_5_ties_up_to_2", {120, 3, 0}, {2, 100, 47}, {0, 46, 47, 53}},
    {"hue_2_5_ties_down_to_2", {120, 5, 0}, {2, 100, 47}, {0, 45, 47, 53}},
    {"hue_121_5_green_sector_ties_to_122", {0, 120, 3}, {122, 100, 47}, {47, 0, 46, 53}},
    {"hue_237_5_blue_sector_ties_to_238", {0, 5, 120}, {238, 100, 47}, {47, 45, 0, 53}},
    {"hue_359_5_gives_360_not_0", {120, 0, 1}, {360, 100, 47}, {0, 47, 47, 53}},
    {"hue_359_76_gives_360", {255, 0, 1}, {360, 100, 100}, {0, 100, 100, 0}},
    {"sat_1_8_exact_half_ties_to_12", {8, 7, 7}, {0, 12, 3}, {0, 0, 0, 97}},
    {"sat_3_8_exact_half_ties_to_38", {8, 5, 5}, {0, 38, 3}, {0, 1, 1, 97}},
    {"sat_5_8_exact_half_ties_to_62", {8, 3, 3}, {0, 62, 3}, {0, 2, 2, 97}},
    {"sat_7_8_exact_half_ties_to_88", {8, 1, 1}, {0, 88, 3}, {0, 3, 3, 97}},
    {"sat_1_40_double_above_half_gives_3", {40, 39, 39}, {0, 3, 16}, {0, 1, 1, 84}},
    {"sat_1_40_at_max80_gives_3", {80, 78, 78}, {0, 3, 31}, {0, 0, 0, 69}},
    {"sat_1_40_at_max160_gives_3", {160, 156, 156}, {0, 3, 63}, {0, 2, 2, 37}},
    {"sat_1_40_at_max240_gives_3", {240, 234, 234}, {0, 3, 94}, {0, 2, 2, 6}},
    {"sat_3_40_double_below_half_gives_7", {40, 37, 37}, {0, 7, 16}, {0, 1, 1, 84}},
    {"sat_23_40_double_below_half_gives_57", {40, 17, 17}, {0, 57, 16}, {0, 9, 9, 84}},
    {"sat_1_200_double_above_half_gives_1", {200, 199, 199}, {0, 1, 78}, {0, 0, 0, 22}},
    {"full_saturation_at_brightness_0", {1, 0, 0}, {0, 100, 0}, {0, 0, 0, 100}},
    {"full_saturation_at_brightness_0_blue", {0, 0, 1}, {240, 100, 0}, {0, 0, 0, 100}},
};

// ValuesIn takes the length from the array, so a row added to the table becomes a test of its own
// with no count to update.
INSTANTIATE_TEST_SUITE_P(Colours, HsbCmykTable, ::testing::ValuesIn(kHsbCmykRows), RowName());

// Records with channels outside 0..255 never come from a screen colour, but
// the conversions still follow their formulas without overflow: the
// percentages extrapolate and S saturates at the int32 range.
TEST(HsbCmykOutsideByteRange, FollowFormulasWithoutOverflow) {
    // Worked cases: {1, -1, 0} has maximum 1 and spread 2, so S is 100 * 2 / 1 = 200 and the hue
    // is -30 + 360 = 330. With {1, kIntMin, 0} S would be about 2.1e11 and stops at kIntMax; with
    // a maximum of -1 the quotient turns negative and stops at kIntMin. K has no such floor at
    // zero: a grey of kIntMax gives 100 - 842150450.
    const std::vector<HsbCmykRow> rows = {
        {"channel_256_taken_as_is", {256, 0, 0}, {0, 100, 100}, {0, 100, 100, 0}},
        {"negative_min_gives_saturation_200", {1, -1, 0}, {330, 200, 0}, {0, 0, 0, 100}},
        {"saturation_beyond_int32_saturates_high", {1, kIntMin, 0}, {300, kIntMax, 0}, {0, 842150450, 0, 100}},
        {"negative_max_saturates_low", {-1, kIntMin, -1}, {300, kIntMin, 0}, {0, 842150450, 0, 100}},
        {"int32_max_grey", {kIntMax, kIntMax, kIntMax}, {0, 0, 842150450}, {0, 0, 0, -842150350}},
        {"tiny_saturation_rounds_to_0", {kIntMax, kIntMax - 1, kIntMax - 1}, {0, 0, 842150450}, {0, 1, 1, -842150350}},
    };
    for (const HsbCmykRow& row : rows) {
        THSB hsb{};
        colour::RGBToHSB(row.rgb, hsb);
        EXPECT_TRUE(Same(row.name, row.hsb, hsb));
        TCMYK cmyk{};
        colour::RGBToCMYK(row.rgb, cmyk);
        EXPECT_TRUE(Same(row.name, row.cmyk, cmyk));
        TLab lab{};
        colour::RGBToLab(row.rgb, lab);  // clamps, whatever the channels
        // These rows carry no Lab figures, so the check is confined to the bounds that rounding
        // and clamping must respect.
        EXPECT_TRUE(lab.L >= 0 && lab.L <= 100 && lab.a >= -128 && lab.a <= 127 && lab.b >= -128 && lab.b <= 127)
            << row.name << ": " << lab;
    }
}

// ---------------------------------------------------------------------------
// XYZ and Lab of colours, in working spaces 8 (sRGB) and 1 (Apple RGB)

struct LabRow {
    const char* name;
    TRGB rgb;
    colour::TRGBWorkingSpace ws;
    // Kept as text so that the number of decimals written stays part of the data. One row needs
    // ten decimals for a*, where the others get by with four.
    const char* xyz[3];      // X, Y, Z as printed
    const char* labReal[3];  // L, a, b before rounding, as printed
    TLab lab;
    const char* caption;     // the plain text; nullptr: not checked
};

void PrintTo(const LabRow& row, std::ostream* os) { *os << row.name; }

class LabTable : public ::testing::TestWithParam<LabRow> {};

// Checks the stages in order, XYZ, then unrounded Lab, then rounded Lab, so the first failure
// points at the stage that went wrong. Later stages receive the computed xyz and not the printed
// figures, since seven decimals would not settle a value as close to a half as 39.4999999952.
TEST_P(LabTable, MatchesReferenceValues) {
    const LabRow& row = GetParam();
    TXYZ xyz{};
    colour::RGBToXYZ(row.rgb, row.ws, xyz);
    const double xyzValues[3] = {xyz.X, xyz.Y, xyz.Z};
    for (int i = 0; i < 3; ++i) {
        // The std::string has to take part in the first addition, because two character pointers
        // cannot be added. "XYZ"[i] then appends the single letter of the component.
        EXPECT_TRUE(MatchesPrinted(row.name + std::string(" XYZ[") + "XYZ"[i] + "]", row.xyz[i], xyzValues[i]));
    }

    double real[3] = {};
    colour::XYZToLabReal(xyz, real[0], real[1], real[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(MatchesPrinted(row.name + std::string(" Lab[") + "Lab"[i] + "]", row.labReal[i], real[i]));
    }

    TLab lab{-1, -1, -1};
    colour::XYZToLab(xyz, lab);
    EXPECT_TRUE(Same(row.name, row.lab, lab));

    // RGBToLab and ColorToLab take no working space and give sRGB results, so they are compared on
    // sRGB rows alone. Pure red shows the difference: (54, 81, 70) in sRGB but (58, 78, 70) in
    // Apple RGB.
    if (row.ws == colour::wsSRGB) {
        TLab viaRecord{-1, -1, -1};
        colour::RGBToLab(row.rgb, viaRecord);
        EXPECT_TRUE(Same(row.name, row.lab, viaRecord));
        TLab viaColor{-1, -1, -1};
        colour::ColorToLab(ToColor(row.rgb) | kNoiseHighByte, viaColor);
        EXPECT_TRUE(Same(row.name, row.lab, viaColor));
    }
    if (row.caption != nullptr) {
        // The explicit std::string argument turns the caption into a string, so characters are
        // compared and not pointers.
        EXPECT_TRUE(Same<std::string>(row.name, row.caption, colour::LabToText(lab, false)));
    }
}

constexpr colour::TRGBWorkingSpace ws8 = colour::wsSRGB;
constexpr colour::TRGBWorkingSpace ws1 = colour::wsAppleRGB;

// For grey 128 in sRGB, Y is 0.2158605 and L is 116 * cbrt(0.2158605) - 16 = 53.585, rounded to
// 54. X and Z divided by the white's X and Z give the same ratio, so a and b vanish. In Apple RGB
// the same grey gives Y = (128/255)^1.8 = 0.2892 and L 61. The row near the tie also guards
// precision: in single precision 39.4999999952 becomes 39.5, which would round to the even 40
// instead of 39.
const LabRow kLabRows[] = {
    {"black", {0, 0, 0}, ws8, {"0.0000000", "0.0000000", "0.0000000"}, {"0.0000", "0.0000", "0.0000"}, {0, 0, 0}, "0,0,0"},
    {"white", {255, 255, 255}, ws8, {"0.9642200", "1.0000000", "0.8252100"}, {"100.0000", "0.0000", "0.0000"}, {100, 0, 0}, "100,0,0"},
    {"red", {255, 0, 0}, ws8, {"0.4360747", "0.2225045", "0.0139322"}, {"54.2917", "80.8125", "69.8850"}, {54, 81, 70}, "54,81,70"},
    {"green", {0, 255, 0}, ws8, {"0.3850649", "0.7168786", "0.0971045"}, {"87.8181", "-79.2873", "80.9903"}, {88, -79, 81}, "88,-79,81"},
    {"blue", {0, 0, 255}, ws8, {"0.1430804", "0.0606169", "0.7141733"}, {"29.5676", "68.2987", "-112.0294"}, {30, 68, -112}, "30,68,-112"},
    {"yellow", {255, 255, 0}, ws8, {"0.8211396", "0.9393831", "0.1110367"}, {"97.6071", "-15.7529", "93.3885"}, {98, -16, 93}, "98,-16,93"},
    {"cyan", {0, 255, 255}, ws8, {"0.5281453", "0.7774955", "0.8112778"}, {"90.6655", "-50.6654", "-14.9620"}, {91, -51, -15}, "91,-51,-15"},
    {"magenta", {255, 0, 255}, ws8, {"0.5791551", "0.2831214", "0.7281055"}, {"60.1697", "93.5500", "-60.4986"}, {60, 94, -60}, "60,94,-60"},
    {"grey128", {128, 128, 128}, ws8, {"0.2081370", "0.2158605", "0.1781302"}, {"53.5850", "0.0000", "0.0000"}, {54, 0, 0}, "54,0,0"},
    {"grey127", {127, 127, 127}, ws8, {"0.2046371", "0.2122308", "0.1751349"}, {"53.1928", "0.0000", "0.0000"}, {53, 0, 0}, "53,0,0"},
    {"orange", {255, 128, 0}, ws8, {"0.5191950", "0.3772503", "0.0348932"}, {"67.8175", "45.4933", "74.8360"}, {68, 45, 75}, "68,45,75"},
    {"navy", {0, 0, 128}, ws8, {"0.0308854", "0.0130848", "0.1541618"}, {"11.3347", "40.9704", "-67.2032"}, {11, 41, -67}, "11,41,-67"},
    {"nearest_to_a_tie_a_39_4999999952", {86, 2, 65}, ws8, {"0.0483777", "0.0243455", "0.0391071"}, {"17.6200", "39.4999999952", "-14.4104"}, {18, 39, -14}, "18,39,-14"},
    // 216/24389 and 24389/27 instead of 0.008856 and 903.3 would give a = 17.
    {"classic_cie_constants_a_16", {38, 3, 3}, ws8, {"0.0089331", "0.0050206", "0.0010088"}, {"4.5351", "16.4999", "5.9154"}, {5, 16, 6}, "5,16,6"},
    {"apple_white_y_1_0000001", {255, 255, 255}, ws1, {"0.9642200", "1.0000001", "0.8252100"}, {"100.0000", "0.0000", "0.0000"}, {100, 0, 0}, nullptr},
    {"apple_red", {255, 0, 0}, ws1, {"0.4755678", "0.2551812", "0.0184697"}, {"57.5768", "77.9056", "70.4934"}, {58, 78, 70}, nullptr},
    {"apple_grey128", {128, 128, 128}, ws1, {"0.2788571", "0.2892049", "0.2386548"}, {"60.7114", "0.0000", "0.0000"}, {61, 0, 0}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Colours, LabTable, ::testing::ValuesIn(kLabRows), RowName());

// Greys: lightness on both segments of the sRGB transfer function (channels
// 0..10 linear, 11.. power) and both branches of f (greys 0..23 linear,
// 24.. cube root), with a* = b* = 0 throughout.
TEST(LabGreys, LightnessAcrossSegmentsAndBranches) {
    struct Row {
        const char* name;
        int grey;
        const char* lReal;
        std::int32_t L;
    };
    // Grey 10 is 0.0392 as a fraction, still on the linear segment: divided by 12.92 and
    // multiplied by 903.3 it gives 2.7418. Greys 23 and 24 have Y of about 0.00857 and 0.00913, on
    // either side of the 0.008856 threshold.
    const Row rows[] = {
        {"grey1_below_half_gives_0", 1, "0.2742", 0},
        {"grey2_gives_1", 2, "0.5484", 1},
        {"grey10_last_linear_segment_value", 10, "2.7418", 3},
        {"grey11_first_power_segment_value", 11, "3.0229", 3},
        {"grey23_last_linear_branch_of_f", 23, "7.7396", 8},
        {"grey24_first_cube_root_branch_of_f", 24, "8.2482", 8},
        {"grey254_rounds_to_100", 254, "99.6549", 100},
        {"grey255_white", 255, "100.0000", 100},
    };
    for (const Row& row : rows) {
        TXYZ xyz{};
        colour::RGBToXYZ({row.grey, row.grey, row.grey}, ws8, xyz);
        double L = 0, a = 0, b = 0;
        colour::XYZToLabReal(xyz, L, a, b);
        EXPECT_TRUE(MatchesPrinted(row.name, row.lReal, L));
        TLab lab{-1, -1, -1};
        colour::RGBToLab({row.grey, row.grey, row.grey}, lab);
        // Neutrality is judged on the rounded record; of the unrounded values, just L is compared.
        EXPECT_TRUE(Same(row.name, TLab{row.L, 0, 0}, lab));
    }
}

// The primaries and the white land exactly on the matrix columns and on the
// D50 white, not merely near them.
TEST(RGBToXYZ, PrimariesGiveMatrixColumnsExactly) {
    struct Row {
        const char* name;
        TRGB rgb;
        colour::TRGBWorkingSpace ws;
        // Points into the constant tables and owns nothing. The matrices are stored column by
        // column, so red, green and blue start at offsets 0, 3 and 6.
        const double* expected;  // X, Y, Z
    };
    // Exact results are possible because a channel of 255 becomes 1 and a channel of 0 becomes 0,
    // leaving one column untouched. Apple white has no row here: its Y sums to 1.0000001, which is
    // not the D50 value.
    const Row rows[] = {
        {"srgb_red_is_first_column", {255, 0, 0}, ws8, colour::MatrixSRGB + 0},
        {"srgb_green_is_second_column", {0, 255, 0}, ws8, colour::MatrixSRGB + 3},
        {"srgb_blue_is_third_column", {0, 0, 255}, ws8, colour::MatrixSRGB + 6},
        {"srgb_white_is_d50", {255, 255, 255}, ws8, colour::WhiteD50},
        {"apple_red_is_first_column", {255, 0, 0}, ws1, colour::MatrixAppleRGB + 0},
        {"apple_green_is_second_column", {0, 255, 0}, ws1, colour::MatrixAppleRGB + 3},
        {"apple_blue_is_third_column", {0, 0, 255}, ws1, colour::MatrixAppleRGB + 6},
    };
    for (const Row& row : rows) {
        TXYZ xyz{};
        colour::RGBToXYZ(row.rgb, row.ws, xyz);
        EXPECT_TRUE(Same(row.name, TXYZ{row.expected[0], row.expected[1], row.expected[2]}, xyz));
    }
}

// The constant tables: gammas per working space, and row sums of the
// matrices (the sRGB rows give the D50 white exactly, so greys are neutral).
TEST(ColorConst, GammasAndMatrixRowSums) {
    // Indexed by working space number. Entry 8 is 2.2, yet sRGB conversions follow the two-segment
    // curve: a plain 2.2 power would give grey 10 a lightness near 0.73 where LabGreys expects
    // 2.7418.
    const double gammas[10] = {2.2, 1.8, 2.2, 1.8, 2.2, 2.2, 1.8, 2.2, 2.2, 2.2};
    for (int ws = 0; ws < 10; ++ws) {
        EXPECT_TRUE(Same("gamma of working space " + std::to_string(ws), gammas[ws], colour::WorkingSpaceGamma[ws]));
    }
    const double appleRowSums[3] = {0.96422, 1.0000001, 0.82521};
    const char* const rowNames[3] = {"X", "Y", "Z"};
    for (int row = 0; row < 3; ++row) {
        const double* s = colour::MatrixSRGB;
        const double* a = colour::MatrixAppleRGB;
        // Steps of three walk along a row of the column-ordered matrix; for Y that is 0.2225045 +
        // 0.7168786 + 0.0606169 = 1. The order of the additions can matter, since double sums
        // depend on it in the last bit.
        EXPECT_TRUE(Same(std::string("sRGB row ") + rowNames[row], colour::WhiteD50[row], s[row] + s[row + 3] + s[row + 6]));
        EXPECT_TRUE(Same(std::string("Apple row ") + rowNames[row], appleRowSums[row], a[row] + a[row + 3] + a[row + 6]));
    }
}

// Working spaces with a gamma but no matrix refuse to guess: NaN XYZ, which
// XYZToLab maps to (0, -128, -128), outside what any colour gives.
TEST(RGBToXYZ, WorkingSpacesWithoutMatrixGiveNaN) {
    const TLab kNaNLab{0, -128, -128};
    // 10 and 255 lie past the ten tabulated gammas, so the refusal must also cover numbers that
    // have no table entry.
    for (int ws : {0, 2, 3, 4, 5, 6, 7, 9, 10, 255}) {
        const std::string name = "working space " + std::to_string(ws);
        const auto space = static_cast<colour::TRGBWorkingSpace>(ws);
        EXPECT_FALSE(colour::WorkingSpaceHasMatrix(space)) << name;
        for (const TRGB& rgb : {TRGB{0, 0, 0}, TRGB{255, 255, 255}, TRGB{18, 52, 86}}) {
            // Starts at zero, so NaN can come only from the call. Black matters here, as a zero
            // XYZ would look like a valid result for it.
            TXYZ xyz{0, 0, 0};
            colour::RGBToXYZ(rgb, space, xyz);
            // NaN is unequal even to itself, so an ordinary comparison with an expected record
            // could not succeed.
            EXPECT_TRUE(std::isnan(xyz.X) && std::isnan(xyz.Y) && std::isnan(xyz.Z)) << name << ": " << xyz;
            TLab lab{};
            colour::XYZToLab(xyz, lab);
            EXPECT_TRUE(Same(name, kNaNLab, lab));
        }
    }
    EXPECT_TRUE(colour::WorkingSpaceHasMatrix(ws1));
    EXPECT_TRUE(colour::WorkingSpaceHasMatrix(ws8));
}

// ---------------------------------------------------------------------------
// XYZToLab beyond the colour range: clamps, and defined results for every
// double, including infinities and NaN.

TEST(XYZToLab, ClampsAndNonFiniteInput) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double huge = std::numeric_limits<double>::max();
    struct Row {
        const char* name;
        TXYZ xyz;
        TLab lab;
    };
    // With all components at the largest double, dividing X and Z by white values below 1
    // overflows to infinity while Y stays finite, so a goes to the top and b to the bottom. The
    // negative counterpart takes the linear branch, where Y overflows too; the differences become
    // infinity minus infinity, NaN, and both end at -128.
    const Row rows[] = {
        {"y_only_clamps_a_low_and_b_high", {0, 1, 0}, {100, -128, 127}},
        {"twice_the_white_clamps_L", {1.92844, 2, 1.65042}, {100, 0, 0}},
        {"negative_xyz_clamps_all_three", {-1, -1, -1}, {0, -128, 127}},
        {"all_nan_goes_to_the_bottom", {nan, nan, nan}, {0, -128, -128}},
        {"nan_in_x_only_spoils_a_only", {nan, 1, 0.82521}, {100, -128, 0}},
        {"plus_inf_y_clamps_high_and_low", {0.96422, inf, 0.82521}, {100, -128, 127}},
        {"minus_inf_y", {0.96422, -inf, 0.82521}, {0, 127, -128}},
        {"all_plus_inf_inf_minus_inf_is_nan", {inf, inf, inf}, {100, -128, -128}},
        {"largest_double_overflows_x_and_z_ratios", {huge, huge, huge}, {100, 127, -128}},
        {"most_negative_double", {-huge, -huge, -huge}, {0, -128, -128}},
    };
    for (const Row& row : rows) {
        TXYZ xyz = row.xyz;
        TLab lab{-1, -1, -1};
        colour::XYZToLab(xyz, lab);
        EXPECT_TRUE(Same(row.name, row.lab, lab));
    }

    double L = 0, a = 0, b = 0;
    // Shows how far the raw values lie outside the clamps. A zero ratio gives f = 16/116 and a
    // ratio of one gives f = 1, so a is 500 * (0.13793 - 1) = -431.03 and b is 200 * (1 - 0.13793)
    // = 172.41.
    colour::XYZToLabReal({0, 1, 0}, L, a, b);
    EXPECT_TRUE(MatchesPrinted("y_only before clamping, L", "100.00", L));
    EXPECT_TRUE(MatchesPrinted("y_only before clamping, a", "-431.03", a));
    EXPECT_TRUE(MatchesPrinted("y_only before clamping, b", "172.41", b));
    colour::XYZToLabReal({1.92844, 2, 1.65042}, L, a, b);
    EXPECT_TRUE(MatchesPrinted("twice the white before clamping, L", "130.15", L));
}

// A ratio exactly at 0.008856 takes the linear branch; the next double above
// it takes the cube root. The two lightnesses differ in the fifth decimal.
TEST(XYZToLab, BranchAtThreshold) {
    struct Row {
        const char* name;
        double y;
        const char* lReal;
    };
    // The linear side is 903.3 * 0.008856 = 7.9996248, the cube root side 7.9995920. Using
    // nextafter pins the comparison itself: taking the cube root at equality would fail the first
    // row.
    const Row rows[] = {
        {"ratio_equal_to_0_008856_is_linear", 0.008856, "7.9996248"},
        {"next_double_above_takes_cube_root", std::nextafter(0.008856, 1.0), "7.9995920"},
    };
    for (const Row& row : rows) {
        double L = 0, a = 0, b = 0;
        // X and Z are scaled from the white by the same ratio, keeping the input a near-neutral
        // grey. L depends on Y alone, whose white value is 1, so the ratio reaches the branch
        // unchanged.
        colour::XYZToLabReal({0.96422 * row.y, row.y, 0.82521 * row.y}, L, a, b);
        EXPECT_TRUE(MatchesPrinted(row.name, row.lReal, L));
    }
}

}  // namespace
}  // namespace colour_test
