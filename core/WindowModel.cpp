/*
 * Runs the window's behaviour and reaches the toolkit only through IWindowHost. Start sets the
 * timer, OnTick lets TTick read the screen and passes on what changed, and Schedule sets the timer
 * again by what the watch answers. Prompt and OnNews tell the watch something first and then
 * reschedule. Placement, zoom and storing share the host's Place() and tick_'s zoom state.
 */
#include "core/WindowModel.h"

#include <algorithm>
#include <chrono>

#include "core/CopySign.h"
#include "platform/IniFile.h"

namespace core {

// Members are initialised in the order the class declares them, so reader_ has to stay declared
// before consent_ and canMovePointer_, which ask it. The reader must not be null, while the watch
// may be.
TWindowModel::TWindowModel(IWindowHost& host, std::unique_ptr<platform::TScreenReader> reader, std::string iniPath,
                           std::unique_ptr<platform::TChangeWatch> watch)
    : host_(host), reader_(std::move(reader)), iniPath_(std::move(iniPath)), consent_(reader_->NeedsConsent()),
      canMovePointer_(reader_->CanMovePointer()), watch_(std::move(watch)) {}

void TWindowModel::Start() {
    if (watch_ && watch_->Descriptor() >= 0)
        host_.WatchDescriptor(watch_->Descriptor());
    // The callback holds this, so the model must stay at its address while the watch can call it.
    if (watch_)
        watch_->OnNews([this] { Schedule(); });
    Schedule();
}

void TWindowModel::Prompt() {
    if (!watch_)
        return;
    watch_->Prompt();
    Schedule();
}

void TWindowModel::OnNews() {
    if (!watch_)
        return;
    watch_->Readable();
    Schedule();
}

void TWindowModel::Schedule() {
    using Clock = platform::TChangeWatch::Clock;
    int ms = kTickPeriodMs;
    if (watch_) {
        const Clock::time_point next = watch_->NextTick();
        if (next == Clock::time_point::max()) {
            // No tick is due at all. A timerMs_ of 0 keeps a second call from stopping the timer
            // again and makes the next real wait differ, so that it is started.
            if (timerMs_ != 0)
                host_.StopTimer();
            timerMs_ = 0;
            return;
        }
        const Clock::time_point now = Clock::now();
        // Rounded up, so that the timer doesn't fire before the tick is due.
        const long long wait =
            next <= now ? 0 : std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        // A wait of 2.3 ms becomes 3 and then 10, the tick period; one of 300000 ms becomes 60000,
        // after which OnTick runs and schedules again.
        ms = static_cast<int>(std::clamp<long long>(wait, kTickPeriodMs, 60000));
    }
    // While ticks follow each other the timer keeps running on its period:
    // starting it anew would cost the toolkit a timer per tick.
    if (ms != timerMs_)
        host_.StartTimer(ms);
    timerMs_ = ms;
}

namespace {
// The face's height: the zoom below it is a square as wide as the window.
int FaceHeight(const TRect& window, bool zoom) { return zoom ? window.Height - window.Width : window.Height; }
}  // namespace

void TWindowModel::Restore() {
    // The zoom comes first because it changes the window's height, and the place is worked out
    // below from the real size.
    zoomStored_ = ReadZoom(iniPath_);
    if (zoomStored_) {
        tick_.ShowZoom(true);
        host_.ShowZoom(true);
        host_.SetZoom(tick_.Zoom());
    }
    // By the window's real size on the screen.
    const TRect real = host_.Place();
    const TMonitors monitors = host_.Monitors();
    const WindowPos stored = ReadPosition(iniPath_, DefaultPlace(monitors, real.Width, real.Height));
    const WindowPos p = PlaceWindow(monitors, stored, real.Width, real.Height, FaceHeight(real, zoomStored_));
    host_.MoveTo(p.Left, p.Top);
    if (zoomStored_)
        FitZoom(host_.Place().Height);
}

void TWindowModel::OnMonitorsChanged() {
    const TRect place = host_.Place();
    const TMonitors monitors = host_.Monitors();
    const int face = FaceHeight(place, tick_.ZoomShown());
    if (Shows(monitors, place.Left, place.Top, place.Width, face))
        return;
    // WindowPos takes Top before Left, the reverse of TRect and MoveTo.
    const WindowPos p = PlaceWindow(monitors, {place.Top, place.Left}, place.Width, place.Height, face);
    host_.MoveTo(p.Left, p.Top);
    if (tick_.ZoomShown())
        FitZoom(place.Height);
}

void TWindowModel::ShowZoom(bool shown) {
    tick_.ShowZoom(shown);
    // FitZoom goes by this returned height, not by the one in Place().
    const int height = host_.ShowZoom(shown);
    host_.SetZoom(tick_.Zoom());
    if (shown)
        FitZoom(height);
}

void TWindowModel::FitZoom(int height) {
    // Grown near the bottom edge, the window moves up to keep the zoom on
    // the monitor it is on.
    const TRect place = host_.Place();
    const std::int32_t top = ZoomTop(host_.Monitors(), {place.Left, place.Top, place.Width, height});
    if (top != place.Top)
        host_.MoveTo(place.Left, top);
}

void TWindowModel::Store() {
    if (stored_)
        return;
    // Set before the writes, so that a Store that throws isn't tried again by a later call.
    stored_ = true;
    const TRect place = host_.Place();
    // Comes before StoreZoom because it prepares the settings folder, which StoreZoom doesn't do.
    StorePosition(iniPath_, {place.Top, place.Left});
    if (tick_.ZoomShown() != zoomStored_)
        StoreZoom(iniPath_, tick_.ZoomShown());
}

void TWindowModel::OnTick() {
    const TTick::TResult r = tick_.Run(*reader_, host_.Place());
    // Without a sample r.Colour is just its initial 0, so the swatch keeps its last colour.
    if (r.Sampled) {
        swatch_ = r.Colour;
        host_.SetSwatch(r.Colour);
    }
    if (r.ZoomChanged)
        host_.SetZoom(tick_.Zoom());
    // One bit per line: Changed == (1u << HTML) repaints the HTML line alone.
    for (int line = 0; r.Changed != 0 && line < kValueLines; ++line)
        if (r.Changed & (1u << line))
            host_.RepaintLine(static_cast<TValueLine>(line), tick_.Text(static_cast<TValueLine>(line)));
    if (watch_) {
        // The watch hears of this tick before Schedule asks it for the next. Without a watch the
        // timer simply repeats.
        watch_->TickRan();
        Schedule();
    }
}

std::string TWindowModel::HelpText() const {
    return core::HelpText(consent_, canMovePointer_, [this](int key) { return host_.DesktopHolds(key); });
}

void TWindowModel::OnSignTimer() { host_.ShowCopySign(std::nullopt); }

void TWindowModel::Execute(TCommand command) { Execute(ActionOf(command)); }

void TWindowModel::Execute(const TActionSpec& action) {
    // Both overloads end up here, so an action the window doesn't have does nothing whichever way
    // it was called.
    if (!Offers(action))
        return;
    switch (action.Command) {
    case TCommand::Close: host_.Quit(); break;
    case TCommand::Minimize: host_.Minimize(); break;
    case TCommand::Help: host_.ShowBox(TBoxKind::Information, "Help", HelpText()); break;
    case TCommand::Copy: {
        // Before the first read there is no value: the clipboard keeps what
        // the user had there.
        const auto line = static_cast<TValueLine>(action.Line);
        const std::string& value = Text(line);
        if (value.empty())
            break;
        host_.SetClipboard(value);
        // Only once the clipboard has it.
        host_.ShowCopySign(CopySignRect(line));
        host_.StartSignTimer(kCopySignMs);
        host_.Announce(CopyAnnouncement(line, value));
        break;
    }
    case TCommand::Zoom:
        ShowZoom(!tick_.ZoomShown());
        // The next tick has to read a block in place of a pixel, or the reverse, so it shouldn't
        // wait for news.
        Prompt();
        break;
    case TCommand::Nudge: {
        const TNudge n = NudgeOf(action.Key);
        if (reader_->MovePointerBy(n.Dx, n.Dy))
            Prompt();
        break;
    }
    case TCommand::ShareAgain: reader_->Reconnect(); break;
    }
}

void TWindowModel::OnException(std::exception_ptr e) {
    try {
        // Rethrowing lets the handlers tell the types apart; std::rethrow_exception must not be
        // given an empty pointer.
        if (e)
            std::rethrow_exception(e);
    } catch (const platform::EIniFileException&) {
        host_.ShowBox(TBoxKind::Warning, "Warning", kIniWarning);
    } catch (...) {
        // Every other failure is dropped: the program goes on.
    }
}

}  // namespace core
