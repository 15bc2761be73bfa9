#pragma once
// The swatch's picture: one colour as a rounded rectangle outlined in black,
// with what lies behind the control showing outside the rounded corners.
// Pixels are 32-bit 0xFFRRGGBB, the layout of both toolkits' 32-bit images.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace core {

enum class TSwatchPart : unsigned char { Outside, Outline, Inside };

class TSwatchPicture {
public:
    // The outline is lineWidth pixels wide, on columns 0 and W-1 and rows 0
    // and H-1 at width 1; the corners are rounded with a corner x corner
    // ellipse (smaller when the control is). Recomputes only what changed.
    void SetSize(int width, int height, int lineWidth = 1, int corner = 7);

    int Width() const { return width_; }
    int Height() const { return height_; }
    TSwatchPart At(int x, int y) const;

    // Writes the picture into out (rows of outStride pixels). Outside the
    // corners it shows background (rows of bgStride pixels), or fill where
    // there is none. base is the swatch's colour; without one the swatch is
    // empty: its outline alone, with what lies behind it showing inside as
    // well. Returns whether any pixel of out changed.
    bool Render(std::uint32_t* out, std::size_t outStride, const std::uint32_t* background,
                std::size_t bgStride, std::uint32_t fill, std::optional<std::uint32_t> base) const;

private:
    int width_ = -1;
    int height_ = -1;
    int line_ = 0;
    int corner_ = 0;
    std::vector<TSwatchPart> parts_;
};

// The outline's width and the corner ellipse's diameter at dpi pixels per
// inch: 1 and 7 at 96.
int SwatchLineWidth(int dpi);
int SwatchCorner(int dpi);

}  // namespace core
