// Setting one value in a profile file's text: the exact bytes that result.
#include "IniTestSupport.h"
#include "platform/common/ProfileText.h"

#include <ostream>
#include <string>
#include <string_view>

using namespace std::string_literals;

namespace {

using platform::profile::EditError;
using platform::profile::SetValue;

// Runs a table of edits through SetValue and compares the outcome with the exact text or the error
// a row expects. Rows are written out in full or through Top566 and Refused, which fill in the
// parts their rows share. The parameterised test runs once for a row, checks the error first, and
// looks at the text when success was expected. Everything happens on strings in memory and rows
// share no state, so a new rule is covered by adding a row.
struct EditCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores; GoogleTest stops on names that break this.
    std::string name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    EditError error;
    std::string after;  // when error is None
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. Without it a failing row would be dumped as raw object bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Sets Pos/Top to 566.
// ASCII text as UTF-16 LE, with its mark unless told.
std::string U16(std::string_view ascii, bool mark = true)
{
    std::string out = mark ? "\xFF\xFE" : "";
    for (const char c : ascii)
        out.append({c, '\0'});
    return out;
}

// Sets Pos/Top to 566.
EditCase Top566(std::string name, std::string before, std::string after)
{
    // Braces fill EditCase by position, so reordering its string fields would still compile here
    // and mix up inputs and expectations.
    return {std::move(name), std::move(before), "Pos", "Top", "566", EditError::None, std::move(after)};
}

// The expected text is left empty because the test doesn't look at it for these rows, so they say
// nothing about what result.text holds after a refusal.
EditCase Refused(std::string name, std::string before, std::string section, std::string key,
                 std::string value, EditError error)
{
    return {std::move(name), std::move(before), std::move(section), std::move(key), std::move(value),
            error, ""};
}

const EditCase kEditCases[] = {
    // New sections and keys.
    Top566("empty_text_gets_section_and_key", "", "[Pos]\nTop=566\n"),
    {"second_key_follows_first", "[Pos]\nTop=566\n", "Pos", "Left", "841", EditError::None,
     "[Pos]\nTop=566\nLeft=841\n"},
    Top566("section_appended_after_others", "[Other]\nA=1\n", "[Other]\nA=1\n[Pos]\nTop=566\n"),
    Top566("section_appended_after_unterminated_line", "[Other]\nA=1", "[Other]\nA=1\n[Pos]\nTop=566\n"),
    Top566("section_appended_after_trailing_blank_lines", "[Other]\nA=1\n\n\n",
           "[Other]\nA=1\n\n\n[Pos]\nTop=566\n"),
    Top566("key_of_other_section_left_alone", "[Other]\nTop=1\n", "[Other]\nTop=1\n[Pos]\nTop=566\n"),
    Top566("key_before_any_section_left_alone", "Top=1\n", "Top=1\n[Pos]\nTop=566\n"),
    Top566("key_added_after_last_nonblank_line", "[Pos]\nLeft=1\n\n\n[Other]\nA=1\n",
           "[Pos]\nLeft=1\nTop=566\n\n\n[Other]\nA=1\n"),
    Top566("comments_and_junk_belong_to_section", "[Pos]\nLeft=1\n; note\njunk line\n\n",
           "[Pos]\nLeft=1\n; note\njunk line\nTop=566\n\n"),
    Top566("key_added_to_empty_section", "[Pos]\n[Other]\n", "[Pos]\nTop=566\n[Other]\n"),
    Top566("key_added_after_unterminated_last_line", "[Pos]\nLeft=1", "[Pos]\nLeft=1\nTop=566\n"),
    Top566("key_added_under_unterminated_header", "[Pos]", "[Pos]\nTop=566\n"),
    Top566("unterminated_blank_tail_stays_last", "[Pos]\nLeft=1\n  ", "[Pos]\nLeft=1\nTop=566\n  "),
    Top566("unclosed_bracket_does_not_end_section", "[Pos]\n[broken\nLeft=1\n[Other]\n",
           "[Pos]\n[broken\nLeft=1\nTop=566\n[Other]\n"),
    Top566("first_of_duplicate_sections_gets_key", "[Pos]\nLeft=1\n[Pos]\nTop=2\n",
           "[Pos]\nLeft=1\nTop=566\n[Pos]\nTop=2\n"),
    Top566("section_matched_in_any_case", "[ pOs ]\nLeft=1\n", "[ pOs ]\nLeft=1\nTop=566\n"),

    // Replacing a value in place.
    Top566("value_replaced", "[Pos]\nTop=1\nLeft=2\n", "[Pos]\nTop=566\nLeft=2\n"),
    Top566("key_spelling_and_blanks_kept", "[Pos]\n  tOp =  1  \n", "[Pos]\n  tOp =  566  \n"),
    Top566("empty_value_filled_after_equals", "[Pos]\nTop=\nLeft=2\n", "[Pos]\nTop=566\nLeft=2\n"),
    Top566("blank_value_filled_after_equals", "[Pos]\nTop=   \n", "[Pos]\nTop=566   \n"),
    Top566("quoted_value_replaced_with_quotes", "[Pos]\nTop=\"1\"\n", "[Pos]\nTop=566\n"),
    Top566("long_value_replaced", "[Pos]\nTop=" + std::string(5000, '9') + "\n", "[Pos]\nTop=566\n"),
    Top566("value_with_nul_replaced_whole", "[Pos]\nTop=1\0x\n"s, "[Pos]\nTop=566\n"),
    Top566("first_of_duplicate_keys_replaced", "[Pos]\nTop=1\ntop=2\n", "[Pos]\nTop=566\ntop=2\n"),
    Top566("value_in_unterminated_last_line", "[Pos]\nTop=1", "[Pos]\nTop=566"),
    Top566("everything_else_kept",
           "; head\n\n[A]\nx = 1\ngarbage\n[Pos]\n; c\nTop=1\n\n[B]\n\ty=2\n=\n[",
           "; head\n\n[A]\nx = 1\ngarbage\n[Pos]\n; c\nTop=566\n\n[B]\n\ty=2\n=\n["),

    // Line endings: the first line break sets the style of new lines.
    Top566("crlf_key_added", "[Pos]\r\nLeft=1\r\n", "[Pos]\r\nLeft=1\r\nTop=566\r\n"),
    Top566("crlf_section_appended", "[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n[Pos]\r\nTop=566\r\n"),
    Top566("crlf_value_replaced", "[Pos]\r\nTop=1\r\n", "[Pos]\r\nTop=566\r\n"),
    Top566("crlf_unterminated_last_line", "[Pos]\r\nLeft=1", "[Pos]\r\nLeft=1\r\nTop=566\r\n"),
    Top566("cr_only_key_added", "[Pos]\rLeft=1\r", "[Pos]\rLeft=1\rTop=566\r"),
    Top566("cr_only_section_appended", "[A]\rx=1", "[A]\rx=1\r[Pos]\rTop=566\r"),
    Top566("first_break_decides_mixed_file", "[A]\r\nx=1\n", "[A]\r\nx=1\n[Pos]\r\nTop=566\r\n"),
    Top566("cr_not_joined_with_following_lf", "[Pos]\rLeft=1\n\n", "[Pos]\rLeft=1\nTop=566\r\n\n"),

    // Byte order marks and NUL bytes.
    Top566("utf8_byte_order_mark_kept", "\xEF\xBB\xBF[Pos]\nTop=1\n", "\xEF\xBB\xBF[Pos]\nTop=566\n"),
    Top566("only_byte_order_mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF[Pos]\nTop=566\n"),
    Top566("utf16_le_value_replaced", U16("[Pos]\r\nTop=1\r\nLeft=2\r\n"), U16("[Pos]\r\nTop=566\r\nLeft=2\r\n")),
    Top566("utf16_le_section_appended", U16("[A]\r\nx=1\r\n"), U16("[A]\r\nx=1\r\n[Pos]\r\nTop=566\r\n")),
    Top566("utf16_le_only_mark", "\xFF\xFE", U16("[Pos]\nTop=566\n")),
    // A lone surrogate, a pair, a Latin letter and an odd last byte: all kept.
    Top566("utf16_le_every_unit_kept", U16("[A]\nx=") + "\x00\xD8\x3D\xD8\x00\xDE\xE9\x00"s + U16("\n", false) + "A",
           U16("[A]\nx=") + "\x00\xD8\x3D\xD8\x00\xDE\xE9\x00"s + U16("\n[Pos]\nTop=566\n", false) + "A"),
    Top566("nul_bytes_kept", "\0\0\n[A]\0\nx=\0\n"s, "\0\0\n[A]\0\nx=\0\n[Pos]\nTop=566\n"s),

    // Names are written trimmed; values as given.
    {"names_trimmed", "", " Pos\t", "\tTop ", "566", EditError::None, "[Pos]\nTop=566\n"},
    {"value_written_as_given", "", "Pos", "Top", " 'a' = b ", EditError::None, "[Pos]\nTop= 'a' = b \n"},
    {"empty_value_written", "", "Pos", "Top", "", EditError::None, "[Pos]\nTop=\n"},

    // What a profile file can't hold.
    Refused("empty_section", "", " ", "Top", "1", EditError::BadSection),
    Refused("bracket_in_section", "", "P]s", "Top", "1", EditError::BadSection),
    Refused("line_break_in_section", "", "P\ns", "Top", "1", EditError::BadSection),
    Refused("nul_in_section", "", "P\0s"s, "Top", "1", EditError::BadSection),
    Refused("empty_key", "", "Pos", "", "1", EditError::BadKey),
    Refused("equals_in_key", "", "Pos", "T=p", "1", EditError::BadKey),
    Refused("key_looks_like_section", "", "Pos", "[Top]", "1", EditError::BadKey),
    Refused("key_looks_like_comment", "", "Pos", ";Top", "1", EditError::BadKey),
    Refused("cr_in_key", "", "Pos", "T\rp", "1", EditError::BadKey),
    Refused("line_break_in_value", "", "Pos", "Top", "5\n6", EditError::BadValue),
    Refused("cr_in_value", "", "Pos", "Top", "5\r", EditError::BadValue),
    Refused("nul_in_value", "", "Pos", "Top", "5\0"s, EditError::BadValue),
    Refused("utf16_little_endian_file_non_utf8_value", "\xFF\xFE[\0P\0]\0"s, "Pos", "Top", "\xFF",
            EditError::UnsupportedEncoding),
    Refused("utf16_big_endian_file", "\xFE\xFF\0[\0P\0]"s, "Pos", "Top", "1", EditError::UnsupportedEncoding),
};

class Edit : public testing::TestWithParam<EditCase> {};

TEST_P(Edit, GivesExactText)
{
    const EditCase& c = GetParam();
    const auto result = SetValue(c.before, c.section, c.key, c.value);
    // Compared for rows that expect success too, so an unexpected refusal shows up as an error
    // code and not just as a wrong text.
    initest::ExpectCase(c.name, "error", static_cast<int>(c.error), static_cast<int>(result.error));
    if (c.error == EditError::None)
        initest::ExpectCase(c.name, "text", c.after, result.text);
}

// The lambda replaces GoogleTest's default numbering with the row's name, giving for example
// Texts/Edit.GivesExactText/value_replaced. Rows can then be moved or inserted without renaming
// the others.
INSTANTIATE_TEST_SUITE_P(Texts, Edit, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

}  // namespace
