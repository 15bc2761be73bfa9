#pragma once
// The value lines as screen readers know them on Windows: for each line a
// static control naming it (its caption without the colon, or "Position")
// and right after it a read-only edit control whose text is the line's
// current value, the pair that the system's accessibility reads as a named
// field with a value. They lie over the lines the window paints and draw
// through the window's own painting; clicks pass through them to the
// window. Their texts are answered when asked for: a tick costs nothing.
#include <array>
#include <functional>
#include <string>

#include "core/Layout.h"
#include "platform/win32/Win.h"

namespace win32ui {

class TAccessibleLines {
public:
    // The current text of a line.
    using TText = std::function<const std::wstring&(core::TValueLine)>;
    // Paints the window's area (window coordinates) onto dc.
    using TPaint = std::function<void(HDC dc, const RECT& area)>;

    TAccessibleLines() = default;
    ~TAccessibleLines();
    TAccessibleLines(const TAccessibleLines&) = delete;
    TAccessibleLines& operator=(const TAccessibleLines&) = delete;

    void Create(HWND parent, TText text, TPaint paint);
    // Over each line's place at dpi.
    void SetBounds(int dpi);

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR data);
    LRESULT Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int line, bool value);

    TText text_;
    TPaint paint_;
    std::array<HWND, core::kValueLines> names_{};
    std::array<HWND, core::kValueLines> values_{};
};

}  // namespace win32ui
