#pragma once
// A profile (INI) file: named values in named sections.
//
// The object only remembers the file's name; every call opens, reads or
// replaces the file and lets go of it again, so nothing stays open between
// calls and another program may change the file in between.
//
// Reading never fails: anything that can't be read or converted gives the
// caller's default. Writing changes just the values given and leaves every
// other byte of the file as it was; one write is one change of the file, so
// it holds all the new values or none of them. When the file can't be
// written it throws EIniFileException and the file keeps its former
// contents.
//
// The file stays the file it was: a link keeps leading to it, and its owner,
// group, mode, ACL and extended attributes stay as they were.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

    // Sets several keys of one section, in the order given, by one change
    // of the file: afterwards it holds every new value or, when this
    // throws, none of them, also when the program dies halfway or another
    // program writes the file at the same moment.
    void WriteStrings(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values);
    // The values as decimal text, by WriteStrings.
    void WriteIntegers(const std::string& section,
                       const std::vector<std::pair<std::string, std::int32_t>>& values)
    {
        std::vector<std::pair<std::string, std::string>> texts;
        texts.reserve(values.size());
        for (const auto& [key, value] : values)
            texts.emplace_back(key, std::to_string(value));
        WriteStrings(section, texts);
    }

private:
    std::string FFileName;
};

}  // namespace platform
