#pragma once
// The toolbar: image buttons side by side, each bound to a command, its
// hint shown as a tooltip. Drawn in the "Mac Style" look: flat on the
// window's background, lit in the window's teal when pointed at.
#include <string>
#include <vector>

#include "frontend/win32/Artwork.h"
#include "frontend/win32/Gdi.h"
#include "frontend/win32/Window.h"

namespace win32ui {

class TToolbar final : public TWindow {
public:
    struct TButton {
        int Command;           // sent to the parent as WM_COMMAND
        std::wstring Hint;     // the tooltip
        const TImage32* Image;
    };

    void Create(HWND parent, const std::wstring& caption);
    void SetButtons(std::vector<TButton> buttons);
    // Place in the parent and the parent's background behind the toolbar.
    void SetBounds(const RECT& bounds, const TImage32* background);
    // Redraws the buttons' images after they changed (a new DPI).
    void Refresh();

private:
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    int ButtonAt(int x, int y) const;
    RECT ButtonRect(int index) const;
    void SetHot(int index);
    void Render();
    void UpdateTools();

    std::vector<TButton> buttons_;
    HWND tooltip_ = nullptr;
    TDib buffer_;
    const TImage32* background_ = nullptr;
    RECT bounds_{};
    int hot_ = -1;
    int pressed_ = -1;
    bool tracking_ = false;
};

}  // namespace win32ui
