// A store keeps the file the file it was: its other names, owner, group,
// mode, ACL and extended attributes; it also gets through where a
// replacement can't be made (a folder that takes no new files, a mount
// point, a path at the length limit) as long as the file itself is writable.
#include "IniTestSupport.h"
#include "platform/IniFile.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::EIniFileException;
using platform::TIniFile;
using Names = std::vector<std::string>;

constexpr uid_t kNobody = 65534;
const std::string kOld = "; kept\n[Pos]\nTop=1\nLeft=2\n";
const std::string kNew = "; kept\n[Pos]\nTop=566\nLeft=841\n";

void Store(const std::string& path)
{
    TIniFile(path).WriteIntegers("Pos", {{"Top", 566}, {"Left", 841}});
}

bool IsSkip(const std::string& answer) { return answer.rfind(initest::kSkip, 0) == 0; }

// Prepares the folder and the file at path; "" or why the case can't run.
using Setup = std::function<std::string(const initest::TempDir& dir, const std::string& path)>;

struct KeptCase {
    std::string name;
    Setup setup;
    bool asNobody;   // root may write anything: the case is about someone else
    bool sameInode;  // the file must be written in place
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

std::string Chmod(const std::string& path, mode_t mode)
{
    return ::chmod(path.c_str(), mode) == 0 ? "" : initest::kSkip + "chmod " + path + ": " + std::strerror(errno);
}

std::string Chown(const std::string& path, uid_t uid, gid_t gid)
{
    if (::geteuid() != 0)
        return initest::kSkip + "only root can give files away";
    return ::chown(path.c_str(), uid, gid) == 0 ? "" : initest::kSkip + "chown: " + std::strerror(errno);
}

std::string Attribute(const std::string& path)
{
    return initest::SetAttribute(path, "user.note", "keep me")
               ? ""
               : initest::kSkip + "no user extended attributes here: " + std::strerror(errno);
}

std::string Acl(const std::string& path)
{
    // Mode 640 plus one named user: the group bits now show the ACL's mask.
    if (!Chmod(path, 0640).empty() || initest::Shell("setfacl -m u:daemon:rw '" + path + "' 2>/dev/null") != 0)
        return initest::kSkip + "setfacl (Debian's acl) missing or no ACLs here";
    return "";
}

const KeptCase kKeptCases[] = {
    {"plain_file_mode_640", [](auto&, auto& path) { return Chmod(path, 0640); }, false, false},
    {"acl_with_a_named_user", [](auto&, auto& path) { return Acl(path); }, false, true},
    {"extended_attribute", [](auto&, auto& path) { return Attribute(path); }, false, true},
    {"acl_and_extended_attribute",
     [](auto&, auto& path) {
         const std::string acl = Acl(path);
         return acl.empty() ? Attribute(path) : acl;
     },
     false, true},
    {"hard_link_from_another_folder",
     [](auto& dir, auto& path) {
         fs::create_directory(dir / "other");
         fs::create_hard_link(path, dir / "other/settings.ini");
         return std::string();
     },
     false, true},
    {"root_rewrites_a_file_of_nobody", [](auto&, auto& path) { return Chown(path, kNobody, kNobody); }, false,
     false},
    {"read_only_folder_writable_file",
     [](auto& dir, auto& path) { return Chmod(path, 0666) + Chmod(dir.Path(), 0555); }, true, true},
    {"sticky_folder_file_of_another_user",
     [](auto& dir, auto& path) { return Chmod(path, 0666) + Chmod(dir.Path(), 01777); }, true, true},
    {"group_writable_file_of_another_user",
     [](auto& dir, auto& path) {
         return Chown(path, 0, kNobody) + Chmod(path, 0664) + Chmod(dir.Path(), 0777);
     },
     true, true},
};

class Kept : public testing::TestWithParam<KeptCase> {};

TEST_P(Kept, StoreKeepsWhatTheFileIs)
{
    const KeptCase& c = GetParam();
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    if (const std::string why = c.setup(dir, path); !why.empty())
        GTEST_SKIP() << why;
    const Names entries = dir.Entries();
    const std::string before = initest::FactsOf(path, c.sameInode);

    const std::string answer = initest::RunInChild(
        [&] {
            if (c.asNobody && ::geteuid() != kNobody)
                return initest::kSkip + "needs root, to run the store as nobody";
            Store(path);
            return std::string();
        },
        c.asNobody);
    if (IsSkip(answer))
        GTEST_SKIP() << answer;
    ASSERT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), kNew);
    EXPECT_EQ(initest::FactsOf(path, c.sameInode), before);
    EXPECT_EQ(dir.Entries(), entries) << "a temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Files, Kept, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

TEST(KeptFile, HardLinkedFileHoldsExactlyTheNewTextWhetherLongerOrShorter)
{
    // In place, a shorter text must not leave the old one's tail behind.
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, "[Pos]\r\nTop=1\r\nLeft=2\r\n[Tail]\r\nx=1");
    fs::create_hard_link(path, dir / "second.ini");
    TIniFile ini(path);
    for (const std::int32_t value : {-2147483647 - 1, 7, 123456, 0}) {
        ini.WriteIntegers("Pos", {{"Top", value}, {"Left", value}});
        const std::string text = std::to_string(value);
        EXPECT_EQ(initest::ReadBytes(dir / "second.ini"),
                  "[Pos]\r\nTop=" + text + "\r\nLeft=" + text + "\r\n[Tail]\r\nx=1");
    }
    EXPECT_EQ(dir.Entries(), (Names{"glimmet.ini", "second.ini"}));
}

TEST(KeptFile, ReadOnlyFileIsNotWrittenThroughAHardLinkEither)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    fs::create_hard_link(path, dir / "second.ini");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string answer = initest::RunInChild(
        [&]() -> std::string {
            try {
                Store(path);
            } catch (const EIniFileException&) {
                return "";
            }
            return "the store did not fail";
        },
        true);
    if (IsSkip(answer))
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), kOld);
}

// A file bind-mounted over glimmet.ini can't be renamed over; the store goes
// into the mounted file. The mount lives in a mount namespace of the child's
// own, so nothing outside the test sees it.
TEST(KeptFile, BindMountedFileIsWrittenThrough)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    const std::string source = dir / "mounted.ini";
    initest::WriteBytes(path, "[Pos]\nTop=9\n");  // hidden under the mount
    initest::WriteBytes(source, kOld);
    const std::string answer = initest::RunInChild(
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return initest::kSkip + "can't bind-mount here: " + std::strerror(errno);
            Store(path);
            return std::string(initest::ReadBytes(path) == kNew ? "" : "the mounted file holds something else");
        },
        false);
    if (IsSkip(answer))
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(source), kNew);
    EXPECT_EQ(initest::ReadBytes(path), "[Pos]\nTop=9\n");
    EXPECT_EQ(dir.Entries(), (Names{"glimmet.ini", "mounted.ini"}));
}

// A path so long that a temporary name beside the file would pass the
// system's limit, though the file's own path does not.
TEST(KeptFile, PathAtTheLengthLimitIsStored)
{
    initest::TempDir dir;
    std::string folder = dir.Path();
    const std::string name = "/glimmet.ini";
    while (folder.size() + name.size() < PATH_MAX - 1 - 8) {
        const std::size_t room = PATH_MAX - 1 - name.size() - folder.size() - 1;
        folder += "/" + std::string(std::min<std::size_t>(200, room), 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
    }
    const std::string path = folder + name;
    ASSERT_LE(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
    ASSERT_GT(path.size() + 16, static_cast<std::size_t>(PATH_MAX - 1)) << "a temporary name must not fit";
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "existing file" : "new file");
        if (exists)
            initest::WriteBytes(path, kOld);
        Store(path);
        EXPECT_EQ(initest::ReadBytes(path), exists ? kNew : "[Pos]\nTop=566\nLeft=841\n");
        EXPECT_EQ(initest::ListFolder(folder), Names{"glimmet.ini"});
    }
}

// A full file system: a text that fits the file's own blocks still goes in
// place; one that needs more is refused before anything changes.
TEST(KeptFile, FullFileSystemInPlace)
{
    initest::TempDir dir;
    const std::string mountPoint = dir / "small";
    fs::create_directory(mountPoint);
    const std::string path = mountPoint + "/glimmet.ini";
    const std::string answer = initest::RunInChild(
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0)
                return initest::kSkip + "can't mount a small file system here: " + std::strerror(errno);
            // One page for the file and its second name, one page of filler:
            // the file system is full.
            const std::string old = "[Pos]\nTop=1\nLeft=2\n" + std::string(3000, ';') + "\n";
            initest::WriteBytes(path, old);
            if (::link(path.c_str(), (mountPoint + "/second.ini").c_str()) != 0)
                return std::string("link: ") + std::strerror(errno);
            try {
                initest::WriteBytes(mountPoint + "/filler", std::string(8192, 'x'));
            } catch (const std::exception&) {  // full, as meant
            }
            TIniFile ini(path);
            ini.WriteIntegers("Pos", {{"Top", 566}, {"Left", 841}});
            if (ini.ReadInteger("Pos", "Top", 0) != 566 || ini.ReadInteger("Pos", "Left", 0) != 841)
                return std::string("the store within the file's own page was lost");
            const std::string stored = initest::ReadBytes(path);
            try {
                ini.WriteString("Pos", "Top", std::string(2000, '7'));
                return std::string("a text needing a second page was stored on a full file system");
            } catch (const EIniFileException&) {
            }
            if (initest::ReadBytes(path) != stored)
                return std::string("the refused store changed the file");
            if (initest::ListFolder(mountPoint) != Names{"filler", "glimmet.ini", "second.ini"})
                return std::string("the folder holds other files now");
            return std::string();
        },
        false);
    if (IsSkip(answer))
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

}  // namespace
