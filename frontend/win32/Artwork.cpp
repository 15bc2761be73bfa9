/*
 * Turns the raw picture bytes in the module's resources into premultiplied 32-bit pixels and
 * resamples them to other sizes. The two loaders fetch their bytes through ResourceBytes, which
 * checks the exact size, so their loops can run over the data without further bounds checks.
 * Scaled works on the result and leaves its source untouched.
 */
#include "frontend/win32/Artwork.h"

#include "platform/win32/Win.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Layout.h"
#include "resources/win32/resource.h"

namespace win32ui {
namespace {

// The bytes of an RCDATA resource, which live as long as the module.
const unsigned char* ResourceBytes(int id, std::size_t expectedSize) {
    // A failed lookup passes null along the chain and ends in the one throw below. The size must
    // match exactly, because the callers read expectedSize bytes. The pointer belongs to the
    // module and must not be freed.
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL data = info != nullptr ? ::LoadResource(module, info) : nullptr;
    const void* bytes = data != nullptr ? ::LockResource(data) : nullptr;
    if (bytes == nullptr || ::SizeofResource(module, info) != expectedSize)
        throw std::runtime_error("picture resource missing or of the wrong size");
    return static_cast<const unsigned char*>(bytes);
}

}  // namespace

TImage32 LoadBackground() {
    TImage32 image;
    image.Width = core::kFormWidth;
    image.Height = core::kFormHeight;
    const std::size_t count = static_cast<std::size_t>(image.Width) * image.Height;
    // Three bytes a pixel in the order red, green, blue, without padding between rows.
    const unsigned char* p = ResourceBytes(IDR_BACKGROUND, count * 3);
    image.Pixels.resize(count);
    // The file has no alpha, so each pixel is made opaque: bytes 0x11, 0x22, 0x33 become
    // 0xFF112233.
    for (std::size_t i = 0; i < count; ++i, p += 3)
        image.Pixels[i] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    return image;
}

TImage32 LoadImageListImage(int index) {
    TImage32 image;
    image.Width = image.Height = core::kToolbarImageSize;
    const std::size_t count = static_cast<std::size_t>(image.Width) * image.Height;
    // The images' resource ids must follow one another from IDR_IMAGE_FIRST, as the index is
    // simply added. Each pixel has four bytes, alpha last.
    const unsigned char* p = ResourceBytes(IDR_IMAGE_FIRST + index, count * 4);
    image.Pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        // Multiplies by alpha with rounding: 200 at alpha 128 is (25600 + 127) / 255 = 100. With
        // alpha 0 the colour becomes 0 too.
        auto pre = [a](unsigned c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
        image.Pixels[i] = (std::uint32_t{a} << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
    return image;
}

TImage32 Scaled(const TImage32& image, int width, int height) {
    if (width == image.Width && height == image.Height)
        return image;
    TImage32 out;
    // A negative size counts as zero and gives a picture without pixels.
    out.Width = std::max(width, 0);
    out.Height = std::max(height, 0);
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height);
    // There is nothing to sample in an empty source; the result stays fully transparent at the
    // size asked for.
    if (image.Width == 0 || image.Height == 0)
        return out;
    const double sx = static_cast<double>(image.Width) / out.Width;
    const double sy = static_cast<double>(image.Height) / out.Height;
    for (int y = 0; y < out.Height; ++y) {
        // Maps pixel centres to pixel centres. Doubling 4 rows to 8 gives sy = 0.5: row 0 maps to
        // -0.25, clamped to 0, and row 1 to 0.25, a quarter of the way from source row 0 to row 1.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, image.Height - 1.0);
        const int y0 = static_cast<int>(fy);
        // At the last row both neighbours are the same row, so the read stays inside the picture.
        const int y1 = std::min(y0 + 1, image.Height - 1);
        const double wy = fy - y0;
        for (int x = 0; x < out.Width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, image.Width - 1.0);
            const int x0 = static_cast<int>(fx);
            const int x1 = std::min(x0 + 1, image.Width - 1);
            const double wx = fx - x0;
            const std::uint32_t a = image.Row(y0)[x0], b = image.Row(y0)[x1];
            const std::uint32_t c = image.Row(y1)[x0], d = image.Row(y1)[x1];
            std::uint32_t v = 0;
            // The four channels, alpha included, are interpolated alike: first along both rows,
            // then between them.
            for (int shift = 0; shift < 32; shift += 8) {
                auto ch = [shift](std::uint32_t p) { return static_cast<double>((p >> shift) & 0xFFu); };
                const double top = ch(a) + (ch(b) - ch(a)) * wx;
                const double bottom = ch(c) + (ch(d) - ch(c)) * wx;
                const long r = std::lround(top + (bottom - top) * wy);
                v |= static_cast<std::uint32_t>(std::clamp(r, 0L, 255L)) << shift;
            }
            out.Pixels[static_cast<std::size_t>(y) * out.Width + x] = v;
        }
    }
    return out;
}

}  // namespace win32ui
