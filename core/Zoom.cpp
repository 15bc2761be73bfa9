/*
 * Measures and draws the magnified block below the window's face, keeps the window on its monitor
 * when the block is shown, stores whether it is shown, and turns arrow keys into pointer steps.
 * TZoomPicture works in two stages: SetSize fixes the edges, outline and stripes, and Render draws
 * from them, so SetSize has to come first and again after each change of size.
 */
#include "core/Zoom.h"

#include <algorithm>

#include "platform/IniFile.h"

namespace core {

namespace {
const char* const kViewSection = "View";
const char* const kZoomKeyName = "Zoom";

// Swaps the colour's red-low byte order for the picture's and makes it opaque: 0x00332211 becomes
// 0xFF112233.
std::uint32_t ToPixel(colour::TColor c) {
    const std::uint32_t r = c & 0xFFu, g = (c >> 8) & 0xFFu, b = (c >> 16) & 0xFFu;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
}  // namespace

TRect ZoomRect(int dpi) {
    const int side = ScaleLength(kZoomSide, dpi);
    return {0, ScaleLength(kFormHeight, dpi), side, side};
}

int FormWidth(int dpi) { return ScaleLength(kFormWidth, dpi); }

int FormHeight(bool zoom, int dpi) {
    const int face = ScaleLength(kFormHeight, dpi);
    // Adds two lengths already rounded, so the window ends exactly where ZoomRect does; scaling
    // the sum could be a pixel off.
    return zoom ? face + ZoomRect(dpi).Height : face;
}

// Pure green gives 587 * 255 = 149685, at least 128000, so black; pure red gives 76245, so white.
std::uint32_t OutlineColour(colour::TColor c) {
    const std::uint32_t r = c & 0xFFu, g = (c >> 8) & 0xFFu, b = (c >> 16) & 0xFFu;
    // Perceived brightness, in thousandths.
    return (299 * r + 587 * g + 114 * b) >= 128 * 1000 ? 0xFF000000u : 0xFFFFFFFFu;
}

// The first edge comes out as 0 and the last as side_, so the squares fill the picture without
// gaps. A negative side counts as 0, and Render then draws nothing.
void TZoomPicture::SetSize(int side, int lineWidth) {
    side_ = std::max(side, 0);
    line_ = std::max(lineWidth, 1);
    // Stripes two pixels wide at 96 dpi, wider as the squares grow.
    stripe_ = std::max(2, (side_ * 2 + kZoomSide / 2) / kZoomSide);
    // Edges rounded to the nearest pixel: squares differ by one pixel at most.
    for (int i = 0; i <= kZoomPixels; ++i)
        edges_[static_cast<std::size_t>(i)] = (2 * i * side_ + kZoomPixels) / (2 * kZoomPixels);
}

// out needs side_ rows of stride pixels, with stride at least side_.
void TZoomPicture::Render(std::uint32_t* out, std::size_t stride, const TZoomBlock& block) const {
    for (int row = 0; row < kZoomPixels; ++row) {
        for (int y = Edge(row); y < Edge(row + 1); ++y) {
            std::uint32_t* line = out + static_cast<std::size_t>(y) * stride;
            for (int col = 0; col < kZoomPixels; ++col) {
                const colour::TColor c = block[static_cast<std::size_t>(row * kZoomPixels + col)];
                // A pixel that couldn't be read is striped. With stripe_ at 2, x + y of 0 and 1 is
                // dark, 2 and 3 light; counting from the picture's corner lets stripes run on
                // across squares.
                if (c == colour::CLR_INVALID) {
                    for (int x = Edge(col); x < Edge(col + 1); ++x)
                        line[x] = ((x + y) / stripe_) % 2 == 0 ? kBeyondDark : kBeyondLight;
                } else {
                    std::fill(line + Edge(col), line + Edge(col + 1), ToPixel(c));
                }
            }
        }
    }
    // The middle square's outline, inside it, so that no neighbour is hidden.
    const std::uint32_t ink = OutlineColour(block[static_cast<std::size_t>(kZoomMiddle * kZoomPixels + kZoomMiddle)]);
    const int left = Edge(kZoomMiddle), right = Edge(kZoomMiddle + 1);
    const int top = left, bottom = right;
    // At most a third of the square, so its colour stays visible: 5 pixels allow a line of 1.
    // Under 3 pixels there is no outline.
    const int line = std::min(line_, (right - left) / 3);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* p = out + static_cast<std::size_t>(y) * stride;
        if (y < top + line || y >= bottom - line) {
            std::fill(p + left, p + right, ink);
        } else {
            std::fill(p + left, p + left + line, ink);
            std::fill(p + right - line, p + right, ink);
        }
    }
}

std::int32_t ZoomTop(const TMonitors& monitors, const TRect& window) {
    const TMonitor* m = MonitorOf(monitors, window);
    if (m == nullptr)
        return window.Top;
    // The work area, not the bounds, so that the desktop's panels don't cover the zoom.
    const std::int64_t bottom = std::int64_t{m->Work.Top} + m->Work.Height;
    if (window.Top + std::int64_t{window.Height} <= bottom)
        return window.Top;
    // With a work area from 0 to 1040, a window 300 high at 900 goes to 740. One higher than the
    // work area gets its top edge instead.
    const std::int64_t fit = std::max<std::int64_t>(m->Work.Top, bottom - window.Height);
    // Never moves the window down, even when it starts above the work area.
    return static_cast<std::int32_t>(std::min<std::int64_t>(window.Top, fit));
}

bool ReadZoom(const std::string& iniPath) {
    if (iniPath.empty())
        return false;
    return platform::TIniFile(iniPath).ReadInteger(kViewSection, kZoomKeyName, 0) != 0;
}

void StoreZoom(const std::string& iniPath, bool zoom) {
    platform::TIniFile(iniPath).WriteInteger(kViewSection, kZoomKeyName, zoom ? 1 : 0);
}

TNudge NudgeOf(int key) {
    const TKey k = DecodeKey(key);
    // x grows to the right and y downwards, so Left and Up are the negative steps.
    const int step = k.Shift ? kNudgeBigStep : 1;
    switch (k.Vk) {
    case kVkLeft: return {-step, 0};
    case kVkRight: return {step, 0};
    case kVkUp: return {0, -step};
    case kVkDown: return {0, step};
    default: return {};
    }
}

}  // namespace core
