#pragma once
// The main window: a borderless, always-on-top 135 x 154 sampler that
// follows the cursor, shows the colour under it in five models, copies any
// value to the clipboard and reopens where it was left.
#include <QIcon>
#include <QWidget>

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "colour/ColorObject.h"
#include "core/Actions.h"
#include "core/Layout.h"
#include "core/Tick.h"
#include "platform/ChangeWatch.h"
#include "platform/Screen.h"

class QAction;
class QLabel;
class QTimer;
class TColorSwatch;
class TDirectPaint;
class TValueLabel;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Desktop coordinates of the window's top-left corner, in device pixels.
    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);

    // Handlers, bound by name.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormShow(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void actCloseExecute(QObject* Sender);
    void actMinimizeExecute(QObject* Sender);
    void actHelpExecute(QObject* Sender);
    void actCopyExecute(QObject* Sender);
    void ApplicationEvents1Exception(QObject* Sender, std::exception_ptr E);

    // The INI file beside the executable.
    static std::string IniFileName();

    // Children, by name.
    QLabel* Image1 = nullptr;
    TValueLabel* lblRGB = nullptr;
    TValueLabel* lblHTML = nullptr;
    TValueLabel* lblHSB = nullptr;
    QLabel* Label4 = nullptr;
    TValueLabel* lblCMYK = nullptr;
    QLabel* Label5 = nullptr;
    TValueLabel* lblLab = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    TValueLabel* lblPix = nullptr;
    TColorSwatch* ColorSwatch1 = nullptr;
    QWidget* TBXToolbar1 = nullptr;  // the three window commands
    QTimer* Timer1 = nullptr;
    std::array<QIcon, 4> ImageList1;  // copy, minimise, help, close

    QAction* actClose = nullptr;
    QAction* actHelp = nullptr;
    QAction* actMinimize = nullptr;
    QAction* actCopyRGB = nullptr;
    QAction* actCopyHSB = nullptr;
    QAction* actCopyCMYK = nullptr;
    QAction* actCopyLab = nullptr;
    QAction* actCopyHTML = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    QAction* MakeAction(const core::TActionSpec& spec);
    static void SetUpLabel(QLabel* l, const QString& text);
    // Sets Timer1 for the tick the change watch wants next.
    void ScheduleTick();

    std::unique_ptr<platform::TScreenReader> screen_;
    // When ticks run: on the window system's news of changes, or every 10 ms.
    std::unique_ptr<platform::TChangeWatch> watch_;
    bool shareByConsent_ = false;  // the desktop shares the screen by consent: F5 asks again
    core::TTick tick_;
    std::array<TValueLabel*, core::kValueLines> lines_{};
    // What a tick changes goes straight to the screen.
    std::unique_ptr<TDirectPaint> direct_;

    // Dragging by hand where the window manager offers no move.
    bool dragging_ = false;
    QPoint dragOffset_;
};

extern TMainForm* MainForm;
