/*
 * Judges edits of INI text by rules that hold for any input, so no expected output has to be
 * written down. CheckEdit sets a value, compares the old and new bytes through
 * CheckOneStretchChanged, then looks names up in both texts and sets the value once more. The
 * checks return "" on success and otherwise a message about the first rule broken, with raw bytes
 * made printable by Escaped.
 */
#include "ProfileProperties.h"

#include "platform/common/ProfileText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace initest {
namespace {

namespace profile = platform::profile;

// "pos " and "tOP" are second spellings of Pos and Top under SameName, so look-ups also meet
// blanks and mixed case.
const std::string_view kSections[] = {"Pos", "Other", "pos "};
const std::string_view kKeys[] = {"Top", "Left", "tOP"};

std::string Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

bool SameName(std::string_view a, std::string_view b) { return Trimmed(a) == Trimmed(b); }

std::string Show(const std::optional<std::string>& value)
{
    return value ? "\"" + Escaped(*value) + "\"" : "nothing";
}

}  // namespace

std::string Escaped(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        // std::isprint is undefined for negative values, which a plain char above 0x7F may have.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else if (std::isprint(u))
            out += c;
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

// Measures the common start, then the common end, and takes what lies between as replaced. From
// "Top=1\n" to "Top=12\n" the prefix is 5 and the suffix 1, so nothing was removed and "2" was
// added.
std::string CheckOneStretchChanged(std::string_view before, std::string_view after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // Keeps the suffix from counting prefix bytes again. From "aa" to "aaa" the prefix is 2 and
    // room 0; without the limit the length below would wrap under zero.
    const std::size_t room = std::min(before.size(), after.size()) - prefix;
    while (suffix < room && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::string_view removed = before.substr(prefix, before.size() - prefix - suffix);
    if (removed.find_first_of("\r\n") != std::string_view::npos)
        return "a line break was removed: \"" + Escaped(removed) + "\"";
    return "";
}

std::string CheckLookups(std::string_view text)
{
    for (const auto section : kSections) {
        for (const auto key : kKeys) {
            const auto value = profile::FindValue(text, section, key);
            if (value && (value->size() > profile::kMaxValueLength || value->find('\0') != std::string::npos))
                return "look-up of " + std::string(key) + " gave " + Show(value);
        }
    }
    return "";
}

std::string CheckEdit(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value)
{
    const profile::EditResult edit = profile::SetValue(text, section, key, value);
    if (text.substr(0, 2) == "\xFE\xFF")
        return edit.error == profile::EditError::UnsupportedEncoding ? "" : "UTF-16 BE text was not refused";
    // UTF-16 LE text takes only names and values that are UTF-8.
    if (text.substr(0, 2) == "\xFF\xFE" && edit.error == profile::EditError::UnsupportedEncoding)
        return "";
    if (edit.error != profile::EditError::None)
        return "refused with error " + std::to_string(static_cast<int>(edit.error));
    const std::string_view after = edit.text;

    if (auto problem = CheckOneStretchChanged(text, after); !problem.empty())
        return problem;

    const auto readBack = profile::FindValue(after, section, key);
    // Comparing optionals keeps a missing key apart from an empty value.
    if (readBack != std::optional<std::string>(value))
        return "reads back as " + Show(readBack) + ", not \"" + Escaped(value) + "\"";

    for (const auto otherSection : kSections) {
        for (const auto otherKey : kKeys) {
            // Spellings of the edited name are meant to change with it. For Pos/Top this skips
            // four of the nine pairs and compares the other five.
            if (SameName(otherSection, section) && SameName(otherKey, key))
                continue;
            const auto before = profile::FindValue(text, otherSection, otherKey);
            const auto now = profile::FindValue(after, otherSection, otherKey);
            if (before != now)
                return std::string(otherSection) + "/" + std::string(otherKey) + " changed from " + Show(before) +
                       " to " + Show(now);
        }
    }

    const profile::EditResult again = profile::SetValue(after, section, key, value);
    if (again.error != profile::EditError::None || again.text != after)
        return "setting the same value again changed the text to \"" + Escaped(again.text) + "\"";
    return "";
}

}  // namespace initest
