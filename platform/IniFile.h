#pragma once
// A profile (INI) file: named values in named sections.
//
// The object only remembers the file's name; every call opens, reads or
// replaces the file and lets go of it again, so nothing stays open between
// calls and another program may change the file in between.
//
// Reading never fails: anything that can't be read or converted gives the
// caller's default. Writing changes just the one value and leaves every
// other byte of the file as it was; when the file can't be written it throws
// EIniFileException and the file keeps its former contents.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class EIniFileException : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return FFileName; }

    // The value of key in section, or def when the file, the section or the
    // key is missing. Names match without regard to ASCII case.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // The value as a signed 32-bit integer: decimal, "$" hexadecimal or "0x"
    // hexadecimal; def when it is missing or doesn't convert.
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t def) const;

    // Sets key in section to value, creating the file, the section or the
    // key as needed. Throws EIniFileException when the file can't be written
    // or the names or value can't be stored in a profile file (line breaks,
    // NUL bytes, an empty name, "]" in a section name, "=" in a key name).
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value);
    // Writes the value as decimal text.
    void WriteInteger(const std::string& section, const std::string& key,
                      std::int32_t value);

private:
    std::string FFileName;
};

}  // namespace platform
