/*
 * Creates a name control and a value control for each line and subclasses them all with one
 * procedure, which passes every message to Answer. The control id carries the line number plus a
 * flag for the value, so Answer knows from the subclass id which line is meant and which half of
 * the pair. Text requests go to the text_ callback and painting to paint_, so the controls hold no
 * copy of a value. Create has to run before SetBounds, since the controls start with zero size and
 * SetBounds gives them their places.
 */
#include "frontend/win32/AccessibleLines.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "core/Accessible.h"
#include "platform/win32/Wide.h"

namespace win32ui {

namespace {
// Subclass ids: which line, and whether it is the value (not the name).
constexpr UINT_PTR kValueFlag = 0x100;
}  // namespace

// The subclass data is this object's address, so the subclass must go before the object does. A
// window already destroyed, for instance along with its parent, is skipped. The id has to equal
// the one used in Create, because the procedure and the id together identify a subclass.
TAccessibleLines::~TAccessibleLines() {
    for (const auto* set : {&names_, &values_})
        for (HWND w : *set)
            if (w != nullptr && ::IsWindow(w))
                ::RemoveWindowSubclass(w, Proc, ::GetDlgCtrlID(w));
}

void TAccessibleLines::Create(HWND parent, TText text, TPaint paint) {
    // The callbacks are stored before any window exists, so they are in place when the subclass
    // procedure starts to answer.
    text_ = std::move(text);
    paint_ = std::move(paint);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // In screen order, each name right before its value: created later
    // means lower among the siblings, where a field's label is looked for.
    for (int line = 0; line < core::kValueLines; ++line) {
        const std::wstring name = platform::win32::Widen(core::LineName(static_cast<core::TValueLine>(line)));
        names_[static_cast<std::size_t>(line)] =
            ::CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                              parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(line)), instance, nullptr);
        values_[static_cast<std::size_t>(line)] = ::CreateWindowExW(
            0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0, parent,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(line) | kValueFlag), instance, nullptr);
    }
    // Subclassing comes after the creation loop, so the messages sent while the controls are being
    // created go to the standard procedures.
    for (const auto* set : {&names_, &values_})
        for (HWND w : *set)
            if (w != nullptr)
                ::SetWindowSubclass(w, Proc, static_cast<UINT_PTR>(::GetDlgCtrlID(w)),
                                    reinterpret_cast<DWORD_PTR>(this));
}

void TAccessibleLines::SetBounds(int dpi) {
    for (int line = 0; line < core::kValueLines; ++line) {
        // Without a caption on the row, the name keeps zero width at the value's left edge: it
        // takes no space but still exists for the screen reader.
        const core::TChild& value = core::ChildOf(static_cast<core::TValueLine>(line));
        // The name lies over the caption on the value's row, where there is one.
        core::TRect nameRect{value.Bounds.Left, value.Bounds.Top, 0, value.Bounds.Height};
        for (const core::TChild& c : core::Children())
            if (c.Kind == core::TChildKind::Caption && c.Bounds.Top == value.Bounds.Top)
                nameRect = c.Bounds;
        // Scaling is applied last, so the row comparison above works on unscaled layout
        // coordinates and isn't disturbed by rounding.
        const core::TRect n = core::ScaleRect(nameRect, dpi);
        const core::TRect v = core::ScaleRect(value.Bounds, dpi);
        ::SetWindowPos(names_[static_cast<std::size_t>(line)], nullptr, n.Left, n.Top, n.Width, n.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SetWindowPos(values_[static_cast<std::size_t>(line)], nullptr, v.Left, v.Top, v.Width, v.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK TAccessibleLines::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) {
    auto* self = reinterpret_cast<TAccessibleLines*>(data);
    return self->Answer(window, message, wParam, lParam, static_cast<int>(id & ~kValueFlag), (id & kValueFlag) != 0);
}

LRESULT TAccessibleLines::Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int line, bool value) {
    switch (message) {
    case WM_NCHITTEST:
        // Clicks reach the window beneath: it drags.
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        // Nonzero means the background is done; WM_PAINT draws what belongs there.
        return 1;
    case WM_PAINT: {
        // What the window paints at this place.
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        // Finds where the control's top left corner lies in the parent. For a control at (40, 100)
        // the dirty area (0, 0, 50, 10) becomes (40, 100, 90, 110), and the viewport origin (-40,
        // -100) brings the parent's point (40, 100) to the control's own (0, 0). So paint_ can
        // draw in window coordinates.
        POINT origin{0, 0};
        ::MapWindowPoints(window, ::GetParent(window), &origin, 1);
        RECT area = ps.rcPaint;
        ::OffsetRect(&area, origin.x, origin.y);
        POINT old;
        ::SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
        paint_(dc, area);
        ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
        ::EndPaint(window, &ps);
        return 0;
    }
    case WM_GETTEXTLENGTH:
        // Name controls fall through to the standard procedure, which knows the caption given at
        // creation.
        if (value)
            return static_cast<LRESULT>(text_(static_cast<core::TValueLine>(line)).size());
        break;
    case WM_GETTEXT:
        if (value) {
            const std::wstring& t = text_(static_cast<core::TValueLine>(line));
            const auto room = static_cast<std::size_t>(wParam);
            if (room == 0 || lParam == 0)
                return 0;
            // The room counts the terminator. Ten characters with room for 5 copy 4, put the
            // terminator at index 4 and return 4.
            const std::size_t n = std::min(t.size(), room - 1);
            auto* out = reinterpret_cast<wchar_t*>(lParam);
            std::wmemcpy(out, t.c_str(), n);
            out[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        break;
    // Focus goes on to the parent and the edit control's own handler is skipped, as that handler
    // would create the caret.
    case WM_SETFOCUS:
        // Never a caret: the keys stay the window's.
        ::SetFocus(::GetParent(window));
        return 0;
    default:
        break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace win32ui
