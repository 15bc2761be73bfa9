#pragma once
// Where a settings file is kept. Beside the executable wherever that can
// work: the file is there already, or the folder takes new files (a copy on
// a USB stick, the build tree, an install into the user's own folders).
// Otherwise, as for an install shared by all users, in the user's own
// settings folder, which is made when the file is first written.
#include <string>

namespace platform {

// The user's own settings folder for this program, with a trailing
// separator: $XDG_CONFIG_HOME/glimmet/ (~/.config/glimmet/ by default) on
// POSIX, %APPDATA%\Morvent\Glimmet\ on Windows. Empty when it can't be told.
std::string UserSettingsFolder();

// Whether the folder (with its trailing separator) holds an entry of that
// name, or the running user may add files to it.
bool CanKeepFileIn(const std::string& folder, const std::string& name);

// Makes the user's settings folder and any missing parents, readable by the
// user alone; an existing one is left as it is. False when it can't be made.
bool MakeUserSettingsFolder();

// The path of the settings file name: beside the executable or in the
// user's settings folder, as above. Empty when neither can be told.
std::string SettingsFilePath(const std::string& name);

// Before a write to path: makes the user's settings folder when path lies
// in it. The write itself then reports a folder that couldn't be made.
void PrepareSettingsFolder(const std::string& path);

}  // namespace platform
