// A copy of the program in a folder whose path is longer than the kernel
// spells (PATH_MAX): its INI file beside it is still the one it uses.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "IniTestSupport.h"

namespace {

// Everything below fd, by descriptors: paths this deep can't be named.
void RemoveBelow(int fd)
{
    DIR* d = ::fdopendir(::dup(fd));
    if (d == nullptr)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            RemoveBelow(child);
            ::close(child);
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
    ::closedir(d);
}

std::string ReadAt(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

void WriteAt(int folder, const char* name, const std::string& bytes, mode_t mode)
{
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Starts ./name in folder, the user's settings folder at config; what it
// prints.
std::string RunIn(int folder, const char* name, const std::string& config)
{
    int out[2];
    if (::pipe(out) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (::fchdir(folder) == 0)
            ::execl((std::string("./") + name).c_str(), name, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text + "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

TEST(DeepFolder, TheIniBesideTheProgramIsKeptStartedDirectlyOrByALink)
{
    initest::TempDir dir;
    const int root = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    int deep = ::dup(root);
    std::size_t length = dir.Path().size();
    for (int i = 0; length <= PATH_MAX + 200; ++i) {
        const std::string name(200, static_cast<char>('a' + i % 26));
        ASSERT_EQ(::mkdirat(deep, name.c_str(), 0700), 0);
        const int next = ::openat(deep, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(deep);
        deep = next;
        ASSERT_GE(deep, 0);
        length += 1 + name.size();
    }
    WriteAt(deep, "glimmet_probe", initest::ReadBytes(GLIMMET_FOLDER_PROBE), 0755);
    WriteAt(deep, "glimmet.ini", "[Pos]\nTop=41\n", 0644);
    ASSERT_EQ(::mkdirat(deep, "sub", 0700), 0);
    const int sub = ::openat(deep, "sub", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::symlinkat("../glimmet_probe", sub, "glimmet_link"), 0);
    const std::string config = dir / "config";

    EXPECT_EQ(RunIn(deep, "glimmet_probe", config), "41\nexit 0");
    EXPECT_EQ(ReadAt(deep, "glimmet.ini"), "[Pos]\nTop=42\n");
    EXPECT_EQ(RunIn(sub, "glimmet_link", config), "42\nexit 0") << "beside the file the link leads to";
    EXPECT_EQ(ReadAt(deep, "glimmet.ini"), "[Pos]\nTop=43\n");
    EXPECT_EQ(ReadAt(sub, "glimmet.ini"), "<missing>");
    EXPECT_FALSE(initest::Exists(config)) << "nothing in the user's own folder";

    ::close(sub);
    ::close(deep);
    RemoveBelow(root);
    ::close(root);
}
