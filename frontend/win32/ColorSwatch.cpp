/*
 * Keeps a ready-drawn picture of the swatch in a DIB and copies it to the screen on painting.
 * Changes of place, size or colour go through RebuildBuffer, which renders the picture over the
 * parent's background. SetBounds has to come first, since there is no buffer to draw into before
 * it. The window text is answered from the base colour on request.
 */
#include "frontend/win32/ColorSwatch.h"

#include <algorithm>
#include <cwchar>

#include "core/Accessible.h"
#include "platform/win32/Wide.h"

namespace win32ui {
namespace {

// A TColor (0x00BBGGRR, or a system colour) as a DIB pixel 0xFFRRGGBB.
std::uint32_t Pixel(colour::TColor c) {
    colour::TRGB rgb;
    // Resolves a system colour to its present RGB value before the channels are put into pixel
    // order.
    colour::ColorToRGBRec(c, rgb);
    return 0xFF000000u | (static_cast<std::uint32_t>(rgb.R) << 16) | (static_cast<std::uint32_t>(rgb.G) << 8) |
           static_cast<std::uint32_t>(rgb.B);
}

}  // namespace

void TColorSwatch::Create(HWND parent) { TCommonColorControl::Create(parent, RECT{0, 0, 0, 0}, L"TColorSwatch"); }

void TColorSwatch::SetBounds(const RECT& bounds, int lineWidth, int corner, const TImage32* background) {
    bounds_ = bounds;
    // The pointer is kept and read again on later colour changes, so the background must outlive
    // the swatch or be replaced by another SetBounds.
    background_ = background;
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    ::SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The picture and the buffer must have the same size before the rebuild, which renders the one
    // into the other. Here the repaint doesn't depend on the rebuild's result, as the window
    // itself may have moved.
    picture_.SetSize(w, h, lineWidth, corner);
    FBuffer.Resize(w, h);
    RebuildBuffer();
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TColorSwatch::SetBaseColor(colour::TColor Value) {
    FBaseColor = Value;
    empty_ = false;
    // An unchanged picture needs no repaint.
    if (RebuildBuffer())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TColorSwatch::ClearBaseColor() {
    empty_ = true;
    // FBaseColor keeps its old value; empty_ alone makes the rebuild leave out the fill.
    if (RebuildBuffer())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

bool TColorSwatch::RebuildBuffer() {
    // No bounds yet, or an empty size: nothing is drawn and nothing counts as changed.
    if (FBuffer.Bits() == nullptr)
        return false;
    const std::uint32_t* bg = nullptr;
    std::size_t bgStride = 0;
    // The parent's background at the control's place, where the control
    // lies wholly on it.
    if (background_ != nullptr && bounds_.left >= 0 && bounds_.top >= 0 && bounds_.right <= background_->Width &&
        bounds_.bottom <= background_->Height) {
        // Points at the background pixel under the control's top left corner. The stride is the
        // whole background's width, so one step leads to the same column a row further down.
        bg = background_->Row(bounds_.top) + bounds_.left;
        bgStride = static_cast<std::size_t>(background_->Width);
    }
    ::GdiFlush();
    // The GdiFlush before this completes pending GDI drawing on the bitmap before its pixels are
    // accessed directly.
    return picture_.Render(FBuffer.Bits(), static_cast<std::size_t>(FBuffer.Width()), bg, bgStride, Pixel(FColor),
                           empty_ ? std::nullopt : std::optional<std::uint32_t>(Pixel(FBaseColor)));
}

LRESULT TColorSwatch::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
        const std::wstring name = platform::win32::Widen(core::SwatchName(FBaseColor));
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(name.size());
        if (wParam == 0 || lParam == 0)
            return 0;
        // One place is kept for the terminator; wParam is at least 1 here, so the subtraction
        // can't wrap around.
        const std::size_t n = std::min(name.size(), static_cast<std::size_t>(wParam) - 1);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        std::wmemcpy(out, name.c_str(), n);
        out[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    return TCommonColorControl::Message(message, wParam, lParam);
}

void TColorSwatch::Paint(HDC dc) {
    // Without a buffer there is no DC to copy from, and the paint request is still completed by
    // the caller.
    if (FBuffer.Dc() != nullptr)
        ::BitBlt(dc, 0, 0, FBuffer.Width(), FBuffer.Height(), FBuffer.Dc(), 0, 0, SRCCOPY);
}

}  // namespace win32ui
