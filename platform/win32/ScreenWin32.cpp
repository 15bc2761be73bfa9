// Screen reads through GDI: the whole screen's device context, GetCursorPos
// and GetPixel. The process is per-monitor DPI aware, so all
// of them are in physical pixels and Windows' own desktop coordinates.
#include "platform/ChangeWatch.h"
#include "platform/Screen.h"

#include "platform/win32/Win.h"

namespace platform {
namespace {

class Win32ScreenReader final : public TScreenReader {
public:
    ~Win32ScreenReader() override { Drop(); }

    // The screen's device context is taken once and kept: taking and
    // releasing it on each of a hundred ticks a second costs more than the
    // reads. A read that fails takes it afresh (the display may have
    // changed under it).
    bool Acquire() override {
        if (dc_ == nullptr)
            dc_ = ::GetDC(nullptr);
        return dc_ != nullptr;
    }
    void Release() override {}
    bool CursorPos(ScreenPoint& p) override {
        POINT pt;
        if (!::GetCursorPos(&pt))
            return false;
        p.X = pt.x;
        p.Y = pt.y;
        return true;
    }
    colour::TColor Pixel(ScreenPoint p) override {
        if (dc_ == nullptr)
            return colour::CLR_INVALID;
        COLORREF c = ::GetPixel(dc_, p.X, p.Y);
        if (c == static_cast<COLORREF>(colour::CLR_INVALID)) {
            Drop();
            if (Acquire())
                c = ::GetPixel(dc_, p.X, p.Y);
        }
        return static_cast<colour::TColor>(c);
    }

private:
    void Drop() {
        if (dc_ != nullptr)
            ::ReleaseDC(nullptr, dc_);
        dc_ = nullptr;
    }

    HDC dc_ = nullptr;
};

}  // namespace

std::unique_ptr<TScreenReader> CreateScreenReader(const std::string&) { return std::make_unique<Win32ScreenReader>(); }

// No event path can be proven here: the timer runs on.
std::unique_ptr<TChangeWatch> CreateChangeWatch() { return CreatePollingWatch(); }

int PrimaryWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int PrimaryHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

}  // namespace platform
