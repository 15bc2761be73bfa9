// Screen reads in a Wayland session: the compositor shares every monitor
// through the screen-cast portal as PipeWire streams that carry the
// pointer's position as metadata. The newest frame of each monitor is kept;
// a tick reads the pointer and one pixel from what arrived last.
#include "platform/wayland/ScreenWayland.h"

#include <QPoint>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/IniFile.h"
#include "platform/SettingsFile.h"
#include "platform/WindowGeometry.h"
#include "platform/wayland/PipeWireCast.h"
#include "platform/wayland/Portal.h"

namespace platform::wayland {
namespace {

const char* const kSection = "ScreenCast";
const char* const kTokenKey = "RestoreToken";

class WaylandScreenReader final : public TScreenReader {
public:
    explicit WaylandScreenReader(std::string iniPath) : iniPath_(std::move(iniPath)) { Connect(); }

    bool NeedsConsent() const override { return true; }

    ScreenState State() const override {
        if (failed_ != ScreenState::Ready)
            return failed_;
        if (!cast_ || !cast_->AnyFrame())
            return ScreenState::Waiting;
        if (cast_->LacksCursor())
            return ScreenState::NoPointer;
        return ScreenState::Ready;
    }

    void Reconnect() override {
        cast_.reset();
        portal_.reset();
        failed_ = ScreenState::Ready;
        Connect();
    }

    bool Acquire() override { return State() == ScreenState::Ready; }
    void Release() override {}

    bool CursorPos(ScreenPoint& p) override {
        known_ = false;
        int stream = 0;
        std::int32_t bx = 0, by = 0;
        if (failed_ != ScreenState::Ready || !cast_ || !cast_->Pointer(stream, bx, by))
            return false;
        // Until its monitor's first frame has come, there is no pixel to show.
        if (!cast_->Frame(stream).HasFrame())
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

private:
    void Connect() {
        std::string token;
        try {
            token = TIniFile(iniPath_).ReadString(kSection, kTokenKey, std::string());
        } catch (...) {
            token.clear();
        }
        portal_ = std::make_unique<TPortalScreenCast>(QString::fromStdString(token));
        portal_->OnFailed = [this](ScreenState s) {
            cast_.reset();
            failed_ = s;
        };
        portal_->OnGranted = [this, token](TPortalScreenCast::TGranted& g) {
            const std::string fresh = g.RestoreToken.toStdString();
            if (!fresh.empty() && fresh != token)
                KeepToken(fresh);
            cast_ = std::make_unique<TPipeWireCast>(g.Remote.Release(), g.Streams,
                                                    [this] { failed_ = ScreenState::Ended; });
            if (!cast_->Connected()) {
                cast_.reset();
                failed_ = ScreenState::Unavailable;
            }
        };
        portal_->Start();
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
    ScreenState failed_ = ScreenState::Ready;  // Ready: nothing has failed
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
