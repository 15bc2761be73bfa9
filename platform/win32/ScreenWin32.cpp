// Screen reads through GDI: the whole screen's device context for a tick,
// GetCursorPos and GetPixel. Desktop coordinates are Windows' own.
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

#include <windows.h>

namespace platform {
namespace {

class Win32ScreenReader final : public TScreenReader {
public:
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

std::unique_ptr<TScreenReader> CreateScreenReader() { return std::make_unique<Win32ScreenReader>(); }

ScreenPoint ToDesktop(const QPoint& global) { return {global.x(), global.y()}; }
QPoint FromDesktop(ScreenPoint p) { return QPoint(p.X, p.Y); }
int PrimaryWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int PrimaryHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

}  // namespace platform
