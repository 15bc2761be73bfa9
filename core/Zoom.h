#pragma once
// The zoom view: the 15 x 15 screen pixels around the pointer, each drawn as
// a square, in an area below the window's face as wide as the window.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "colour/ColorObject.h"
#include "core/Actions.h"
#include "core/Layout.h"
#include "core/Placement.h"

namespace core {

constexpr int kZoomPixels = 15;  // screen pixels per side
constexpr int kZoomCell = 9;     // a pixel's square at 96 dpi
constexpr int kZoomSide = kZoomPixels * kZoomCell;
constexpr int kZoomMiddle = kZoomPixels / 2;
constexpr std::size_t kZoomCount = static_cast<std::size_t>(kZoomPixels) * kZoomPixels;
static_assert(kZoomSide == kFormWidth, "the zoom is as wide as the window");

// The screen pixels shown, row by row; CLR_INVALID beyond the screen's edge.
using TZoomBlock = std::array<colour::TColor, kZoomCount>;

// The zoom area in window coordinates at dpi: a square below the face, as
// wide as the window.
TRect ZoomRect(int dpi);
// The window's size at dpi, with the zoom shown or not.
int FormWidth(int dpi);
int FormHeight(bool zoom, int dpi);

// A colour that stands out from c: black on light colours, white on dark.
std::uint32_t OutlineColour(colour::TColor c);

// The two greys of the stripes that stand for pixels beyond the screen: a
// pattern inside one square, which no screen pixel can show.
constexpr std::uint32_t kBeyondDark = 0xFF505050u;
constexpr std::uint32_t kBeyondLight = 0xFFB4B4B4u;

class TZoomPicture {
public:
    // side: the area's width and height in device pixels; lineWidth: the
    // middle square's outline.
    void SetSize(int side, int lineWidth);
    int Side() const { return side_; }

    // Column (or row) i's first device pixel; Edge(kZoomPixels) is the side.
    int Edge(int i) const { return edges_[static_cast<std::size_t>(i)]; }

    // Draws block into out (rows of stride pixels, 0xFFRRGGBB).
    void Render(std::uint32_t* out, std::size_t stride, const TZoomBlock& block) const;

private:
    int side_ = 0;
    int line_ = 1;
    int stripe_ = 2;
    std::array<int, kZoomPixels + 1> edges_{};
};

// The window's top with the zoom shown: moved up just enough that the
// window ends above the bottom of the work area of the monitor it is on
// (MonitorOf), never above that area's top. Unchanged where it fits or no
// monitor holds any of it.
std::int32_t ZoomTop(const TMonitors& monitors, const TRect& window);

// [View] Zoom in the INI file: whether the zoom is shown at start. Reading
// never throws; storing throws the INI exception.
bool ReadZoom(const std::string& iniPath);
void StoreZoom(const std::string& iniPath, bool zoom);

// The pointer's move for a nudge action's key: one pixel, ten with Shift.
constexpr int kNudgeBigStep = 10;
struct TNudge {
    int Dx = 0;
    int Dy = 0;
};
TNudge NudgeOf(int key);

}  // namespace core
