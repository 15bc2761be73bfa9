#pragma once
// Files, folders and processes for the profile file tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace initest {

// A fresh folder under the system's temporary folder, removed with all it
// holds (permissions restored first) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    // The names in the folder, sorted; temporary files left behind show here.
    std::vector<std::string> Entries() const;

private:
    std::string FPath;
};

// The names in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

std::string ReadBytes(const std::string& path);
std::string ReadTail(const std::string& path, std::size_t count);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);  // without following a final link
unsigned ModeOf(const std::string& path);

// A file of size bytes ending in tail, the rest a hole of NUL bytes, so
// that huge files cost no disk space.
void WriteSparse(const std::string& path, std::uint64_t size, const std::string& tail);

// What a store must not change about a file besides its text, as one line
// to compare: owner, group, mode, number of names and every extended
// attribute (the ACL among them); with inode, which file it is, too.
std::string FactsOf(const std::string& path, bool withInode);

// Sets an extended attribute; false when the file system keeps none.
bool SetAttribute(const std::string& path, const std::string& name, const std::string& value);

// Runs a shell command; its exit status.
int Shell(const std::string& command);

// Bytes free for an ordinary user in the folder.
std::uint64_t FreeSpace(const std::string& folder);

// Runs check in a child process and hands back what it returns: "" for
// success, else what went wrong. A check that throws or dies is reported
// too. With asNobody, the child first becomes user and group nobody when
// running as root (root bypasses permission bits); if that isn't possible
// the answer starts with kSkip.
inline const std::string kSkip = "skip: ";
std::string RunInChild(const std::function<std::string()>& check, bool asNobody);

// The one comparison for table rows: names the case when the values differ.
template <typename T, typename U>
void ExpectCase(const std::string& caseName, const char* what, const T& expected, const U& actual)
{
    EXPECT_EQ(expected, actual) << "case " << caseName << ": " << what;
}

// Pseudo-random bytes, the same on every run.
std::string ScrambledBytes(std::size_t count, std::uint32_t seed);

}  // namespace initest
