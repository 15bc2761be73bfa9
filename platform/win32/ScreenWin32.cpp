// Screen reads through GDI: the whole screen's device context for a tick,
// GetCursorPos and GetPixel. The process is per-monitor DPI aware, so all
// of them are in physical pixels and Windows' own desktop coordinates.
#include "platform/Screen.h"

#include "platform/win32/Win.h"

namespace platform {
namespace {

class Win32ScreenReader final : public TScreenReader {
public:
    ~Win32ScreenReader() override { Release(); }

    bool Acquire() override {
        dc_ = ::GetDC(nullptr);
        return dc_ != nullptr;
    }
    void Release() override {
        if (dc_ != nullptr)
            ::ReleaseDC(nullptr, dc_);
        dc_ = nullptr;
    }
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
        return static_cast<colour::TColor>(::GetPixel(dc_, p.X, p.Y));
    }

private:
    HDC dc_ = nullptr;
};

}  // namespace

std::unique_ptr<TScreenReader> CreateScreenReader(const std::string&) { return std::make_unique<Win32ScreenReader>(); }

int PrimaryWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int PrimaryHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

}  // namespace platform
