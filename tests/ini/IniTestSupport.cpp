/*
 * Gives the tests folders that clean up after themselves, file reading and writing, snapshots of a
 * file's metadata, and a way to run a check in a forked child. Most helpers stand alone and keep
 * no state. Failures mostly throw std::runtime_error, while a few helpers answer with false, 0 or
 * -1 instead. The child's result travels back to the parent as text through a pipe, where an empty
 * string means success.
 */
#include "IniTestSupport.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace initest {
namespace {

// Used as both user and group id; KeptFileTest.cpp compares the child's effective uid with its own
// constant of the same value, so the two must agree.
constexpr uid_t kNobody = 65534;

[[noreturn]] void Throw(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Closes both ends of a pipe on every path.
class Pipe {
public:
    Pipe()
    {
        if (::pipe(FEnds.data()) != 0)
            Throw("pipe");
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return FEnds[0]; }
    int WriteEnd() const { return FEnds[1]; }
    void CloseRead() { CloseEnd(0); }
    void CloseWrite() { CloseEnd(1); }

private:
    void CloseEnd(int i)
    {
        // The -1 marks an end as closed, so closing early and again in the destructor can't hit a
        // descriptor number that has been reused since.
        if (FEnds[i] >= 0)
            ::close(FEnds[i]);
        FEnds[i] = -1;
    }
    std::array<int, 2> FEnds{-1, -1};
};

// Returns "" without changing anything when not root, so the check then runs as the current user.
std::string BecomeNobody()
{
    if (::geteuid() != 0)
        return "";
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        return kSkip + "can't switch to user nobody: " + std::strerror(errno);
    return "";
}

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "glimmet-ini-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        Throw("mkdtemp");
    FPath = pattern;
}

TempDir::~TempDir()
{
    // A destructor must not throw, so errors are collected here and dropped.
    std::error_code ignored;
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(FPath, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Access is restored before increment steps into the directory, which a mode such as 0
        // would prevent. Links are left out because permissions follows them and would change a
        // target that may lie outside the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(FPath, ignored);
}

std::vector<std::string> TempDir::Entries() const { return ListFolder(FPath); }

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadTail(const std::string& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // With count larger than the file, this seek fails, the read below fails with it, and the
    // function throws instead of returning fewer bytes.
    in.seekg(-static_cast<std::streamoff>(count), std::ios::end);
    std::string bytes(count, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(count)))
        throw std::runtime_error("can't read the end of " + path);
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed write, such as on a full disk, while it can still be
    // reported; the stream's destructor would swallow it. A file that didn't open ends up here
    // too.
    if (!out.flush())
        throw std::runtime_error("can't write " + path);
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        Throw("stat " + path);
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100640
    // becomes 0640.
    return info.st_mode & 07777;
}

void WriteSparse(const std::string& path, std::uint64_t size, const std::string& tail)
{
    {
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
    }
    // Growing the file leaves a hole: size 1000 with a 4-byte tail gives 996 NUL bytes first. The
    // size must be at least the tail's length.
    fs::resize_file(path, size - tail.size());
    // Append mode keeps the hole; opening for plain output would truncate the file to nothing.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    if (!out.flush())
        throw std::runtime_error("can't write " + path);
}

std::string FactsOf(const std::string& path, bool withInode)
{
    struct stat info {};
    // This and the attribute calls below don't follow a final link, so a link is described itself.
    if (::lstat(path.c_str(), &info) != 0)
        Throw("lstat " + path);
    std::ostringstream facts;
    facts << "uid " << info.st_uid << ", gid " << info.st_gid << ", mode " << std::oct << (info.st_mode & 07777)
          << std::dec << ", links " << info.st_nlink;
    if (withInode)
        facts << ", inode " << info.st_ino;
    std::string names(64 * 1024, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    std::vector<std::string> attributes;
    // The list is names each ended by a NUL. For "user.a" and "user.b" size is 14 and at goes 0,
    // 7, 14, then stops. A failed listing gives -1 and adds no attributes.
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        std::string value(64 * 1024, '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        std::ostringstream hex;
        for (ssize_t i = 0; i < got; ++i)
            hex << std::hex << static_cast<int>(static_cast<unsigned char>(value[static_cast<std::size_t>(i)])) << ' ';
        attributes.push_back(name + "=" + hex.str());
    }
    // The system promises no order for the names, and the line is compared as text.
    std::sort(attributes.begin(), attributes.end());
    for (const std::string& a : attributes)
        facts << ", " << a;
    return facts.str();
}

bool SetAttribute(const std::string& path, const std::string& name, const std::string& value)
{
    // Flags of 0 create the attribute or replace it. On failure errno is left for the caller's
    // message.
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A shell killed by a signal, or one that couldn't be started, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint64_t FreeSpace(const std::string& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string RunInChild(const std::function<std::string()>& check, bool asNobody)
{
    Pipe pipe;
    const pid_t child = ::fork();
    if (child < 0)
        Throw("fork");
    if (child == 0) {
        pipe.CloseRead();
        std::string answer;
        // Nothing may escape from here, or the child would carry on through the caller's test code
        // as a second copy of it.
        try {
            answer = asNobody ? BecomeNobody() : "";
            if (answer.empty())
                answer = check();
        } catch (const std::exception& e) {
            answer = std::string("threw ") + e.what();
        } catch (...) {
            answer = "threw something";
        }
        // Leaving by _exit runs no destructors, so the child's copy of a TempDir doesn't delete
        // the folder the parent still needs.
        const ssize_t written = ::write(pipe.WriteEnd(), answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    // The read loop ends only when every write end is closed, the parent's own included.
    pipe.CloseWrite();
    std::string answer;
    char chunk[512];
    // Reading to the end comes before waitpid, since a child with an answer larger than the pipe's
    // buffer would block in write and never exit.
    for (;;) {
        const ssize_t got = ::read(pipe.ReadEnd(), chunk, sizeof chunk);
        if (got > 0)
            answer.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // How the child ended outranks any text received, which may be cut short.
    if (WIFSIGNALED(status))
        return "child died of signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed to report";
    return answer;
}

std::string ScrambledBytes(std::size_t count, std::uint32_t seed)
{
    std::string bytes(count, '\0');
    std::uint32_t state = seed;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte, as the low bits of such a generator repeat after short periods. Seed
        // 0 gives state 1013904223 and a first byte of 60.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace initest
