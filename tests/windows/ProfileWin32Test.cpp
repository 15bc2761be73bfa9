// The profile file, the position store and the executable's folder through
// the real Win32 calls: GetPrivateProfileStringW, WritePrivateProfileStringW
// and GetModuleFileNameW, with wide, long and non-ASCII paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PositionStore.h"
#include "platform/ExecutablePath.h"
#include "platform/IniFile.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win.h"

#include <winioctl.h>

namespace {

using platform::EIniFileException;
using platform::TIniFile;
using platform::win32::Narrow;
using platform::win32::Widen;

// Every path below goes through its "\\?\" form, so that folders longer
// than MAX_PATH can be made, filled and removed.
std::wstring Long(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path; }

// Works depth first, because RemoveDirectoryW takes only empty folders. Failures are ignored, so a
// folder that is already gone does no harm.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(Long(path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // The listing also names the folder itself and its parent, which aren't contents to
            // delete.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                ::DeleteFileW(Long(child).c_str());
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(Long(path).c_str());
}

// A fresh folder under the temporary folder, removed with what it holds.
class TempFolder {
public:
    // Takes a relative path with backslashes and makes its folders one level at a time, since
    // CreateDirectoryW doesn't make missing parents.
    explicit TempFolder(const std::wstring& below = L"") {
        wchar_t temp[MAX_PATH + 1];
        // The path returned ends with a backslash, and n leaves out the terminating null, so the
        // name can be appended directly.
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
        // The process id keeps parallel runs apart, the count keeps the folders of one run apart.
        static int count = 0;
        root_ = std::wstring(temp, n) + L"glimmet-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++count);
        // From here path_ goes down to the deepest folder while root_ stays at the top, so that
        // the destructor removes every level.
        path_ = root_;
        ::CreateDirectoryW(Long(path_).c_str(), nullptr);
        std::size_t start = 0;
        // With "a\b" the first round finds the separator at 1, makes "a" and goes on at 2. The
        // second finds none, so substr takes the rest, "b", and start moves to the end.
        while (start < below.size()) {
            const std::size_t end = below.find(L'\\', start);
            path_ += L"\\" + below.substr(start, end - start);
            // An EXPECT, because the ASSERT macros return from the function and can't be used in a
            // constructor.
            EXPECT_TRUE(::CreateDirectoryW(Long(path_).c_str(), nullptr)) << Narrow(path_);
            start = end == std::wstring::npos ? below.size() : end + 1;
        }
    }
    ~TempFolder() { RemoveTree(root_); }
    // A copy would remove the same folder when it is destroyed, while the other one still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    // A file in the folder, as the program names it: UTF-8.
    std::string operator/(const std::wstring& name) const { return Narrow(path_ + L"\\" + name); }

private:
    std::wstring root_;
    std::wstring path_;
};

// Gives the raw bytes, with no change to line ends or encoding. "<missing>" comes back for any
// file that can't be opened, not only for one that isn't there.
std::string ReadBytes(const std::string& path) {
    HANDLE f = ::CreateFileW(Long(Widen(path)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // A read that succeeds with 0 bytes is the end of the file.
    while (::ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(f);
    return bytes;
}

// Replaces the whole file. The ASSERT needs a function returning void, and it leaves only this
// helper: the calling test goes on. The handle shares nothing, so it is closed here before the
// profile calls open the file.
void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE f = ::CreateFileW(Long(Widen(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(f);
}

// The file's lines, whatever they end with. The system rewrites the whole
// file on a write, so only lines and their order are compared.
std::vector<std::string> Lines(const std::string& bytes) {
    // Carriage returns and empty lines are dropped: "a\r\n\r\nb" gives "a" and "b".
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without a line end counts too.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

using Names = std::vector<std::string>;

// The default of 7 is no case's real value, so a 7 means the text was refused. Decimals have to
// fit 32 signed bits: -2147483648 is read, 2147483648 isn't. Hex may fill all 32 bits, so
// $FFFFFFFF comes out as -1.
TEST(ProfileWin32, ReadsEachValueForm) {
    struct Case {
        const char* name;
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"decimal", "841", 841},
        {"negative", "-500", -500},
        {"int-min", "-2147483648", INT_MIN},
        {"dollar-hex", "$1F", 31},
        {"0x-hex", "0x1F", 31},
        {"0X-hex-lower-digits", "0X1f", 31},
        {"dollar-all-ones-is-minus-one", "$FFFFFFFF", -1},
        {"letters", "abc", 7},
        {"empty", "", 7},
        {"beyond-32-bits", "2147483648", 7},
        {"bare-0x", "0x", 7},
        {"blanks-around-are-the-systems-to-drop", "  12  ", 12},
    };
    TempFolder dir;
    const std::string path = dir / L"glimmet.ini";
    for (const Case& c : cases) {
        WriteBytes(path, std::string("[Pos]\r\nLeft=") + c.text + "\r\n");
        EXPECT_EQ(TIniFile(path).ReadInteger("Pos", "Left", 7), c.expected) << "case " << c.name;
    }
    // Names match without regard to case; what isn't there gives the default.
    WriteBytes(path, "[pos]\r\nleft=5\r\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("Pos", "Left", 7), 5);
    EXPECT_EQ(TIniFile(path).ReadInteger("Pos", "Top", 7), 7);
    EXPECT_EQ(TIniFile(path).ReadInteger("Other", "Left", 7), 7);
    EXPECT_EQ(TIniFile(dir / L"missing.ini").ReadInteger("Pos", "Left", 7), 7);
    // ReadBytes can tell an absent file from an empty one, which would give an empty string.
    EXPECT_EQ(ReadBytes(dir / L"missing.ini"), "<missing>") << "reading made the file";
}

TEST(ProfileWin32, StoreMakesSectionThenTopThenLeft) {
    TempFolder dir;
    const std::string path = dir / L"glimmet.ini";
    // The position is given as top, then left. Both are read back with a default of 0, so a value
    // that wasn't found would show.
    core::StorePosition(path, {566, 841});
    EXPECT_EQ(Lines(ReadBytes(path)), (Names{"[Pos]", "Top=566", "Left=841"}));
    EXPECT_EQ(core::ReadTop(path, 0, 768), 566);
    EXPECT_EQ(core::ReadLeft(path, 0, 1024), 841);
}

TEST(ProfileWin32, StoreKeepsTheRestOfTheFileInItsOrder) {
    TempFolder dir;
    const std::string path = dir / L"glimmet.ini";
    WriteBytes(path, "; kept\r\n[Other]\r\nKey=v\r\n\r\n[POS]\r\nleft=1\r\nTop=2\r\nExtra=x\r\n[Last]\r\nA=b\r\n");
    // Both keys are replaced where they stand. "[POS]" and "left" are matched without regard to
    // case and keep their spelling, and left stays ahead of Top although a new section gets Top
    // first.
    core::StorePosition(path, {-500, 2000});
    EXPECT_EQ(Lines(ReadBytes(path)),
              (Names{"; kept", "[Other]", "Key=v", "[POS]", "left=2000", "Top=-500", "Extra=x", "[Last]", "A=b"}));
}

TEST(ProfileWin32, FoldersWithNonAsciiNamesAndLongPaths) {
    // Six names of 50 characters with five separators make 305, past MAX_PATH (260) before the
    // temporary folder is even added, while each single name stays within the file system's limit.
    std::wstring deep;
    for (int i = 0; i < 6; ++i)
        deep += (i ? L"\\" : L"") + std::wstring(50, static_cast<wchar_t>(L'a' + i));
    // The second name holds a character that takes two UTF-16 units and four UTF-8 bytes, so it
    // fails if the conversion handles single units only.
    struct Case {
        const char* name;
        std::wstring below;
    } cases[] = {
        {"accents-and-cjk", L"Glimmet \u00dcn\u00efc\u00f8d\u00e9 \u65e5\u672c\u8a9e"},
        {"outside-the-bmp", L"Farben \U0001F3A8"},
        {"longer-than-max-path", deep},
    };
    for (const Case& c : cases) {
        TempFolder dir(c.below);
        const std::string path = dir / L"glimmet.ini";
        // StorePosition gets the path in UTF-8 and without the "\\?\" prefix, so coping with
        // length and characters is left to the code under test.
        ASSERT_NO_THROW(core::StorePosition(path, {12, -34})) << "case " << c.name;
        EXPECT_EQ(Lines(ReadBytes(path)), (Names{"[Pos]", "Top=12", "Left=-34"})) << "case " << c.name;
        EXPECT_EQ(core::ReadTop(path, 0, 768), 12) << "case " << c.name;
        EXPECT_EQ(core::ReadLeft(path, 0, 1024), -34) << "case " << c.name;
    }
}

// Windows' own Unicode form of the file: kept as it is.
TEST(ProfileWin32, Utf16LeFileIsReadAndStoredBackInItsForm) {
    TempFolder dir;
    const std::string path = dir / L"glimmet.ini";
    // Puts the byte order mark FF FE first, then a zero byte after each character. That is right
    // for ASCII only.
    const auto u16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (const char c : ascii)
            out.append({c, '\0'});
        return out;
    };
    WriteBytes(path, u16("[Other]\r\nx=1\r\n[Pos]\r\nTop=-500\r\nLeft=20\r\n"));
    EXPECT_EQ(core::ReadTop(path, 0, 768), -500);
    EXPECT_EQ(core::ReadLeft(path, 0, 1024), 20);
    core::StorePosition(path, {566, 841});
    // Compared byte by byte, not through Lines(), so that the mark, the two-byte characters and
    // the line ends count as well.
    EXPECT_EQ(ReadBytes(path), u16("[Other]\r\nx=1\r\n[Pos]\r\nTop=566\r\nLeft=841\r\n"));
}

// Sparse: no disk space taken. Past the limit the file is neither read
// (the system's routines would read 2 GB for ever) nor written.
TEST(ProfileWin32, FilesTooLargeToBeProfilesAreUnreadableAndKept) {
    TempFolder dir;
    const std::string path = dir / L"glimmet.ini";
    // The leading line break ends whatever filler comes before, so that "[Pos]" starts a line of
    // its own.
    const std::string tail = "\r\n[Pos]\r\nTop=5\r\n";
    // One byte past the 64 MiB limit, and one past 2 GiB, a size that no longer fits a signed
    // 32-bit number.
    for (const unsigned long long size : {64ULL * 1024 * 1024 + 1, 2ULL * 1024 * 1024 * 1024 + 1}) {
        HANDLE f = ::CreateFileW(Long(Widen(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        ::DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
        LARGE_INTEGER at;
        // The tail is 16 bytes, so writing it at size - 16 ends the file at exactly the wanted
        // size. Sparseness is set before this, or the skipped range could take real space.
        at.QuadPart = static_cast<LONGLONG>(size - tail.size());
        ASSERT_TRUE(::SetFilePointerEx(f, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::WriteFile(f, tail.data(), static_cast<DWORD>(tail.size()), &done, nullptr));
        ::CloseHandle(f);
        // The file does say Top=5, which is in range, so getting the default 566 shows that it
        // wasn't read.
        EXPECT_EQ(core::ReadTop(path, 566, 768), 566) << size;
        EXPECT_THROW(core::StorePosition(path, {1, 2}), EIniFileException) << size;
        WIN32_FILE_ATTRIBUTE_DATA a{};
        ASSERT_TRUE(::GetFileAttributesExW(Long(Widen(path)).c_str(), GetFileExInfoStandard, &a));
        // The size comes in two 32-bit halves. The high one is widened before the shift, which
        // would otherwise push its bits out.
        EXPECT_EQ((static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow, size);
    }
    // At the limit it is a profile file still.
    const std::string atLimit = std::string(64 * 1024 * 1024 - tail.size(), ' ') + tail;
    WriteBytes(path, atLimit);
    EXPECT_EQ(core::ReadTop(path, 566, 768), 5);
}

TEST(ProfileWin32, FailedWritesThrowAndLeaveTheFileAlone) {
    TempFolder dir;
    EXPECT_THROW(TIniFile(dir / L"no such folder\\glimmet.ini").WriteInteger("Pos", "Top", 1), EIniFileException);
    EXPECT_THROW(core::StorePosition(dir / L"no such folder\\glimmet.ini", {1, 2}), EIniFileException);

    const std::string path = dir / L"glimmet.ini";
    const std::string before = "[Pos]\r\nTop=1\r\nLeft=2\r\n";
    // Texts that would change the file's structure if written as they are: the line break would
    // add a second "Left" line, and "To=p" would read back as key "To" with value "p=1". The
    // explicit length of 3 keeps the null and the 9 behind it in the string. A section of blanks
    // counts as empty.
    struct Case {
        const char* name;
        std::string section, key, value;
    } cases[] = {
        {"line-break-in-value", "Pos", "Top", "1\r\nLeft=9"},
        {"nul-in-value", "Pos", "Top", std::string("1\0" "9", 3)},
        {"equals-in-key", "Pos", "To=p", "1"},
        {"empty-key", "Pos", "", "1"},
        {"bracket-in-section", "Po]s", "Top", "1"},
        {"empty-section", " ", "Top", "1"},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so that one case's damage can't show up in the next.
        WriteBytes(path, before);
        TIniFile ini(path);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << "case " << c.name;
        EXPECT_EQ(ReadBytes(path), before) << "case " << c.name;
    }
}

TEST(PositionStoreWin32, StoredPlacesAreCheckedAgainstThePrimaryMonitor) {
    // Only the far edges are checked: top 767 stays and 768 gives the default, and likewise left
    // 1023 and 1024. Negative places are kept. Each value is judged alone, so top 2000 falls back
    // to 566 while left 200 stays.
    struct Case {
        const char* name;
        const char* top;
        const char* left;
        std::int32_t expectedTop, expectedLeft;
    } cases[] = {
        {"on-screen", "100", "200", 100, 200},
        {"below-bottom-edge", "2000", "200", 566, 200},
        {"last-row-stays", "767", "1023", 767, 1023},
        {"at-the-edges", "768", "1024", 566, 841},
        {"above-and-left-stay", "-500", "-200", -500, -200},
        {"not-numbers", "x", "abc", 566, 841},
        {"hex-forms", "$1F", "0x1F", 31, 31},
    };
    TempFolder dir;
    const std::string path = dir / L"glimmet.ini";
    // A 135 x 154 window on 1024 x 768 gets 48 pixels to the right and below: 841 + 135 + 48 =
    // 1024 and 566 + 154 + 48 = 768.
    const core::WindowPos def = core::DefaultPosition(1024, 768, 135, 154);
    // The table spells out 566 and 841, so its rows mean something only if the default is just
    // that.
    ASSERT_EQ(def.Top, 566);
    ASSERT_EQ(def.Left, 841);
    for (const Case& c : cases) {
        WriteBytes(path, std::string("[Pos]\r\nTop=") + c.top + "\r\nLeft=" + c.left + "\r\n");
        EXPECT_EQ(core::ReadTop(path, def.Top, 768), c.expectedTop) << "case " << c.name;
        EXPECT_EQ(core::ReadLeft(path, def.Left, 1024), c.expectedLeft) << "case " << c.name;
    }
}

TEST(ExecutablePathWin32, FolderHoldsTheRunningExecutable) {
    // Room for the longest path Windows allows, so the name isn't cut short.
    wchar_t name[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, name, 32768);
    ASSERT_GT(n, 0u);
    const std::string folder = platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    const std::string full = Narrow(std::wstring(name, n));
    // The folder has to be the beginning of the full name, and what follows it may hold no
    // separator: for "C:\t\a.exe" only "C:\t\" passes.
    EXPECT_EQ(full.substr(0, folder.size()), folder);
    EXPECT_EQ(full.find('\\', folder.size()), std::string::npos) << "the folder stops short of the last separator";
}

}  // namespace
