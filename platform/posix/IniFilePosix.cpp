// The profile file on Linux: the text rules live in ProfileText, this file
// reads the file and changes it safely.
//
// Reading takes only regular files of at most profile::kMaxFileSize bytes;
// anything else (a directory, a FIFO, a device, a huge file) reads as
// missing. A file that can't be read completely is never written, since its
// contents would be lost.
//
// Writing changes the file in one of two ways, chosen the way careful
// editors choose between renaming and copying when they save:
// - Replace: the whole new text goes to a temporary file beside the old one,
//   is flushed to disk and renamed over it, so the file is always either the
//   old or the new text, even after a crash. Taken for a new file, and for
//   an existing one when the new file would be the same in everything but
//   its text: owner, group, mode, ACL, extended attributes, file system.
// - In place: where a replacement would change more than the text (a hard
//   link would be broken, an ACL or extended attributes dropped, the owner
//   changed) or can't be made (the folder can't be written, the file is a
//   mount point), the new text goes into the existing file in one write and
//   is flushed. A shorter text is first padded with line breaks to the old
//   length and cut only once that is on disk, so that the file reads the
//   same at every moment a crash could catch it.
// Copies of the program writing at the same moment take turns by a lock on
// the file, and each edits the text the one before it left.
//
// Temporary files have names of the form .<file name>.<10 of [0-9a-z]>.tmp.
// One left by a store that was killed halfway is removed by the next store,
// once its lock shows that no process is writing it any more.
#include "platform/IniFile.h"

#include "platform/common/ProfileText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
    // Hands the descriptor to a new owner.
    int Release() { return std::exchange(FFd, -1); }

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

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

[[noreturn]] void Fail(const std::string& file, const std::string& what, int error = 0)
{
    std::string message = "Profile file \"" + file + "\": " + what;
    if (error != 0)
        message += ": " + std::generic_category().message(error);
    throw EIniFileException(message);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileDescriptor OpenForReading(const std::string& path)
{
    // O_NONBLOCK so that a FIFO in the file's place can't block the open.
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

// The whole file from its start, or nothing when it isn't a regular file,
// is bigger than kMaxFileSize (also if it grows while being read) or can't
// be read.
std::optional<std::string> ReadAll(int fd, const struct stat& info)
{
    if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) > profile::kMaxFileSize)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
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

bool WriteAllAt(int fd, const std::string& bytes, off_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<off_t>(done));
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

// The file to write: a symbolic link's target, so that the link stays a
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

// The file's folder, open, and its name in there. Everything after this
// names files relative to the folder, so that a path close to the system's
// length limit still leaves room for a temporary name beside the file.
struct Place {
    FileDescriptor folder;
    bool canSync = false;  // the folder is open for reading, not just as a path
    std::string name;
};

Place OpenPlace(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    Place place;
    place.name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (place.name.empty() || place.name == "." || place.name == "..")
        Fail(target, "names no file");
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    place.folder = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    place.canSync = place.folder.IsOpen();
    // A folder that may be passed but not listed still holds the file.
    if (!place.folder.IsOpen() && errno == EACCES)
        place.folder = FileDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder.IsOpen())
        Fail(target, "its folder can't be opened", errno);
    return place;
}

// Waits a little for another copy's write to end. A lock somebody else
// keeps for long, or a file system without locks, doesn't stop the write.
void LockForWriting(int fd)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
            return;
        std::this_thread::sleep_for(5ms);
    }
}

struct Existing {
    FileDescriptor fd;  // open for reading and writing, locked
    struct stat info {};
    std::string text;
};

// The existing file, or nothing when there is none.
std::optional<Existing> OpenExisting(const Place& place, const std::string& target)
{
    const int dir = place.folder.Get();
    const char* name = place.name.c_str();
    for (int attempt = 0;; ++attempt) {
        Existing file;
        file.fd = FileDescriptor(::openat(dir, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!file.fd.IsOpen()) {
            const int error = errno;
            if (error == ENOENT)
                return std::nullopt;
            if (error == EISDIR)
                Fail(target, "is not a regular file");
            const FileDescriptor readOnly(::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
            struct stat info {};
            if (readOnly.IsOpen() && ::fstat(readOnly.Get(), &info) == 0 && !S_ISREG(info.st_mode))
                Fail(target, "is not a regular file");
            Fail(target, readOnly.IsOpen() ? "is not writable" : "can't be opened", error);
        }
        if (::fstat(file.fd.Get(), &file.info) != 0)
            Fail(target, "can't be examined", errno);
        if (!S_ISREG(file.info.st_mode))
            Fail(target, "is not a regular file");
        LockForWriting(file.fd.Get());
        // Another copy may have replaced the file while this one waited:
        // then the new file is the one to edit.
        struct stat now {};
        const bool current = ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, file.info);
        if (!current && attempt < 10)
            continue;
        if (::fstat(file.fd.Get(), &file.info) != 0)
            Fail(target, "can't be examined", errno);
        std::optional<std::string> bytes = ReadAll(file.fd.Get(), file.info);
        if (!bytes)
            Fail(target, "can't be read completely (too large or unreadable), so it is left alone");
        file.text = std::move(*bytes);
        return file;
    }
}

// -- Temporary files --------------------------------------------------------

constexpr std::size_t kSuffixLength = 10;
constexpr char kSuffixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kTempEnd = ".tmp";

std::string TempPrefix(const std::string& name) { return "." + name + "."; }

bool IsSuffixDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// Exactly the names this file gives its temporary files for name.
bool IsTempName(std::string_view entry, const std::string& name)
{
    const std::string prefix = TempPrefix(name);
    if (entry.size() != prefix.size() + kSuffixLength + kTempEnd.size() ||
        entry.substr(0, prefix.size()) != prefix || entry.substr(entry.size() - kTempEnd.size()) != kTempEnd)
        return false;
    const std::string_view suffix = entry.substr(prefix.size(), kSuffixLength);
    return std::all_of(suffix.begin(), suffix.end(), IsSuffixDigit);
}

std::string RandomSuffix(const std::string& target)
{
    try {
        std::random_device entropy;
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixDigits - 2);
        std::string suffix(kSuffixLength, '0');
        for (char& c : suffix)
            c = kSuffixDigits[pick(entropy)];
        return suffix;
    } catch (const std::exception& e) {  // no source of randomness
        Fail(target, std::string("can't make a temporary file name: ") + e.what());
    }
}

// A new file beside the target, locked for as long as it exists so that no
// other store takes it for a leftover, and removed again unless Commit() is
// called.
class TempFile {
public:
    TempFile(int folder, std::string name, FileDescriptor fd)
        : FFolder(folder), FName(std::move(name)), FFd(std::move(fd))
    {
    }
    ~TempFile()
    {
        if (!FName.empty())
            ::unlinkat(FFolder, FName.c_str(), 0);
    }
    TempFile(TempFile&& other) noexcept
        : FFolder(other.FFolder), FName(std::exchange(other.FName, std::string())), FFd(std::move(other.FFd))
    {
    }
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Name() const { return FName; }
    FileDescriptor& Fd() { return FFd; }
    void Commit() { FName.clear(); }

private:
    int FFolder;
    std::string FName;
    FileDescriptor FFd;
};

// A temporary file, or nothing with errno telling why it can't be made.
std::optional<TempFile> CreateTemp(const Place& place, const std::string& target, mode_t mode)
{
    const int dir = place.folder.Get();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempPrefix(place.name) + RandomSuffix(target) + std::string(kTempEnd);
        // The mode goes through the umask, as for any new file.
        FileDescriptor fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd.IsOpen()) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        TempFile temp(dir, std::move(name), std::move(fd));
        // A leftover sweep may have caught the file between its creation
        // and the lock; then it is gone, or about to be, and a new one is
        // needed. A file system without locks keeps the file as it is.
        const bool locked = ::flock(temp.Fd().Get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno == EWOULDBLOCK) {
            temp.Commit();  // the sweep removes it
            continue;
        }
        struct stat mine {};
        struct stat named {};
        if (::fstat(temp.Fd().Get(), &mine) == 0 &&
            ::fstatat(dir, temp.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named))
            return temp;
        temp.Commit();  // the name belongs to another file now
    }
    errno = EEXIST;
    return std::nullopt;
}

// Removes the temporary files of stores that died before their rename. Only
// this program's names, only regular files of this user with no other name,
// and only when no process holds the file's lock: the store writing it is
// gone. Never fails: a leftover that can't be removed stays.
void RemoveLeftovers(const Place& place)
{
    if (!place.canSync)
        return;  // the folder may be passed but not listed
    const int dir = place.folder.Get();
    FileDescriptor listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.IsOpen())
        return;
    const std::unique_ptr<DIR, DirCloser> entries(::fdopendir(listing.Get()));
    if (!entries)
        return;
    listing.Release();  // closed with the listing
    while (const dirent* entry = ::readdir(entries.get())) {
        const char* name = entry->d_name;
        if (!IsTempName(name, place.name))
            continue;
        FileDescriptor fd(::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.IsOpen() && errno == EACCES)  // a leftover of a file with no read permission
            fd = FileDescriptor(::openat(dir, name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat info {};
        if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_nlink != 1)
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;  // being written, or no way to tell
        struct stat named {};
        if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(info, named))
            ::unlinkat(dir, name, 0);
    }
}

// -- The two ways of writing -------------------------------------------------

using Attributes = std::vector<std::pair<std::string, std::string>>;

// What a call of the kind "ask for the size, then read" gives: the size may
// change in between, so a too-small buffer means asking again.
template <typename Call>
std::optional<std::string> ReadSized(Call call)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The file's extended attributes (its ACL among them), sorted by name;
// nothing when they can't be read.
std::optional<Attributes> ExtendedAttributes(int fd)
{
    const std::optional<std::string> names =
        ReadSized([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!names)
        return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
    Attributes attributes;
    for (std::size_t at = 0; at < names->size();) {
        std::size_t end = names->find('\0', at);
        if (end == std::string::npos)
            end = names->size();
        std::string name = names->substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;
        std::optional<std::string> value = ReadSized([fd, &name](char* buffer, std::size_t size) {
            return ::fgetxattr(fd, name.c_str(), buffer, size);
        });
        if (!value)
            return std::nullopt;
        attributes.emplace_back(std::move(name), std::move(*value));
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// Whether the new file is the old one in all but its text and its inode.
bool LooksTheSame(int newFd, const Existing& old)
{
    struct stat info {};
    if (::fstat(newFd, &info) != 0)
        return false;
    if (info.st_dev != old.info.st_dev || info.st_uid != old.info.st_uid || info.st_gid != old.info.st_gid ||
        (info.st_mode & 07777) != (old.info.st_mode & 07777))
        return false;
    const std::optional<Attributes> before = ExtendedAttributes(old.fd.Get());
    const std::optional<Attributes> after = ExtendedAttributes(newFd);
    return before && after && *before == *after;
}

// Makes the rename itself durable. The new file is complete either way, so
// a folder that can't be synced is no reason to fail.
void SyncFolder(const Place& place)
{
    if (place.canSync)
        ::fsync(place.folder.Get());
}

enum class Outcome { Written, NotHere };

// The crash-safe way. NotHere, with nothing changed, when the replacement
// would differ from the old file in more than its text, or can't be put in
// the file's place; for a new file every failure throws.
Outcome Replace(const Place& place, const std::string& target, const std::string& text,
                const std::optional<Existing>& old)
{
    std::optional<TempFile> temp = CreateTemp(place, target, old ? 0600 : 0666);
    if (!temp) {
        const int error = errno;
        // Not allowed to add a file to the folder (read-only, sticky and not
        // ours, a read-only mount below a writable file), or no room for
        // the longer name: the file itself may still be writable.
        const bool folderRefuses = error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
        if (old && folderRefuses)
            return Outcome::NotHere;
        Fail(target, "can't create a temporary file beside it", error);
    }
    const int fd = temp->Fd().Get();
    if (old) {
        // The owner first: a change of owner clears the set-id mode bits.
        // Only root may give a file away; for others the comparison below
        // finds the difference.
        const int ownerKept = ::fchown(fd, old->info.st_uid, old->info.st_gid);
        static_cast<void>(ownerKept);
        const int modeKept = ::fchmod(fd, old->info.st_mode & 07777);
        static_cast<void>(modeKept);
        if (!LooksTheSame(fd, *old))
            return Outcome::NotHere;
    }
    if (!WriteAllAt(fd, text, 0))
        Fail(target, "can't write the new contents", errno);
    if (::fsync(fd) != 0)
        Fail(target, "can't flush the new contents", errno);
    if (::renameat(place.folder.Get(), temp->Name().c_str(), place.folder.Get(), place.name.c_str()) != 0) {
        const int error = errno;
        // A mount point (a file bind-mounted here) can't be renamed over.
        if (old && (error == EBUSY || error == EXDEV || error == EPERM))
            return Outcome::NotHere;
        Fail(target, "can't be replaced", error);
    }
    temp->Commit();
    // Closing after the rename keeps the lock until the new text is in
    // place; a failed close can't take back what fsync made durable.
    temp->Fd().Close();
    SyncFolder(place);
    return Outcome::Written;
}

// Puts the old text back after a failed write in place, as far as it goes.
void RestoreInPlace(int fd, const std::string& oldText)
{
    if (WriteAllAt(fd, oldText, 0) && ::ftruncate(fd, static_cast<off_t>(oldText.size())) == 0)
        ::fsync(fd);
}

void WriteInPlace(const std::string& target, const std::string& text, const Existing& old)
{
    const int fd = old.fd.Get();
    const std::size_t oldSize = old.text.size();
    // Room for a longer text is taken first, so that a full disk stops the
    // write before it changes anything.
    if (text.size() > oldSize &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        Fail(target, "has no room for the new contents", errno);
    std::string bytes = text;
    if (bytes.size() < oldSize)
        bytes.append(oldSize - bytes.size(), '\n');  // blank lines read as nothing
    if (!WriteAllAt(fd, bytes, 0) || ::fsync(fd) != 0) {
        const int error = errno;
        RestoreInPlace(fd, old.text);
        Fail(target, "can't write the new contents", error);
    }
    // The padded text is stored already: a failure to cut it is no failure.
    if (text.size() < oldSize && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0)
        ::fsync(fd);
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
    WriteStrings(section, {{key, value}});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values)
{
    if (FFileName.empty())
        Fail(FFileName, "names no file");
    const std::string target = WriteTarget(FFileName);
    const Place place = OpenPlace(target);
    const std::optional<Existing> old = OpenExisting(place, target);

    std::string text = old ? old->text : std::string();
    for (const auto& [key, value] : values) {
        profile::EditResult edit = profile::SetValue(text, section, key, value);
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
            Fail(target, "is UTF-16 text in a form that is not supported (big-endian, or a name or value that isn't UTF-8)");
        }
        text = std::move(edit.text);
    }

    RemoveLeftovers(place);
    // A second name for the file would keep the old text after a rename.
    if (old && old->info.st_nlink > 1) {
        WriteInPlace(target, text, *old);
        return;
    }
    if (Replace(place, target, text, old) == Outcome::NotHere)
        WriteInPlace(target, text, *old);
}

}  // namespace platform
