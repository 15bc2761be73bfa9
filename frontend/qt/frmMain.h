#pragma once
// The main window on Qt: builds the children from the core's layout and
// actions and maps the window model's host calls onto widgets. What the
// window does is the model's (core/WindowModel.h).
#include <QWidget>

#include <array>
#include <memory>

#include "core/WindowModel.h"

class QTimer;
class TColorSwatch;
class TDirectPaint;
class TValueLabel;
class TZoomView;

class TMainForm final : public QWidget, private core::IWindowHost {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Where the window opens and where it was left.
    void FormCreate();
    void FormDestroy();
    void Timer1Timer();
    void ApplicationEvents1Exception(std::exception_ptr E);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Quit() override;
    void Minimize() override;
    void ShowBox(core::TBoxKind kind, const char* caption, const std::string& text) override;
    void SetClipboard(const std::string& text) override;
    void RepaintLine(core::TValueLine line, const std::string& text) override;
    void SetSwatch(colour::TColor colour) override;
    core::TRect Place() const override;
    void MoveTo(int left, int top) override;
    core::TMonitors Monitors() const override;
    int ShowZoom(bool shown) override;
    void SetZoom(const core::TZoomBlock& block) override;
    void StartTimer(int ms) override;
    void StopTimer() override;
    void WatchDescriptor(int fd) override;
    bool DesktopHolds(int key) const override;
    void ShowCopySign(const std::optional<core::TRect>& at) override;
    void StartSignTimer(int ms) override;
    void Announce(const std::string& text) override;

    void BuildChildren();
    void BuildActions();
    void WatchMonitors();

    std::unique_ptr<core::TWindowModel> model_;
    std::array<TValueLabel*, core::kValueLines> lines_{};
    TColorSwatch* ColorSwatch1 = nullptr;
    QWidget* background_ = nullptr;
    QWidget* TBXToolbar1 = nullptr;
    QTimer* Timer1 = nullptr;
    TZoomView* zoomView_ = nullptr;
    // The copy sign, above every child; its timer runs only after a copy.
    QWidget* sign_ = nullptr;
    QTimer* signTimer_ = nullptr;
    // What a tick changes goes straight to the screen.
    std::unique_ptr<TDirectPaint> direct_;

    // Dragging by hand where the window manager offers no move.
    bool dragging_ = false;
    bool monitorsChanged_ = false;  // a check of the window's place is due
    QPoint dragOffset_;
};
