#pragma once
// Where the running executable lives, so that files kept beside it are found
// from any working folder and through any link to the program.
#include <string>

namespace platform {

// The executable's folder with a trailing separator, as the file system
// spells it (bytes on POSIX, UTF-8 on Windows); empty when it can't be told.
std::string ExecutableFolder();

}  // namespace platform
