// Screen reads through GDI: the whole screen's device context, GetCursorPos
// and GetPixel, or one BitBlt of the zoom's block. The process is per-monitor DPI aware, so all
// of them are in physical pixels and Windows' own desktop coordinates.
#include "platform/ChangeWatch.h"
#include "platform/Screen.h"

#include <algorithm>

#include "platform/win32/ChangeWatchWin32.h"
#include "platform/win32/Win.h"

namespace platform {
namespace {

class Win32ScreenReader final : public TScreenReader {
public:
    ~Win32ScreenReader() override {
        Drop();
        if (memory_ != nullptr) {
            ::SelectObject(memory_, old_);
            ::DeleteDC(memory_);
        }
        if (bitmap_ != nullptr)
            ::DeleteObject(bitmap_);
    }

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
        const bool ok = ::GetCursorPos(&pt) != FALSE;
        if (win32::TReadObserver* o = win32::ReadObserver())
            o->PointerRead(ok, ok ? pt.x : 0, ok ? pt.y : 0);
        if (!ok)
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
        if (win32::TReadObserver* o = win32::ReadObserver())
            o->PixelRead(static_cast<colour::TColor>(c));
        return static_cast<colour::TColor>(c);
    }

    void Block(ScreenPoint c, int side, colour::TColor* out) override {
        Read(c, side, out);
        if (win32::TReadObserver* o = win32::ReadObserver())
            o->BlockRead(out, side);
    }

    bool CanMovePointer() const override { return true; }

    bool MovePointerBy(int dx, int dy) override {
        POINT pt;
        return ::GetCursorPos(&pt) && ::SetCursorPos(pt.x + dx, pt.y + dy);
    }

private:
    void Read(ScreenPoint c, int side, colour::TColor* out) {
        std::fill(out, out + side * side, colour::CLR_INVALID);
        if (dc_ == nullptr || !Room(side))
            return;
        const int left = c.X - side / 2, top = c.Y - side / 2;
        if (!::BitBlt(memory_, 0, 0, side, side, dc_, left, top, SRCCOPY))
            return;
        ::GdiFlush();
        // Only what lies on the virtual screen is a pixel of it.
        const int vx = ::GetSystemMetrics(SM_XVIRTUALSCREEN), vy = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int vw = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int sx = left + x, sy = top + y;
                if (sx < vx || sy < vy || sx >= vx + vw || sy >= vy + vh)
                    continue;
                const std::uint32_t v = bits_[y * side + x];  // 0x00RRGGBB
                out[y * side + x] = ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16);
            }
    }

    // A memory context with a top-down 32-bit bitmap of side x side, made
    // once and kept.
    bool Room(int side) {
        if (memory_ != nullptr && side_ == side)
            return true;
        if (memory_ == nullptr) {
            memory_ = ::CreateCompatibleDC(nullptr);
            if (memory_ == nullptr)
                return false;
        }
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = side;
        bi.bmiHeader.biHeight = -side;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP b = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (b == nullptr)
            return false;
        HGDIOBJ previous = ::SelectObject(memory_, b);
        if (old_ == nullptr)
            old_ = previous;
        if (bitmap_ != nullptr)
            ::DeleteObject(bitmap_);
        bitmap_ = b;
        bits_ = static_cast<const std::uint32_t*>(bits);
        side_ = side;
        return true;
    }

    void Drop() {
        if (dc_ != nullptr)
            ::ReleaseDC(nullptr, dc_);
        dc_ = nullptr;
    }

    HDC dc_ = nullptr;
    HDC memory_ = nullptr;
    HGDIOBJ old_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    const std::uint32_t* bits_ = nullptr;
    int side_ = 0;
};

}  // namespace

std::unique_ptr<TScreenReader> CreateScreenReader(const std::string&) { return std::make_unique<Win32ScreenReader>(); }

std::unique_ptr<TChangeWatch> CreateChangeWatch() {
    if (auto watch = win32::CreateWin32ChangeWatch())
        return watch;
    return CreatePollingWatch();
}

int PrimaryWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int PrimaryHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

}  // namespace platform
