// The profile file on disk: creating, replacing, permissions, links, odd
// things in the file's place, and failed writes that must leave the file as
// it was with no temporary file behind.
#include "IniTestSupport.h"
#include "platform/IniFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::EIniFileException;
using platform::TIniFile;
using Names = std::vector<std::string>;

// Runs TIniFile against real files in a temporary folder and checks three things: the values read,
// the exact bytes on disk and the names left in the folder. Tests that depend on permission bits
// do their reads and writes in a child process running as nobody, because root bypasses those
// bits. The child answers with a string, empty for success; the parent skips the test if the
// answer starts with kSkip, and otherwise inspects the file itself. Many tests start from this
// text, where Top is 1 and Left is 2.
const std::string kOld = "; kept\n[Pos]\nTop=1\nLeft=2\n";

// Writes Top and reports "" only when that throws EIniFileException.
std::string WriteMustFail(TIniFile& ini)
{
    // The result is a string because this runs inside RunInChild, where a failed GoogleTest check
    // would stay in the child. Another exception type isn't caught here, and RunInChild reports it
    // as "threw ...".
    try {
        ini.WriteInteger("Pos", "Top", 566);
    } catch (const EIniFileException&) {
        return "";
    }
    return "the write did not fail";
}

// For use in the test process itself; in a child, WriteMustFail takes its place.
void ExpectWriteFails(TIniFile& ini)
{
    EXPECT_THROW(ini.WriteInteger("Pos", "Top", 566), EIniFileException) << ini.FileName();
}

TEST(IniFile, NewFileHoldsSectionThenTopThenLeft)
{
    initest::TempDir dir;
    TIniFile ini(dir / "glimmet.ini");
    EXPECT_EQ(ini.FileName(), dir / "glimmet.ini");
    ini.WriteInteger("Pos", "Top", 566);
    ini.WriteInteger("Pos", "Left", 841);
    EXPECT_EQ(initest::ReadBytes(dir / "glimmet.ini"), "[Pos]\nTop=566\nLeft=841\n");
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, IntegersSurviveTheRoundTrip)
{
    initest::TempDir dir;
    TIniFile ini(dir / "glimmet.ini");
    // The default of 7 is not in this list, so a value that failed to come back would show. The
    // maximum is written last, and the final file holds it on a single line: each write replaced
    // the one before.
    for (const std::int32_t value : {0, -500, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()}) {
        ini.WriteInteger("Pos", "Left", value);
        EXPECT_EQ(ini.ReadInteger("Pos", "Left", 7), value);
    }
    EXPECT_EQ(initest::ReadBytes(dir / "glimmet.ini"), "[Pos]\nLeft=2147483647\n");
}

TEST(IniFile, ExistingFileChangesOnlyTheValue)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // Names match without regard to case, so [pos] and TOP are the ones edited, and the spaces
    // around the value stay. Left is new: it goes after junk, the section's last line with text,
    // and before the blank line, with the file's own CRLF. The last line keeps its missing line
    // break.
    initest::WriteBytes(path, "[Other]\r\nx = 1\r\n[pos]\r\n  TOP = 1 \r\njunk\r\n\r\n[Last]\r\ny=2");
    TIniFile ini(path);
    ini.WriteInteger("Pos", "Top", -500);
    ini.WriteInteger("Pos", "Left", 841);
    EXPECT_EQ(initest::ReadBytes(path),
              "[Other]\r\nx = 1\r\n[pos]\r\n  TOP = -500 \r\njunk\r\nLeft=841\r\n\r\n[Last]\r\ny=2");
}

// The form Windows' own profile routines keep as Unicode.
TEST(IniFile, Utf16LeFileIsReadAndStoredBackInItsForm)
{
    using namespace std::string_literals;
    // Puts a zero byte after each character, which gives UTF-16LE for ASCII only: "Top" becomes T
    // 0 o 0 p 0.
    const auto u16 = [](std::string_view ascii) {
        std::string out;
        for (const char c : ascii)
            out.append({c, '\0'});
        return out;
    };
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // "[Größe]" as another section: kept unit for unit.
    const std::string other = u16("[Gr") + "\xF6\x00\xDF\x00"s + u16("e]\r\nx=1\r\n");
    // FF FE is the little-endian byte order mark; the text after it has two bytes to each
    // character.
    initest::WriteBytes(path, "\xFF\xFE" + other + u16("[Pos]\r\nTop=-500\r\nLeft=20\r\n"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 0), -500);
    EXPECT_EQ(ini.ReadInteger("Pos", "Left", 0), 20);
    // The caller passes names in UTF-8, so C3 B6 has to match the stored unit F6 00. The literal
    // is split before the e because e is a hex digit and would otherwise be read as part of the
    // \x9F escape.
    EXPECT_EQ(ini.ReadString("Gr\xC3\xB6\xC3\x9F" "e", "x", ""), "1");
    ini.WriteIntegers("Pos", {{"Top", 566}, {"Left", 841}});
    // [View] doesn't exist yet, so this also checks that an added section gets UTF-16 and CRLF
    // like the rest.
    ini.WriteInteger("View", "Zoom", 1);
    EXPECT_EQ(initest::ReadBytes(path),
              "\xFF\xFE" + other + u16("[Pos]\r\nTop=566\r\nLeft=841\r\n[View]\r\nZoom=1\r\n"));
}

TEST(IniFile, ReadingNeverCreatesTheFile)
{
    initest::TempDir dir;
    const TIniFile ini(dir / "glimmet.ini");
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 9), 9);
    EXPECT_EQ(ini.ReadString("Pos", "Top", "none"), "none");
    EXPECT_EQ(dir.Entries(), Names{});
}

TEST(IniFile, NamesAndValuesAProfileCantHoldAreRefused)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    TIniFile ini(path);
    // Stored as they are, these would read back as something else: the line break would start a
    // new section [Evil], the ] would end the section name after P, and the = would end the key
    // after T.
    EXPECT_THROW(ini.WriteString("Pos", "Top", "1\n[Evil]"), EIniFileException);
    EXPECT_THROW(ini.WriteString("P]s", "Top", "1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("Pos", "T=p", "1"), EIniFileException);
    EXPECT_EQ(initest::ReadBytes(path), kOld);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, PermissionBitsKept)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    // chmod ignores the umask, so the file has exactly these bits. A replacement that simply took
    // the mode of a new file would lose some of them, such as the write bits for others in 0777
    // under a umask of 022.
    for (const unsigned mode : {0640u, 0604u, 0600u, 0777u}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        TIniFile(path).WriteInteger("Pos", "Top", 566);
        EXPECT_EQ(initest::ModeOf(path), mode) << std::oct << mode;
    }
}

TEST(IniFile, NewFileModeFollowsUmask)
{
    initest::TempDir dir;
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
    // whole process, so it is put back before the check.
    const mode_t saved = ::umask(027);
    TIniFile(dir / "glimmet.ini").WriteInteger("Pos", "Top", 566);
    ::umask(saved);
    EXPECT_EQ(initest::ModeOf(dir / "glimmet.ini"), 0640u);
}

TEST(IniFile, OwnerKeptWhenRootRewrites)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand files to another user";
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    // A replacement file made by root would belong to root, so the store has to carry owner and
    // group over.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    TIniFile(path).WriteInteger("Pos", "Top", 566);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST(IniFile, ReadOnlyFileInWritableFolderIsNotReplaced)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Anyone may create files here, so rename() alone would overwrite it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);

    const std::string answer = initest::RunInChild(
        [&] {
            TIniFile ini(path);
            // Both returns must have the same type for the lambda's return type to be deduced,
            // hence the explicit std::string.
            if (ini.ReadInteger("Pos", "Top", 9) != 1)
                return std::string("the read-only file was not read");
            return WriteMustFail(ini);
        },
        true);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (answer.rfind(initest::kSkip, 0) == 0)
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), kOld);
    EXPECT_EQ(initest::ModeOf(path), 0444u);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, WritableFileInReadOnlyFolderIsReadAndWritten)
{
    // No new file can go beside it, so it is written in place.
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // This comes after the file is made: in a folder without write permission an ordinary user
    // can't create one.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);

    const std::string answer = initest::RunInChild(
        [&] {
            TIniFile ini(path);
            if (ini.ReadInteger("Pos", "Left", 9) != 2)
                return std::string("the file was not read");
            ini.WriteInteger("Pos", "Top", 566);
            return std::string();
        },
        true);
    if (answer.rfind(initest::kSkip, 0) == 0)
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), "; kept\n[Pos]\nTop=566\nLeft=2\n");
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, NoFileInReadOnlyFolderIsNotCreated)
{
    initest::TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const std::string answer = initest::RunInChild(
        [&] {
            TIniFile ini(dir / "glimmet.ini");
            return WriteMustFail(ini);
        },
        true);
    if (answer.rfind(initest::kSkip, 0) == 0)
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(dir.Entries(), Names{});
}

TEST(IniFile, UnreadableFileIsNotReplaced)
{
    // Its contents can't be carried over, so replacing it would lose them.
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0222), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);

    const std::string answer = initest::RunInChild(
        [&] {
            TIniFile ini(path);
            // kOld holds Top=1, so 9 can only be the default.
            if (ini.ReadInteger("Pos", "Top", 9) != 9)
                return std::string("an unreadable file gave a value");
            return WriteMustFail(ini);
        },
        true);
    if (answer.rfind(initest::kSkip, 0) == 0)
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), kOld);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, MissingFolderIsAFailedWrite)
{
    initest::TempDir dir;
    // The folder "gone" is never made, and the empty listing below shows that the write doesn't
    // make it either.
    TIniFile ini(dir / "gone/glimmet.ini");
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 9), 9);
    ExpectWriteFails(ini);
    EXPECT_EQ(dir.Entries(), Names{});
}

TEST(IniFile, DirectoryInThePlaceOfTheFile)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // Linux lets a directory be opened for reading and fails only at the read, so a successful
    // open doesn't prove there is a file to parse.
    fs::create_directory(path);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 9), 9);
    EXPECT_EQ(ini.ReadString("Pos", "Top", "none"), "none");
    ExpectWriteFails(ini);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, FifoInThePlaceOfTheFileNeitherBlocksNorIsReplaced)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // A plain open of a FIFO for reading waits until someone opens it for writing, and nobody does
    // here, so a blocking open would hang the test. rename() would replace a FIFO without
    // complaint, hence the check that it is still one.
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 9), 9);
    ExpectWriteFails(ini);
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, LinkToAFileIsReadAndItsTargetWritten)
{
    initest::TempDir dir;
    fs::create_directory(dir / "real");
    const std::string target = dir / "real/settings.ini";
    const std::string link = dir / "glimmet.ini";
    initest::WriteBytes(target, kOld);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The target is relative to the link's folder, not to the working directory. Renaming a new
    // file over the link would turn it into a plain file and leave the target old, so the store
    // has to work on the target and its folder.
    fs::create_symlink("real/settings.ini", link);

    TIniFile ini(link);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 9), 1);
    ini.WriteInteger("Pos", "Top", 566);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/settings.ini");
    EXPECT_EQ(initest::ReadBytes(target), "; kept\n[Pos]\nTop=566\nLeft=2\n");
    EXPECT_EQ(initest::ModeOf(target), 0640u);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(dir.Entries(), (Names{"glimmet.ini", "real"}));
    EXPECT_EQ(initest::ListFolder(dir / "real"), Names{"settings.ini"});
}

TEST(IniFile, DanglingLinkIsAFailedWrite)
{
    initest::TempDir dir;
    const std::string link = dir / "glimmet.ini";
    fs::create_symlink("missing.ini", link);

    TIniFile ini(link);
    EXPECT_EQ(ini.ReadInteger("Pos", "Top", 9), 9);
    ExpectWriteFails(ini);
    EXPECT_TRUE(fs::is_symlink(link));
    // Writing through the link must not create its missing target.
    EXPECT_FALSE(initest::Exists(dir / "missing.ini"));
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, FullDiskLeavesTheOldFileWhole)
{
    // A file size limit makes the write of the new text fail partway, as a
    // full disk would.
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    // The padding brings the file to 127 bytes, well past the limit of 64 set below, so the new
    // text can't be written whole.
    const std::string old = kOld + std::string(100, ';') + "\n";
    initest::WriteBytes(path, old);

    const std::string answer = initest::RunInChild(
        [&] {
            // Going past the limit raises SIGXFSZ, which kills the process by default; when it is
            // ignored, the write fails with an error instead. Signal and limit are set in the
            // child so that they don't affect later tests.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, 64};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return initest::kSkip + "can't limit the file size";
            TIniFile ini(path);
            return WriteMustFail(ini);
        },
        false);
    if (answer.rfind(initest::kSkip, 0) == 0)
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), old);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(IniFile, NoDescriptorLeftOpen)
{
    const std::string fds = "/proc/self/fd";
    if (!fs::is_directory(fds))
        GTEST_SKIP() << "no " << fds << " to count open descriptors in";
    initest::TempDir dir;
    initest::WriteBytes(dir / "glimmet.ini", kOld);
    fs::create_directory(dir / "folder.ini");
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0666), 0);
    fs::create_symlink("missing.ini", dir / "dangling.ini");
    initest::WriteSparse(dir / "huge.ini", 100'000'000, "\n");

    // Listing the folder needs a descriptor of its own, which is in both counts and so cancels
    // out.
    const auto countOpen = [&] { return initest::ListFolder(fds).size(); };
    const std::size_t before = countOpen();
    for (const char* name : {"glimmet.ini", "new.ini", "folder.ini", "fifo.ini", "dangling.ini", "huge.ini",
                             "gone/x.ini"}) {
        TIniFile ini(dir / name);
        ini.ReadInteger("Pos", "Top", 0);
        ini.ReadString("Pos", "Top", "");
        try {
            // Where this write succeeds, the next one is refused for its line break, so the same
            // file goes through success and failure. Where it throws, the second write isn't
            // reached. The exception is swallowed because only the descriptor count matters here.
            ini.WriteInteger("Pos", "Top", 566);
            ini.WriteString("Pos", "Top", "bad\nvalue");
        } catch (const EIniFileException&) {
        }
    }
    EXPECT_EQ(countOpen(), before);
}

TEST(IniFile, ChildChecksReportTheirAnswers)
{
    // The child-process checks above only mean something if a failing
    // check really comes back as a failure.
    EXPECT_EQ(initest::RunInChild([] { return std::string("wrong"); }, false), "wrong");
    EXPECT_EQ(initest::RunInChild([] { return std::string(); }, false), "");
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_EQ(initest::RunInChild([]() -> std::string { throw std::runtime_error("boom"); }, false),
              "threw boom");
    EXPECT_EQ(initest::RunInChild([]() -> std::string { std::abort(); }, false),
              "child died of signal " + std::to_string(SIGABRT));
}

}  // namespace
