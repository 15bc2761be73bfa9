#include "frontend/qt/frmMain.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "frontend/qt/Application.h"
#include "core/PositionStore.h"
#include "core/Sampling.h"
#include "frontend/qt/ValueLabel.h"
#include "colour/ColorModels.h"
#include "frontend/qt/ColorSwatch.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/ToolbarThemes.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr int kWidth = 135;
constexpr int kHeight = 154;

const char* const kTagProperty = "Tag";

// A row of icon buttons bound to actions. It keeps its presses to itself,
// so they never start a drag.
class TToolbar : public QWidget {
public:
    using QWidget::QWidget;

    void AddButton(QAction* a, int width) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(next_, 0, width, height());
        next_ += width;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    int next_ = 0;
};

// Pictures are read by the handler of their known format, without asking
// every image plugin about them first.
QPixmap Picture(const QString& path, const char* format) {
    QImageReader r(path, format);
    r.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(r.read());
}

}  // namespace

void TMainForm::Line::Set(const std::string& t) {
    if (t == text)
        return;
    text = t;
    label->setText(QString::fromLatin1(t.data(), static_cast<int>(t.size())));
}

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Morvent Glimmet"));
    setFixedSize(kWidth, kHeight);
    move(0, 0);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::PreferDefault);
    setFont(f);

    screen_ = platform::CreateScreenReader();

    // Children in stacking order: the picture lies beneath every label.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(Picture(QStringLiteral(":/background.jpg"), "jpeg"));
    // The picture covers the whole window: nothing beneath it needs painting.
    Image1->setAttribute(Qt::WA_OpaquePaintEvent);

    lblRGB = MakeLabel(new TValueLabel(this), "lblRGB", 44, 60, 85, 13, QString());
    lblHTML = MakeLabel(new TValueLabel(this), "lblHTML", 44, 79, 85, 13, QString());
    lblHSB = MakeLabel(new TValueLabel(this), "lblHSB", 44, 97, 85, 13, QString());
    Label4 = MakeLabel(new QLabel(this), "Label4", 8, 116, 31, 13, QStringLiteral("CMYK:"));
    lblCMYK = MakeLabel(new TValueLabel(this), "lblCMYK", 44, 116, 85, 13, QString());
    Label5 = MakeLabel(new QLabel(this), "Label5", 8, 135, 21, 13, QStringLiteral("Lab:"));
    lblLab = MakeLabel(new TValueLabel(this), "lblLab", 44, 135, 85, 13, QString());
    Label2 = MakeLabel(new QLabel(this), "Label2", 8, 97, 23, 13, QStringLiteral("HSB:"));
    Label1 = MakeLabel(new QLabel(this), "Label1", 8, 79, 30, 13, QStringLiteral("HTML:"));
    Label3 = MakeLabel(new QLabel(this), "Label3", 8, 60, 24, 13, QStringLiteral("RGB:"));
    lblPix = MakeLabel(new TValueLabel(this), "lblPix", 60, 36, 69, 13, QStringLiteral("At: 1300,600"));
    pix_ = {lblPix, "At: 1300,600"};
    rgb_ = {lblRGB, {}};
    html_ = {lblHTML, {}};
    hsb_ = {lblHSB, {}};
    cmyk_ = {lblCMYK, {}};
    lab_ = {lblLab, {}};

    ColorSwatch1 = new TColorSwatch(this);
    ColorSwatch1->setObjectName(QStringLiteral("ColorSwatch1"));
    ColorSwatch1->setGeometry(8, 8, 41, 41);
    ColorSwatch1->SetColor(colour::clWhite);
    ColorSwatch1->SetBaseColor(colour::clRed);

    auto* toolbar = new TToolbar(this);
    TBXToolbar1 = toolbar;
    TBXToolbar1->setObjectName(QStringLiteral("TBXToolbar1"));
    TBXToolbar1->setWindowTitle(QStringLiteral("Toolbar"));
    TBXToolbar1->setGeometry(58, 8, 69, 22);
    TBXToolbar1->setAutoFillBackground(false);
    platform::AddThemedToolbar(TBXToolbar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(platform::TimerInterval(1));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });

    ImageList1 = {QIcon(Picture(QStringLiteral(":/toolbar/copy.png"), "png")),
                  QIcon(Picture(QStringLiteral(":/toolbar/minimize.png"), "png")),
                  QIcon(Picture(QStringLiteral(":/toolbar/help.png"), "png")),
                  QIcon(Picture(QStringLiteral(":/toolbar/close.png"), "png"))};

    // The action list. Keys act while this window is the active one.
    actClose = MakeAction("actClose", QStringLiteral("Close"), QStringLiteral("Close program"), 3,
                          QKeySequence(Qt::Key_Escape), 0);
    actHelp = MakeAction("actHelp", QStringLiteral("Help"), QStringLiteral("Show help"), 2,
                         QKeySequence(Qt::Key_F1), 0);
    actMinimize = MakeAction("actMinimize", QStringLiteral("Minimize"),
                             QStringLiteral("Minimize program to the task bar"), 1, QKeySequence(), 0);
    actCopyRGB = MakeAction("actCopyRGB", QStringLiteral("actCopyRGB"), QString(), 0,
                            QKeySequence(Qt::CTRL | Qt::Key_F1), 0);
    actCopyHSB = MakeAction("actCopyHSB", QStringLiteral("actCopyHSB"), QString(), 0,
                            QKeySequence(Qt::CTRL | Qt::Key_F2), 1);
    actCopyCMYK = MakeAction("actCopyCMYK", QStringLiteral("actCopyCMYK"), QString(), 0,
                             QKeySequence(Qt::CTRL | Qt::Key_F3), 2);
    actCopyLab = MakeAction("actCopyLab", QStringLiteral("actCopyLab"), QString(), 0,
                            QKeySequence(Qt::CTRL | Qt::Key_F4), 3);
    actCopyHTML = MakeAction("actCopyHTML", QStringLiteral("actCopyHTML"), QString(), 0,
                             QKeySequence(Qt::CTRL | Qt::Key_C), 4);
    connect(actClose, &QAction::triggered, this, [this] { actCloseExecute(actClose); });
    connect(actHelp, &QAction::triggered, this, [this] { actHelpExecute(actHelp); });
    connect(actMinimize, &QAction::triggered, this, [this] { actMinimizeExecute(actMinimize); });
    for (QAction* a : {actCopyRGB, actCopyHSB, actCopyCMYK, actCopyLab, actCopyHTML})
        connect(a, &QAction::triggered, this, [this, a] { actCopyExecute(a); });

    // The toolbar's buttons, left to right, filling its 69 pixels.
    for (QAction* a : {actMinimize, actHelp, actClose})
        toolbar->AddButton(a, 23);

    TApplication::Instance()->SetOnException(
        [this](QObject* sender, std::exception_ptr e) { ApplicationEvents1Exception(sender, e); });

    Timer1->start();

    try {
        FormCreate(this);
    } catch (...) {
        TApplication::Instance()->HandleException(this, std::current_exception());
    }
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

QLabel* TMainForm::MakeLabel(QLabel* l, const char* name, int left, int top, int width, int height,
                             const QString& text) {
    l->setObjectName(QLatin1String(name));
    // A fixed size also spares the parent a layout request on every new text.
    l->setFixedSize(width, height);
    l->move(left, top);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(false);
    l->setAutoFillBackground(false);
    l->setText(text);
    return l;
}

QAction* TMainForm::MakeAction(const char* name, const QString& caption, const QString& hint, int image,
                               const QKeySequence& key, int tag) {
    auto* a = new QAction(ImageList1[static_cast<size_t>(image)], caption, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setProperty(kTagProperty, tag);
    addAction(a);
    return a;
}

int TMainForm::Left() const { return platform::ToDesktop(pos()).X; }
int TMainForm::Top() const { return platform::ToDesktop(pos()).Y; }

void TMainForm::SetLeft(int left) {
    move(platform::FromDesktop({left, Top()}));
}

void TMainForm::SetTop(int top) {
    move(platform::FromDesktop({Left(), top}));
}

std::string TMainForm::IniFileName() { return core::IniFilePath(); }

void TMainForm::FormCreate(QObject*) {
    // Double buffering: the toolkit's backing store paints every window
    // off screen and copies it in one step.
    platform::SelectToolbarTheme(QStringLiteral("Mac Style"));

    const std::string path = IniFileName();
    const core::WindowPos def =
        core::DefaultPosition(platform::PrimaryWidth(), platform::PrimaryHeight(), width(), height());
    SetTop(core::ReadTop(path, def.Top, platform::PrimaryHeight()));
    SetLeft(core::ReadLeft(path, def.Left, platform::PrimaryWidth()));
}

void TMainForm::FormDestroy(QObject*) {
    core::StorePosition(IniFileName(), {Top(), Left()});
}

void TMainForm::FormShow(QObject*) {}

void TMainForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow(this);
}

void TMainForm::Timer1Timer(QObject*) {
    platform::ScreenContext dc(*screen_);
    platform::ScreenPoint p;
    // No position to be had (the pointer is on another X screen): the
    // window keeps showing what it showed.
    if (!screen_->CursorPos(p))
        return;
    const std::int64_t dx = std::int64_t{p.X} - Left();
    const std::int64_t dy = std::int64_t{p.Y} - Top();
    if (core::IsOverWindow(dx, dy, width(), height())) {
        pix_.Set("No pix");
        return;
    }
    const colour::TColor s = screen_->Pixel(p);
    ColorSwatch1->SetBaseColor(s);
    pix_.Set(core::PositionText(p.X, p.Y));

    colour::TRGB rgb;
    colour::ColorToRGBRec(s, rgb);
    rgb_.Set(colour::RGBToText(rgb, false));
    colour::ColorToRGBRec(s, rgb);
    html_.Set("#" + colour::RGBToHex(rgb));
    colour::THSB hsb;
    colour::ColorToHSB(s, hsb);
    hsb_.Set(colour::HSBToText(hsb, false));
    colour::TCMYK cmyk;
    colour::ColorToCMYK(s, cmyk);
    cmyk_.Set(colour::CMYKToText(cmyk, false));
    colour::TLab lab;
    colour::ColorToLab(s, lab);
    lab_.Set(colour::LabToText(lab, false));
}

void TMainForm::actCloseExecute(QObject*) { QCoreApplication::quit(); }

void TMainForm::actMinimizeExecute(QObject*) { showMinimized(); }

void TMainForm::actHelpExecute(QObject*) {
    // Lines end in CR LF in the text; the box shows them as lines.
    QString text = QString::fromLatin1(core::HelpText().c_str());
    text.remove(QLatin1Char('\r'));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Help"), text, QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TMainForm::actCopyExecute(QObject* Sender) {
    const auto* a = qobject_cast<const QAction*>(Sender);
    if (a == nullptr)
        return;
    const Line* lines[] = {&rgb_, &hsb_, &cmyk_, &lab_, &html_};
    const int tag = a->property(kTagProperty).toInt();
    if (tag < 0 || tag > 4)
        return;
    QGuiApplication::clipboard()->setText(lines[tag]->label->text(), QClipboard::Clipboard);
}

void TMainForm::ApplicationEvents1Exception(QObject*, std::exception_ptr E) {
    try {
        if (E)
            std::rethrow_exception(E);
    } catch (const platform::EIniFileException&) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                        QStringLiteral("Fail to access to the ini-file. Window pos will not be storaged..."),
                        QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    } catch (...) {
        // Every other failure is dropped: the program goes on.
    }
}

// Dragging by the window's own surface. Labels and the picture pass their
// presses on to the window; the swatch and the toolbar keep theirs.
void TMainForm::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    QWindow* w = windowHandle();
    if (w != nullptr && w->startSystemMove()) {
        e->accept();
        return;
    }
    dragging_ = true;
    dragOffset_ = e->globalPosition().toPoint() - pos();
    e->accept();
}

void TMainForm::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_ && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - dragOffset_);
    e->accept();
}

void TMainForm::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    e->accept();
}
