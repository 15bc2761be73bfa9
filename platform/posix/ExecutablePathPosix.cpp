// The executable's folder from the kernel's own link to the running
// program: the bytes the file system holds, whatever they are, through any
// link the program was started by, and never through a text conversion
// that could lose them.
#include "platform/ExecutablePath.h"

#include <unistd.h>

#include <cstddef>

namespace platform {

std::string ExecutableFolder()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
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

}  // namespace platform
