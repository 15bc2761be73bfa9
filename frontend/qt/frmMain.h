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
#include "platform/Screen.h"

class QAction;
class QLabel;
class QTimer;
class TColorSwatch;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Desktop coordinates of the window's top-left corner.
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
    QLabel* lblRGB = nullptr;
    QLabel* lblHTML = nullptr;
    QLabel* lblHSB = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblCMYK = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblLab = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblPix = nullptr;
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

private:
    QAction* MakeAction(const core::TActionSpec& spec);
    static void SetUpLabel(QLabel* l, const QString& text);

    std::unique_ptr<platform::TScreenReader> screen_;
    bool shareByConsent_ = false;  // the desktop shares the screen by consent: F5 asks again
    core::TTick tick_;
    std::array<QLabel*, core::kValueLines> lines_{};

    // Dragging by hand where the window manager offers no move.
    bool dragging_ = false;
    QPoint dragOffset_;
};

extern TMainForm* MainForm;
