// Where the user's own settings file goes: the XDG base directory rules,
// and the folder made on demand, owner-only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/SettingsFile.h"

namespace {

// Sets (or, with nullopt, unsets) a variable for one test.
class Env {
public:
    // Copies the old value before changing the variable, because setenv may invalidate the pointer
    // that getenv returned.
    Env(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Puts back the old value, or unsets a variable that wasn't set. Two objects for one variable
    // nest, since locals are destroyed in reverse order: other below first restores what xdg had
    // set.
    ~Env() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

struct FolderCase {
    const char* name;
    std::optional<std::string> xdg, home;
    std::string want;
};

TEST(SettingsFolder, FollowsTheXdgRules) {
    const FolderCase cases[] = {
        {"xdg_set", "/x/cfg", "/home/u", "/x/cfg/glimmet/"},
        {"xdg_with_slash", "/x/cfg/", "/home/u", "/x/cfg/glimmet/"},
        {"xdg_relative_is_ignored", "cfg", "/home/u", "/home/u/.config/glimmet/"},
        {"xdg_empty_is_ignored", "", "/home/u", "/home/u/.config/glimmet/"},
        {"xdg_unset", std::nullopt, "/home/u/", "/home/u/.config/glimmet/"},
        {"root_home", std::nullopt, "/", "/.config/glimmet/"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects end with each pass of the loop, so no row sees the variables of the row
        // before.
        const Env xdg("XDG_CONFIG_HOME", c.xdg);
        const Env home("HOME", c.home);
        EXPECT_EQ(platform::UserSettingsFolder(), c.want);
    }
}

TEST(SettingsFolder, IsMadeWithItsParentsOwnerOnlyAndKeptWhenThere) {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array.
    char tmpl[] = "/tmp/glimmet-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    const Env xdg("XDG_CONFIG_HOME", root + "/a/b");
    const std::string file = root + "/a/b/glimmet/glimmet.ini";

    platform::PrepareSettingsFolder(root + "/elsewhere/glimmet.ini");  // not the user's: nothing made
    struct stat st {};
    EXPECT_NE(::stat((root + "/a").c_str(), &st), 0);

    platform::PrepareSettingsFolder(file);
    for (const char* sub : {"/a", "/a/b", "/a/b/glimmet"}) {
        ASSERT_EQ(::stat((root + sub).c_str(), &st), 0) << sub;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << sub;
        // The mask drops the file type bits and keeps set-id, sticky and permission bits.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << sub;
    }
    // A mode other than 0700, so that a call that resets it would show.
    ASSERT_EQ(::chmod((root + "/a/b/glimmet").c_str(), 0750), 0);
    EXPECT_TRUE(platform::MakeUserSettingsFolder());
    ASSERT_EQ(::stat((root + "/a/b/glimmet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "an existing folder is left as it is";

    // A file in the way: no folder.
    const Env other("XDG_CONFIG_HOME", file + "-not-a-folder");
    // creat leaves an open descriptor behind, so it is closed at once; only the regular file is
    // wanted, standing where the parent folder should be.
    ASSERT_EQ(::close(::creat((file + "-not-a-folder").c_str(), 0600)), 0);
    EXPECT_FALSE(platform::MakeUserSettingsFolder());

    ::unlink((file + "-not-a-folder").c_str());
    // Deepest first, as rmdir removes only empty folders; the empty string stands for root itself.
    for (const char* sub : {"/a/b/glimmet", "/a/b", "/a", ""})
        ::rmdir((root + sub).c_str());
}

TEST(SettingsFolder, AnEntryThereOrAWritableFolderKeepsTheFileBeside) {
    char tmpl[] = "/tmp/glimmet-beside-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string folder = std::string(tmpl) + "/";
    EXPECT_TRUE(platform::CanKeepFileIn(folder, "glimmet.ini"));
    EXPECT_FALSE(platform::CanKeepFileIn(folder + "missing/", "glimmet.ini"));
    // The system's own tree takes no new files, even from root; a file an
    // admin put there is used.
    EXPECT_FALSE(platform::CanKeepFileIn("/usr/bin/", "glimmet-no-such.ini"));
    // The folder is no more writable than before; the existing env entry alone decides.
    EXPECT_TRUE(platform::CanKeepFileIn("/usr/bin/", "env"));
    ::rmdir(tmpl);
}

}  // namespace
