#pragma once
// Reading the screen: the cursor position and the colour of one pixel.
//
// Coordinates are desktop coordinates with the origin at the primary
// monitor's top-left corner: monitors left of or above it have negative
// coordinates. Colours are TColor values, 0x00BBGGRR.
#include <cstdint>
#include <memory>

#include "colour/ColorObject.h"

class QPoint;

namespace platform {

struct ScreenPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

class TScreenReader {
public:
    virtual ~TScreenReader() = default;

    // Takes what the reads below need for one tick; false when the screen
    // can't be read at all (reads then still answer, with failures).
    virtual bool Acquire() = 0;
    virtual void Release() = 0;

    // false when the position can't be read.
    virtual bool CursorPos(ScreenPoint& p) = 0;

    // CLR_INVALID (all 32 bits set) when the pixel can't be read.
    virtual colour::TColor Pixel(ScreenPoint p) = 0;
};

// The reader of this platform. Needs the application object.
std::unique_ptr<TScreenReader> CreateScreenReader();

// Acquire/Release on every path out of a tick.
class ScreenContext {
public:
    explicit ScreenContext(TScreenReader& r) : reader_(r) { ok_ = reader_.Acquire(); }
    ~ScreenContext() { reader_.Release(); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    bool ok() const { return ok_; }

private:
    TScreenReader& reader_;
    bool ok_ = false;
};

// Conversions between the toolkit's global coordinates and desktop
// coordinates (origin at the primary monitor).
ScreenPoint ToDesktop(const QPoint& global);
QPoint FromDesktop(ScreenPoint p);

// The primary monitor's size in device pixels.
int PrimaryWidth();
int PrimaryHeight();

}  // namespace platform
