#include "core/Zoom.h"

#include <algorithm>

#include "platform/IniFile.h"

namespace core {

namespace {
const char* const kViewSection = "View";
const char* const kZoomKeyName = "Zoom";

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
    return zoom ? face + ZoomRect(dpi).Height : face;
}

std::uint32_t OutlineColour(colour::TColor c) {
    const std::uint32_t r = c & 0xFFu, g = (c >> 8) & 0xFFu, b = (c >> 16) & 0xFFu;
    // Perceived brightness, in thousandths.
    return (299 * r + 587 * g + 114 * b) >= 128 * 1000 ? 0xFF000000u : 0xFFFFFFFFu;
}

void TZoomPicture::SetSize(int side, int lineWidth) {
    side_ = std::max(side, 0);
    line_ = std::max(lineWidth, 1);
    // Stripes two pixels wide at 96 dpi, wider as the squares grow.
    stripe_ = std::max(2, (side_ * 2 + kZoomSide / 2) / kZoomSide);
    // Edges rounded to the nearest pixel: squares differ by one pixel at most.
    for (int i = 0; i <= kZoomPixels; ++i)
        edges_[static_cast<std::size_t>(i)] = (2 * i * side_ + kZoomPixels) / (2 * kZoomPixels);
}

void TZoomPicture::Render(std::uint32_t* out, std::size_t stride, const TZoomBlock& block) const {
    for (int row = 0; row < kZoomPixels; ++row) {
        for (int y = Edge(row); y < Edge(row + 1); ++y) {
            std::uint32_t* line = out + static_cast<std::size_t>(y) * stride;
            for (int col = 0; col < kZoomPixels; ++col) {
                const colour::TColor c = block[static_cast<std::size_t>(row * kZoomPixels + col)];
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

std::int32_t TopToFit(std::int32_t top, std::int32_t left, int windowHeight, const TRect& monitor) {
    const std::int64_t bottom = std::int64_t{monitor.Top} + monitor.Height;
    if (left < monitor.Left || left >= std::int64_t{monitor.Left} + monitor.Width || top < monitor.Top ||
        top >= bottom)
        return top;
    if (top + std::int64_t{windowHeight} <= bottom)
        return top;
    return static_cast<std::int32_t>(std::max<std::int64_t>(monitor.Top, bottom - windowHeight));
}

bool ReadZoom(const std::string& iniPath) {
    if (iniPath.empty())
        return false;
    return platform::TIniFile(iniPath).ReadInteger(kViewSection, kZoomKeyName, 0) != 0;
}

void StoreZoom(const std::string& iniPath, bool zoom) {
    platform::TIniFile(iniPath).WriteInteger(kViewSection, kZoomKeyName, zoom ? 1 : 0);
}

const std::array<TNudge, kNudgeCount>& Nudges() {
    static const std::array<TNudge, kNudgeCount> nudges = {{
        {kVkLeft, -1, 0},
        {kVkRight, 1, 0},
        {kVkUp, 0, -1},
        {kVkDown, 0, 1},
        {kShift | kVkLeft, -kNudgeBigStep, 0},
        {kShift | kVkRight, kNudgeBigStep, 0},
        {kShift | kVkUp, 0, -kNudgeBigStep},
        {kShift | kVkDown, 0, kNudgeBigStep},
    }};
    return nudges;
}

const TNudge* FindNudge(int key) {
    for (const TNudge& n : Nudges())
        if (n.Key == key)
            return &n;
    return nullptr;
}

const std::string& ZoomHelpLines(bool canMovePointer) {
    static const std::string zoom = "Zoom on/off - F2\r\n";
    static const std::string both = zoom +
                                    "Move 1 pixel - arrow keys\r\n"
                                    "Move 10 pixels - Shift+arrow keys\r\n";
    return canMovePointer ? both : zoom;
}

std::string HelpTextWithZoom(const std::string& help, bool canMovePointer) {
    static const std::string after = "Copy Lab - Ctrl+F4\r\n";
    std::string t = help;
    const std::string::size_type at = t.find(after);
    if (at != std::string::npos)
        t.insert(at + after.size(), ZoomHelpLines(canMovePointer));
    return t;
}

}  // namespace core
