/*
 * Draws a row of image buttons into an off-screen buffer and turns mouse clicks into WM_COMMAND
 * messages for the parent. State changes update hot_ or pressed_ and call Refresh, which redraws
 * the buffer and invalidates the window; WM_PAINT then copies it. Drawing, hit testing and
 * tooltips take their rectangles from ButtonRect, so they agree on where a button is. Both
 * SetButtons and SetBounds refresh the tools, since either can change the rectangles.
 */
#include "frontend/win32/Toolbar.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>

#include "core/Layout.h"

namespace win32ui {
namespace {

// Mixes two opaque colours by alpha out of 255, with rounding. A channel of 200 under 0 at alpha
// 64 gives (200 * 191 + 127) / 255 = 150. The result's alpha is 255.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, unsigned alpha) {
    std::uint32_t v = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned u = (under >> shift) & 0xFFu, o = (over >> shift) & 0xFFu;
        v |= ((u * (255 - alpha) + o * alpha + 127) / 255) << shift;
    }
    return v;
}

// Pixels hold red in the high byte and COLORREF in the low one: 0xFF112233 becomes 0x00332211.
COLORREF Ref(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

void TToolbar::Create(HWND parent, const std::wstring& caption) {
    CreateHandle(L"TTBXToolbar", 0, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0},
                 parent, ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */));
    // The tooltip is a popup owned by the parent, so Windows destroys it along with that window.
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
}

void TToolbar::SetButtons(std::vector<TButton> buttons) {
    // The buttons hold plain pointers to their images, which must stay valid for as long as Render
    // may draw them.
    buttons_ = std::move(buttons);
    UpdateTools();
    Refresh();
}

void TToolbar::SetBounds(const RECT& bounds, const TImage32* background) {
    bounds_ = bounds;
    // Kept as a pointer and read at every Render, so the picture must outlive its use here.
    background_ = background;
    ::SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The buffer takes its new size before Refresh, because Render draws at the buffer's size.
    buffer_.Resize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    UpdateTools();
    Refresh();
}

void TToolbar::Refresh() {
    Render();
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

RECT TToolbar::ButtonRect(int index) const {
    // The layout gets the size alone and not the position, so the rectangle is in the toolbar's
    // own client coordinates, as are the mouse messages.
    const core::TRect r = core::ToolbarButton(index, static_cast<int>(buttons_.size()), bounds_.right - bounds_.left,
                                              bounds_.bottom - bounds_.top);
    return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

int TToolbar::ButtonAt(int x, int y) const {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        const RECT r = ButtonRect(i);
        // Right and bottom edges are outside, so a point on the border of two touching buttons
        // belongs to one of them.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

void TToolbar::UpdateTools() {
    // Can be called before the windows exist; the tools are then added by a later call.
    if (tooltip_ == nullptr || Handle() == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        // Lets the tooltip subclass the toolbar and watch its mouse messages, so Message needn't
        // relay them.
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = Handle();
        // The toolbar's handle and this index together identify a tool, which is how a repeated
        // call finds the existing one.
        ti.uId = static_cast<UINT_PTR>(i);
        ti.rect = ButtonRect(i);
        ti.lpszText = buttons_[static_cast<std::size_t>(i)].Hint.data();
        // Adding a tool that exists fails; then only its place changes.
        if (!::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
            ::SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void TToolbar::SetHot(int index) {
    // Mouse moves arrive in quick succession; those within one button cause no redraw.
    if (index == hot_)
        return;
    hot_ = index;
    Refresh();
}

// Rebuilds the whole buffer from the bottom up: background, highlight, images. Starting from the
// background each time removes the previous highlight. The GdiFlush lets earlier GDI drawing on
// the bitmap finish before its pixels are written directly.
void TToolbar::Render() {
    std::uint32_t* bits = buffer_.Bits();
    if (bits == nullptr)
        return;
    ::GdiFlush();
    const int w = buffer_.Width(), h = buffer_.Height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // bounds_ is in the parent's coordinates, like the background. Pixel (5, 3) of a
            // toolbar at (10, 20) shows background pixel (15, 23); places outside the picture
            // become white.
            const int bx = bounds_.left + x, by = bounds_.top + y;
            const bool onPicture = background_ != nullptr && bx >= 0 && by >= 0 && bx < background_->Width &&
                                   by < background_->Height;
            bits[y * w + x] = onPicture ? background_->Row(by)[bx] : 0xFFFFFFFFu;
        }
    }
    // A held button keeps the highlight while the mouse is elsewhere. With button 1 held and the
    // mouse over button 2, button 1 stays lit in the weaker hover style and 2 isn't lit; back over
    // 1 it looks pressed again.
    const int lit = pressed_ >= 0 ? pressed_ : hot_;
    if (lit >= 0) {
        const RECT r = ButtonRect(lit);
        const bool pressed = pressed_ >= 0 && pressed_ == hot_;
        const unsigned alpha = pressed ? core::kToolbarPressedAlpha : core::kToolbarHoverAlpha;
        // The outermost pixel on each side is left to the outline drawn below.
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                bits[y * w + x] = Blend(bits[y * w + x], core::kToolbarTeal, alpha);
        PenPtr pen(::CreatePen(PS_SOLID, 1, Ref(pressed ? core::kToolbarTealDark : core::kToolbarTeal)));
        TSelect selectPen(buffer_.Dc(), pen.get());
        // The null brush keeps RoundRect from filling over the blended area.
        TSelect selectBrush(buffer_.Dc(), ::GetStockObject(NULL_BRUSH));
        // The corner ellipse's size: twice the radius.
        const int corner = 2 * core::kToolbarCornerRadius;
        ::RoundRect(buffer_.Dc(), r.left, r.top, r.right, r.bottom, corner, corner);
    }
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        const TImage32* image = buttons_[static_cast<std::size_t>(i)].Image;
        if (image == nullptr)
            continue;
        const RECT r = ButtonRect(i);
        // Centres the image; one larger than its button starts outside it, and the check in the
        // loop drops what falls beyond the buffer.
        const int left = r.left + (r.right - r.left - image->Width) / 2;
        const int top = r.top + (r.bottom - r.top - image->Height) / 2;
        // Premultiplied "over", straight into the buffer.
        for (int y = 0; y < image->Height; ++y) {
            for (int x = 0; x < image->Width; ++x) {
                const int tx = left + x, ty = top + y;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h)
                    continue;
                const std::uint32_t s = image->Row(y)[x];
                const unsigned a = s >> 24;
                std::uint32_t& d = bits[ty * w + tx];
                std::uint32_t v = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const unsigned sc = (s >> shift) & 0xFFu, dc = (d >> shift) & 0xFFu;
                    // The source is already multiplied by its alpha, so just the pixel below is
                    // weighted. With sc = 100, a = 128 and dc = 200 it is 100 + (200 * 127 + 127)
                    // / 255 = 200. The limit keeps a sum from spilling into the next channel.
                    v |= std::min(255u, sc + (dc * (255 - a) + 127) / 255) << shift;
                }
                d = v;
            }
        }
    }
}

LRESULT TToolbar::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        TPaint paint(Handle());
        if (buffer_.Dc() != nullptr)
            ::BitBlt(paint.Dc(), 0, 0, buffer_.Width(), buffer_.Height(), buffer_.Dc(), 0, 0, SRCCOPY);
        return 0;
    }
    case WM_MOUSEMOVE:
        // A leave request is used up once WM_MOUSELEAVE arrives, so the first move after it must
        // ask again. If the request fails, tracking_ stays false and the next move retries.
        if (!tracking_) {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, Handle(), 0};
            tracking_ = ::TrackMouseEvent(&tme) != FALSE;
        }
        SetHot(ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_MOUSELEAVE:
        tracking_ = false;
        SetHot(-1);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click; treating it as a press keeps
    // fast clicking from losing clicks.
    case WM_LBUTTONDBLCLK:
        // This is -1 between buttons, and then the mouse isn't captured. With capture, the release
        // arrives here even when it happens outside the toolbar.
        pressed_ = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (pressed_ >= 0)
            ::SetCapture(Handle());
        Refresh();
        return 0;
    case WM_LBUTTONUP: {
        // Copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that
        // handler then finds no press to cancel.
        const int pressed = pressed_;
        pressed_ = -1;
        if (::GetCapture() == Handle())
            ::ReleaseCapture();
        // The command needs press and release on the same button: sliding from button 2 to 1 posts
        // nothing.
        const int at = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        SetHot(at);
        // SetHot does nothing when the mouse stayed on the button, so this call is what removes
        // the pressed look.
        Refresh();
        // Posted, not sent: the command may close the window this
        // toolbar lives in.
        if (pressed >= 0 && pressed == at)
            ::PostMessageW(::GetParent(Handle()), WM_COMMAND,
                           MAKEWPARAM(buttons_[static_cast<std::size_t>(at)].Command, 0),
                           reinterpret_cast<LPARAM>(Handle()));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The capture went elsewhere during a press, so the press is dropped and a later release
        // posts no command.
        if (pressed_ >= 0) {
            pressed_ = -1;
            Refresh();
        }
        return 0;
    default:
        return TWindow::Message(message, wParam, lParam);
    }
}

}  // namespace win32ui
