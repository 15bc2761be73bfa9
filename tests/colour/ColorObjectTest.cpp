// Splitting colours into channels, system colours, and the value texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ColourTestSupport.h"
#include "colour/ColorModels.h"
#include "colour/ColorObject.h"

namespace colour_test {
namespace {

using colour::TCMYK;
using colour::TColor;
using colour::THSB;
using colour::TLab;
using colour::TRGB;

// Checks how packed colours are split into channels, how system colours are resolved first, and
// how values are written as text. Red is the low byte and blue bits 16 to 23; a colour with its
// top bit set instead sends its low byte to a lookup, whose result is then split. That lookup is
// shared state, so tests that replace it hold a scoped guard, and the tables of defaults hold only
// while no replacement is installed.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Installs a system-colour lookup for one test and restores the default
// afterwards, whatever happens in between.
class ScopedSysColorLookup {
public:
    explicit ScopedSysColorLookup(colour::SysColorLookup lookup) { colour::SetSysColorLookup(lookup); }
    // Passing nullptr brings back the default, not the lookup installed before, so an inner guard
    // would end an outer one's replacement early.
    ~ScopedSysColorLookup() { colour::SetSysColorLookup(nullptr); }
    // A copy's destructor would reset the lookup while the first guard is still in scope.
    ScopedSysColorLookup(const ScopedSysColorLookup&) = delete;
    ScopedSysColorLookup& operator=(const ScopedSysColorLookup&) = delete;
};

// ---------------------------------------------------------------------------
// ColorToRGBRec with the default system palette

TEST(ColorToRGBRec, SplitsPlainAndSystemColours) {
    struct Row {
        const char* name;
        TColor color;
        TRGB rgb;
    };
    // 0x00563412 splits into 0x12, 0x34, 0x56, or 18, 52, 86. Bits 24 to 30 change nothing, but
    // with bit 31 set 0x80FFFF05 means entry 5, and its middle bytes are dropped.
    const Row rows[] = {
        {"plain_0x00563412", 0x00563412u, {18, 52, 86}},
        {"high_byte_ignored_while_top_bit_clear", 0x02563412u, {18, 52, 86}},
        {"high_byte_0x7f_still_plain", 0x7F563412u, {18, 52, 86}},
        {"red_is_low_byte", 0x000080FFu, {255, 128, 0}},
        {"black", colour::clBlack, {0, 0, 0}},
        {"white", colour::clWhite, {255, 255, 255}},
        {"clRed", colour::clRed, {255, 0, 0}},
        {"clBtnFace_default_is_240_grey", colour::clBtnFace, {240, 240, 240}},
        {"top_bit_alone_names_index_15", 0x8000000Fu, {240, 240, 240}},
        {"only_low_byte_indexes_window_5", 0x80FFFF05u, {255, 255, 255}},
        {"window_text_8_is_black", 0xFF000008u, {0, 0, 0}},
        {"highlight_13_splits_as_rgb", 0xFF00000Du, {0, 120, 215}},
        {"all_bits_set_is_index_255_black_not_white", colour::CLR_INVALID, {0, 0, 0}},
        {"undefined_index_25_is_black", 0xFF000019u, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        // No row expects -1, so a channel left unwritten fails even where black is expected.
        TRGB rgb{-1, -1, -1};
        colour::ColorToRGBRec(row.color, rgb);
        EXPECT_TRUE(Same(row.name, row.rgb, rgb));
    }
}

TEST(DefaultSysColor, DefinedAndUndefinedIndices) {
    struct Row {
        const char* name;
        int index;
        TColor color;
    };
    // Entries are packed with blue highest: 0x00D77800 for index 13 is the {0, 120, 215} expected
    // above. Index 256 must give 0; cut down to a byte it would wrap to entry 0 and return the
    // scrollbar grey.
    const Row rows[] = {
        {"scrollbar_0", 0, 0x00C8C8C8u},
        {"window_5_white", 5, 0x00FFFFFFu},
        {"window_text_8_black", 8, 0x00000000u},
        {"highlight_13_bgr_order", 13, 0x00D77800u},
        {"button_face_15", 15, 0x00F0F0F0u},
        {"info_background_24", 24, 0x00E1FFFFu},
        {"undefined_25", 25, 0},
        {"menubar_30_last_defined", 30, 0x00F0F0F0u},
        {"first_undefined_31", 31, 0},
        {"index_255", 255, 0},
        {"negative_index", -1, 0},
        {"index_beyond_a_byte", 256, 0},
    };
    for (const Row& row : rows) EXPECT_TRUE(Same(row.name, row.color, colour::DefaultSysColor(row.index)));
}

// ---------------------------------------------------------------------------
// A replaced lookup

int g_lastLookupIndex = -1;

TColor TestPalette(int index) {
    // Kept so that tests can check which index arrived, or that none did.
    g_lastLookupIndex = index;
    switch (index) {
        case 15: return 0x00123456u;  // distinctive button face
        case 200: return 0xFF654321u;  // top bit set: split as it is, not resolved again
        default: return 0x00ABCDEFu;
    }
}

TEST(SysColorLookup, ReplacedLookupIsUsedEverywhere) {
    ScopedSysColorLookup installed(TestPalette);

    TRGB rgb{};
    colour::ColorToRGBRec(colour::clBtnFace, rgb);
    EXPECT_TRUE(Same("button face through the test palette", TRGB{0x56, 0x34, 0x12}, rgb));

    colour::ColorToRGBRec(0x80FFFF0Fu, rgb);
    EXPECT_EQ(15, g_lastLookupIndex) << "the index is the low byte";

    // 0xC8 is index 200, which returns 0xFF654321. Resolving that again would look up 0x21 and end
    // in the default branch as EF, CD, AB instead of 21, 43, 65.
    colour::ColorToRGBRec(0xFF0000C8u, rgb);
    EXPECT_TRUE(Same("lookup result with top bit set is split directly", TRGB{0x21, 0x43, 0x65}, rgb));

    colour::ColorToRGBRec(colour::CLR_INVALID, rgb);
    EXPECT_EQ(255, g_lastLookupIndex);
    EXPECT_TRUE(Same("CLR_INVALID resolved by the lookup", TRGB{0xEF, 0xCD, 0xAB}, rgb));

    // The previous call left 255 here. A low byte can't give -1, so the value survives only if the
    // lookup isn't called.
    g_lastLookupIndex = -1;
    colour::ColorToRGBRec(0x7FFFFF0Fu, rgb);
    EXPECT_EQ(-1, g_lastLookupIndex) << "a plain colour never reaches the lookup";

    // The conversions that start from a TColor resolve it the same way.
    THSB hsb{};
    colour::ColorToHSB(colour::clBtnFace, hsb);
    THSB hsbDirect{};
    // The expected value comes from the same conversion fed with the resolved channels, so these
    // pairs test the resolving alone; the sweep tests check the arithmetic.
    colour::RGBToHSB({0x56, 0x34, 0x12}, hsbDirect);
    EXPECT_TRUE(Same("ColorToHSB of button face", hsbDirect, hsb));
    TCMYK cmyk{};
    colour::ColorToCMYK(colour::clBtnFace, cmyk);
    TCMYK cmykDirect{};
    colour::RGBToCMYK({0x56, 0x34, 0x12}, cmykDirect);
    EXPECT_TRUE(Same("ColorToCMYK of button face", cmykDirect, cmyk));
    TLab lab{};
    colour::ColorToLab(colour::clBtnFace, lab);
    TLab labDirect{};
    colour::RGBToLab({0x56, 0x34, 0x12}, labDirect);
    EXPECT_TRUE(Same("ColorToLab of button face", labDirect, lab));
}

TEST(SysColorLookup, NullptrRestoresTheDefault) {
    {
        // The inner block ends the guard's life, so the same colour is resolved through the
        // default just after it.
        ScopedSysColorLookup installed(TestPalette);
        EXPECT_EQ(0x00123456u, colour::ResolveColor(colour::clBtnFace));
    }
    EXPECT_EQ(0x00F0F0F0u, colour::ResolveColor(colour::clBtnFace));
    EXPECT_EQ(0x00563412u, colour::ResolveColor(0x00563412u));
    // Resolving keeps bits 24 to 30 of a plain colour; they are dropped only when it is split into
    // channels.
    EXPECT_EQ(0x7F563412u, colour::ResolveColor(0x7F563412u)) << "plain colours pass through untouched";
}

// ---------------------------------------------------------------------------
// Value texts

TEST(ValueTexts, PlainAndLabelledForms) {
    struct Row {
        const char* name;
        std::string actual;
        const char* expected;
    };
    // Values are neither wrapped nor clamped: hue 360 stays 360 and -5 stays -5. The labelled row
    // of four minimum values gives the longest four-channel text, 4 * 13 characters and 3 spaces,
    // 55 in all.
    const std::vector<Row> rows = {
        {"rgb_plain", colour::RGBToText({18, 52, 86}, false), "18,52,86"},
        {"rgb_labelled", colour::RGBToText({18, 52, 86}, true), "R:18 G:52 B:86"},
        {"rgb_black_plain", colour::RGBToText({0, 0, 0}, false), "0,0,0"},
        {"rgb_white_plain", colour::RGBToText({255, 255, 255}, false), "255,255,255"},
        {"hsb_360_written_unchanged_plain", colour::HSBToText({360, 100, 100}, false), "360,100,100"},
        {"hsb_360_written_unchanged_labelled", colour::HSBToText({360, 100, 100}, true), "H:360 S:100 B:100"},
        {"cmyk_plain", colour::CMYKToText({0, 0, 0, 100}, false), "0,0,0,100"},
        {"cmyk_labelled", colour::CMYKToText({0, 0, 0, 100}, true), "C:0 M:0 Y:0 K:100"},
        {"cmyk_labelled_longest_in_range", colour::CMYKToText({100, 100, 100, 100}, true), "C:100 M:100 Y:100 K:100"},
        {"lab_negative_plain", colour::LabToText({30, 68, -112}, false), "30,68,-112"},
        {"lab_negative_labelled", colour::LabToText({30, 68, -112}, true), "L:30 a:68 b:-112"},
        {"any_value_written_as_is", colour::RGBToText({-5, 256, 1000}, false), "-5,256,1000"},
        {"int32_extremes_plain", colour::CMYKToText({kIntMin, kIntMax, kIntMin, kIntMax}, false),
         "-2147483648,2147483647,-2147483648,2147483647"},
        {"int32_extremes_labelled", colour::CMYKToText({kIntMin, kIntMin, kIntMin, kIntMin}, true),
         "C:-2147483648 M:-2147483648 Y:-2147483648 K:-2147483648"},
    };
    // The type is named because a literal and a std::string would make the deduction of T
    // conflict.
    for (const Row& row : rows) EXPECT_TRUE(Same<std::string>(row.name, row.expected, row.actual));
}

TEST(RGBToHex, UpperCaseAtLeastTwoDigitsPerChannel) {
    struct Row {
        const char* name;
        TRGB rgb;
        const char* hex;
    };
    // Two digits are a minimum, not a fixed width, so the text has six characters only for
    // channels in 0..255. 256 gives 100 and a total of seven, while -1 gives eight digits and a
    // total of twelve.
    const Row rows[] = {
        {"digits_in_r_g_b_order", {0x12, 0x34, 0x56}, "123456"},
        {"letters_upper_case", {255, 128, 0}, "FF8000"},
        {"black_pads_every_channel", {0, 0, 0}, "000000"},
        {"white", {255, 255, 255}, "FFFFFF"},
        {"ten_is_0A", {10, 10, 10}, "0A0A0A"},
        {"single_digit_padded_in_each_position", {1, 0xAB, 15}, "01AB0F"},
        {"256_takes_three_digits", {256, 0, 0}, "1000000"},
        {"negative_is_32_bit_twos_complement", {-1, 0, 1}, "FFFFFFFF0001"},
        {"int32_min", {kIntMin, 0, 0}, "800000000000"},
    };
    for (const Row& row : rows) EXPECT_TRUE(Same<std::string>(row.name, row.hex, colour::RGBToHex(row.rgb)));
}

}  // namespace
}  // namespace colour_test
