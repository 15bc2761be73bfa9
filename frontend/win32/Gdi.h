#pragma once
// Owners of the Win32 handles the front end holds: each one gives its
// handle back on every path, exceptions included.
#include "platform/win32/Win.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace win32ui {

struct GdiObjectFree {
    void operator()(HGDIOBJ h) const { ::DeleteObject(h); }
};
struct MemoryDcFree {
    void operator()(HDC h) const { ::DeleteDC(h); }
};
struct AccelFree {
    void operator()(HACCEL h) const { ::DestroyAcceleratorTable(h); }
};
struct IconFree {
    void operator()(HICON h) const { ::DestroyIcon(h); }
};
struct GlobalFree {
    void operator()(HGLOBAL h) const { ::GlobalFree(h); }
};

template <typename H, typename Free>
using Owned = std::unique_ptr<std::remove_pointer_t<H>, Free>;

using FontPtr = Owned<HFONT, GdiObjectFree>;
using BitmapPtr = Owned<HBITMAP, GdiObjectFree>;
using PenPtr = Owned<HPEN, GdiObjectFree>;
using BrushPtr = Owned<HBRUSH, GdiObjectFree>;
using MemoryDcPtr = Owned<HDC, MemoryDcFree>;
using AccelPtr = Owned<HACCEL, AccelFree>;
using IconPtr = Owned<HICON, IconFree>;
using GlobalPtr = Owned<HGLOBAL, GlobalFree>;

// An object selected into a DC until the end of the scope.
class TSelect {
public:
    TSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
    ~TSelect() {
        if (old_ != nullptr && old_ != HGDI_ERROR)
            ::SelectObject(dc_, old_);
    }
    TSelect(const TSelect&) = delete;
    TSelect& operator=(const TSelect&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginPaint ... EndPaint.
class TPaint {
public:
    explicit TPaint(HWND window) : window_(window) { dc_ = ::BeginPaint(window, &ps_); }
    ~TPaint() { ::EndPaint(window_, &ps_); }
    TPaint(const TPaint&) = delete;
    TPaint& operator=(const TPaint&) = delete;
    HDC Dc() const { return dc_; }
    const RECT& Rect() const { return ps_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
};

// A window's (or, with nullptr, the screen's) device context.
class TWindowDc {
public:
    explicit TWindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~TWindowDc() {
        if (dc_ != nullptr)
            ::ReleaseDC(window_, dc_);
    }
    TWindowDc(const TWindowDc&) = delete;
    TWindowDc& operator=(const TWindowDc&) = delete;
    HDC Dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A 32-bit top-down DIB section kept selected into a memory DC of its own:
// pixels 0xAARRGGBB, rows Width() pixels apart.
class TDib {
public:
    TDib() = default;
    ~TDib() { Free(); }
    TDib(const TDib&) = delete;
    TDib& operator=(const TDib&) = delete;

    // Makes the bitmap width x height; keeps it when it already is.
    void Resize(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* Bits() const { return bits_; }
    HDC Dc() const { return dc_.get(); }

private:
    void Free();

    MemoryDcPtr dc_;
    BitmapPtr bitmap_;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace win32ui
