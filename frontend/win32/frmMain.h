#pragma once
// The main window: a borderless topmost popup with the background picture,
// the captions and value lines, the swatch and the toolbar, built from the
// core's layout and actions and scaled for its monitor's DPI.
#include <array>
#include <exception>
#include <memory>
#include <string>

#include "core/Actions.h"
#include "core/Layout.h"
#include "core/Tick.h"
#include "core/Zoom.h"
#include "frontend/win32/AccessibleLines.h"
#include "frontend/win32/Artwork.h"
#include "frontend/win32/ColorSwatch.h"
#include "frontend/win32/Gdi.h"
#include "frontend/win32/Toolbar.h"
#include "frontend/win32/Window.h"
#include "platform/Screen.h"

namespace win32ui {

class TMainForm final : public TWindow {
public:
    TMainForm();
    ~TMainForm() override;

    // Shows and activates the window, as the message loop starts.
    void Show();
    // Hides and destroys the window; FormDestroy stores its position.
    void Close();
    // The action list's keys, for the message loop.
    HACCEL Keys() const { return ActionList1.get(); }

    // The window's place and size in physical pixels. While it is minimised,
    // the place it comes back to.
    int Left() const { return place_.left; }
    int Top() const { return place_.top; }
    int Width() const { return place_.right - place_.left; }
    int Height() const { return place_.bottom - place_.top; }
    int Dpi() const { return dpi_; }

    void FormCreate();
    void FormDestroy();
    void FormShow() {}
    void Timer1Timer();
    void actCloseExecute(const core::TActionSpec& Sender);
    void actMinimizeExecute(const core::TActionSpec& Sender);
    void actHelpExecute(const core::TActionSpec& Sender);
    void actCopyExecute(const core::TActionSpec& Sender);
    void ApplicationEvents1Exception(TWindow* Sender, std::exception_ptr E);

    // Shows or hides the zoom below the face; the window grows by it.
    void ShowZoom(bool shown);

private:
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Execute(std::size_t action);
    void ApplyDpi(int dpi);
    void Paint(HDC dc, const RECT& area);
    RECT ChildRect(const core::TChild& child) const;
    RECT ZoomArea() const;
    void RenderZoom();
    void SetPosition(int left, int top);
    static std::string IniFileName();

    TColorSwatch ColorSwatch1;
    TToolbar TBXToolbar1;
    TAccessibleLines accessibleLines_;
    AccelPtr ActionList1;

    core::TTick tick_;
    std::unique_ptr<platform::TScreenReader> reader_;
    // The text each child shows, in creation order.
    std::array<std::wstring, core::kChildCount> texts_;

    TImage32 background96_;
    TImage32 background_;  // at the current DPI
    std::array<TImage32, core::kImageCount> images96_;
    std::array<TImage32, core::kImageCount> images_;
    TDib picture_;  // the background, ready to copy
    TDib buffer_;   // where a paint is put together
    FontPtr font_;

    TDib zoom_;  // the zoom's picture, ready to copy
    core::TZoomPicture zoomPicture_;
    bool zoomStored_ = false;  // the zoom's state in the INI file at start

    int dpi_ = core::kLayoutDpi;
    RECT place_{};
    bool stored_ = false;
};

// The one main window, while it exists.
extern TMainForm* MainForm;

}  // namespace win32ui
