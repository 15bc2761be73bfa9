// Restoring and storing the window position through glimmet.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/PositionStore.h"
#include "core/Zoom.h"
#include "platform/IniFile.h"

namespace {

// Owns a fresh folder and the path of an ini file inside it. The constructor creates only the
// folder, so a test that never calls Write runs against a missing file.
class TempIni {
public:
    TempIni() {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/glimmet-pos-XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/glimmet.ini";
    }
    ~TempIni() {
        // The file goes first because rmdir refuses a folder that isn't empty. If no file was
        // written, remove just fails and nothing depends on it.
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Earlier contents are replaced.
    void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    // A missing file comes back as an empty string. Binary mode leaves line ends untouched for the
    // exact comparisons.
    std::string Read() const {
        std::ifstream f(path_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

}  // namespace

// A value is replaced by its default once it reaches the screen size: Top=767 stays, Top=768
// becomes 566. Each coordinate is judged alone, so Top=2000 falls back while Left=20 is kept.
TEST(PositionStore, StoredValuesAreCheckedOnlyAgainstTheFarEdges) {
    // Screen 1024 x 768; defaults Top 566, Left 841.
    struct Case {
        const char* name;
        const char* file;
        std::int32_t top, left;
    } cases[] = {
        {"no-file", nullptr, 566, 841},
        {"stored-values", "[Pos]\nTop=10\nLeft=20\n", 10, 20},
        {"top-beyond-bottom-edge", "[Pos]\nTop=2000\nLeft=20\n", 566, 20},
        {"top-on-last-row-kept", "[Pos]\nTop=767\nLeft=20\n", 767, 20},
        {"top-on-the-edge-is-beyond", "[Pos]\nTop=768\nLeft=1024\n", 566, 841},
        {"negative-values-kept", "[Pos]\nTop=-500\nLeft=-200\n", -500, -200},
        {"left-not-a-number", "[Pos]\nTop=1\nLeft=abc\n", 1, 841},
        {"left-0x-hex", "[Pos]\nTop=1\nLeft=0x1F\n", 1, 31},
        {"left-dollar-hex", "[Pos]\nTop=1\nLeft=$1F\n", 1, 31},
        {"names-any-case", "[pOS]\ntop=3\nLEFT=4\n", 3, 4},
        {"other-section", "[Other]\nTop=3\nLeft=4\n", 566, 841},
    };
    for (const auto& c : cases) {
        TempIni ini;
        if (c.file)
            ini.Write(c.file);
        EXPECT_EQ(core::ReadTop(ini.path(), 566, 768), c.top) << c.name;
        EXPECT_EQ(core::ReadLeft(ini.path(), 841, 1024), c.left) << c.name;
    }
}

TEST(PositionStore, NewFileHoldsTheSectionThenTopThenLeft) {
    TempIni ini;
    // The braces give Top first and Left second, the reverse of the left, top order used for
    // moving a window.
    core::StorePosition(ini.path(), {566, 841});
    EXPECT_EQ(ini.Read(), "[Pos]\nTop=566\nLeft=841\n");
    // Comparing the whole text shows that a second store replaces the two values and doesn't
    // append another pair.
    core::StorePosition(ini.path(), {-5, 7});
    EXPECT_EQ(ini.Read(), "[Pos]\nTop=-5\nLeft=7\n");
}

TEST(PositionStore, AFailedWriteThrowsTheIniException) {
    EXPECT_THROW(core::StorePosition("/nonexistent-folder/glimmet.ini", {1, 2}), platform::EIniFileException);
}

TEST(PositionStore, ZoomKeptInASectionOfItsOwn) {
    TempIni ini;
    EXPECT_FALSE(core::ReadZoom(ini.path())) << "no file: hidden";
    ini.Write("[Pos]\r\nTop=10\r\nLeft=20\r\n");
    // The new section is appended with CR LF because the file already uses it.
    core::StoreZoom(ini.path(), true);
    EXPECT_EQ(ini.Read(), "[Pos]\r\nTop=10\r\nLeft=20\r\n[View]\r\nZoom=1\r\n");
    EXPECT_TRUE(core::ReadZoom(ini.path()));
    core::StoreZoom(ini.path(), false);
    EXPECT_FALSE(core::ReadZoom(ini.path()));
    core::StorePosition(ini.path(), {1, 2});
    EXPECT_EQ(ini.Read(), "[Pos]\r\nTop=1\r\nLeft=2\r\n[View]\r\nZoom=0\r\n");
    // A nonzero number in decimal or hex means shown, whatever the case of the names.
    for (const char* text : {"[View]\nZoom=1\n", "[view]\nzoom=7\n", "[View]\nZoom=0x1\n"}) {
        ini.Write(text);
        EXPECT_TRUE(core::ReadZoom(ini.path())) << text;
    }
    for (const char* text : {"[View]\nZoom=0\n", "[View]\nZoom=yes\n", "[Pos]\nZoom=1\n"}) {
        ini.Write(text);
        EXPECT_FALSE(core::ReadZoom(ini.path())) << text;
    }
    EXPECT_FALSE(core::ReadZoom(""));
    EXPECT_THROW(core::StoreZoom("/nonexistent-folder/glimmet.ini", true), platform::EIniFileException);
}
