/*
 * Keeps a map that classes each pixel of a rounded rectangle as outside, outline or inside, and
 * paints it into a 32-bit buffer. SetSize computes the map and has to come first: until then the
 * height is -1 and Render has no rows to draw. Render only reads the map, so a new colour costs no
 * geometry.
 */
#include "core/SwatchPicture.h"

#include <algorithm>
#include <cmath>

#include "core/Layout.h"

namespace core {

void TSwatchPicture::SetSize(int width, int height, int lineWidth, int corner) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    lineWidth = std::max(lineWidth, 1);
    // Compared after clamping, so -5 and 0 count as the same width. The initial -1 can't equal a
    // clamped size, so the first call computes the map.
    if (width == width_ && height == height_ && lineWidth == line_ && corner == corner_)
        return;
    width_ = width;
    height_ = height;
    line_ = lineWidth;
    corner_ = corner;
    const int w = width;
    const int h = height;
    parts_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), TSwatchPart::Outside);
    if (w == 0 || h == 0)
        return;

    // First column of row y inside the corner ellipse (pixel centres at +0.5).
    const double rx = std::min(corner, w) / 2.0;
    const double ry = std::min(corner, h) / 2.0;
    auto start = [&](int y) {
        const int fromEdge = std::min(y, h - 1 - y);
        const double cy = ry - (fromEdge + 0.5);
        if (cy <= 0 || ry <= 0)
            return 0;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - (cy / ry) * (cy / ry)));
        // With corner 7 on a large control, rows 0, 1 and 2 start at columns 2, 1 and 0. The upper
        // limit keeps s <= w - 1 - s, so even a narrow row has a pixel.
        return std::clamp(static_cast<int>(std::ceil(rx - half - 0.5)), 0, (w - 1) / 2);
    };
    // Positions off the control count as outside, which makes its edge pixels part of the rim.
    auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        const int s = start(y);
        return x >= s && x <= w - 1 - s;
    };
    // The outline is the shape's rim: every pixel of the shape with a pixel
    // outside it within lineWidth steps left, right, up or down. At width 1
    // it joins the neighbouring rows without gaps.
    for (int y = 0; y < h; ++y) {
        TSwatchPart* row = &parts_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        const int s = start(y);
        for (int x = s; x <= w - 1 - s; ++x) {
            bool rim = false;
            for (int k = 1; k <= line_ && !rim; ++k)
                rim = !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) || !inside(x, y + k);
            row[x] = rim ? TSwatchPart::Outline : TSwatchPart::Inside;
        }
    }
}

TSwatchPart TSwatchPicture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return TSwatchPart::Outside;
    return parts_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

bool TSwatchPicture::Render(std::uint32_t* out, std::size_t outStride, const std::uint32_t* background,
                            std::size_t bgStride, std::uint32_t fill, std::optional<std::uint32_t> base) const {
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    const std::uint32_t black = kOpaque;
    fill |= kOpaque;
    // The 0 is never painted: without a base, Inside pixels take the default branch.
    const std::uint32_t inside = base ? *base | kOpaque : 0;
    bool changed = false;
    for (int y = 0; y < height_; ++y) {
        std::uint32_t* o = out + static_cast<std::size_t>(y) * outStride;
        const std::uint32_t* bg = background ? background + static_cast<std::size_t>(y) * bgStride : nullptr;
        const TSwatchPart* p = &parts_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)];
        for (int x = 0; x < width_; ++x) {
            std::uint32_t v;
            switch (p[x]) {
            case TSwatchPart::Outline: v = black; break;
            case TSwatchPart::Inside:
                if (base) {
                    v = inside;
                    break;
                }
                [[fallthrough]];
            default: v = bg ? (bg[x] | kOpaque) : fill; break;
            }
            // Compares before writing, so out must still hold the last picture for the result to
            // tell whether a repaint is needed.
            if (o[x] != v) {
                o[x] = v;
                changed = true;
            }
        }
    }
    return changed;
}

// At least 1, so that scaling down can't lose the outline.
int SwatchLineWidth(int dpi) { return std::max(1, ScaleLength(1, dpi)); }
int SwatchCorner(int dpi) { return ScaleLength(7, dpi); }

}  // namespace core
