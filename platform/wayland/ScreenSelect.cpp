// The reader of the session the program runs in: the screen-cast portal in
// a Wayland session (XWayland can't read the screen there), XCB otherwise.
#include "platform/Screen.h"
#include "platform/SettingsFile.h"
#include "platform/wayland/ScreenWayland.h"
#include "platform/x11/ScreenX11.h"

namespace platform {
namespace {

// Every reader of a Wayland session shares one screen cast: a second would
// ask the user a second time.
class SharedReader final : public TScreenReader {
public:
    explicit SharedReader(std::shared_ptr<TScreenReader> r) : r_(std::move(r)) {}
    bool NeedsConsent() const override { return r_->NeedsConsent(); }
    ScreenState State() const override { return r_->State(); }
    void Reconnect() override { r_->Reconnect(); }
    bool Acquire() override { return r_->Acquire(); }
    void Release() override { r_->Release(); }
    bool CursorPos(ScreenPoint& p) override { return r_->CursorPos(p); }
    colour::TColor Pixel(ScreenPoint p) override { return r_->Pixel(p); }

private:
    std::shared_ptr<TScreenReader> r_;
};

}  // namespace

std::unique_ptr<TScreenReader> CreateScreenReader() {
    if (!wayland::IsWaylandSession())
        return x11::CreateX11ScreenReader();
    static std::weak_ptr<TScreenReader> shared;
    std::shared_ptr<TScreenReader> r = shared.lock();
    if (!r) {
        // The grant is kept beside the window's position, in the same file.
        r = wayland::CreateWaylandScreenReader(SettingsFilePath("glimmet.ini"));
        shared = r;
    }
    return std::make_unique<SharedReader>(std::move(r));
}

}  // namespace platform
