#pragma once
// The pictures built into the executable: the background and the image
// list, as pixels, and their scaling for the monitor's DPI.
#include <cstdint>
#include <vector>

namespace win32ui {

// Pixels 0xAARRGGBB with alpha premultiplied, rows Width apart.
struct TImage32 {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    const std::uint32_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Width; }
};

// The background picture, opaque, at its 96-dpi size.
TImage32 LoadBackground();
// Image index of the image list (0..3), with its transparency.
TImage32 LoadImageListImage(int index);

// The picture resampled to width x height (bilinear, on premultiplied
// pixels so transparent edges don't darken); unchanged when the size is.
TImage32 Scaled(const TImage32& image, int width, int height);

}  // namespace win32ui
