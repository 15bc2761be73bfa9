// Reading "Top" in section "Pos" from files of many shapes, through the
// whole path: file on disk, look-up, conversion.
#include "IniTestSupport.h"
#include "platform/IniFile.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

using namespace std::string_literals;

namespace {

// No handwritten row stores this text, so getting it back means that no value was found, while ""
// means that an empty one was.
const std::string kNoValue = "<default>";
// Not 0, because a row expects 0 as a converted value; a fallback must look different from that.
constexpr std::int32_t kDefault = 4242;

// One file and what both reads must give for it. When text is a real value but number is kDefault,
// the key was found and its value is no integer, as with "1 2". An absent file and an empty one
// are separate cases, hence the optional. key comes last so that rows can leave it out.
struct ReadCase {
    std::string name;
    std::optional<std::string> file;  // nothing: there is no file
    std::string text;                 // ReadString("Pos", key, kNoValue)
    std::int32_t number;              // ReadInteger("Pos", key, kDefault)
    std::string key = "Top";
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// ReadCase; failures then show the row's name instead of a dump of its members.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Puts the value between two other lines, so a read that runs past the line break would show up.
// Taking std::string lets a value contain NUL, provided the caller passes a literal with the s
// suffix.
std::string Pos(const std::string& value) { return "[Pos]\nTop=" + value + "\nLeft=1\n"; }

// The s suffix keeps bytes after a NUL, which a plain literal would lose. In "\0005" the escape
// ends after three octal digits, giving a NUL and then the character 5. The rows copy kNoValue, so
// it must stay defined above them. For the length limit, 2047 zeros and a 7 make 2048 bytes: the
// cut drops the 7 and the number is 0. With 2046 zeros and a 7 in quotes, stripping first leaves
// exactly 2047 bytes, so the 7 survives.
const ReadCase kReadCases[] = {
    // Where the value is, or isn't.
    {"no_file", std::nullopt, kNoValue, kDefault},
    {"empty_file", ""s, kNoValue, kDefault},
    {"plain", "[Pos]\nTop=566\nLeft=841\n"s, "566", 566},
    {"section_missing", "[Other]\nTop=5\n"s, kNoValue, kDefault},
    {"key_missing", "[Pos]\nLeft=5\n"s, kNoValue, kDefault},
    {"key_before_any_section_is_in_none", "Top=5\n[Pos]\nLeft=1\n"s, kNoValue, kDefault},
    {"key_of_other_section_not_used", "[Other]\nTop=1\n[Pos]\nTop=2\n"s, "2", 2},
    {"section_ends_at_next_section", "[Pos]\nLeft=1\n[Other]\nTop=2\n"s, kNoValue, kDefault},
    {"names_in_any_case", "[pOS]\ntOP=5\n"s, "5", 5},
    {"blanks_around_names_and_value", "  [ Pos ]  \n\t Top \t=\t 12 \t\n"s, "12", 12},
    {"blank_inside_value_kept", Pos("1 2"), "1 2", kDefault},
    {"empty_value", Pos(""), "", kDefault},
    {"value_may_hold_equals", Pos("a=b"), "a=b", kDefault},
    {"no_inline_comments", Pos("5 ; note"), "5 ; note", kDefault},

    // Duplicates: the first section of the name, the first key in it.
    {"first_key_wins", "[Pos]\nTop=1\nTop=2\n"s, "1", 1},
    {"first_key_wins_across_case", "[Pos]\ntop=1\nTOP=2\n"s, "1", 1},
    {"first_section_wins", "[Pos]\nTop=1\n[pos]\nTop=2\n"s, "1", 1},
    {"later_section_of_same_name_not_searched", "[Pos]\nLeft=1\n[Pos]\nTop=2\n"s, kNoValue, kDefault},

    // Lines that aren't keys.
    {"line_without_equals_skipped", "[Pos]\nTop\nTop=3\n"s, "3", 3},
    {"comment_skipped", "[Pos]\n;Top=1\n  ; Top=2\nTop=3\n"s, "3", 3},
    {"comment_is_no_key_of_its_own", "[Pos]\n;Top=1\n"s, kNoValue, kDefault, ";Top"},
    {"empty_key_name_skipped", "[Pos]\n =1\nTop=3\n"s, "3", 3},
    {"unclosed_bracket_neither_starts_nor_ends_section", "[Pos]\n[Other\nTop=7\n"s, "7", 7},
    {"text_after_section_bracket_ignored", "[Pos] ; window\nTop=7\n"s, "7", 7},
    {"section_name_ends_at_first_bracket", "[Pos]x]\nTop=7\n"s, "7", 7},

    // Quotes.
    {"double_quotes_stripped", Pos("\"42\""), "42", 42},
    {"single_quotes_stripped", Pos("'42'"), "42", 42},
    {"quotes_stripped_once", Pos("\"\"42\"\""), "\"42\"", kDefault},
    {"blanks_inside_quotes_kept", Pos("\" 42 \""), " 42 ", kDefault},
    {"mismatched_quotes_kept", Pos("\"42'"), "\"42'", kDefault},
    {"lone_quote_kept", Pos("\""), "\"", kDefault},
    {"empty_quotes", Pos("''"), "", kDefault},

    // Line endings.
    {"crlf", "[Pos]\r\nTop=5\r\nLeft=6\r\n"s, "5", 5},
    {"cr_only", "[Pos]\rTop=5\rLeft=6\r"s, "5", 5},
    {"mixed_endings", "[Other]\r\nA=1\r[Pos]\nTop=5\r\n"s, "5", 5},
    {"cr_cr_lf_is_two_breaks", "[Pos]\r\r\nTop=5\r\r\n"s, "5", 5},
    {"no_final_line_break", "[Pos]\nTop=5"s, "5", 5},
    {"utf8_byte_order_mark_skipped", "\xEF\xBB\xBF[Pos]\nTop=5\n"s, "5", 5},
    {"utf16_le_file", "\xFF\xFE[\0P\0o\0s\0]\0\r\0\n\0T\0o\0p\0=\0005\0\r\0\n\0"s, "5", 5},
    {"utf16_le_file_no_mark_not_understood", "[\0P\0o\0s\0]\0\n\0T\0o\0p\0=\0005\0\n\0"s, kNoValue, kDefault},
    {"utf16_be_file_not_understood", "\xFE\xFF\0[\0P\0o\0s\0]\0\n\0T\0o\0p\0=\0005\0\n"s, kNoValue, kDefault},

    // NUL bytes and garbage.
    {"nul_ends_value", Pos("12\0 34"s), "12", 12},
    {"nul_in_section_name_no_match", "[Po\0s]\nTop=1\n"s, kNoValue, kDefault},
    {"nul_lines_before_section", "\0\0\0\n[Pos]\nTop=5\n"s, "5", 5},
    {"nul_before_bracket_not_a_section", "\0[Pos]\nTop=5\n"s, kNoValue, kDefault},
    {"binary_garbage", initest::ScrambledBytes(4096, 7), kNoValue, kDefault},

    // Long values: at most 2047 bytes, cut before conversion.
    {"value_of_5000_bytes_cut_to_2047", Pos(std::string(5000, 'a')), std::string(2047, 'a'), kDefault},
    {"value_of_2047_bytes_kept_whole", Pos(std::string(2046, '0') + "7"), std::string(2046, '0') + "7", 7},
    {"value_cut_before_conversion", Pos(std::string(2047, '0') + "7"), std::string(2047, '0'), 0},
    {"quotes_stripped_before_cut", Pos("\"" + std::string(2046, '0') + "7\""), std::string(2046, '0') + "7", 7},

    // Conversion through the file (the integer table has the details).
    {"hex_0x", Pos("0x1F"), "0x1F", 31},
    {"hex_dollar", Pos("$1F"), "$1F", 31},
    {"letters", Pos("abc"), "abc", kDefault},
    {"digits_then_letters", Pos("12abc"), "12abc", kDefault},
    {"negative", Pos("-500"), "-500", -500},
    {"past_32_bits", Pos("2147483648"), "2147483648", kDefault},
    {"below_32_bits", Pos("-2147483649"), "-2147483649", kDefault},
    {"hex_all_ones_is_minus_one", Pos("$FFFFFFFF"), "$FFFFFFFF", -1},
    {"hex_past_32_bits", Pos("0x100000000"), "0x100000000", kDefault},
};

class Read : public testing::TestWithParam<ReadCase> {};

// Runs one row from disk to converted number, then checks that reading left the disk as it was.
TEST_P(Read, GivesValueOrDefault)
{
    const ReadCase& c = GetParam();
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // Without a file the path stays unused, so the reads below meet a missing file and must fall
    // back to their defaults.
    if (c.file)
        initest::WriteBytes(path, *c.file);

    // Being const, this also makes the test compile only while both read methods are const.
    const platform::TIniFile ini(path);
    initest::ExpectCase(c.name, "ReadString", c.text, ini.ReadString("Pos", c.key, kNoValue));
    initest::ExpectCase(c.name, "ReadInteger", c.number, ini.ReadInteger("Pos", c.key, kDefault));
    // Works both ways: a missing file must not be created by a read, and an existing one must
    // still be there.
    initest::ExpectCase(c.name, "file exists after reading", c.file.has_value(), initest::Exists(path));
    // The guard is needed because c.file may hold nothing. Comparing raw bytes would catch a read
    // that rewrote line endings or dropped a byte order mark.
    if (c.file)
        initest::ExpectCase(c.name, "file unchanged", *c.file, initest::ReadBytes(path));
}

// The row name becomes the end of the test name, as in Files/Read.GivesValueOrDefault/plain.
// GoogleTest requires these names to be unique and made of letters, digits and underscores, so a
// new row must follow that.
INSTANTIATE_TEST_SUITE_P(Files, Read, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
