// Converting a value's text to a signed 32-bit integer.
#include "IniTestSupport.h"
#include "platform/common/ProfileText.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace {

using platform::profile::ParseInteger;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// An empty optional, the result expected when the text is refused as a whole; no row expects a
// partly read number.
constexpr std::optional<std::int32_t> kNone;

// One row of the table. name ends up in the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct IntegerCase {
    std::string name;
    // A std::string rather than a C string, so that a row can hold a NUL byte that the parser must
    // see.
    std::string text;
    std::optional<std::int32_t> expected;
};

// googletest finds this by argument-dependent lookup and prints a failing row as its name instead
// of as raw bytes.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

// Decimal text is checked against the signed range, while hexadecimal text fills a 32-bit pattern:
// $FFFFFFFF fits and reads as -1, $100000000 needs a 33rd bit and is refused. A minus negates that
// pattern modulo 2^32, so -$FFFFFFFF gives 1 and -$80000000 stays the smallest value. A sign may
// precede "$" but not "0x". In nul_inside the literal is split because "\0" directly followed by 2
// would be read as one octal escape, and the length 3 keeps the text from ending at the NUL.
const IntegerCase kIntegerCases[] = {
    // Decimal.
    {"decimal", "566", 566},
    {"plus_sign", "+566", 566},
    {"minus_sign", "-500", -500},
    {"zero", "0", 0},
    {"minus_zero", "-0", 0},
    {"leading_zeros", "000123", 123},
    {"largest", "2147483647", kMax},
    {"smallest", "-2147483648", kMin},
    {"one_past_largest", "2147483648", kNone},
    {"one_below_smallest", "-2147483649", kNone},
    {"far_past_64_bits", "99999999999999999999999999", kNone},
    {"leading_zeros_then_largest", "0002147483647", kMax},

    // Hexadecimal with "$".
    {"dollar_hex", "$1F", 31},
    {"dollar_hex_lower_case", "$1f", 31},
    {"dollar_hex_largest_positive", "$7FFFFFFF", kMax},
    {"dollar_hex_top_bit_is_negative", "$80000000", kMin},
    {"dollar_hex_all_ones_is_minus_one", "$FFFFFFFF", -1},
    {"dollar_hex_leading_zeros_not_significant", "$00000000000FF", 255},
    {"dollar_hex_33_bits", "$100000000", kNone},
    {"dollar_hex_minus", "-$1F", -31},
    {"dollar_hex_plus", "+$1F", 31},
    {"dollar_hex_minus_wraps_all_ones", "-$FFFFFFFF", 1},
    {"dollar_hex_minus_top_bit_wraps", "-$80000000", kMin},
    {"dollar_alone", "$", kNone},
    {"sign_and_dollar_alone", "-$", kNone},
    {"sign_after_dollar", "$-1", kNone},
    {"dollar_bad_digit", "$1G", kNone},
    {"double_dollar", "$$1", kNone},

    // Hexadecimal with "0x": only when more than two bytes long.
    {"0x_hex", "0x1F", 31},
    {"0X_hex", "0X1f", 31},
    {"0x_zero", "0x0", 0},
    {"0x_all_ones_is_minus_one", "0xFFFFFFFF", -1},
    {"0x_33_bits", "0x100000000", kNone},
    {"0x_alone_is_decimal_and_fails", "0x", kNone},
    {"0x_then_sign", "0x-1", kNone},
    {"0x_then_plus", "0x+1", kNone},
    {"0x_then_dollar", "0x$1", kNone},
    {"sign_before_0x", "-0x1F", kNone},
    {"x_without_zero", "x1F", kNone},
    {"0x_bad_digit", "0x1G", kNone},

    // Not numbers.
    {"empty", "", kNone},
    {"plus_alone", "+", kNone},
    {"minus_alone", "-", kNone},
    {"two_signs", "--1", kNone},
    {"letters", "abc", kNone},
    {"digits_then_letters", "12abc", kNone},
    {"leading_blank", " 12", kNone},
    {"trailing_blank", "12 ", kNone},
    {"decimal_point", "1.5", kNone},
    {"exponent", "1e3", kNone},
    {"nul_inside", std::string("1\0" "2", 3), kNone},
    {"high_bytes", "\xB9\xB2", kNone},
};

class Integer : public testing::TestWithParam<IntegerCase> {};

TEST_P(Integer, Converts)
{
    const IntegerCase& c = GetParam();
    initest::ExpectCase(c.name, "ParseInteger", c.expected, ParseInteger(c.text));
}

INSTANTIATE_TEST_SUITE_P(Texts, Integer, testing::ValuesIn(kIntegerCases),
                         [](const testing::TestParamInfo<IntegerCase>& info) { return info.param.name; });

}  // namespace
