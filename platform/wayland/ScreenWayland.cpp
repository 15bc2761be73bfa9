// Screen reads in a Wayland session: the compositor shares every monitor
// through the screen-cast portal as PipeWire streams that carry the
// pointer's position as metadata. The newest frame of each monitor is kept;
// a tick reads the pointer and one pixel from what arrived last.
//
// The share can die under the program: the desktop's PipeWire, session
// manager or portal backend restarts, a monitor comes or goes. The reader
// then starts it again with the desktop's restore token, which asks the
// user nothing, and says F5 is needed only where that can't work.
#include "platform/wayland/ScreenWayland.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QObject>
#include <QPoint>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>

#include "platform/IniFile.h"
#include "platform/SettingsFile.h"
#include "platform/WindowGeometry.h"
#include "platform/wayland/PipeWireCast.h"
#include "platform/wayland/Portal.h"
#include "platform/wayland/StreamNews.h"

namespace platform::wayland {
namespace {

const char* const kSection = "ScreenCast";
const char* const kTokenKey = "RestoreToken";

// Retries of a share that died, each after the time here (ms): PipeWire or
// a session manager restarted by hand or by systemd takes seconds to come
// back. After the last, the user has to press F5.
constexpr int kRetryMs[] = {250, 500, 1000, 2000, 3000, 4000, 4000, 4000, 4000, 4000};
// Monitors changing come as a burst of screen events: one restart after it.
constexpr int kLayoutSettleMs = 300;
// A portal's Closed this close to a monitor change came from that change.
constexpr auto kClosedByLayout = std::chrono::seconds(3);

class WaylandScreenReader final : public TScreenReader {
public:
    explicit WaylandScreenReader(std::string iniPath) : iniPath_(std::move(iniPath)) {
        ReadToken();
        retry_.setSingleShot(true);
        QObject::connect(&retry_, &QTimer::timeout, &guard_, [this] {
            if (TPipeWireCast::Reachable())
                Connect(false);
            else
                Retry();
        });
        settle_.setSingleShot(true);
        settle_.setInterval(kLayoutSettleMs);
        QObject::connect(&settle_, &QTimer::timeout, &guard_, [this] { LayoutChanged(); });
        WatchLayout();
        // A portal that shows up later (started, restarted) is asked at once.
        portalWatch_.setConnection(QDBusConnection::sessionBus());
        portalWatch_.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
        portalWatch_.addWatchedService(QStringLiteral("org.freedesktop.portal.Desktop"));
        // It may take a moment to serve once it has its name.
        QObject::connect(&portalWatch_, &QDBusServiceWatcher::serviceRegistered, &guard_, [this] {
            if (failed_ == ScreenState::Unavailable && !retry_.isActive()) {
                retries_ = 0;
                Retry();
            }
        });
        Connect(false);
    }

    bool NeedsConsent() const override { return true; }

    ScreenState State() const override {
        if (failed_ != ScreenState::Ready)
            return failed_;
        // A desktop may send only the pointer's position until the screen
        // changes: the position line follows it before any picture. Live()
        // may ask PipeWire for a sign of life; it changes nothing seen.
        if (!cast_ || !cast_->Live() || (!cast_->AnyFrame() && !cast_->AnyPointer()))
            return ScreenState::Waiting;
        if (cast_->LacksCursor())
            return ScreenState::NoPointer;
        return ScreenState::Ready;
    }

    void Reconnect() override {
        // A second request while the desktop's dialog is open would stack a
        // second dialog (or crash the dialog's process): the open one stands.
        if (portal_ && portal_->Pending())
            return;
        // The file may hold a grant made meanwhile (another copy, the user).
        ReadToken();
        retries_ = 0;
        spent_ = ScreenState::Ended;
        Connect(false);
    }

    // false while the pointer's monitor has sent no picture yet: the
    // position can be read, its pixel can't.
    bool Acquire() override {
        int stream = 0;
        std::int32_t bx = 0, by = 0;
        return State() == ScreenState::Ready && cast_->Pointer(stream, bx, by) && cast_->Frame(stream).HasFrame();
    }
    void Release() override {}

    bool CursorPos(ScreenPoint& p) override {
        known_ = false;
        int stream = 0;
        std::int32_t bx = 0, by = 0;
        if (failed_ != ScreenState::Ready || !cast_ || !cast_->Pointer(stream, bx, by))
            return false;
        ScreenPoint layout;
        if (!BufferToLayout(cast_->Rects()[static_cast<std::size_t>(stream)], bx, by, layout))
            return false;
        p = ToDesktop(QPoint(layout.X, layout.Y));
        // The pixel under the pointer is read where the stream put the
        // pointer, which on a scaled monitor is finer than the layout.
        known_ = true;
        point_ = p;
        stream_ = stream;
        bufferX_ = bx;
        bufferY_ = by;
        return true;
    }

    colour::TColor Pixel(ScreenPoint p) override {
        if (failed_ != ScreenState::Ready || !cast_)
            return colour::CLR_INVALID;
        if (known_ && p.X == point_.X && p.Y == point_.Y)
            return cast_->Frame(stream_).Pixel(bufferX_, bufferY_);
        const QPoint g = FromDesktop(p);
        const ScreenPoint layout{g.x(), g.y()};
        const int stream = StreamAt(cast_->Rects(), layout);
        std::int32_t bx = 0, by = 0;
        if (stream < 0 || !LayoutToBuffer(cast_->Rects()[static_cast<std::size_t>(stream)], layout, bx, by))
            return colour::CLR_INVALID;
        return cast_->Frame(stream).Pixel(bx, by);
    }

    void Block(ScreenPoint p, int side, colour::TColor* out) override {
        // From the kept frame of the pointer's monitor, in its own pixels.
        if (failed_ == ScreenState::Ready && cast_ && known_ && p.X == point_.X && p.Y == point_.Y) {
            cast_->Frame(stream_).Block(bufferX_, bufferY_, side, out);
            return;
        }
        TScreenReader::Block(p, side, out);
    }

private:
    void ReadToken() {
        try {
            token_ = TIniFile(iniPath_).ReadString(kSection, kTokenKey, std::string());
        } catch (...) {
            token_.clear();
        }
    }

    // A new portal session; with the token unless the user is to choose anew.
    // Never from inside the old session's callbacks: it goes here.
    void Connect(bool choose) {
        NotifyNews();  // the position line may say something else now
        retry_.stop();
        cast_.reset();
        failed_ = ScreenState::Ready;
        relayout_ = false;
        portal_ = std::make_unique<TPortalScreenCast>(QString::fromStdString(choose ? std::string() : token_));
        portal_->OnFailed = [this](ScreenState s) { Failed(s); };
        portal_->OnGranted = [this](TPortalScreenCast::TGranted& g) { Granted(g); };
        portal_->Start();
    }

    void Granted(TPortalScreenCast::TGranted& g) {
        NotifyNews();
        spent_ = ScreenState::Ended;
        const std::string fresh = g.RestoreToken.toStdString();
        if (!fresh.empty() && fresh != token_) {
            token_ = fresh;
            KeepToken(fresh);
        }
        const unsigned generation = ++generation_;
        const auto died = [this, generation] {
            if (generation == generation_)
                Died();
        };
        // Called from PipeWire's event: the cast goes once that returns.
        cast_ = std::make_unique<TPipeWireCast>(g.Remote.Release(), g.Streams, [this, died] { Later(died); });
        if (!cast_->Connected()) {
            Later(died);
            return;
        }
        // A grant that misses a monitor (one added, or added while asking):
        // restored, the user chooses anew; chosen just now, once more with
        // its token, which may cover the monitors of now.
        if (Covers(cast_->Rects()) || (!portal_->Restoring() && !relayout_))
            return;
        cast_.reset();
        Later([this, choose = portal_->Restoring()] { Connect(choose); });
    }

    // After the event being handled, whose sender may go meanwhile.
    template <typename F>
    void Later(F f) {
        QTimer::singleShot(0, &guard_, std::move(f));
    }

    void Failed(ScreenState s) {
        NotifyNews();
        const bool wasLive = cast_ != nullptr;
        cast_.reset();
        if (s == ScreenState::Ended && wasLive) {
            // The desktop closed the session: by the user's hand, or because
            // the monitor it showed went away.
            closedAt_ = std::chrono::steady_clock::now();
            failed_ = ScreenState::Ended;
            return;
        }
        // A retry that can't reach PipeWire or the portal yet waits its turn;
        // so does a first start whose portal isn't ready yet, and says
        // "No screen" only once the retries are spent.
        if (s == ScreenState::Unavailable && retries_ == 0 && portal_ && portal_->MayComeUp()) {
            spent_ = ScreenState::Unavailable;
            Retry();
            return;
        }
        if (s == ScreenState::Unavailable && retries_ > 0) {
            Retry();
            return;
        }
        failed_ = s;
    }

    // The share died without the desktop saying so: started again with the
    // token, or F5 is needed.
    void Died() {
        NotifyNews();
        if (!cast_)
            return;
        if (cast_->AnyFrame())
            retries_ = 0;
        cast_.reset();
        portal_.reset();
        if (token_.empty()) {
            failed_ = ScreenState::Ended;
            return;
        }
        Retry();
    }

    void Retry() {
        NotifyNews();
        cast_.reset();
        if (static_cast<std::size_t>(retries_) >= std::size(kRetryMs)) {
            retries_ = 0;
            failed_ = spent_;
            spent_ = ScreenState::Ended;
            return;
        }
        failed_ = ScreenState::Ready;  // shows as Waiting while no cast runs
        retry_.start(kRetryMs[retries_++]);
    }

    void WatchLayout() {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (app == nullptr)
            return;
        const auto watch = [this](QScreen* s) {
            QObject::connect(s, &QScreen::geometryChanged, &guard_, [this] { settle_.start(); });
        };
        for (QScreen* s : QGuiApplication::screens())
            watch(s);
        QObject::connect(app, &QGuiApplication::screenAdded, &guard_, [this, watch](QScreen* s) {
            watch(s);
            settle_.start();
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, &guard_, [this] { settle_.start(); });
    }

    // The monitors changed: the share must show all of them. Not after the
    // user refused or ended it, nor where no share can be had.
    void LayoutChanged() {
        const bool closedByLayout =
            failed_ == ScreenState::Ended && std::chrono::steady_clock::now() - closedAt_ < kClosedByLayout;
        if (failed_ != ScreenState::Ready && !closedByLayout)
            return;
        if (portal_ && portal_->Pending()) {
            relayout_ = true;  // asked again once this request is answered
            return;
        }
        if (cast_ && Covers(cast_->Rects()))
            return;
        retries_ = 0;
        Connect(false);
    }

    // Whether the streams show the middle of every monitor XWayland knows.
    static bool Covers(const std::vector<TStreamRect>& rects) {
        // The toolkit's coordinates are the layout's (see Pixel).
        std::vector<ScreenPoint> middles;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QPoint c = screen->geometry().center();
            middles.push_back({c.x(), c.y()});
        }
        return CoversAll(rects, middles);
    }

    // The next start passes the token back and the desktop asks nothing.
    void KeepToken(const std::string& token) {
        try {
            PrepareSettingsFolder(iniPath_);
            TIniFile(iniPath_).WriteString(kSection, kTokenKey, token);
        } catch (...) {
            // Not kept: the desktop asks again at the next start.
        }
    }

    std::string iniPath_;
    std::string token_;
    ScreenState failed_ = ScreenState::Ready;  // Ready: nothing has failed
    bool relayout_ = false;                    // monitors changed while asking
    int retries_ = 0;
    // What the line says once the retries are spent: the share ended, or
    // (retrying a first start) there is no screen to share.
    ScreenState spent_ = ScreenState::Ended;
    unsigned generation_ = 0;  // of the cast: a late word of an old one is dropped
    std::chrono::steady_clock::time_point closedAt_{};

    QObject guard_;  // the context of every connection and deferred call here
    QTimer retry_;
    QTimer settle_;
    QDBusServiceWatcher portalWatch_;
    std::unique_ptr<TPortalScreenCast> portal_;
    std::unique_ptr<TPipeWireCast> cast_;

    // Where the last CursorPos found the pointer.
    bool known_ = false;
    ScreenPoint point_;
    int stream_ = 0;
    std::int32_t bufferX_ = 0;
    std::int32_t bufferY_ = 0;
};

}  // namespace

bool IsWaylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0';
}

std::unique_ptr<TScreenReader> CreateWaylandScreenReader(const std::string& iniPath) {
    return std::make_unique<WaylandScreenReader>(iniPath);
}

}  // namespace platform::wayland
