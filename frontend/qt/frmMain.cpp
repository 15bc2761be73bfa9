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
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "core/CopySign.h"
#include "frontend/qt/Announce.h"
#include "frontend/qt/Application.h"
#include "frontend/qt/ColorSwatch.h"
#include "frontend/qt/DirectPaint.h"
#include "frontend/qt/ToolbarThemes.h"
#include "frontend/qt/ValueLabel.h"
#include "frontend/qt/ZoomView.h"
#include "platform/Desktop.h"
#include "platform/Monitors.h"
#include "platform/Keys.h"
#include "platform/WindowGeometry.h"

namespace {

// A row of icon buttons bound to actions. It keeps its presses to itself,
// so they never start a drag.
class TToolbar : public QWidget {
public:
    using QWidget::QWidget;

    void AddButton(QAction* a, const core::TRect& r) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(core::kToolbarImageSize, core::kToolbarImageSize));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(r.Left, r.Top, r.Width, r.Height);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// Pictures are read by the handler of their known format, without asking
// every image plugin about them first.
QPixmap Picture(const QString& path, const char* format) {
    QImageReader r(path, format);
    r.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(r.read());
}

// A key of the action table as the toolkit's key.
QKeySequence KeyOf(int key) {
    const core::TKey k = core::DecodeKey(key);
    int qt = 0;
    if (k.Vk == core::kVkEscape)
        qt = Qt::Key_Escape;
    else if (k.Vk >= core::kVkF1 && k.Vk < core::kVkF1 + 24)
        qt = Qt::Key_F1 + (k.Vk - core::kVkF1);
    else if (k.Vk == core::kVkLeft || k.Vk == core::kVkUp || k.Vk == core::kVkRight || k.Vk == core::kVkDown)
        qt = k.Vk == core::kVkLeft ? Qt::Key_Left
             : k.Vk == core::kVkUp ? Qt::Key_Up
             : k.Vk == core::kVkRight ? Qt::Key_Right
                                      : Qt::Key_Down;
    else if ((k.Vk >= 'A' && k.Vk <= 'Z') || (k.Vk >= '0' && k.Vk <= '9'))
        qt = k.Vk;
    if (qt == 0)
        return QKeySequence();
    if (k.Ctrl)
        qt |= Qt::CTRL;
    if (k.Shift)
        qt |= Qt::SHIFT;
    return QKeySequence(qt);
}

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

    const std::string ini = core::IniFilePath();
    model_ = std::make_unique<core::TWindowModel>(static_cast<core::IWindowHost&>(*this),
                                                  platform::CreateScreenReader(ini), ini, platform::CreateChangeWatch());
    BuildChildren();
    BuildActions();

    TApplication::Instance()->SetOnException(
        [this](QObject*, std::exception_ptr e) { ApplicationEvents1Exception(e); });

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    signTimer_ = new QTimer(this);
    signTimer_->setSingleShot(true);
    connect(signTimer_, &QTimer::timeout, this, [this] { model_->OnSignTimer(); });
    model_->Start();
    WatchMonitors();

    try {
        FormCreate();
    } catch (...) {
        TApplication::Instance()->HandleException(this, std::current_exception());
    }
}

TMainForm::~TMainForm() {
    if (TApplication* app = TApplication::Instance())
        app->SetBeforePaint({});
}

// The children in the layout's order, which is their stacking order: the
// picture lies beneath every label.
void TMainForm::BuildChildren() {
    for (const core::TChild& c : core::Children()) {
        QWidget* w = nullptr;
        switch (c.Kind) {
        case core::TChildKind::Picture: {
            auto* l = new QLabel(this);
            l->setPixmap(Picture(QStringLiteral(":/background.jpg"), "jpeg"));
            // The picture covers the whole window: nothing beneath it needs painting.
            l->setAttribute(Qt::WA_OpaquePaintEvent);
            background_ = w = l;
            break;
        }
        case core::TChildKind::Caption: {
            auto* l = new QLabel(this);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            l->setAutoFillBackground(false);
            l->setText(QLatin1String(c.Text));
            w = l;
            break;
        }
        case core::TChildKind::Value:
            w = lines_[static_cast<std::size_t>(c.Line)] = new TValueLabel(this);
            break;
        case core::TChildKind::Swatch:
            ColorSwatch1 = new TColorSwatch(this);
            ColorSwatch1->SetColor(colour::clWhite);
            if (const auto& colour = model_->Swatch())
                ColorSwatch1->SetBaseColor(*colour);
            else
                ColorSwatch1->ClearBaseColor();
            w = ColorSwatch1;
            break;
        case core::TChildKind::Toolbar:
            w = TBXToolbar1 = new TToolbar(this);
            TBXToolbar1->setWindowTitle(QLatin1String(c.Text));
            TBXToolbar1->setAutoFillBackground(false);
            AddThemedToolbar(TBXToolbar1);
            break;
        }
        w->setObjectName(QLatin1String(c.Name));
        w->setGeometry(c.Bounds.Left, c.Bounds.Top, c.Bounds.Width, c.Bounds.Height);
    }
    direct_ = std::make_unique<TDirectPaint>(*this, *background_);
    TApplication::Instance()->SetBeforePaint([this](QObject* o, bool pass) {
        if (o->isWidgetType() ? static_cast<QWidget*>(o)->window() == this : o == windowHandle())
            direct_->BeforeToolkitPaint(pass);
    });
    ColorSwatch1->SetDirectPaint(direct_.get());
    // The zoom below the face, shown by the model.
    zoomView_ = new TZoomView(this);
    zoomView_->setObjectName(QStringLiteral("Zoom1"));
    const core::TRect z = core::ZoomRect(core::kLayoutDpi);
    zoomView_->setGeometry(z.Left, z.Top, z.Width, z.Height);
    zoomView_->SetDirectPaint(direct_.get());
    zoomView_->hide();
    sign_ = new QWidget(this);
    sign_->setObjectName(QStringLiteral("CopySign"));
    QPalette signColour = sign_->palette();
    signColour.setColor(QPalette::Window, QColor::fromRgb(core::kCopySignColour));
    sign_->setPalette(signColour);
    sign_->setAutoFillBackground(true);
    sign_->hide();
    // Geometry first: a value line lays its text out for its size.
    for (std::size_t line = 0; line < lines_.size(); ++line) {
        lines_[line]->SetValue(model_->Text(static_cast<core::TValueLine>(line)));
        lines_[line]->SetDirectPaint(direct_.get());
    }
}

// The action list: keys act while this window is the active one; the
// toolbar's buttons fill its width.
void TMainForm::BuildActions() {
    std::array<QIcon, core::kImageCount> images;
    for (std::size_t i = 0; i < images.size(); ++i)
        images[i] = ToolbarIcon(QLatin1String(core::ImageNames()[i]));
    auto* bar = static_cast<TToolbar*>(TBXToolbar1);
    const auto& commands = core::ToolbarCommands();
    std::array<QAction*, std::tuple_size_v<std::decay_t<decltype(commands)>>> buttons{};
    for (const core::TActionSpec& spec : core::Actions()) {
        if (!model_->Offers(spec))
            continue;
        const QString caption = QLatin1String(spec.Caption);
        const QString hint = QLatin1String(spec.Hint);
        auto* a = new QAction(images[static_cast<std::size_t>(spec.Image)], caption, this);
        a->setObjectName(QLatin1String(spec.Name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        a->setStatusTip(hint);
        QList<QKeySequence> keys;
        for (int key : core::KeysOf(spec))
            if (key != 0)
                keys.append(KeyOf(key));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, &spec] { model_->Execute(spec); });
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (commands[i] == spec.Command)
                buttons[i] = a;
    }
    // Made left to right, so that a screen reader meets them in that order.
    for (std::size_t i = 0; i < commands.size(); ++i)
        bar->AddButton(buttons[i], core::ToolbarButton(static_cast<int>(i), static_cast<int>(commands.size()),
                                                       bar->width(), bar->height()));
}

void TMainForm::FormCreate() {
    SelectToolbarTheme(QStringLiteral("Mac Style"));
    model_->Restore();
}

void TMainForm::FormDestroy() { model_->Store(); }

void TMainForm::Timer1Timer() {
    model_->OnTick();
    direct_->Flush(model_->TicksFollow());
}

void TMainForm::ApplicationEvents1Exception(std::exception_ptr E) { model_->OnException(E); }

bool TMainForm::event(QEvent* e) {
    // On a monitor of another scale the backdrop is rendered anew.
    if (e->type() == QEvent::ScreenChangeInternal && direct_)
        direct_->Invalidate();
    return QWidget::event(e);
}

void TMainForm::Quit() { QCoreApplication::quit(); }

void TMainForm::Minimize() { showMinimized(); }

void TMainForm::ShowBox(core::TBoxKind kind, const char* caption, const std::string& text) {
    // Lines end in CR LF in the text; the box shows them as lines.
    QString lines = QString::fromLatin1(text.c_str());
    lines.remove(QLatin1Char('\r'));
    const bool warning = kind == core::TBoxKind::Warning;
    // The warning may come at exit, with the window gone: it has no owner
    // and keeps above other windows itself.
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QLatin1String(caption), lines,
                    QMessageBox::Ok, warning ? nullptr : this);
    box.setWindowModality(Qt::ApplicationModal);
    if (warning)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void TMainForm::SetClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.c_str()), QClipboard::Clipboard);
}

void TMainForm::RepaintLine(core::TValueLine line, const std::string& text) {
    lines_[static_cast<std::size_t>(line)]->SetValue(text);
}

void TMainForm::SetSwatch(colour::TColor colour) { ColorSwatch1->SetBaseColor(colour); }

void TMainForm::StartTimer(int ms) {
    Timer1->start(platform::TimerInterval(ms));
    if (ms > core::kTickPeriodMs && direct_)
        direct_->Send();
}

void TMainForm::StopTimer() {
    Timer1->stop();
    if (direct_)
        direct_->Send();
}

void TMainForm::WatchDescriptor(int fd) {
    auto* news = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(news, &QSocketNotifier::activated, this, [this] { model_->OnNews(); });
}

bool TMainForm::DesktopHolds(int key) const {
    const core::TKey k = core::DecodeKey(key);
    return platform::DesktopHoldsKey(k.Vk, k.Ctrl, k.Shift);
}

void TMainForm::ShowCopySign(const std::optional<core::TRect>& at) {
    if (!at) {
        sign_->hide();
        return;
    }
    sign_->setGeometry(at->Left, at->Top, at->Width, at->Height);
    sign_->show();
}

void TMainForm::StartSignTimer(int ms) { signTimer_->start(ms); }

void TMainForm::Announce(const std::string& text) { ::Announce(*this, QString::fromStdString(text)); }

// Device pixels, exact on a scaled desktop too, where the toolkit's own
// coordinates are rounded.
core::TRect TMainForm::Place() const {
    const platform::ScreenRect r = platform::WindowRect(*this);
    return {r.Left, r.Top, r.Width, r.Height};
}

void TMainForm::MoveTo(int left, int top) { platform::MoveWindow(*this, {left, top}); }

core::TMonitors TMainForm::Monitors() const { return core::ToMonitors(platform::Monitors()); }

// The toolkit follows the desktop's monitors; one check of the window's
// place after each burst of its news.
void TMainForm::WatchMonitors() {
    const auto changed = [this] {
        if (monitorsChanged_)
            return;
        monitorsChanged_ = true;
        QTimer::singleShot(0, this, [this] {
            monitorsChanged_ = false;
            model_->OnMonitorsChanged();
        });
    };
    const auto watch = [this, changed](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, changed);
        connect(s, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* s) {
        watch(s);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
}

int TMainForm::ShowZoom(bool shown) {
    // The toolkit's scaled resize may round the window's device place away:
    // it is put back.
    const platform::ScreenRect before = platform::WindowRect(*this);
    setFixedSize(core::kFormWidth, core::FormHeight(shown, core::kLayoutDpi));
    zoomView_->setVisible(shown);
    direct_->Invalidate();
    platform::MoveWindow(*this, {before.Left, before.Top});
    return core::FormHeight(shown, qRound(core::kLayoutDpi * devicePixelRatioF()));
}

void TMainForm::SetZoom(const core::TZoomBlock& block) { zoomView_->SetBlock(block); }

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
