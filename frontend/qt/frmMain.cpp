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
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <chrono>

#include "frontend/qt/Application.h"
#include "core/PositionStore.h"
#include "core/ScreenShare.h"
#include "core/Actions.h"
#include "core/Layout.h"
#include "core/Sampling.h"
#include "frontend/qt/ValueLabel.h"
#include "frontend/qt/ColorSwatch.h"
#include "frontend/qt/DirectPaint.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/ToolbarThemes.h"
#include "platform/WindowGeometry.h"

TMainForm* MainForm = nullptr;

namespace {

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

// A key of the action table as the toolkit's key: a virtual-key code in the
// low byte, Ctrl as a flag.
QKeySequence KeyOf(int key) {
    if (key == 0)
        return QKeySequence();
    const int vk = key & 0xFF;
    int qt = 0;
    if (vk == core::kVkEscape)
        qt = Qt::Key_Escape;
    else if (vk >= core::kVkF1 && vk < core::kVkF1 + 24)
        qt = Qt::Key_F1 + (vk - core::kVkF1);
    else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        qt = vk;
    if (key & core::kCtrl)
        qt |= Qt::CTRL;
    return QKeySequence(qt);
}

QRect ToQRect(const core::TRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); }

// A toolbar image with the larger ones drawn for scaled desktops, where
// there are: the toolkit takes the one made for the screen's pixels.
QIcon ToolbarIcon(const QString& name) {
    QIcon icon(Picture(QStringLiteral(":/toolbar/%1.png").arg(name), "png"));
    for (int size : {24, 32}) {
        const QString path = QStringLiteral(":/toolbar/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(path))
            icon.addPixmap(Picture(path, "png"));
    }
    return icon;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    MainForm = this;
    setObjectName(QLatin1String(core::kFormName));
    setWindowTitle(QLatin1String(core::kTitle));
    setFixedSize(core::kFormWidth, core::kFormHeight);
    move(0, 0);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QLatin1String(core::kFontFamily));
    f.setPixelSize(core::kFontPixels);
    f.setStyleStrategy(QFont::PreferDefault);
    setFont(f);

    screen_ = platform::CreateScreenReader();

    // The children in the layout's order, which is their stacking order:
    // the picture lies beneath every label.
    TToolbar* toolbar = nullptr;
    for (const core::TChild& c : core::Children()) {
        const QString name = QLatin1String(c.Name);
        const QString text = QLatin1String(c.Text);
        QWidget* w = nullptr;
        switch (c.Kind) {
        case core::TChildKind::Picture: {
            auto* l = new QLabel(this);
            l->setPixmap(Picture(QStringLiteral(":/background.jpg"), "jpeg"));
            // The picture covers the whole window: nothing beneath it needs painting.
            l->setAttribute(Qt::WA_OpaquePaintEvent);
            w = l;
            break;
        }
        case core::TChildKind::Caption: {
            auto* l = new QLabel(this);
            SetUpLabel(l, text);
            w = l;
            break;
        }
        case core::TChildKind::Value: {
            auto* l = new TValueLabel(this);
            lines_[static_cast<std::size_t>(c.Line)] = l;
            w = l;
            break;
        }
        case core::TChildKind::Swatch: {
            auto* s = new TColorSwatch(this);
            s->SetColor(colour::clWhite);
            s->SetBaseColor(colour::clRed);
            w = s;
            break;
        }
        case core::TChildKind::Toolbar:
            toolbar = new TToolbar(this);
            toolbar->setWindowTitle(text);
            toolbar->setAutoFillBackground(false);
            w = toolbar;
            break;
        }
        w->setObjectName(name);
        w->setGeometry(ToQRect(c.Bounds));
    }
    // Geometry first: a value line lays its text out for its size.
    for (std::size_t line = 0; line < lines_.size(); ++line)
        lines_[line]->SetValue(tick_.Text(static_cast<core::TValueLine>(line)));
    Image1 = findChild<QLabel*>(QStringLiteral("Image1"), Qt::FindDirectChildrenOnly);
    direct_ = std::make_unique<TDirectPaint>(*this, *Image1);
    for (TValueLabel* l : lines_)
        l->SetDirectPaint(direct_.get());
    lblRGB = lines_[core::RGB];
    lblHTML = lines_[core::HTML];
    lblHSB = lines_[core::HSB];
    lblCMYK = lines_[core::CMYK];
    lblLab = lines_[core::Lab];
    lblPix = lines_[core::Pix];
    Label1 = findChild<QLabel*>(QStringLiteral("Label1"), Qt::FindDirectChildrenOnly);
    Label2 = findChild<QLabel*>(QStringLiteral("Label2"), Qt::FindDirectChildrenOnly);
    Label3 = findChild<QLabel*>(QStringLiteral("Label3"), Qt::FindDirectChildrenOnly);
    Label4 = findChild<QLabel*>(QStringLiteral("Label4"), Qt::FindDirectChildrenOnly);
    Label5 = findChild<QLabel*>(QStringLiteral("Label5"), Qt::FindDirectChildrenOnly);
    ColorSwatch1 = findChild<TColorSwatch*>(QStringLiteral("ColorSwatch1"), Qt::FindDirectChildrenOnly);
    ColorSwatch1->SetDirectPaint(direct_.get());
    TBXToolbar1 = toolbar;
    platform::AddThemedToolbar(TBXToolbar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(platform::TimerInterval(1));
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1Timer(Timer1);
        watch_->TickRan();
        ScheduleTick();
    });
    watch_ = platform::CreateChangeWatch();
    if (watch_->Descriptor() >= 0) {
        auto* news = new QSocketNotifier(static_cast<qintptr>(watch_->Descriptor()), QSocketNotifier::Read, this);
        connect(news, &QSocketNotifier::activated, this, [this] {
            watch_->Readable();
            ScheduleTick();
        });
    }

    for (std::size_t i = 0; i < ImageList1.size(); ++i)
        ImageList1[i] = ToolbarIcon(QLatin1String(core::ImageNames()[i]));

    // The action list. Keys act while this window is the active one.
    for (const core::TActionSpec& spec : core::Actions()) {
        QAction* a = MakeAction(spec);
        switch (spec.Command) {
        case core::TCommand::Close:
            actClose = a;
            connect(a, &QAction::triggered, this, [this, a] { actCloseExecute(a); });
            break;
        case core::TCommand::Help:
            actHelp = a;
            connect(a, &QAction::triggered, this, [this, a] { actHelpExecute(a); });
            break;
        case core::TCommand::Minimize:
            actMinimize = a;
            connect(a, &QAction::triggered, this, [this, a] { actMinimizeExecute(a); });
            break;
        case core::TCommand::Copy:
            connect(a, &QAction::triggered, this, [this, a] { actCopyExecute(a); });
            break;
        }
    }
    // Where the desktop shares the screen by consent, F5 asks it again.
    if (screen_->NeedsConsent()) {
        shareByConsent_ = true;
        auto* again = new QAction(this);
        again->setObjectName(QStringLiteral("actShareAgain"));
        again->setShortcut(KeyOf(core::kShareAgainKey));
        again->setShortcutContext(Qt::WindowShortcut);
        addAction(again);
        connect(again, &QAction::triggered, this, [this] { screen_->Reconnect(); });
    }
    actCopyRGB = findChild<QAction*>(QStringLiteral("actCopyRGB"), Qt::FindDirectChildrenOnly);
    actCopyHSB = findChild<QAction*>(QStringLiteral("actCopyHSB"), Qt::FindDirectChildrenOnly);
    actCopyCMYK = findChild<QAction*>(QStringLiteral("actCopyCMYK"), Qt::FindDirectChildrenOnly);
    actCopyLab = findChild<QAction*>(QStringLiteral("actCopyLab"), Qt::FindDirectChildrenOnly);
    actCopyHTML = findChild<QAction*>(QStringLiteral("actCopyHTML"), Qt::FindDirectChildrenOnly);

    // The toolbar's buttons, left to right, filling its width.
    const int buttonWidth = toolbar->width() / static_cast<int>(core::ToolbarActions().size());
    for (const char* name : core::ToolbarActions())
        toolbar->AddButton(findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly), buttonWidth);

    TApplication::Instance()->SetOnException(
        [this](QObject* sender, std::exception_ptr e) { ApplicationEvents1Exception(sender, e); });

    ScheduleTick();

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

void TMainForm::SetUpLabel(QLabel* l, const QString& text) {
    // A fixed size also spares the parent a layout request on every new text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(false);
    l->setAutoFillBackground(false);
    l->setText(text);
}

QAction* TMainForm::MakeAction(const core::TActionSpec& spec) {
    const QString caption = QLatin1String(spec.Caption);
    const QString hint = QLatin1String(spec.Hint);
    auto* a = new QAction(ImageList1[static_cast<std::size_t>(spec.Image)], caption, this);
    a->setObjectName(QLatin1String(spec.Name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    a->setShortcut(KeyOf(spec.Key));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setProperty(kTagProperty, spec.Tag);
    addAction(a);
    return a;
}

// Device pixels, exact on a scaled desktop too, where the toolkit's own
// coordinates are rounded.
int TMainForm::Left() const { return platform::WindowRect(*this).Left; }
int TMainForm::Top() const { return platform::WindowRect(*this).Top; }

void TMainForm::SetLeft(int left) { platform::MoveWindow(*this, {left, Top()}); }

void TMainForm::SetTop(int top) { platform::MoveWindow(*this, {Left(), top}); }

std::string TMainForm::IniFileName() { return core::IniFilePath(); }

void TMainForm::FormCreate(QObject*) {
    // Double buffering: the toolkit's backing store paints every window
    // off screen and copies it in one step.
    platform::SelectToolbarTheme(QStringLiteral("Mac Style"));

    // By the window's real size on the screen.
    const platform::ScreenRect real = platform::WindowRect(*this);
    const core::WindowPos p = core::RestorePosition(IniFileName(), platform::PrimaryWidth(),
                                                    platform::PrimaryHeight(), real.Width, real.Height);
    SetTop(p.Top);
    SetLeft(p.Left);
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
    // The window's place and real size in device pixels, as the pointer's.
    const platform::ScreenRect w = platform::WindowRect(*this);
    const core::TTick::TResult r = tick_.Run(*screen_, {w.Left, w.Top, w.Width, w.Height});
    if (r.Sampled)
        ColorSwatch1->SetBaseColor(r.Colour);
    for (int line = 0; r.Changed != 0 && line < core::kValueLines; ++line)
        if (r.Changed & (1u << line))
            lines_[static_cast<std::size_t>(line)]->SetValue(tick_.Text(static_cast<core::TValueLine>(line)));
    direct_->Flush();
}

void TMainForm::ScheduleTick() {
    using Clock = platform::TChangeWatch::Clock;
    const Clock::time_point next = watch_->NextTick();
    if (next == Clock::time_point::max()) {
        Timer1->stop();
        return;
    }
    const int period = platform::TimerInterval(1);
    const auto wait = next <= Clock::now()
                          ? 0
                          : std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    // While ticks follow each other the timer keeps running on its period:
    // starting it anew would register a timer with the event loop per tick.
    if (wait <= period) {
        if (!Timer1->isActive() || Timer1->interval() != period)
            Timer1->start(period);
        return;
    }
    Timer1->start(static_cast<int>(std::min<long long>(wait, 60000)));
}

bool TMainForm::event(QEvent* e) {
    // On a monitor of another scale the backdrop is rendered anew.
    if (e->type() == QEvent::ScreenChangeInternal && direct_)
        direct_->Invalidate();
    return QWidget::event(e);
}

void TMainForm::actCloseExecute(QObject*) { QCoreApplication::quit(); }

void TMainForm::actMinimizeExecute(QObject*) { showMinimized(); }

void TMainForm::actHelpExecute(QObject*) {
    // Lines end in CR LF in the text; the box shows them as lines.
    QString text = QString::fromLatin1((shareByConsent_ ? core::HelpTextWithShare() : core::HelpText()).c_str());
    text.remove(QLatin1Char('\r'));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Help"), text, QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TMainForm::actCopyExecute(QObject* Sender) {
    const auto* a = qobject_cast<const QAction*>(Sender);
    if (a == nullptr)
        return;
    const std::optional<core::TValueLine> line = core::CopiedLine(a->property(kTagProperty).toInt());
    if (!line)
        return;
    QGuiApplication::clipboard()->setText(lines_[static_cast<std::size_t>(*line)]->text(), QClipboard::Clipboard);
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
