// The user's settings folder by the XDG base directory rules.
#include "platform/SettingsFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// An environment value that names an absolute path; relative ones are
// ignored, as the XDG rules say.
std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

}  // namespace

std::string UserSettingsFolder() {
    std::string base = AbsoluteEnv("XDG_CONFIG_HOME");
    if (base.empty()) {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        base = WithSlash(home) + ".config";
    }
    return WithSlash(base) + "glimmet/";
}

bool CanKeepFileIn(const std::string& folder, const std::string& name) {
    struct stat st {};
    if (::lstat((folder + name).c_str(), &st) == 0)
        return true;  // whatever it is, a link too: the store deals with it there
    // The system's own tree belongs to the package manager, also when root
    // could write there: a file made there by root's run would be every
    // user's, and theirs to fail on.
    if (folder.compare(0, 5, "/usr/") == 0)
        return false;
    // By the effective ids, which open() uses; read-only mounts and
    // immutable folders answer no as well.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool MakeUserSettingsFolder() {
    const std::string folder = UserSettingsFolder();
    if (folder.empty())
        return false;
    // Each missing folder from the top down, owner-only like the XDG base
    // folders are meant to be.
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
