// The executable's folder from the kernel's own link to the running
// program: the bytes the file system holds, whatever they are, through any
// link the program was started by, and never through a text conversion
// that could lose them.
#include "platform/ExecutablePath.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace platform {

namespace {

// Whether name in folder is the running executable itself.
bool IsSelf(int folder, const std::string& name, const struct stat& self)
{
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == self.st_dev && st.st_ino == self.st_ino;
}

// A folder deeper than the kernel spells a path (PATH_MAX): found from the
// name the program was started by, which is relative to the folder it
// started in, and any links that name leads through. The folder is held
// open for the life of the process, and its files are named through the
// kernel's link to that descriptor, which every path call follows.
std::string DeepFolder()
{
    struct stat self {};
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (started == nullptr || ::stat("/proc/self/exe", &self) != 0)
        return {};
    std::string path = started;
    int folder = AT_FDCWD;
    for (int links = 0; links < 40; ++links) {
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const int next = ::openat(folder, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder != AT_FDCWD)
            ::close(folder);
        if (next < 0)
            return {};
        folder = next;
        if (IsSelf(folder, name, self))
            return "/proc/self/fd/" + std::to_string(folder) + "/";
        std::string target(4096, '\0');
        const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            break;
        target.resize(static_cast<std::size_t>(n));
        path = std::move(target);
    }
    if (folder != AT_FDCWD)
        ::close(folder);
    return {};
}

std::string FindFolder()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return errno == ENAMETOOLONG ? DeepFolder() : std::string();
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        if (path.size() > (std::size_t{1} << 20))
            return {};
        path.resize(path.size() * 2);
    }
    // A file deleted while it runs reads as "<path> (deleted)": the mark
    // goes after the file's own name, so the folder is right either way.
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash == std::string::npos)
        return {};
    path.resize(slash + 1);
    return path;
}

}  // namespace

std::string ExecutableFolder()
{
    // Once, at start: the deep form depends on the folder the program
    // started in, and holds a descriptor.
    static const std::string folder = FindFolder();
    return folder;
}

}  // namespace platform
