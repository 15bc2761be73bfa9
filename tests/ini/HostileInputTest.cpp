// Files no editor would write: garbage, NUL bytes, huge counts of sections,
// keys, lines and bytes. Reading gives the right value or the default;
// writing gives a file with every other byte kept, or the exception with the
// file untouched. Never a crash, a hang or a cut file.
#include "IniTestSupport.h"
#include "ProfileProperties.h"
#include "platform/IniFile.h"
#include "platform/common/ProfileText.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using platform::EIniFileException;
using platform::TIniFile;
using Names = std::vector<std::string>;

// Feeds malformed and oversized profile texts to TIniFile through one table-driven test, then
// tries files around the size limit. Each row builds its bytes, stores them in a fresh folder,
// reads, writes Top=566 and compares the file with the bytes still in memory. The row says what
// the first read must give and whether the write must throw. Where nothing may be found the read
// must return 4242, which no row lists as a found value.
constexpr std::int32_t kDefault = 4242;

enum class Write { Done, Refused };

struct HostileCase {
    std::string name;
    std::string (*make)();  // built only when the case runs
    // Empty when the read must fall back to kDefault: no Top is found under [Pos], or its text
    // isn't a 32-bit integer.
    std::optional<std::int32_t> top;
    Write write;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in HostileCase's
// namespace; without it a failing case prints as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// times must not be negative: the cast would make it a huge size and reserve would throw. 500,000
// pieces of 4 bytes reserve 2,000,000 bytes in one go.
std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Section i holds Top=i, so [S9] gives the test a neighbour with a known Top of 9. [Pos] comes
// last, so finding its 5 means getting past 10,000 other sections.
std::string ManySections(bool withPos)
{
    std::string out;
    for (int i = 0; i < 10000; ++i)
        out += "[S" + std::to_string(i) + "]\nTop=" + std::to_string(i) + "\nLeft=1\n";
    return withPos ? out + "[Pos]\nTop=5\n" : out;
}

// The first of several equal sections counts: the row expects 0, not the 9999 of the last one.
std::string NumberedPosSections()
{
    std::string out;
    for (int i = 0; i < 10000; ++i)
        out += "[Pos]\nTop=" + std::to_string(i) + "\n";
    return out;
}

// Likewise for equal keys: the values run from 100 to 10099 and the row expects 100.
std::string NumberedTopKeys()
{
    std::string out = "[Pos]\n";
    for (int i = 0; i < 10000; ++i)
        out += "Top=" + std::to_string(i + 100) + "\n";
    return out;
}

// The s suffix keeps embedded NUL bytes; without it the string would end at the first one. An
// octal escape takes at most three digits, so \0005 is a NUL followed by the character 5. A
// megabyte of ones overflows 32 bits and Top==2 has the value =2, so both rows expect the default.
// Only the big-endian row expects its write to be refused.
const HostileCase kHostileCases[] = {
    {"empty", [] { return ""s; }, std::nullopt, Write::Done},
    {"only_line_breaks", [] { return "\r\n\r\r\n\n\n\r"s; }, std::nullopt, Write::Done},
    {"binary_garbage", [] { return initest::ScrambledBytes(65536, 1); }, std::nullopt, Write::Done},
    {"binary_garbage_then_section",
     [] { return initest::ScrambledBytes(65536, 2) + "\n[Pos]\nTop=5\n"; }, 5, Write::Done},
    {"nul_bytes_only", [] { return std::string(4096, '\0'); }, std::nullopt, Write::Done},
    {"nul_bytes_around_section", [] { return "\0\0\0\n[Pos]\0\nTop=5\0\0\n\0"s; }, 5, Write::Done},
    {"control_bytes_before_names", [] { return "\x01[Pos]\n[Pos]\x7f\n\x1bTop=1\n"s; }, std::nullopt,
     Write::Done},
    {"ten_thousand_sections_pos_last", [] { return ManySections(true); }, 5, Write::Done},
    {"ten_thousand_sections_no_pos", [] { return ManySections(false); }, std::nullopt, Write::Done},
    {"ten_thousand_duplicate_pos_sections", NumberedPosSections, 0, Write::Done},
    {"ten_thousand_duplicate_top_keys", NumberedTopKeys, 100, Write::Done},
    {"megabyte_line", [] { return std::string(1 << 20, 'x'); }, std::nullopt, Write::Done},
    {"megabyte_value", [] { return "[Pos]\nTop=" + std::string(1 << 20, '1'); }, std::nullopt,
     Write::Done},
    {"half_million_cr_only_lines", [] { return "[Pos]\r" + Repeat("k=v\r", 500000); }, std::nullopt,
     Write::Done},
    {"million_blank_lines", [] { return std::string(1000000, '\n') + "[Pos]\nTop=5"; }, 5, Write::Done},
    {"mixed_endings_everywhere", [] { return "[A]\r\n\r\r\n[Pos]\n\rTop=5\r\n\n\r"s; }, 5, Write::Done},
    {"bracket_storm", [] { return "[[[[[[\n]]]]]\n[\n]\n[Pos\n[]\nTop=1\n"s; }, std::nullopt, Write::Done},
    {"equals_storm", [] { return "====\n[Pos]\n==\n=Top=1\nTop==2\n"s; }, std::nullopt, Write::Done},
    {"utf8_mark_then_garbage",
     [] { return "\xEF\xBB\xBF" + initest::ScrambledBytes(4096, 3); }, std::nullopt, Write::Done},
    {"utf16_le_text", [] { return "\xFF\xFE[\0P\0o\0s\0]\0\r\0\n\0"s; }, std::nullopt, Write::Done},
    {"utf16_le_odd_length", [] { return "\xFF\xFE[\0P\0o\0s\0]\0\n\0T\0o\0p\0=\0005\0\n"s; }, 5, Write::Done},
    {"utf16_be_text", [] { return "\xFE\xFF\0[\0P\0o\0s\0]\0\r\0\n"s; }, std::nullopt, Write::Refused},
};

class Hostile : public testing::TestWithParam<HostileCase> {};

// The table doesn't say what Left or [S9] holds, so both are read before the write and must read
// the same after it.
TEST_P(Hostile, ReadsAndWritesSafely)
{
    const HostileCase& c = GetParam();
    const std::string before = c.make();
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, before);
    TIniFile ini(path);

    initest::ExpectCase(c.name, "Top before writing", c.top.value_or(kDefault), ini.ReadInteger("Pos", "Top", kDefault));
    const std::string leftBefore = ini.ReadString("Pos", "Left", "<none>");
    const std::string otherBefore = ini.ReadString("S9", "Top", "<none>");

    bool refused = false;
    try {
        ini.WriteInteger("Pos", "Top", 566);
    } catch (const EIniFileException&) {
        refused = true;
    }
    initest::ExpectCase(c.name, "write refused", c.write == Write::Refused, refused);
    initest::ExpectCase(c.name, "folder holds only the file", Names{"glimmet.ini"}, dir.Entries());

    const std::string after = initest::ReadBytes(path);
    if (refused) {
        // Compared as a bool, so that a mismatch doesn't print a megabyte of bytes.
        initest::ExpectCase(c.name, "file untouched", true, after == before);
        return;
    }
    initest::ExpectCase(c.name, "other bytes kept", "", initest::CheckOneStretchChanged(before, after));
    initest::ExpectCase(c.name, "Top after writing", 566, ini.ReadInteger("Pos", "Top", kDefault));
    initest::ExpectCase(c.name, "Left after writing", leftBefore, ini.ReadString("Pos", "Left", "<none>"));
    initest::ExpectCase(c.name, "other section after writing", otherBefore, ini.ReadString("S9", "Top", "<none>"));
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Hostile, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Files past the size limit are not read, and never replaced: their bytes
// can't all be carried over. Holes keep these files off the disk.
const std::string kTail = "\n[Pos]\nTop=5\n";

// The file ends in a valid [Pos] with Top=5, so getting 4242 shows the tail wasn't used. Size and
// tail stand in for comparing all 100,000,000 bytes.
TEST(HugeFile, HundredMegabytesReadAsMissingAndAreNotReplaced)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    const std::uint64_t size = 100'000'000;
    initest::WriteSparse(path, size, kTail);

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", kDefault), kDefault);
    EXPECT_THROW(ini.WriteInteger("Pos", "Top", 566), EIniFileException);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(initest::ReadTail(path, kTail.size()), kTail);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(HugeFile, OneByteOverTheLimitReadsAsMissing)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // Together with the next test this pins the limit as inclusive.
    initest::WriteSparse(path, platform::profile::kMaxFileSize + 1, kTail);
    EXPECT_EQ(TIniFile(path).ReadInteger("Pos", "Top", kDefault), kDefault);
}

TEST(HugeFile, AtTheLimitIsReadAndEditedWhole)
{
    initest::TempDir dir;
    // Widened before multiplying, so the product is computed in 64 bits. The file starts as a
    // hole, but its edited text can take real blocks.
    const std::uint64_t needed = 4 * std::uint64_t{platform::profile::kMaxFileSize};
    if (initest::FreeSpace(dir.Path()) < needed)
        GTEST_SKIP() << "needs " << needed / (1024 * 1024) << " MiB free in " << dir.Path();
    const std::string path = dir / "glimmet.ini";
    initest::WriteSparse(path, platform::profile::kMaxFileSize, kTail);

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", kDefault), 5);
    ini.WriteInteger("Pos", "Top", 566);

    const std::string bytes = initest::ReadBytes(path);
    const std::string expected =
        std::string(platform::profile::kMaxFileSize - kTail.size(), '\0') + "\n[Pos]\nTop=566\n";
    EXPECT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected) << "the edited file differs from the old one beyond the value";
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

}  // namespace
