// The profile file on POSIX systems: the text rules live in ProfileText,
// this file reads the file and replaces it safely.
//
// Reading takes only regular files of at most profile::kMaxFileSize bytes;
// anything else (a directory, a FIFO, a device, a huge file) reads as
// missing. Writing never edits the file in place: it writes the whole new
// text to a temporary file beside it, flushes it to disk and renames it over
// the old one, so the file is always either the old or the new text. A file
// that can't be read completely is never replaced, since its contents would
// be lost.
#include "platform/IniFile.h"

#include "platform/common/ProfileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

namespace platform {
namespace {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : FFd(fd) {}
    ~FileDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            if (FFd >= 0)
                ::close(FFd);
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }

    // Closes now and tells whether that worked: some file systems report a
    // failed write only here.
    bool Close()
    {
        return ::close(std::exchange(FFd, -1)) == 0;
    }

private:
    int FFd = -1;
};

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

[[noreturn]] void Fail(const std::string& file, const std::string& what, int error = 0)
{
    std::string message = "Profile file \"" + file + "\": " + what;
    if (error != 0)
        message += ": " + std::generic_category().message(error);
    throw EIniFileException(message);
}

FileDescriptor OpenForReading(const std::string& path)
{
    // O_NONBLOCK so that a FIFO in the file's place can't block the open.
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

// The whole file, or nothing when it isn't a regular file, is bigger than
// kMaxFileSize (also if it grows while being read) or can't be read.
std::optional<std::string> ReadAll(int fd, const struct stat& info)
{
    if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) > profile::kMaxFileSize)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        if (bytes.size() + static_cast<std::size_t>(got) > profile::kMaxFileSize)
            return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ReadFileText(const std::string& path)
{
    const FileDescriptor fd = OpenForReading(path);
    struct stat info {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0)
        return std::nullopt;
    return ReadAll(fd.Get(), info);
}

std::optional<std::string> ReadValue(const std::string& path, const std::string& section,
                                     const std::string& key)
{
    const std::optional<std::string> text = ReadFileText(path);
    if (!text)
        return std::nullopt;
    return profile::FindValue(*text, section, key);
}

// The file to replace: a symbolic link's target, so that the link stays a
// link. A link that leads nowhere is refused rather than followed to create
// a file somewhere else.
std::string WriteTarget(const std::string& name)
{
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return name;
        Fail(name, "can't be examined", error);
    }
    if (!S_ISLNK(info.st_mode))
        return name;
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(name.c_str(), nullptr));
    if (!resolved)
        Fail(name, "is a symbolic link to no file", errno);
    return resolved.get();
}

std::string RandomSuffix(const std::string& target)
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    try {
        std::random_device entropy;
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
        std::string suffix(10, '0');
        for (char& c : suffix)
            c = kDigits[pick(entropy)];
        return suffix;
    } catch (const std::exception& e) {  // no source of randomness
        Fail(target, std::string("can't make a temporary file name: ") + e.what());
    }
}

// A new file in a folder, removed again unless Commit() is called.
class TempFile {
public:
    TempFile(const std::string& folderPrefix, const std::string& baseName, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = folderPrefix + "." + baseName + "." + RandomSuffix(folderPrefix + baseName) + ".tmp";
            // The mode goes through the umask, as for any new file.
            FFd = FileDescriptor(::open(FPath.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
            if (FFd.IsOpen())
                return;
            if (errno != EEXIST)
                break;
        }
        const int error = errno;
        FPath.clear();
        Fail(folderPrefix + baseName, "can't create a temporary file beside it", error);
    }
    ~TempFile()
    {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return FPath; }
    FileDescriptor& Fd() { return FFd; }
    void Commit() { FPath.clear(); }

private:
    std::string FPath;
    FileDescriptor FFd;
};

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Makes the rename itself durable. The new file is complete either way, so
// a folder that can't be synced is no reason to fail.
void SyncFolder(const std::string& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        ::fsync(fd.Get());
}

void ReplaceFile(const std::string& target, const std::string& bytes,
                 const std::optional<struct stat>& old)
{
    const std::size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string baseName = target.substr(prefix.size());

    TempFile temp(prefix, baseName, old ? 0600 : 0666);
    const int fd = temp.Fd().Get();
    if (!WriteAll(fd, bytes))
        Fail(target, "can't write the new contents", errno);
    if (old) {
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            Fail(target, "can't keep the file's permissions", errno);
        // Keeps the owner when root rewrites someone else's file. Others
        // can't give files away: their new file is their own, as it would be
        // after any editor's save, so a refusal here is no failure.
        const bool ownerKept = ::fchown(fd, old->st_uid, old->st_gid) == 0;
        static_cast<void>(ownerKept);
    }
    if (::fsync(fd) != 0)
        Fail(target, "can't flush the new contents", errno);
    if (!temp.Fd().Close())
        Fail(target, "can't write the new contents", errno);
    if (::rename(temp.Path().c_str(), target.c_str()) != 0)
        Fail(target, "can't be replaced", errno);
    temp.Commit();
    SyncFolder(prefix.empty() ? "." : prefix);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    try {
        std::optional<std::string> value = ReadValue(FFileName, section, key);
        if (value)
            return std::move(*value);
        return def;
    } catch (const std::exception&) {  // out of memory: reading never fails
        return def;
    }
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t def) const
{
    try {
        const std::optional<std::string> value = ReadValue(FFileName, section, key);
        return value ? profile::ParseInteger(*value).value_or(def) : def;
    } catch (const std::exception&) {
        return def;
    }
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value)
{
    const std::string target = WriteTarget(FFileName);

    std::string text;
    std::optional<struct stat> old;
    if (FileDescriptor fd = OpenForReading(target); fd.IsOpen()) {
        struct stat info {};
        if (::fstat(fd.Get(), &info) != 0)
            Fail(target, "can't be examined", errno);
        if (!S_ISREG(info.st_mode))
            Fail(target, "is not a regular file");
        // rename() needs only the folder to be writable; the file's own
        // permission must count as well.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            Fail(target, "is not writable", errno);
        std::optional<std::string> bytes = ReadAll(fd.Get(), info);
        if (!bytes)
            Fail(target, "can't be read completely (too large or unreadable), so it is left alone");
        text = std::move(*bytes);
        old = info;
    } else if (const int error = errno; error != ENOENT) {
        Fail(target, "can't be opened", error);
    }

    const profile::EditResult edit = profile::SetValue(text, section, key, value);
    switch (edit.error) {
    case profile::EditError::None:
        break;
    case profile::EditError::BadSection:
        Fail(target, "section name \"" + section + "\" can't be stored");
    case profile::EditError::BadKey:
        Fail(target, "key name \"" + key + "\" can't be stored");
    case profile::EditError::BadValue:
        Fail(target, "a value with line breaks or NUL can't be stored");
    case profile::EditError::UnsupportedEncoding:
        Fail(target, "is UTF-16 text, which is not supported");
    }
    ReplaceFile(target, edit.text, old);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

}  // namespace platform
