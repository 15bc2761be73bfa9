#pragma once
// What must hold for any text, however broken, when a value is looked up or
// set. Shared by the generated-text test and the fuzz target.
#include <string>
#include <string_view>

namespace initest {

// Setting section/key to value in text, then checks:
// - only UTF-16 text is refused;
// - the old text is kept but for one stretch without line breaks (the old
//   value), where the new bytes go;
// - the new value reads back, and every other value reads as before;
// - setting the same value again changes nothing.
// value must read back as itself: no blanks around it, no enclosing quotes,
// no line breaks or NUL, at most 2047 bytes. Returns "" or what broke.
std::string CheckEdit(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// "" when after is before with at most one stretch without line breaks
// replaced by other bytes; else what differs.
std::string CheckOneStretchChanged(std::string_view before, std::string_view after);

// Looks up a few names: no answer holds NUL or is longer than 2047 bytes.
std::string CheckLookups(std::string_view text);

// Printable form of bytes for messages.
std::string Escaped(std::string_view bytes);

}  // namespace initest
