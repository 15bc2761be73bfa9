#pragma once
// What the window does, apart from any toolkit: the sampling tick and what
// it shows, the commands, the help and warning texts, the exception rule and
// where the window opens. A front end builds the children from the layout
// and the actions, implements IWindowHost, and calls the model from its
// timer, keys, buttons and exception handler.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "colour/ColorObject.h"
#include "core/Actions.h"
#include "core/Layout.h"
#include "core/Placement.h"
#include "core/PositionStore.h"
#include "core/Tick.h"
#include "core/Zoom.h"
#include "platform/ChangeWatch.h"
#include "platform/Screen.h"

namespace core {

enum class TBoxKind { Information, Warning };

// What a front end does for the model, each mapped onto its toolkit.
class IWindowHost {
public:
    virtual void Quit() = 0;
    virtual void Minimize() = 0;
    // A modal box; the text's lines end in CR LF.
    virtual void ShowBox(TBoxKind kind, const char* caption, const std::string& text) = 0;
    virtual void SetClipboard(const std::string& text) = 0;
    // A value line's text changed: show the new one.
    virtual void RepaintLine(TValueLine line, const std::string& text) = 0;
    virtual void SetSwatch(colour::TColor colour) = 0;
    // The window's place and real size in desktop device pixels; while it
    // is minimised, the place it comes back to.
    virtual TRect Place() const = 0;
    virtual void MoveTo(int left, int top) = 0;
    // The desktop's monitors in device pixels, at least one.
    virtual TMonitors Monitors() const = 0;
    // Grows the window by the zoom area below its face, or shrinks it
    // back, keeping its top-left corner; returns its new real height.
    virtual int ShowZoom(bool shown) = 0;
    // The zoom's pixels changed: draw them.
    virtual void SetZoom(const TZoomBlock& block) = 0;
    // The sampling timer: OnTick after ms and every ms after that, until
    // started anew or stopped. kTickPeriodMs may be raised to the
    // toolkit's shortest period.
    virtual void StartTimer(int ms) = 0;
    virtual void StopTimer() = 0;
    // OnNews whenever the descriptor is readable.
    virtual void WatchDescriptor(int fd) = 0;
    // Whether the desktop takes a key (as the action table has it) for
    // itself, so that it never reaches the window.
    virtual bool DesktopHolds(int key) const = 0;
    // The copy sign at a place of the layout (96 dpi), or none.
    virtual void ShowCopySign(const std::optional<TRect>& at) = 0;
    // OnSignTimer once, after ms; started again, only the last one counts.
    virtual void StartSignTimer(int ms) = 0;
    // Words for a screen reader to say now, where the platform has a way.
    virtual void Announce(const std::string& text) = 0;

protected:
    ~IWindowHost() = default;
};

// Ticks run at most once per period.
constexpr int kTickPeriodMs = 10;

constexpr const char* kIniWarning = "Fail to access to the ini-file. Window pos will not be storaged...";

class TWindowModel {
public:
    // watch: when ticks run; without one, every period.
    TWindowModel(IWindowHost& host, std::unique_ptr<platform::TScreenReader> reader, std::string iniPath,
                 std::unique_ptr<platform::TChangeWatch> watch = nullptr);

    // Whether the window has this action: the consent-only ones only where
    // the reader asks the desktop for consent, the nudges only where the
    // pointer can be moved.
    bool Offers(const TActionSpec& action) const {
        return (!action.ConsentOnly || consent_) && (action.Command != TCommand::Nudge || canMovePointer_);
    }
    // The help text as it is now: which keys the desktop takes is asked
    // each time.
    std::string HelpText() const;
    // What a value line shows now.
    const std::string& Text(TValueLine line) const { return tick_.Text(line); }
    // What the swatch shows now: nothing before the first pixel read, so
    // that the window never shows a colour it did not read.
    const std::optional<colour::TColor>& Swatch() const { return swatch_; }

    // Shows the zoom as it was left, and moves the window where it was
    // left where a monitor shows it (PlaceWindow).
    void Restore();
    // Monitors were added, removed or moved: a window no monitor shows any
    // more comes back onto one.
    void OnMonitorsChanged();
    // Keeps where the window is and, when it changed, whether the zoom is
    // shown, once: later calls do nothing. Throws the INI exception when
    // the file can't be written.
    void Store();
    bool ZoomShown() const { return tick_.ZoomShown(); }

    // Sets the timer for the first tick and watches for news.
    void Start();
    // One sampling tick: reads the screen and shows what changed; then
    // sets the timer for the next.
    void OnTick();
    // Whether the next tick comes within the tick period.
    bool TicksFollow() const { return timerMs_ == kTickPeriodMs; }
    // The watch's descriptor is readable.
    void OnNews();
    // The copy sign's time is up.
    void OnSignTimer();
    void Execute(TCommand command);
    void Execute(const TActionSpec& action);

    // Every exception the front end catches: the INI exception is reported
    // in a warning box, every other one is dropped and the program goes on.
    void OnException(std::exception_ptr e);

private:
    void ShowZoom(bool shown);
    void FitZoom(int height);

    IWindowHost& host_;
    std::unique_ptr<platform::TScreenReader> reader_;
    const std::string iniPath_;
    const bool consent_;
    const bool canMovePointer_;
    TTick tick_;
    std::optional<colour::TColor> swatch_;
    bool stored_ = false;
    bool zoomStored_ = false;  // the zoom's state in the INI file at start
    std::unique_ptr<platform::TChangeWatch> watch_;
    int timerMs_ = 0;  // the host's timer period now; 0: stopped

    void Schedule();
    // What the next tick reads was changed here: it runs soon.
    void Prompt();
};

}  // namespace core
