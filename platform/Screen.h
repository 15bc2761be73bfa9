#pragma once
// Reading the screen: the cursor position and the colour of one pixel.
//
// Coordinates are desktop coordinates with the origin at the primary
// monitor's top-left corner: monitors left of or above it have negative
// coordinates. Colours are TColor values, 0x00BBGGRR.
#include <cstdint>
#include <memory>
#include <string>

#include "colour/ColorObject.h"


namespace platform {

struct ScreenPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// What a reader can deliver now. Readers that see the screen directly are
// always Ready; a reader that depends on the desktop's consent or on a
// stream it was given may not be.
enum class ScreenState {
    Ready,        // the pointer and pixels can be read
    Waiting,      // asking the desktop for access; nothing to read yet
    Refused,      // the user said no to sharing the screen
    Unavailable,  // the desktop offers no way to read the screen
    Ended,        // the desktop stopped the screen share
    NoPointer,    // pixels can be read, but the desktop gives no pointer position
};

class TScreenReader {
public:
    virtual ~TScreenReader() = default;

    virtual ScreenState State() const { return ScreenState::Ready; }
    // Whether the desktop shares the screen only by the user's consent.
    virtual bool NeedsConsent() const { return false; }
    // Asks the desktop for access again after a refusal or an end; readers
    // that need no consent do nothing.
    virtual void Reconnect() {}

    // Takes what the reads below need for one tick; false when the screen
    // can't be read at all (reads then still answer, with failures).
    virtual bool Acquire() = 0;
    virtual void Release() = 0;

    // false when the position can't be read.
    virtual bool CursorPos(ScreenPoint& p) = 0;

    // CLR_INVALID (all 32 bits set) when the pixel can't be read.
    virtual colour::TColor Pixel(ScreenPoint p) = 0;

    // The side x side pixels centred on centre, row by row, into out; those
    // that can't be read (beyond the screen's edge) as CLR_INVALID. Readers
    // read the block in one go, as cheaply as one pixel; this fallback reads
    // them one by one.
    virtual void Block(ScreenPoint centre, int side, colour::TColor* out) {
        const int half = side / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                out[y * side + x] = Pixel({centre.X - half + x, centre.Y - half + y});
    }

    // Whether this desktop lets a program move the pointer, and moving it
    // by (dx, dy) device pixels; false where it can't.
    virtual bool CanMovePointer() const { return false; }
    virtual bool MovePointerBy(int /*dx*/, int /*dy*/) { return false; }
};

// The reader of this platform. Needs the application object. iniPath: the
// program's INI file, where a reader that asks for consent keeps its grant.
std::unique_ptr<TScreenReader> CreateScreenReader(const std::string& iniPath);

// Acquire/Release on every path out of a tick.
class ScreenContext {
public:
    explicit ScreenContext(TScreenReader& r) : reader_(r), ok_(reader_.Acquire()) {}
    ~ScreenContext() { reader_.Release(); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    // false: no pixel can be read this tick.
    bool ok() const { return ok_; }

private:
    TScreenReader& reader_;
    bool ok_;
};

// The primary monitor's size in device pixels.
int PrimaryWidth();
int PrimaryHeight();

}  // namespace platform
