#include "platform/common/ProfileText.h"

#include <limits>

namespace platform::profile {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Folds ASCII only and ignores the locale, so the bytes of UTF-8 letters must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::size_t ContentStart(std::string_view text)
{
    // If the mark weren't skipped, a section header on the first line would not begin with "[" and
    // would be missed.
    return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

// One line as offsets into the text: [begin, end) is its content, next is
// where the following line starts (past the line break, if any).
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;

    // False only for a last line that runs to the end of the text; SetValue must then add a break
    // before it appends.
    bool HasBreak() const { return next > end; }
};

class LineReader {
public:
    LineReader(std::string_view text, std::size_t start) : FText(text), FPos(start) {}

    bool Next(Line& line)
    {
        // A text that ends in a break has no extra empty line after it.
        if (FPos >= FText.size())
            return false;
        std::size_t end = FPos;
        while (end < FText.size() && !IsBreak(FText[end]))
            ++end;
        std::size_t next = end;
        if (next < FText.size()) {
            ++next;
            // CR LF counts as one break: in "a\r\nb" the first line is {0, 1, 3} and the second
            // starts at "b".
            if (FText[end] == '\r' && next < FText.size() && FText[next] == '\n')
                ++next;
        }
        line = {FPos, end, next};
        FPos = next;
        return true;
    }

private:
    std::string_view FText;
    std::size_t FPos;
};

enum class LineKind { Blank, Comment, Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;       // of the section or key, trimmed
    std::size_t valueBegin = 0;  // the key's value without its surrounding blanks
    std::size_t valueEnd = 0;
    std::size_t afterEquals = 0;
};

ParsedLine ParseLine(std::string_view text, const Line& line)
{
    ParsedLine parsed;
    std::size_t p = line.begin;
    while (p < line.end && IsBlank(text[p]))
        ++p;
    if (p == line.end) {
        parsed.kind = LineKind::Blank;
        return parsed;
    }
    const std::string_view rest = text.substr(p, line.end - p);
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = Trim(rest.substr(1, close - 1));
        }
        // A "[" with no "]" stays Other even when an "=" follows, so "[a=b" is never taken for a
        // key.
        return parsed;
    }
    if (rest.front() == ';') {
        parsed.kind = LineKind::Comment;
        return parsed;
    }
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.name = Trim(rest.substr(0, equals));
    if (parsed.name.empty())
        return parsed;
    parsed.kind = LineKind::Key;
    // For "k = v " at offset 0, afterEquals is 3, valueBegin 4 and valueEnd 5. When only blanks
    // follow the "=", valueBegin and valueEnd both come out as line.end.
    parsed.afterEquals = p + equals + 1;
    std::size_t begin = parsed.afterEquals;
    std::size_t end = line.end;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    parsed.valueBegin = begin;
    parsed.valueEnd = end;
    return parsed;
}

std::string CookValue(std::string_view raw)
{
    // The size test keeps a lone quote, which is both front and back of its value. Only one pair
    // is taken off, and blanks inside it stay.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    // Without a NUL, find gives npos and substr keeps the whole value.
    raw = raw.substr(0, raw.find('\0'));
    return std::string(raw.substr(0, kMaxValueLength));
}

std::string_view DetectLineBreak(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return "\n";
        if (text[i] == '\r')
            return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
    }
    return "\n";
}

bool HasAny(std::string_view s, std::string_view bytes)
{
    return s.find_first_of(bytes) != std::string_view::npos;
}

// Line breaks and NUL would change the file's lines; "]" ends a section
// name early; "=" would split the key; "[" and ";" would make the line a
// section or a comment. Such names could be written but never read back.
EditError CheckNames(std::string_view section, std::string_view key, std::string_view value)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL in the set; as a plain C string the set would end before it.
    // Names must come in trimmed, since the tests on the key's first byte don't skip blanks.
    if (section.empty() || HasAny(section, "\r\n\0]"sv))
        return EditError::BadSection;
    if (key.empty() || HasAny(key, "\r\n\0="sv) || key.front() == '[' || key.front() == ';')
        return EditError::BadKey;
    if (HasAny(value, "\r\n\0"sv))
        return EditError::BadValue;
    return EditError::None;
}

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool IsUtf16Le(std::string_view text) { return text.substr(0, 2) == kUtf16LeBom; }
bool IsUtf16Be(std::string_view text) { return text.substr(0, 2) == "\xFE\xFF"; }

void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 LE text after its mark as UTF-8, for the byte rules above. A lone
// surrogate keeps a three-byte form of its own, so that every unit comes
// back as it was; an odd last byte is left in `odd`.
std::string FromUtf16Le(std::string_view units, std::string& odd)
{
    std::string out;
    out.reserve(units.size());
    const auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(units[i])) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(units[i + 1])) << 8);
    };
    const std::size_t whole = units.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < whole; i += 2) {
        const std::uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 2 < whole) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);
    }
    odd = std::string(units.substr(whole));
    return out;
}

// The way back, for text FromUtf16Le made and valid UTF-8 put into it.
std::string ToUtf16Le(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    const auto put = [&](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// Whether s is UTF-8 as a UTF-16 file can hold it: no surrogates, nothing
// overlong.
bool IsUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b < 0xE0) ? 2 : (b >= 0xE0 && b < 0xF0) ? 3
                              : (b >= 0xF0 && b < 0xF5)               ? 4
                                                                      : 0;
        if (n == 0 || i + n > s.size())
            return false;
        std::uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += n;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::int32_t FromTwosComplement(std::uint32_t bits)
{
    if (bits <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return static_cast<std::int32_t>(bits);
    // The detour through 64 bits keeps the subtraction in range: 0xFFFFFFFF becomes 4294967295 -
    // 4294967296 = -1.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - (std::int64_t{1} << 32));
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key)
{
    if (IsUtf16Le(text)) {
        std::string odd;
        return FindValue(FromUtf16Le(text.substr(kUtf16LeBom.size()), odd), section, key);
    }
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty())
        return std::nullopt;

    LineReader lines(text, ContentStart(text));
    bool inSection = false;
    Line line;
    while (lines.Next(line)) {
        const ParsedLine parsed = ParseLine(text, line);
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                return std::nullopt;
            inSection = EqualNoCase(parsed.name, section);
        } else if (inSection && parsed.kind == LineKind::Key && EqualNoCase(parsed.name, key)) {
            return CookValue(text.substr(parsed.valueBegin, parsed.valueEnd - parsed.valueBegin));
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    bool negative = false;
    bool hex = false;
    std::size_t i = 0;
    // A bare "0x" is too short for this branch and fails below as decimal at the "x". A sign
    // before "0x" fails the same way; only "$" may follow a sign.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        i = 2;
    } else {
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        if (i < text.size() && text[i] == '$') {
            hex = true;
            ++i;
        }
    }
    // Catches an empty text as well as a lone "+", "-", "$" or "-$".
    if (i == text.size())
        return std::nullopt;

    if (hex) {
        std::uint32_t bits = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            // Above 0x0FFFFFFF the next multiplication would push out the top digit. Testing the
            // value rather than counting digits lets leading zeros through, so "$0000000001" is 1.
            if (digit < 0 || bits > 0x0FFFFFFFu)
                return std::nullopt;
            bits = bits * 16 + static_cast<std::uint32_t>(digit);
        }
        if (negative)
            bits = 0u - bits;
        return FromTwosComplement(bits);
    }

    // The negative side reaches one further: "-2147483648" converts, "2147483648" doesn't.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked after each digit, so magnitude never gets past about 2.2e10 and can't overflow
        // 64 bits, however long the text.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

EditResult SetValue(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    EditResult result;
    result.error = CheckNames(section, key, value);
    if (result.error != EditError::None)
        return result;
    if (IsUtf16Be(text)) {
        result.error = EditError::UnsupportedEncoding;
        return result;
    }
    if (IsUtf16Le(text)) {
        // Edited as UTF-8 and stored back in the file's own form.
        if (!IsUtf8(section) || !IsUtf8(key) || !IsUtf8(value)) {
            result.error = EditError::UnsupportedEncoding;
            return result;
        }
        std::string odd;
        result = SetValue(FromUtf16Le(text.substr(kUtf16LeBom.size()), odd), section, key, value);
        if (result.error == EditError::None)
            result.text = std::string(kUtf16LeBom) + ToUtf16Le(result.text) + odd;
        return result;
    }

    const std::string_view lineBreak = DetectLineBreak(text);
    const std::size_t start = ContentStart(text);
    LineReader lines(text, start);
    bool inSection = false;
    Line anchor;  // the section's last non-blank line so far
    Line line;
    while (lines.Next(line)) {
        const ParsedLine parsed = ParseLine(text, line);
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                break;
            inSection = EqualNoCase(parsed.name, section);
            anchor = line;
            continue;
        }
        if (!inSection)
            continue;
        if (parsed.kind == LineKind::Key && EqualNoCase(parsed.name, key)) {
            std::size_t begin = parsed.valueBegin;
            std::size_t end = parsed.valueEnd;
            if (begin == end)
                begin = end = parsed.afterEquals;
            result.text.reserve(text.size() - (end - begin) + value.size());
            result.text.append(text.substr(0, begin)).append(value).append(text.substr(end));
            return result;
        }
        if (parsed.kind != LineKind::Blank)
            anchor = line;
    }

    std::string newLines;
    std::size_t at = text.size();
    if (inSection) {
        at = anchor.next;
        if (!anchor.HasBreak())
            newLines.append(lineBreak);
        newLines.append(key).append("=").append(value);
        // A lone CR right before an LF that starts the next line would join
        // it into one CR LF break and swallow that (empty) line.
        if (lineBreak == "\r" && at < text.size() && text[at] == '\n')
            newLines.append("\r\n");
        else
            newLines.append(lineBreak);
    } else {
        if (text.size() > start && !IsBreak(text.back()))
            newLines.append(lineBreak);
        newLines.append("[").append(section).append("]").append(lineBreak);
        newLines.append(key).append("=").append(value).append(lineBreak);
    }
    result.text.reserve(text.size() + newLines.size());
    result.text.append(text.substr(0, at)).append(newLines).append(text.substr(at));
    return result;
}

}  // namespace platform::profile
