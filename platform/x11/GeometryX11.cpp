// Desktop coordinates on X11, in device pixels, beside the toolkit's scaled
// ones. The toolkit keeps each monitor's top-left corner in device pixels
// and divides the rest by the monitor's scale, rounding to whole units; so
// a window's own place and the monitors' sizes are read from the X server,
// where they are exact.
#include "platform/x11/Geometry.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/randr.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Monitors.h"
#include "platform/WindowGeometry.h"
#include "platform/x11/Connection.h"

namespace platform {
namespace x11 {

QPoint PrimaryOrigin() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().topLeft() : QPoint(0, 0);
}

xcb_window_t DefaultRoot(xcb_connection_t* c) {
    char* host = nullptr;
    int displayNumber = 0;
    int screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber))
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace x11

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// A monitor's top-left corner (device pixels) and scale.
struct Scale {
    QPoint origin;
    qreal factor = 1.0;
};

Scale ScaleOf(const QScreen* s) {
    return s ? Scale{s->geometry().topLeft(), s->devicePixelRatio()} : Scale{};
}

// The toolkit's own rounding: to the nearest, halves away from zero.
int ToDevice(int v, int origin, qreal factor) { return origin + qRound((v - origin) * factor); }
int FromDevice(int v, int origin, qreal factor) { return origin + qRound((v - origin) / factor); }

QSize DeviceSize(const QScreen* s) {
    const qreal f = s->devicePixelRatio();
    return {qRound(s->geometry().width() * f), qRound(s->geometry().height() * f)};
}

}  // namespace

ScreenPoint ToDesktop(const QPoint& global) {
    const QScreen* s = QGuiApplication::screenAt(global);
    const Scale sc = ScaleOf(s ? s : QGuiApplication::primaryScreen());
    const QPoint o = x11::PrimaryOrigin();
    return {ToDevice(global.x(), sc.origin.x(), sc.factor) - o.x(),
            ToDevice(global.y(), sc.origin.y(), sc.factor) - o.y()};
}

QPoint FromDesktop(ScreenPoint p) {
    const QPoint device = QPoint(p.X, p.Y) + x11::PrimaryOrigin();
    Scale sc = ScaleOf(QGuiApplication::primaryScreen());
    for (const QScreen* s : QGuiApplication::screens())
        if (QRect(s->geometry().topLeft(), DeviceSize(s)).contains(device)) {
            sc = ScaleOf(s);
            break;
        }
    return {FromDevice(device.x(), sc.origin.x(), sc.factor), FromDevice(device.y(), sc.origin.y(), sc.factor)};
}

namespace {

// The primary monitor's size in device pixels. The toolkit's size of a
// scaled monitor is rounded (1366 / 1.5 gives 911, and 911 * 1.5 is no
// whole number), so it comes from the monitor RandR reports at the same
// corner; without RandR, from the toolkit's.
QSize PrimarySize() {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (s == nullptr)
        return {0, 0};
    const QSize rounded = DeviceSize(s);
    if (s->devicePixelRatio() == 1.0)
        return rounded;
    xcb_connection_t* c = x11::SamplingConnection();
    if (c == nullptr)
        return rounded;
    XcbReply<xcb_randr_get_monitors_reply_t> r(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x11::DefaultRoot(c), 1), nullptr));
    if (!r)
        return rounded;
    const QPoint o = s->geometry().topLeft();
    QSize found = rounded;
    bool primary = false;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        // Monitors may share a corner (mirrors): the primary one wins.
        if (m->x == o.x() && m->y == o.y() && !primary) {
            found = QSize(m->width, m->height);
            primary = m->primary != 0;
        }
    }
    return found;
}

}  // namespace

int PrimaryWidth() { return PrimarySize().width(); }
int PrimaryHeight() { return PrimarySize().height(); }

// RandR 1.5's monitors (those xrandr --setmonitor makes among them), else
// the root as one; the work areas from the toolkit's screens at the same
// corner, as it reads the desktop's panels.
std::vector<Monitor> Monitors() {
    std::vector<Monitor> all;
    const QPoint o = x11::PrimaryOrigin();
    xcb_connection_t* c = x11::SamplingConnection();
    if (c != nullptr) {
        XcbReply<xcb_randr_get_monitors_reply_t> r(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x11::DefaultRoot(c), 1), nullptr));
        for (auto it = r ? xcb_randr_get_monitors_monitors_iterator(r.get()) : xcb_randr_monitor_info_iterator_t{};
             it.rem; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            if (m->width == 0 || m->height == 0)
                continue;
            const MonitorRect b{m->x - o.x(), m->y - o.y(), m->width, m->height};
            all.push_back({b, b, m->primary != 0});
        }
    }
    if (all.empty()) {
        const xcb_screen_t* s = x11::SamplingScreen();
        const MonitorRect b = s != nullptr ? MonitorRect{-o.x(), -o.y(), s->width_in_pixels, s->height_in_pixels}
                                           : MonitorRect{0, 0, PrimaryWidth(), PrimaryHeight()};
        all.push_back({b, b, true});
    }
    bool primary = false;
    for (const Monitor& m : all)
        primary = primary || m.Primary;
    for (Monitor& m : all) {
        // Unmarked, the toolkit's primary is the one at the origin.
        if (!primary && m.Bounds.Left == 0 && m.Bounds.Top == 0)
            m.Primary = primary = true;
        // By the corner, which the toolkit keeps in device pixels; its
        // size of a scaled monitor is rounded.
        for (const QScreen* s : QGuiApplication::screens()) {
            if (s->geometry().topLeft() - o != QPoint(m.Bounds.Left, m.Bounds.Top))
                continue;
            const QRect a = s->availableGeometry();
            const ScreenPoint tl = ToDesktop(a.topLeft());
            const ScreenPoint br = ToDesktop(a.bottomRight() + QPoint(1, 1));
            if (br.X > tl.X && br.Y > tl.Y)
                m.Work = {tl.X, tl.Y, br.X - tl.X, br.Y - tl.Y};
            break;
        }
    }
    return all;
}

namespace {

// Keeps a window's device-pixel rectangle, read from the X server only
// after the window has moved or changed: its structure events (the window
// manager's synthetic ones for moves of its frame included) mark it stale.
// A move by one device pixel may leave the toolkit's scaled position as it
// was, with no move event, so the X events are watched themselves.
class WindowTracker final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowTracker(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        Trackers().push_back(this);
    }
    ~WindowTracker() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        auto& all = Trackers();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (*it == this) {
                all.erase(it);
                break;
            }
    }
    WindowTracker(const WindowTracker&) = delete;
    WindowTracker& operator=(const WindowTracker&) = delete;

    static WindowTracker& Of(QWidget& window) {
        for (WindowTracker* t : Trackers())
            if (t->window_ == &window)
                return *t;
        return *new WindowTracker(window);  // owned by the window
    }

    ScreenRect Rect() {
        if (stale_ || !valid_)
            Read();
        return rect_;
    }

    void Place(ScreenPoint p) {
        QWidget& w = *window_;
        w.move(FromDesktop(p));
        stale_ = true;
        const QScreen* s = w.screen();
        if (s == nullptr || s->devicePixelRatio() == 1.0)
            return;  // the toolkit's move is exact
        // Scaled: the device pixel may lie between two of the toolkit's
        // positions, and the toolkit places a window it shows by its own.
        // The X window is put there directly once shown; until then it
        // counts as there.
        pending_ = p;
        hasPending_ = true;
        rect_ = Estimate();
        rect_.Left = p.X;
        rect_.Top = p.Y;
        valid_ = true;
        stale_ = false;
        if (w.isVisible())
            PlacePending();
    }

    void PlacePending() {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!hasPending_ || x11 == nullptr || !window_ || !window_->testAttribute(Qt::WA_WState_Created))
            return;
        hasPending_ = false;
        // On the toolkit's connection, after its own requests for the window.
        xcb_connection_t* c = x11->connection();
        const QPoint d = QPoint(pending_.X, pending_.Y) + x11::PrimaryOrigin();
        const uint32_t xy[] = {static_cast<uint32_t>(d.x()), static_cast<uint32_t>(d.y())};
        xcb_configure_window(c, static_cast<xcb_window_t>(window_->internalWinId()),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
        xcb_flush(c);
        stale_ = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_) {
            switch (e->type()) {
            case QEvent::Show:
                shown_ = true;
                // The toolkit places the window as it shows it: afterwards.
                if (hasPending_)
                    QTimer::singleShot(0, this, [this] { PlacePending(); });
                stale_ = true;
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WinIdChange:
            case QEvent::ScreenChangeInternal:
                stale_ = true;
                break;
            default: break;
            }
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !window_ || !window_->testAttribute(Qt::WA_WState_Created))
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        const auto self = static_cast<xcb_window_t>(window_->internalWinId());
        switch (e->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
            if (reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == self)
                MarkStale();
            break;
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<const xcb_reparent_notify_event_t*>(e)->window == self)
                MarkStale();
            break;
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(e)->window == self)
                MarkStale();
            break;
        default: break;
        }
        return false;
    }

    // Read again soon, while the window is still shown: no tick may come
    // before it is hidden (ticks run only on changes), and a hidden window
    // keeps the place it had.
    void MarkStale() {
        stale_ = true;
        if (readSoon_)
            return;
        readSoon_ = true;
        QTimer::singleShot(0, this, [this] {
            readSoon_ = false;
            if (stale_ && window_ && window_->isVisible())
                Read();
        });
    }

private:
    static std::vector<WindowTracker*>& Trackers() {
        static std::vector<WindowTracker*> all;
        return all;
    }

    // The rectangle by the toolkit's numbers, exact when unscaled.
    ScreenRect Estimate() const {
        const QWidget& w = *window_;
        const ScreenPoint p = ToDesktop(w.pos());
        const qreal f = w.devicePixelRatioF();
        return {p.X, p.Y, qRound(w.width() * f), qRound(w.height() * f)};
    }

    void Read() {
        QWidget& w = *window_;
        stale_ = false;
        valid_ = true;
        if (!w.isVisible()) {
            // Not yet shown: the toolkit's numbers, or where it was put.
            // Hidden again: the place it had, as the window manager may have
            // taken the window back to the root by then.
            if (!shown_ && !hasPending_)
                rect_ = Estimate();
            return;
        }
        rect_ = Estimate();
        xcb_connection_t* c = x11::SamplingConnection();
        if (c == nullptr || !w.testAttribute(Qt::WA_WState_Created) || w.devicePixelRatioF() == 1.0)
            return;
        const auto id = static_cast<xcb_window_t>(w.internalWinId());
        // Both asked at once: one round trip.
        const auto pc = xcb_translate_coordinates(c, id, x11::DefaultRoot(c), 0, 0);
        const auto gc = xcb_get_geometry(c, id);
        XcbReply<xcb_translate_coordinates_reply_t> pos(xcb_translate_coordinates_reply(c, pc, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, gc, nullptr));
        if (!pos || !geo)
            return;
        const QPoint o = x11::PrimaryOrigin();
        rect_ = {pos->dst_x - o.x(), pos->dst_y - o.y(), geo->width, geo->height};
    }

    QPointer<QWidget> window_;
    ScreenRect rect_;
    ScreenPoint pending_;
    bool hasPending_ = false;
    bool shown_ = false;
    bool stale_ = true;
    bool readSoon_ = false;  // a read is due from the event loop
    bool valid_ = false;
};

}  // namespace

ScreenRect WindowRect(const QWidget& window) { return WindowTracker::Of(const_cast<QWidget&>(window)).Rect(); }

void MoveWindow(QWidget& window, ScreenPoint p) { WindowTracker::Of(window).Place(p); }

}  // namespace platform
