// Several values stored by one change of the file: the file holds the old
// values or the new ones, never some of each, with another copy writing at
// the same moment and with the writer killed at any moment; and what a
// killed store leaves behind goes at the next store, and nothing else does.
#include "IniTestSupport.h"
#include "platform/IniFile.h"
#include "ProfileProperties.h"
#include "platform/common/ProfileText.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::EIniFileException;
using platform::TIniFile;
using Names = std::vector<std::string>;

const std::string kOld = "; kept\n[Pos]\nTop=1\nLeft=-1\n";

// A child process running body until it returns or is killed.
class Child {
public:
    explicit Child(const std::function<void()>& body)
    {
        FPid = ::fork();
        if (FPid == 0) {
            try {
                body();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
    }
    ~Child()
    {
        if (FPid > 0 && !FDone) {
            ::kill(FPid, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return FPid > 0; }
    bool Running()
    {
        if (FDone)
            return false;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FDone = true;
            FStatus = status;
        }
        return !FDone;
    }
    int Wait()
    {
        while (!FDone) {
            int status = 0;
            if (::waitpid(FPid, &status, 0) == FPid) {
                FDone = true;
                FStatus = status;
            } else if (errno != EINTR) {
                FDone = true;
            }
        }
        return FStatus;
    }
    void Kill() { ::kill(FPid, SIGKILL); }

private:
    pid_t FPid = -1;
    bool FDone = false;
    int FStatus = -1;
};

// Stores the pair (k, -k), so that any file mixing two stores shows it.
void StorePair(const std::string& path, std::int32_t k)
{
    TIniFile(path).WriteIntegers("Pos", {{"Top", k}, {"Left", -k}});
}

// "" when the text holds a pair written as one, else what it holds.
std::string CheckPair(const std::string& text)
{
    const auto top = platform::profile::FindValue(text, "Pos", "Top");
    const auto left = platform::profile::FindValue(text, "Pos", "Left");
    if (top && left && "-" + *top == *left)
        return "";
    return "a mixed file: " + initest::Escaped(text);
}

std::optional<std::string> TryRead(const std::string& path)
{
    try {
        return initest::ReadBytes(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> Leftovers(const initest::TempDir& dir)
{
    std::vector<std::string> found;
    for (const std::string& name : dir.Entries())
        if (name.rfind(".glimmet.ini.", 0) == 0)
            found.push_back(name);
    return found;
}

TEST(OneChange, NewFileHoldsTheSectionAndTheKeysInTheirOrder)
{
    initest::TempDir dir;
    TIniFile ini(dir / "glimmet.ini");
    ini.WriteIntegers("Pos", {{"Top", 566}, {"Left", 841}});
    EXPECT_EQ(initest::ReadBytes(dir / "glimmet.ini"), "[Pos]\nTop=566\nLeft=841\n");
    ini.WriteStrings("Pos", {{"Left", "-5"}, {"Top", "7"}});
    EXPECT_EQ(initest::ReadBytes(dir / "glimmet.ini"), "[Pos]\nTop=7\nLeft=-5\n");
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

TEST(OneChange, AValueThatCantBeStoredStopsTheWholeChange)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteStrings("Pos", {{"Top", "566"}, {"Le=ft", "841"}}), EIniFileException);
    EXPECT_THROW(ini.WriteStrings("Pos", {{"Top", "566"}, {"Left", "8\n41"}}), EIniFileException);
    EXPECT_EQ(initest::ReadBytes(path), kOld);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

// The two ways a store changes the file: a new file renamed over it, or,
// with a second name the rename would cut off, the file written in place.
struct Way {
    const char* name;
    bool hardLinked;
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class OneChangeEachWay : public testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        initest::WriteBytes(Path(), kOld);
        if (GetParam().hardLinked)
            fs::create_hard_link(Path(), FDir / "second.ini");
    }
    std::string Path() const { return FDir / "glimmet.ini"; }
    Names Expected() const
    {
        return GetParam().hardLinked ? Names{"glimmet.ini", "second.ini"} : Names{"glimmet.ini"};
    }

    initest::TempDir FDir;
};

TEST_P(OneChangeEachWay, TwoCopiesStoringAtOnceNeverMix)
{
    const std::string path = Path();
    constexpr int kStores = 150;
    Child first([&] {
        for (int i = 0; i < kStores; ++i)
            StorePair(path, 100000 + i);
    });
    Child second([&] {
        for (int i = 0; i < kStores; ++i)
            StorePair(path, 200000 + i);
    });
    ASSERT_TRUE(first.Started() && second.Started());
    // A replaced file is whole at every moment, so it is read all along.
    // Written in place, a file read in the very instant of the write may
    // show part of it; there the stores themselves must take turns, and
    // the file they leave shows it.
    int reads = 0;
    std::vector<std::string> mixed;
    while (!GetParam().hardLinked && (first.Running() || second.Running())) {
        if (const auto text = TryRead(path); text && !text->empty()) {
            ++reads;
            if (std::string why = CheckPair(*text); !why.empty())
                mixed.push_back(why);
        }
    }
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(mixed.size(), 0u) << "of " << reads << " reads, for example " << (mixed.empty() ? "" : mixed[0]);
    const std::string last = initest::ReadBytes(path);
    EXPECT_EQ(CheckPair(last), "");
    EXPECT_TRUE(last == "; kept\n[Pos]\nTop=100149\nLeft=-100149\n" ||
                last == "; kept\n[Pos]\nTop=200149\nLeft=-200149\n")
        << initest::Escaped(last);
    EXPECT_EQ(FDir.Entries(), Expected());
}

TEST_P(OneChangeEachWay, StoreKilledAtAnyMomentLeavesOldOrNewAndItsLeftoverGoesNextTime)
{
    const std::string path = Path();
    std::size_t mostLeftovers = 0;
    for (int round = 0; round < 40; ++round) {
        Child writer([&] {
            for (std::int32_t k = 2;; ++k)
                StorePair(path, k);
        });
        ASSERT_TRUE(writer.Started());
        // Kill moments spread over a few stores' time.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + 173 * (round % 23)));
        writer.Kill();
        writer.Wait();
        EXPECT_EQ(CheckPair(initest::ReadBytes(path)), "") << "round " << round;
        mostLeftovers = std::max(mostLeftovers, Leftovers(FDir).size());
    }
    RecordProperty("most_leftovers_seen", static_cast<int>(mostLeftovers));
    StorePair(path, 1);
    EXPECT_EQ(FDir.Entries(), Expected());
    // Killed in place between the padded write and the cut, the file keeps
    // blank lines at its end; they read as nothing.
    const std::string last = initest::ReadBytes(path);
    EXPECT_EQ(last.substr(0, kOld.size()), kOld);
    EXPECT_EQ(last.find_first_not_of('\n', kOld.size()), std::string::npos) << initest::Escaped(last);
}

INSTANTIATE_TEST_SUITE_P(Ways, OneChangeEachWay,
                         testing::Values(Way{"replaced", false}, Way{"in_place", true}),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });

// Leftovers are recognised by their exact name, and only this user's
// regular files with one name and no live writer are taken.
TEST(Leftovers, OnlyDeadStoresOwnTemporaryFilesAreRemoved)
{
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    initest::WriteBytes(path, kOld);

    const Names removed = {".glimmet.ini.0123456789.tmp", ".glimmet.ini.abcdefghij.tmp",
                           ".glimmet.ini.zzzzzzzzzz.tmp"};
    for (const std::string& name : removed)
        initest::WriteBytes(dir / name, "[Pos]\nTop=3\n");
    ASSERT_EQ(::chmod((dir / removed[2]).c_str(), 0200), 0);  // killed after taking a write-only mode

    Names kept = {
        ".glimmet.ini.ABCDEFGHIJ.tmp",   // not a name we make
        ".glimmet.ini.012345678.tmp",    // one character short
        ".glimmet.ini.0123456789a.tmp",  // one too many
        ".glimmet.ini.0123456789.tmp~",  // an editor's backup of one
        ".glimmet.ini.01234-6789.tmp",
        "glimmet.ini.0123456789.tmp",
        ".other.ini.0123456789.tmp",
        ".glimmet.ini.0123456789.TMP",
    };
    for (const std::string& name : kept)
        initest::WriteBytes(dir / name, "someone's");
    const std::string folder = ".glimmet.ini.dddddddddd.tmp";
    fs::create_directory(dir / folder);
    const std::string link = ".glimmet.ini.llllllllll.tmp";
    fs::create_symlink("target.txt", dir / link);
    initest::WriteBytes(dir / "target.txt", "a link's target");
    const std::string twoNames = ".glimmet.ini.hhhhhhhhhh.tmp";
    initest::WriteBytes(dir / twoNames, "also elsewhere");
    fs::create_hard_link(dir / twoNames, dir / "elsewhere.txt");
    // A store still writing holds its file's lock.
    const std::string live = ".glimmet.ini.wwwwwwwwww.tmp";
    initest::WriteBytes(dir / live, "being written");
    const int liveFd = ::open((dir / live).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    kept.insert(kept.end(), {folder, link, "target.txt", twoNames, "elsewhere.txt", live, "glimmet.ini"});
    std::string othersFile;
    if (::geteuid() == 0) {
        othersFile = ".glimmet.ini.nnnnnnnnnn.tmp";
        initest::WriteBytes(dir / othersFile, "nobody's");
        ASSERT_EQ(::chown((dir / othersFile).c_str(), 65534, 65534), 0);
        kept.push_back(othersFile);
    }
    std::sort(kept.begin(), kept.end());

    StorePair(path, 7);
    EXPECT_EQ(dir.Entries(), kept);
    EXPECT_EQ(initest::ReadBytes(dir / "target.txt"), "a link's target");
    EXPECT_EQ(initest::ReadBytes(dir / live), "being written");

    ::close(liveFd);  // its writer died: the next store takes it
    StorePair(path, 8);
    kept.erase(std::find(kept.begin(), kept.end(), live));
    EXPECT_EQ(dir.Entries(), kept);
}

TEST(Leftovers, AStoreThatRunsOutOfRoomStillClearsThem)
{
    // Leftovers may be what fills the disk: a store that can't write its
    // own text has cleared them for the next one. A file size limit makes
    // the write fail as a full disk would.
    initest::TempDir dir;
    const std::string path = dir / "glimmet.ini";
    const std::string old = kOld + std::string(100, ';') + "\n";
    initest::WriteBytes(path, old);
    initest::WriteBytes(dir / ".glimmet.ini.0123456789.tmp", "[Pos]\n");
    const std::string answer = initest::RunInChild(
        [&]() -> std::string {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, 64};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return initest::kSkip + "can't limit the file size";
            try {
                StorePair(path, 5);
            } catch (const EIniFileException&) {
                return "";
            }
            return "the store did not fail";
        },
        false);
    if (answer.rfind(initest::kSkip, 0) == 0)
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(initest::ReadBytes(path), old);
    EXPECT_EQ(dir.Entries(), Names{"glimmet.ini"});
}

}  // namespace
