#pragma once
// One sampling tick, apart from any toolkit: read the pointer, test whether
// it is over the program's own window, read the pixel under it and make the
// six texts. The front end applies what changed.
#include <array>
#include <cstdint>
#include <string>

#include "colour/ColorObject.h"
#include "core/Layout.h"
#include "core/Zoom.h"
#include "platform/Screen.h"

namespace core {

// Whether the cursor at offset (dx, dy) from the window's top-left corner
// counts as over the window. The left column and top row (offset 0) count
// as outside and are sampled.
constexpr bool IsOverWindow(std::int64_t dx, std::int64_t dy, std::int64_t width, std::int64_t height) {
    return dx < width && dx > 0 && dy < height && dy > 0;
}

// "At: X,Y"
std::string PositionText(std::int32_t x, std::int32_t y);

// The position line while the screen can't be read, by reader state;
// nullptr for Ready.
const char* StateText(platform::ScreenState state);

class TTick {
public:
    TTick();

    struct TResult {
        unsigned Changed = 0;        // bit (1 << TValueLine) per line whose text changed
        bool Sampled = false;        // a pixel was read: give Colour to the swatch
        colour::TColor Colour = 0;   // the pixel read, CLR_INVALID where it couldn't be
        bool ZoomChanged = false;    // the zoom's pixels changed: draw Zoom() again
    };

    // While the zoom is shown a tick reads the block around the pointer in
    // place of its one pixel; the pixel is the block's middle.
    void ShowZoom(bool shown);
    bool ZoomShown() const { return zoom_; }
    const TZoomBlock& Zoom() const { return block_; }

    // window: the window's place and real size in desktop device pixels.
    TResult Run(platform::TScreenReader& reader, const TRect& window);

    const std::string& Text(TValueLine line) const { return texts_[static_cast<std::size_t>(line)]; }

private:
    void Set(TValueLine line, const std::string& text, TResult& r);
    void Set(TValueLine line, const char* text, TResult& r);

    std::array<std::string, kValueLines> texts_;
    // What the texts were last made from, so that a still pointer over a
    // still screen costs two comparisons: the position the position line
    // shows (while it shows one) and the colour the values show.
    bool showsPosition_ = false;
    platform::ScreenPoint position_;
    bool showsColour_ = false;
    colour::TColor colour_ = 0;

    bool zoom_ = false;
    TZoomBlock block_;  // what the zoom shows
    TZoomBlock read_;   // the block this tick read
};

}  // namespace core
