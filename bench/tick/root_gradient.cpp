// Paints a colour gradient as the root window's background: red grows to
// the right, green downwards, blue the other way, so neighbouring pixels a
// few apart differ in colour almost everywhere.
//
// Usage: root_gradient   (prints the colour at the centre, as R,G,B)
#include <algorithm>
#include <cstdio>
#include <vector>

#include "XcbCommon.h"

namespace {

// Where a channel's 8 bits go in a pixel value with this mask.
std::uint32_t Place(std::uint32_t v8, std::uint32_t mask) {
    // A zero mask has no set bit, so the search for the lowest one below would never find its end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1u)
        ++bits;
    // The value is scaled to the mask's width by shifting alone. With mask 0xF800, shift is 11 and
    // bits is 5, so 255 becomes 31 and lands as 0xF800; a 10-bit channel turns 255 into 1020.
    const std::uint32_t v = bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
    return (v << shift) & mask;
}

struct Rgb {
    std::uint32_t r, g, b;
};

// The divisors are kept at 1 or more, so a screen one pixel wide or high doesn't divide by zero.
// The top left corner gives 0,0,255 and the bottom right 255,255,0.
Rgb At(int x, int y, int w, int h) {
    const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / std::max(w - 1, 1));
    const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / std::max(h - 1, 1));
    // r + g is at most 510, so the unsigned subtraction can't wrap.
    const std::uint32_t b = 255 - (r + g) / 2;
    return {r, g, b};
}

}  // namespace

int main() {
    try {
        bench::Display d = bench::OpenDisplay();
        xcb_connection_t* c = d.c();
        const xcb_screen_t* s = d.screen;
        const xcb_setup_t* setup = xcb_get_setup(c);

        // The screen gives only the visual's id; the channel masks are in its visual type. The
        // inner break leaves one loop, and the !visual test ends the outer one.
        const xcb_visualtype_t* visual = nullptr;
        for (auto dp = xcb_screen_allowed_depths_iterator(s); dp.rem && !visual; xcb_depth_next(&dp))
            for (auto vi = xcb_depth_visuals_iterator(dp.data); vi.rem; xcb_visualtype_next(&vi))
                if (vi.data->visual_id == s->root_visual) {
                    visual = vi.data;
                    break;
                }
        // Stays 0 when no format matches the root's depth, which the check below rejects.
        int bpp = 0;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == s->root_depth)
                bpp = f.data->bits_per_pixel;
        if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || bpp != 32 ||
            setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
            std::fprintf(stderr, "root_gradient: needs a 24/32-bit TrueColor LSB-first root\n");
            return 1;
        }

        const int w = s->width_in_pixels, h = s->height_in_pixels;
        const xcb_pixmap_t pm = xcb_generate_id(c);
        xcb_create_pixmap(c, s->root_depth, pm, s->root, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pm, 0, nullptr);

        // Strips small enough for a request without BIG-REQUESTS.
        const int rowsPerStrip = std::max(1, static_cast<int>(200000 / (static_cast<long>(w) * 4)));
        // A screen 1920 wide has 7680 bytes a row, so a strip holds 26 rows, or 199680 bytes.
        std::vector<std::uint32_t> strip(static_cast<size_t>(w) * static_cast<size_t>(rowsPerStrip));
        for (int y0 = 0; y0 < h; y0 += rowsPerStrip) {
            // The last strip may be shorter: at 1080 rows it has 14. Rows left over from the strip
            // before are not sent, as the length follows rows.
            const int rows = std::min(rowsPerStrip, h - y0);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w; ++x) {
                    const Rgb p = At(x, y0 + y, w, h);
                    strip[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                        Place(p.r, visual->red_mask) | Place(p.g, visual->green_mask) |
                        Place(p.b, visual->blue_mask);
                }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pm, gc, static_cast<uint16_t>(w),
                          static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y0), 0, s->root_depth,
                          static_cast<uint32_t>(rows * w * 4), reinterpret_cast<const uint8_t*>(strip.data()));
        }
        const uint32_t back = pm;
        xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXMAP, &back);
        // A new background isn't painted by itself. Zero width and height clear the whole window.
        xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
        // The root keeps its own reference to the picture.
        xcb_free_gc(c, gc);
        xcb_free_pixmap(c, pm);
        bench::Sync(c);
        // Computed again, not read back from the screen: 1920 x 1080 prints 127,127,128.
        const Rgb mid = At(w / 2, h / 2, w, h);
        std::printf("%u,%u,%u\n", mid.r, mid.g, mid.b);
        return xcb_connection_has_error(c) ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "root_gradient: %s\n", e.what());
        return 1;
    }
}
