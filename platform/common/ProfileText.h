#pragma once
// The text of a profile (INI) file, as bytes: finding a value, setting a
// value, and the integer conversion. No file system here, so every rule can
// be tried on plain byte strings.
//
// How a file is read:
// - Lines end at LF, CR LF or a lone CR. A UTF-8 byte order mark at the very
//   start is skipped.
// - A file that starts with the UTF-16 LE byte order mark (the form the
//   Windows profile routines read and write as Unicode) is UTF-16 LE text:
//   its rules are those below, and an edit keeps it in that form.
// - A line whose first non-blank byte is "[" and which holds a "]" starts a
//   section; its name is what lies between the "[" and the first "]".
// - A line whose first non-blank byte is ";" is a comment.
// - Any other line with an "=" after a non-empty name is a key; its value is
//   what follows the first "=".
// - Every other line is skipped; it neither starts nor ends a section.
// - Names and values lose surrounding spaces and tabs; names match without
//   regard to ASCII case. A value enclosed in a matching pair of single or
//   double quotes loses them. A value ends at its first NUL byte, as it would
//   when handed out as a C string, and keeps at most kMaxValueLength bytes.
// - The first section of a name counts, and within it the first key of a
//   name; a later section of the same name is not looked into.
// Every look-up is one pass over the text, stopping at the answer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// The most bytes of one value that reading hands back.
inline constexpr std::size_t kMaxValueLength = 2047;

// A profile file bigger than this is taken to be something else: it is not
// read, and it is never replaced. A real one holds a few short lines.
inline constexpr std::size_t kMaxFileSize = std::size_t{64} * 1024 * 1024;

// The value of key in the first section named section, or nothing.
// Empty names (after trimming) are never found.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The text converted as a signed 32-bit integer, or nothing when it doesn't
// convert. A text of more than two bytes that starts with "0x" or "0X" is
// read as "$" and the rest. Then: an optional "+" or "-", and either decimal
// digits (the result must fit in 32 bits) or "$" and hexadecimal digits
// holding at most 32 significant bits, taken as two's complement ("$FFFFFFFF"
// is -1). A sign before "$" negates that 32-bit value, wrapping ("-$1" is -1,
// "-$FFFFFFFF" is 1). Nothing else is allowed, not even blanks.
std::optional<std::int32_t> ParseInteger(std::string_view text);

enum class EditError {
    None,
    BadSection,           // empty, or holds a line break, NUL or "]"
    BadKey,               // empty, holds a line break, NUL or "=", or starts with "[" or ";"
    BadValue,             // holds a line break or NUL
    UnsupportedEncoding,  // a UTF-16 BE file, or names or value that aren't UTF-8 for a UTF-16 LE one
};

struct EditResult {
    EditError error = EditError::None;
    std::string text;  // the new file's bytes, when error is None
};

// The text with key in section set to value. Only bytes are added or, for
// an existing key, the old value replaced; every other byte stays:
// - An existing key (the first of that name in the first section of that
//   name) keeps its line: only the value between its surrounding blanks
//   changes, or, for an empty value, the new one goes right after the "=".
// - A missing key goes on a new line after the section's last non-blank line.
// - A missing section goes, with the key under it, at the end of the text.
// New lines end the way the text's first line break does (LF when there is
// none). When the text's last line has no line break and something goes
// after it, it gets one first. Names are written trimmed.
EditResult SetValue(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace platform::profile
