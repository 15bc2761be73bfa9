// Where the window opens on a desktop of monitors, and which monitor its
// zoom fits.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "core/Placement.h"
#include "core/Zoom.h"

namespace {

core::TMonitor Mon(int left, int top, int width, int height, bool primary = false) {
    return {{left, top, width, height}, {left, top, width, height}, primary};
}

const core::TMonitor kPrimary = Mon(0, 0, 1024, 768, true);

// Layouts as users arrange their monitors, the primary one at the origin.
const std::map<std::string, core::TMonitors> kLayouts = {
    {"single", {kPrimary}},
    {"left", {kPrimary, Mon(-1024, 0, 1024, 768)}},
    {"right", {kPrimary, Mon(1024, 0, 1280, 1024)}},
    {"above", {Mon(0, -768, 1024, 768), kPrimary}},
    {"below", {kPrimary, Mon(-200, 768, 1280, 1024)}},
    // A shorter monitor right of a gap, lower down.
    {"gap", {kPrimary, Mon(1100, 100, 800, 600)}},
};

}  // namespace

TEST(Placement, AStoredPlaceStaysWhereAMonitorShowsAGripOfTheFace) {
    struct Case {
        const char* layout;
        std::int32_t top, left;
        std::int32_t wantTop, wantLeft;
    };
    // The default place: Top 566, Left 841. The grip: 32 x 32 px.
    for (const Case& c : {
             Case{"single", 10, 20, 10, 20},
             Case{"single", 2000, 20, 566, 20},       // beyond the bottom: the default Top
             Case{"single", 10, 2000, 10, 841},       // beyond the right: the default Left
             Case{"single", 767, 20, 566, 841},       // only its top row shown
             Case{"single", -500, 100, 566, 841},     // out of sight above
             Case{"single", -122, 100, -122, 100},    // its bottom 32 rows shown
             Case{"single", -123, 100, 566, 841},     // 31
             Case{"single", 736, -103, 736, -103},    // 32 x 32 at the bottom-left corner
             Case{"single", 737, 100, 566, 841},
             Case{"single", 100, -104, 566, 841},
             Case{"single", 100, 992, 100, 992},      // 32 columns at the right edge
             Case{"single", 100, 993, 566, 841},      // 31, and 993 is no far edge
             Case{"single", -70000, -40000, 566, 841},  // beyond X11's 16-bit coordinates
             Case{"single", INT_MIN, INT_MIN, 566, 841},
             Case{"single", INT_MAX, INT_MAX, 566, 841},
             Case{"left", 100, -1000, 100, -1000},
             Case{"left", 700, -1024, 700, -1024},
             Case{"left", 100, -1200, 566, 841},      // beyond the left monitor too
             Case{"right", 500, 1500, 500, 1500},
             Case{"right", 900, 2100, 900, 2100},     // below the primary's height, on the right one
             Case{"right", 1100, 1500, 566, 841},     // below the right monitor
             Case{"above", -600, 100, -600, 100},
             Case{"above", -900, 100, 566, 841},
             Case{"below", 1600, -150, 1600, -150},
             Case{"below", 1000, 1100, 566, 841},     // beside the lower monitor
             Case{"gap", 300, 1030, 300, 1030},       // over the gap, 65 columns on the right monitor
             Case{"gap", 650, 1500, 650, 1500},       // 50 rows above the right monitor's bottom
             Case{"gap", 680, 1500, 680, 841},        // 20 rows: on the primary at the default Left
             Case{"gap", 750, 1150, 566, 841},        // in the gap below the shorter monitor
         }) {
        const core::WindowPos p = core::PlaceWindow(kLayouts.at(c.layout), {c.top, c.left}, 135, 154, 154);
        EXPECT_EQ(p.Top, c.wantTop) << c.layout << " " << c.top << "," << c.left;
        EXPECT_EQ(p.Left, c.wantLeft) << c.layout << " " << c.top << "," << c.left;
    }
}

TEST(Placement, TheGripGrowsWithTheWindowAndTheZoomNeverCounts) {
    EXPECT_EQ(core::GripSide(135), 32);
    EXPECT_EQ(core::GripSide(203), 49);  // 150 %
    EXPECT_EQ(core::GripSide(270), 64);  // 200 %
    const core::TMonitors single = kLayouts.at("single");
    EXPECT_TRUE(core::Shows(single, 100, 768 - 49, 203, 231));
    EXPECT_FALSE(core::Shows(single, 100, 768 - 48, 203, 231));
    // With the zoom: the face's bottom rows, not the zoom's, are the grip.
    EXPECT_FALSE(core::Shows(single, 100, -125, 135, 154));
    const core::WindowPos p = core::PlaceWindow(single, {-125, 100}, 135, 289, 154);
    EXPECT_EQ(p.Top, 768 - 289 - 48);
    EXPECT_EQ(p.Left, 841);
}

TEST(Placement, ThePrimaryMonitorGivesTheDefaultPlaceWhereverItIsListed) {
    const core::TMonitors monitors{Mon(-1280, 0, 1280, 1024), Mon(0, 0, 1920, 1080, true)};
    const core::WindowPos p = core::PlaceWindow(monitors, {-5000, -5000}, 135, 154, 154);
    EXPECT_EQ(p.Top, 1080 - 202);
    EXPECT_EQ(p.Left, 1920 - 183);
    const core::WindowPos d = core::DefaultPlace({Mon(0, 0, 800, 600)}, 135, 154);  // none marked
    EXPECT_EQ(d.Top, 398);
    EXPECT_EQ(d.Left, 617);
}

TEST(Placement, TheZoomFitsTheWorkAreaOfTheMonitorHoldingMostOfTheWindow) {
    core::TMonitor panel = kPrimary;
    panel.Work.Height = 738;  // a panel along the bottom
    struct Case {
        const char* name;
        core::TMonitors monitors;
        core::TRect window;
        std::int32_t want;
    };
    for (const Case& c : {
             Case{"left monitor, middle below it", kLayouts.at("left"), {-500, 624, 135, 289}, 479},
             Case{"corner on the primary, most on a shorter one",
                  {kPrimary, Mon(1024, 0, 1024, 600)}, {1000, 500, 135, 289}, 311},
             Case{"most on the primary beside a shorter one",
                  {kPrimary, Mon(1024, 0, 1024, 600)}, {950, 500, 135, 289}, 479},
             Case{"above the panel", {panel}, {841, 566, 135, 289}, 449},
             Case{"monitor above, bottom row", kLayouts.at("above"), {100, -100, 135, 289}, -100},
             Case{"lower monitor of two", kLayouts.at("below"), {100, 1700, 135, 289}, 1503},
             Case{"on no monitor", kLayouts.at("gap"), {1030, 720, 70, 289}, 720},
         })
        EXPECT_EQ(core::ZoomTop(c.monitors, c.window), c.want) << c.name;
}
