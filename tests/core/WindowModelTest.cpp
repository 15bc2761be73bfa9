// The window model through a fake host: what a tick shows, what each
// command does, the help and warning texts, and where the window opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/WindowModel.h"
#include "platform/IniFile.h"

namespace {

// Stands in for the screen: a test sets its fields, and the model reads them at the next tick or
// command. The results arrive as text in FakeHost, so a test is mostly a matter of setting fields,
// calling the model and comparing the recorded calls in order.
class ScriptedScreen : public platform::TScreenReader {
public:
    // Returned by NeedsConsent; with it set, the model offers the command to share again and adds
    // its line to the help.
    bool consent = false;
    platform::ScreenState state = platform::ScreenState::Ready;
    // Outside the fake window at 100,200 with 135 x 154 px, so a tick samples unless the test
    // moves the pointer.
    platform::ScreenPoint pointer{500, 400};
    // Red is the low byte: 0x12, 0x34 and 0x56 give 18,52,86 and #123456. Pixel ignores its point,
    // so the whole screen has this colour.
    colour::TColor pixel = 0x00563412;
    int reconnects = 0;

    platform::ScreenState State() const override { return state; }
    bool NeedsConsent() const override { return consent; }
    void Reconnect() override { ++reconnects; }
    bool Acquire() override { return true; }
    void Release() override {}
    bool CursorPos(platform::ScreenPoint& p) override {
        p = pointer;
        return true;
    }
    colour::TColor Pixel(platform::ScreenPoint) override { return pixel; }
    bool canMove = false;
    std::vector<std::pair<int, int>> moves;
    bool CanMovePointer() const override { return canMove; }
    // Notes the step but leaves pointer as it is, so a nudge does not change what the next tick
    // samples.
    bool MovePointerBy(int dx, int dy) override {
        moves.emplace_back(dx, dy);
        return true;
    }
};

// Records every host call as one line of text.
class FakeHost : public core::IWindowHost {
public:
    // Tests compare the whole list, so an extra call or another order fails as well. They clear it
    // to leave out the calls of their setup.
    std::vector<std::string> calls;
    core::TRect place{100, 200, 135, 154};

    void Quit() override { calls.push_back("Quit"); }
    void Minimize() override { calls.push_back("Minimize"); }
    void ShowBox(core::TBoxKind kind, const char* caption, const std::string& text) override {
        calls.push_back(std::string(kind == core::TBoxKind::Warning ? "Warning box " : "Information box ") +
                        caption + ": " + text);
    }
    void SetClipboard(const std::string& text) override { calls.push_back("Clipboard " + text); }
    // The line appears as its number: 0 is the position, then RGB, HTML, HSB, CMYK and Lab.
    void RepaintLine(core::TValueLine line, const std::string& text) override {
        calls.push_back("Line " + std::to_string(line) + " " + text);
    }
    void SetSwatch(colour::TColor c) override { calls.push_back("Swatch " + std::to_string(c)); }
    core::TRect Place() const override { return place; }
    // Updates place too, because the model asks for it again later: a second move starts from
    // where the first one ended.
    void MoveTo(int left, int top) override {
        calls.push_back("MoveTo " + std::to_string(left) + "," + std::to_string(top));
        place.Left = left;
        place.Top = top;
    }
    // One primary monitor whose work area equals its bounds, so nothing is taken off for a panel.
    core::TMonitors monitors{{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}};
    core::TMonitors Monitors() const override { return monitors; }
    // Returns the new height, from which the model works out whether the window still fits. The
    // heights are those at 96 dpi, whatever size a test gave place before.
    int ShowZoom(bool shown) override {
        calls.push_back(shown ? "Zoom shown" : "Zoom hidden");
        place.Height = shown ? 289 : 154;
        return place.Height;
    }
    // Records just the middle pixel of the block, which is stored row by row.
    void SetZoom(const core::TZoomBlock& block) override {
        calls.push_back("Zoom " + std::to_string(block[core::kZoomMiddle * core::kZoomPixels + core::kZoomMiddle]));
    }
    void StartTimer(int ms) override { calls.push_back("Timer " + std::to_string(ms)); }
    void StopTimer() override { calls.push_back("Timer off"); }
    void WatchDescriptor(int fd) override { calls.push_back("Watch " + std::to_string(fd)); }
    // Read at each question, so a test can change the held keys between two commands on the same
    // window.
    std::set<int> held;  // keys the desktop takes
    bool DesktopHolds(int key) const override { return held.count(key) != 0; }
    // An empty optional takes the sign away; otherwise the rectangle is written as left, top and
    // size.
    void ShowCopySign(const std::optional<core::TRect>& at) override {
        calls.push_back(at ? "Sign " + std::to_string(at->Left) + "," + std::to_string(at->Top) + " " +
                                 std::to_string(at->Width) + "x" + std::to_string(at->Height)
                           : "Sign off");
    }
    void StartSignTimer(int ms) override { calls.push_back("Sign timer " + std::to_string(ms)); }
    void Announce(const std::string& text) override { calls.push_back("Announce " + text); }
};

// A change watch whose next tick the test sets.
class ScriptedWatch : public platform::TChangeWatch {
public:
    // Long past, so a tick counts as overdue until a test sets another time.
    Clock::time_point next = Clock::time_point::min();
    // Counters for TickRan, Readable and Prompt. None of these changes next, so the test alone
    // decides when the following tick is due.
    int ticks = 0, news = 0, prompts = 0;
    int Descriptor() const override { return 7; }
    void Readable() override { ++news; }
    void Prompt() override { ++prompts; }
    Clock::time_point NextTick() const override { return next; }
    void TickRan() override { ++ticks; }
    bool Polling() const override { return false; }
};

// A folder of its own for the INI file, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // The clock's count goes into the name to keep folders of different tests and runs apart.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() / ("glimmet-model-" + std::to_string(stamp));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Gives the path without creating the file, so a first Restore meets a folder without an INI
    // file.
    std::string Ini() const { return (path_ / "glimmet.ini").string(); }

private:
    std::filesystem::path path_;
};

struct Window {
    explicit Window(bool consent = false, std::string ini = "", bool canMove = false) {
        auto reader = std::make_unique<ScriptedScreen>();
        reader->consent = consent;
        reader->canMove = canMove;
        // Taken before the reader is moved into the model, which owns it from then on. The pointer
        // is good for as long as the model lives.
        screen = reader.get();
        model = std::make_unique<core::TWindowModel>(host, std::move(reader), std::move(ini));
    }
    // Declared before model and so destroyed after it: the model works on this host and must not
    // outlive it.
    FakeHost host;
    ScriptedScreen* screen;
    std::unique_ptr<core::TWindowModel> model;
};

// The %s is a mark for Help to replace, not a printf format. It stands at the start of a line, so
// whatever goes in must end its own lines with CR LF.
const char* const kHelp =
    "Morvent Glimmet v.1.0\r\n"
    "\r\n"
    "Move your mouse cursor around the whole desktop\r\n"
    "in the real-time mode. Use these hot keys to\r\n"
    "copy the color value to a clipboard:\r\n"
    "\r\n"
    "Copy HTML - Ctrl+C or Ctrl+2\r\n"
    "Copy RGB - Ctrl+F1 or Ctrl+1\r\n"
    "Copy HSB - Ctrl+F2 or Ctrl+3\r\n"
    "Copy CMYK - Ctrl+F3 or Ctrl+4\r\n"
    "Copy Lab - Ctrl+F4 or Ctrl+5\r\n"
    "Zoom on/off - F2\r\n"
    "%s"
    "\r\n"
    "--------------------------\r\n"
    "(c) 2026 The Morvent Glimmet developers";

// What a copy of a line's value does, in order.
std::vector<std::string> Copied(const std::string& value, const char* name, const char* sign) {
    // The clipboard comes first, then the sign with its timer, then the announcement. The timer's
    // 900 is in milliseconds.
    return {"Clipboard " + value, std::string("Sign ") + sign, "Sign timer 900",
            "Announce Copied " + std::string(name) + " " + value};
}

// Puts the groups together in the order given, so that expected calls can mix Copied with single
// lines.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string Help(const char* more) {
    std::string t = kHelp;
    t.replace(t.find("%s"), 2, more);
    return t;
}

}  // namespace

TEST(WindowModel, ATickShowsWhatChangedAndNothingMore) {
    Window w;
    // The position line has this text before the first tick.
    EXPECT_EQ(w.model->Text(core::Pix), "At: 1300,600");
    w.model->OnTick();
    // The swatch comes before the lines, and the lines in their order. The CMYK numbers agree with
    // rounding each ink first: 93, 80 and 66 per cent less the common 66 leave 27, 14 and 0.
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{
                                "Swatch " + std::to_string(0x00563412), "Line 0 At: 500,400", "Line 1 18,52,86",
                                "Line 2 #123456", "Line 3 210,79,34", "Line 4 27,14,0,66", "Line 5 21,-2,-25"}));
    w.host.calls.clear();
    w.model->OnTick();
    // The swatch is sent again with each sampled pixel, while a line is sent only when its text
    // differs.
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Swatch " + std::to_string(0x00563412)}));

    // Over its own window: the position line says so, the swatch keeps its colour.
    w.host.calls.clear();
    // Inside the window, which covers 100 to 234 across and 200 to 353 down.
    w.screen->pointer = {150, 250};
    w.model->OnTick();
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Line 0 No pix"}));

    // A reader waiting for consent says so on the position line.
    w.host.calls.clear();
    w.screen->state = platform::ScreenState::Refused;
    w.model->OnTick();
    // The second tick finds the same text, so the line is expected once.
    w.model->OnTick();
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Line 0 Not shared"}));
}

TEST(WindowModel, EachCommandReachesTheHost) {
    Window w;
    // Without this tick no colour would have been read and the copies below would do nothing.
    w.model->OnTick();
    w.host.calls.clear();
    for (const core::TActionSpec& a : core::Actions())
        w.model->Execute(a);
    // In the order of the action table. The zoom shows the invalid colour because no tick has read
    // its block yet, and no MoveTo follows because 200 + 289 = 489 still fits into 768.
    EXPECT_EQ(w.host.calls,
              Join({{"Quit", "Information box Help: " + Help(""), "Minimize"},
                    Copied("#123456", "HTML", "44,93 85x2"), Copied("18,52,86", "RGB", "44,74 85x2"),
                    Copied("210,79,34", "HSB", "44,111 85x2"), Copied("27,14,0,66", "CMYK", "44,130 85x2"),
                    Copied("21,-2,-25", "Lab", "44,149 85x2"),
                    {"Zoom shown", "Zoom " + std::to_string(colour::CLR_INVALID)}}));
    EXPECT_TRUE(w.screen->moves.empty()) << "no nudges where the pointer can't be moved";
    EXPECT_EQ(w.screen->reconnects, 0) << "F5 is no command without consent";
}

// Until a pixel is read (the desktop still asking, or refusing) there is no
// colour: the swatch is empty and copy keys leave the clipboard alone.
TEST(WindowModel, NothingReadMeansNoColourAndNoCopy) {
    Window w(true);
    w.screen->state = platform::ScreenState::Waiting;
    EXPECT_FALSE(w.model->Swatch().has_value());
    w.model->OnTick();
    w.screen->state = platform::ScreenState::Refused;
    w.model->OnTick();
    for (const core::TActionSpec& a : core::Actions())
        if (a.Command == core::TCommand::Copy)
            w.model->Execute(a);
    // Two state texts and nothing else: no swatch, and no clipboard, sign or announcement from the
    // copy commands.
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Line 0 Asking...", "Line 0 Not shared"}));
    EXPECT_FALSE(w.model->Swatch().has_value());

    w.host.calls.clear();
    w.screen->state = platform::ScreenState::Ready;
    w.model->OnTick();
    EXPECT_EQ(w.model->Swatch(), std::optional<colour::TColor>(0x00563412));
    // Stops here on an empty list, since calling front() on it would be undefined.
    ASSERT_FALSE(w.host.calls.empty());
    EXPECT_EQ(w.host.calls.front(), "Swatch " + std::to_string(0x00563412));
    // Once read, the colour stays while the screen can't be read again.
    w.screen->state = platform::ScreenState::Ended;
    w.model->OnTick();
    w.host.calls.clear();
    for (const core::TActionSpec& a : core::Actions())
        if (a.Command == core::TCommand::Copy)
            w.model->Execute(a);
    EXPECT_EQ(w.host.calls,
              Join({Copied("#123456", "HTML", "44,93 85x2"), Copied("18,52,86", "RGB", "44,74 85x2"),
                    Copied("210,79,34", "HSB", "44,111 85x2"), Copied("27,14,0,66", "CMYK", "44,130 85x2"),
                    Copied("21,-2,-25", "Lab", "44,149 85x2")}));
    EXPECT_EQ(w.model->Swatch(), std::optional<colour::TColor>(0x00563412));
}

TEST(WindowModel, WhereTheDesktopAsksForConsentF5AsksAgainAndTheHelpSaysSo) {
    Window w(true, "", true);
    // With consent needed and a pointer that can be moved, no action is held back.
    for (const core::TActionSpec& a : core::Actions())
        EXPECT_TRUE(w.model->Offers(a)) << a.Name;
    // A bare command stands for its first action in the table; for Nudge that is one pixel to the
    // left, hence -1,0.
    w.model->Execute(core::TCommand::Nudge);
    EXPECT_EQ(w.screen->moves, (std::vector<std::pair<int, int>>{{-1, 0}}));
    w.model->Execute(core::TCommand::ShareAgain);
    EXPECT_EQ(w.screen->reconnects, 1);
    w.model->Execute(core::TCommand::Help);
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Information box Help: " +
                                                      Help("Move 1 pixel - arrow keys\r\n"
                                                           "Move 10 pixels - Shift+arrow keys\r\n"
                                                           "Share the screen again - F5\r\n")}));
    // Neither consent nor a movable pointer: the command is not offered, and the three added help
    // lines are gone.
    Window plain;
    EXPECT_FALSE(plain.model->Offers(core::ActionOf(core::TCommand::ShareAgain)));
    EXPECT_EQ(plain.model->HelpText(), Help(""));
}

// The help names both keys of a copy; a key the desktop takes is marked
// so, with the one to use, asked anew each time the help is shown.
TEST(WindowModel, HelpMarksTheKeysTheDesktopTakes) {
    struct Row {
        std::set<int> held;
        const char* rgb;  // the RGB line's keys
        const char* zoom;
    } rows[] = {
        {{}, "Ctrl+F1 or Ctrl+1", "F2"},
        {{core::kCtrl | core::kVkF1}, "Ctrl+F1 (taken by the desktop: use Ctrl+1)", "F2"},
        {{core::kCtrl | '1'}, "Ctrl+1 (taken by the desktop: use Ctrl+F1)", "F2"},
        {{core::kCtrl | core::kVkF1, core::kCtrl | '1', core::kVkF2}, "Ctrl+F1 or Ctrl+1 (both taken by the desktop)",
         "F2 (taken by the desktop)"},
    };
    Window w;
    for (const Row& r : rows) {
        // The same window serves all rows, so a model that remembered the first answer would fail
        // from the second row on.
        w.host.held = r.held;
        w.host.calls.clear();
        w.model->Execute(core::TCommand::Help);
        ASSERT_EQ(w.host.calls.size(), 1u);
        const std::string& box = w.host.calls[0];
        // The line breaks on both sides tie the match to the whole line; a further note after the
        // keys would not pass.
        EXPECT_NE(box.find("\r\nCopy RGB - " + std::string(r.rgb) + "\r\n"), std::string::npos) << box;
        EXPECT_NE(box.find("\r\nZoom on/off - " + std::string(r.zoom) + "\r\n"), std::string::npos) << box;
        // The other lines as they are.
        EXPECT_NE(box.find("\r\nCopy HSB - Ctrl+F2 or Ctrl+3\r\n"), std::string::npos) << box;
        // The box and HelpText have to agree, so both take the held keys into account.
        EXPECT_EQ(box, "Information box Help: " + w.model->HelpText());
    }
}

// A copy shows on its line until the sign's timer ends, which runs only
// after a copy; a later copy moves the sign and starts the timer anew.
TEST(WindowModel, ACopyShowsOnItsLineUntilItsTimerEnds) {
    Window w;
    w.model->OnTick();
    w.model->OnTick();
    // rfind from position 0 tests for a prefix; "Sign" also covers "Sign timer" and "Sign off".
    for (const std::string& c : w.host.calls)
        EXPECT_EQ(c.rfind("Sign", 0), std::string::npos) << c;
    w.host.calls.clear();
    // ActionOf gives the first copy action of the table, which is HTML.
    w.model->Execute(core::ActionOf(core::TCommand::Copy));
    w.model->OnTick();
    // Index 7 in the action table is the copy of Lab.
    w.model->Execute(core::Actions()[7]);
    // No "Sign off" between the copies: the tick leaves the sign alone, and the second copy simply
    // gives it a new place and a new time.
    EXPECT_EQ(w.host.calls, Join({Copied("#123456", "HTML", "44,93 85x2"), {"Swatch " + std::to_string(0x00563412)},
                                  Copied("21,-2,-25", "Lab", "44,149 85x2")}));
    w.host.calls.clear();
    // The fake host runs no timers, so the test calls the handler itself.
    w.model->OnSignTimer();
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Sign off"}));
}

TEST(WindowModel, OnlyTheIniExceptionIsReportedInOneWarningBox) {
    Window w;
    w.model->OnException(std::make_exception_ptr(std::runtime_error("other")));
    // Something thrown that is no std::exception must be let pass as quietly as the runtime_error
    // above.
    w.model->OnException(std::make_exception_ptr(42));
    // An empty exception_ptr must not be rethrown, as that is undefined, so it has to be caught
    // beforehand.
    w.model->OnException(nullptr);
    EXPECT_TRUE(w.host.calls.empty());
    w.model->OnException(std::make_exception_ptr(platform::EIniFileException("ini")));
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{
                                "Warning box Warning: Fail to access to the ini-file. Window pos will not be storaged..."}));
}

TEST(WindowModel, OpensWhereItWasLeftAndStoresItsPlaceOnce) {
    TempFolder folder;
    {
        Window w(false, folder.Ini());
        w.model->Restore();
        // No file: 48 pixels from the primary monitor's right and bottom, by the real size.
        w.host.place.Width = 203;
        // 150 % of 135 x 154. The default place then is 1024 - 203 - 48 = 773 and 768 - 231 - 48 =
        // 489.
        w.host.place.Height = 231;
        w.host.calls.clear();
        w.model->Restore();
        EXPECT_EQ(w.host.calls, (std::vector<std::string>{"MoveTo 773,489"}));
        // Set directly, as if the user had dragged the window. A negative Left has to survive the
        // way through the file.
        w.host.place.Left = -20;
        w.host.place.Top = 30;
        w.model->Store();
        w.host.place.Left = 5;
        w.model->Store();  // once: the place at the first call stays
    }
    std::ifstream f(folder.Ini(), std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("Top=30"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Left=-20"), std::string::npos) << text.str();

    Window again(false, folder.Ini());
    again.model->Restore();
    // At -20 the window still shows 115 of its 135 columns, enough for the stored place to be
    // kept.
    EXPECT_EQ(again.host.calls, (std::vector<std::string>{"MoveTo -20,30"}));
}

TEST(WindowModel, AWindowNoMonitorShowsAfterAChangeComesBack) {
    TempFolder folder;
    // The zoom is stored as shown, so the window is 289 px high in all the steps below.
    std::ofstream(folder.Ini(), std::ios::binary) << "[Pos]\nTop=100\nLeft=1500\n[View]\nZoom=1\n";
    Window w(false, folder.Ini());
    const core::TMonitor right{{1024, 0, 1280, 1024}, {1024, 0, 1280, 1024}, false};
    w.host.monitors.push_back(right);
    w.model->Restore();
    EXPECT_EQ(w.host.calls.back(), "MoveTo 1500,100") << "on the right monitor";
    w.host.calls.clear();
    w.model->OnMonitorsChanged();
    EXPECT_TRUE(w.host.calls.empty()) << "still shown: stays";
    // The right monitor moves below the primary, then goes.
    w.host.monitors.back().Bounds = {0, 768, 1280, 1024};
    w.host.monitors.back().Work = w.host.monitors.back().Bounds;
    w.model->OnMonitorsChanged();
    // Left 1500 is no longer on a monitor at that height, so it becomes the default 1024 - 135 -
    // 48 = 841, while Top 100 still works and stays.
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"MoveTo 841,100"}));
    w.host.calls.clear();
    // On the lower monitor, which ends at 1792, so 92 rows of the face are in view.
    w.host.place.Top = 1700;
    w.model->OnMonitorsChanged();
    EXPECT_TRUE(w.host.calls.empty());
    w.host.monitors.pop_back();
    w.model->OnMonitorsChanged();
    // Now neither coordinate can be used: Top becomes 768 - 289 - 48 = 431, counting the height
    // with the zoom.
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"MoveTo 841,431"})) << "the default place, zoom and all";
}

TEST(WindowModel, AFailedStoreThrowsTheIniException) {
    TempFolder folder;
    Window w(false, folder.Ini() + "/no-such-folder/glimmet.ini");
    // Store lets the exception out and shows no box itself; that is left to OnException.
    EXPECT_THROW(w.model->Store(), platform::EIniFileException);
}

TEST(WindowModel, TheZoomGrowsTheWindowFollowsTheTickAndIsKept) {
    TempFolder folder;
    {
        Window w(false, folder.Ini());
        w.model->Restore();
        w.host.calls.clear();
        // Near the bottom edge the window moves up just enough.
        w.host.place = {100, 600, 135, 154};
        w.model->Execute(core::TCommand::Zoom);
        // The height is known only once the zoom is shown, so the move comes last. 600 + 289
        // passes the bottom at 768, and 768 - 289 gives 479.
        EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Zoom shown", "Zoom " + std::to_string(colour::CLR_INVALID),
                                                          "MoveTo 100,479"}));
        w.host.calls.clear();
        w.model->OnTick();
        // The second call, after the swatch and before the lines.
        EXPECT_EQ(w.host.calls.at(1), "Zoom " + std::to_string(0x00563412));
        w.host.calls.clear();
        w.model->OnTick();
        EXPECT_EQ(w.host.calls, (std::vector<std::string>{"Swatch " + std::to_string(0x00563412)}))
            << "the same pixels: nothing drawn again";
        // Stores the place after the move, hence the Top of 479 read back below.
        w.model->Store();
    }
    std::ifstream f(folder.Ini(), std::ios::binary);
    std::stringstream read;
    read << f.rdbuf();
    // Lines end in CR LF where Windows' own profile routines write them.
    std::string text = read.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_NE(text.find("[Pos]\nTop=479\nLeft=100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[View]\nZoom=1\n"), std::string::npos) << text;

    // Restored shown, and kept on the monitor.
    std::ofstream(folder.Ini(), std::ios::binary) << "[Pos]\nTop=700\nLeft=10\n[View]\nZoom=1\n";
    Window again(false, folder.Ini());
    again.model->Restore();
    EXPECT_TRUE(again.model->ZoomShown());
    // The stored place is used first, since 68 rows of the face are in view at 700; a second move
    // then makes room for the zoom.
    EXPECT_EQ(again.host.calls, (std::vector<std::string>{"Zoom shown", "Zoom " + std::to_string(colour::CLR_INVALID),
                                                          "MoveTo 10,700", "MoveTo 10,479"}));
}

// The timer runs on the period while ticks follow each other, is set once
// for a wait and is stopped while nothing is due: never started anew per tick.
TEST(WindowModel, SetsTheTimerForTheTickTheWatchWantsNext) {
    using Clock = platform::TChangeWatch::Clock;
    FakeHost host;
    auto owned = std::make_unique<ScriptedWatch>();
    // Kept because the model takes over the pointer; the test goes on setting the watch through
    // this reference.
    ScriptedWatch& watch = *owned;
    core::TWindowModel model(host, std::make_unique<ScriptedScreen>(), "", std::move(owned));
    model.Start();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Watch 7", "Timer 10"}));

    struct Step {
        const char* what;
        std::chrono::milliseconds next;  // from now; max: none
        const char* timer;               // the host call, or nullptr for none
    };
    // The steps build on each other: the timer already runs at 10 ms from Start, so the first two
    // expect no call, and the last has to start it again after "Timer off".
    const Step steps[] = {
        {"the next grid step", std::chrono::milliseconds(4), nullptr},
        {"another", std::chrono::milliseconds(10), nullptr},
        {"a check later", std::chrono::milliseconds(500), "Timer 500"},
        {"nothing due", std::chrono::milliseconds::max(), "Timer off"},
        {"overdue: the next period", std::chrono::milliseconds(-3), "Timer 10"},
    };
    for (const Step& st : steps) {
        host.calls.clear();
        // The maximum is handled apart because adding it to the present time would overflow. For
        // 500 ms slightly less is left when the model looks, so "Timer 500" needs rounding up.
        watch.next = st.next == std::chrono::milliseconds::max() ? Clock::time_point::max() : Clock::now() + st.next;
        model.OnTick();
        std::vector<std::string> timers;
        for (const std::string& c : host.calls)
            if (c.rfind("Timer", 0) == 0)
                timers.push_back(c);
        EXPECT_EQ(timers, st.timer ? std::vector<std::string>{st.timer} : std::vector<std::string>{}) << st.what;
    }
    // One TickRan for each step's OnTick.
    EXPECT_EQ(watch.ticks, 5);
    // Stops the timer first, so that the "Timer 10" after the news can come only from OnNews.
    watch.next = Clock::time_point::max();
    model.OnTick();
    host.calls.clear();
    watch.next = Clock::now();
    model.OnNews();
    EXPECT_EQ(watch.news, 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Timer 10"})) << "news wakes the timer";
}

// A command that changes what the next tick reads (the zoom shown or
// hidden, the pointer nudged) asks for that tick at once: nothing tells the
// watch of it otherwise where the screen is only checked now and then.
TEST(WindowModel, CommandsThatChangeWhatIsReadAskForATickAtOnce) {
    using Clock = platform::TChangeWatch::Clock;
    struct Case {
        core::TCommand command;
        bool canMove;
        // How often Prompt is to be called; a nudge the reader cannot carry out asks for nothing.
        int prompts;
    };
    const Case cases[] = {
        {core::TCommand::Zoom, false, 1},
        {core::TCommand::Nudge, true, 1},
        {core::TCommand::Nudge, false, 0},
        {core::TCommand::Copy, false, 0},
        {core::TCommand::Help, false, 0},
    };
    for (const Case& c : cases) {
        FakeHost host;
        auto reader = std::make_unique<ScriptedScreen>();
        reader->canMove = c.canMove;
        auto owned = std::make_unique<ScriptedWatch>();
        ScriptedWatch& watch = *owned;
        core::TWindowModel model(host, std::move(reader), "", std::move(owned));
        model.Start();
        // Puts the timer on a long wait. If it still ran at 10 ms, a command asking for a tick
        // would cause no call to be seen.
        watch.next = Clock::now() + std::chrono::milliseconds(100);
        model.OnTick();
        host.calls.clear();
        // Prompt in the fake watch only counts, so the test itself makes the tick due, as the
        // model asks NextTick again.
        watch.next = Clock::now();
        model.Execute(c.command);
        EXPECT_EQ(watch.prompts, c.prompts) << core::ActionOf(c.command).Name;
        // Compares the whole text, so the "Sign timer 900" of a copy does not count.
        const bool timer = std::find(host.calls.begin(), host.calls.end(), "Timer 10") != host.calls.end();
        EXPECT_EQ(timer, c.prompts > 0) << core::ActionOf(c.command).Name;
    }
}
