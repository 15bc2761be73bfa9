#pragma once
// The main window on Win32: a borderless topmost popup with the background
// picture, the captions and value lines, the swatch and the toolbar, built
// from the core's layout and actions and scaled for its monitor's DPI. It
// maps the window model's host calls onto Win32; what the window does is
// the model's (core/WindowModel.h).
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/WindowModel.h"
#include "frontend/win32/AccessibleLines.h"
#include "frontend/win32/Announce.h"
#include "frontend/win32/Application.h"
#include "frontend/win32/Artwork.h"
#include "frontend/win32/ColorSwatch.h"
#include "frontend/win32/Gdi.h"
#include "frontend/win32/Toolbar.h"
#include "frontend/win32/Window.h"

namespace win32ui {

class TMainForm final : public TWindow, private core::IWindowHost {
public:
    TMainForm();
    ~TMainForm() override;

    // Shows and activates the window, as the message loop starts.
    void Show();
    // Hides and destroys the window; FormDestroy stores its position.
    void Close();
    // The action list's keys, for the message loop.
    HACCEL Keys() const { return ActionList1.get(); }

    void FormCreate();
    void FormDestroy();
    void Timer1Timer();
    void ApplicationEvents1Exception(std::exception_ptr E);

private:
    // The host calls of the window model.
    void Quit() override { Application().Terminate(); }
    void Minimize() override { ::ShowWindow(Handle(), SW_MINIMIZE); }
    void ShowBox(core::TBoxKind kind, const char* caption, const std::string& text) override;
    void SetClipboard(const std::string& text) override;
    void RepaintLine(core::TValueLine line, const std::string& text) override;
    void SetSwatch(colour::TColor colour) override { ColorSwatch1.SetBaseColor(colour); }
    // Physical pixels; while minimised, the place it comes back to.
    core::TRect Place() const override {
        return {place_.left, place_.top, place_.right - place_.left, place_.bottom - place_.top};
    }
    void MoveTo(int left, int top) override;
    core::TMonitors Monitors() const override { return core::ToMonitors(platform::Monitors()); }
    int ShowZoom(bool shown) override;
    void SetZoom(const core::TZoomBlock& block) override;
    void StartTimer(int ms) override;
    void StopTimer() override;
    // The watch here has no descriptor: never called.
    void WatchDescriptor(int) override {}
    bool DesktopHolds(int key) const override;
    void ShowCopySign(const std::optional<core::TRect>& at) override;
    void StartSignTimer(int ms) override;
    void Announce(const std::string& text) override;

    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ApplyDpi(int dpi);
    void Paint(HDC dc, const RECT& area);
    RECT ChildRect(const core::TChild& child) const;
    RECT ZoomArea() const;

    TColorSwatch ColorSwatch1;
    TToolbar TBXToolbar1;
    TAccessibleLines accessibleLines_;
    AccelPtr ActionList1;

    std::unique_ptr<core::TWindowModel> model_;
    // The text each child shows, in creation order.
    std::array<std::wstring, core::kChildCount> texts_;
    std::wstring widened_;  // a new text, kept for its room

    TImage32 background96_;
    TImage32 background_;  // at the current DPI
    std::array<TImage32, core::kImageCount> images96_;
    std::array<TImage32, core::kImageCount> images_;
    TDib picture_;  // the background, ready to copy
    TDib buffer_;   // where a paint is put together
    FontPtr font_;
    TDib zoom_;  // the zoom's picture, ready to copy
    core::TZoomPicture zoomPicture_;
    bool zoomShown_ = false;

    // The copy sign's place at 96 dpi while it shows, and its colour.
    std::optional<core::TRect> sign_;
    BrushPtr signBrush_;
    TAnnouncer announcer_;

    int dpi_ = core::kLayoutDpi;
    RECT place_{};
};

}  // namespace win32ui
