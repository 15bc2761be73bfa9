// Desktop services on X11.
#include "platform/Desktop.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QSocketNotifier>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "colour/ColorObject.h"
#include "platform/x11/Connection.h"

namespace platform {

void PrepareEnvironment() {
    // Screen reads go through XCB; under a Wayland session this means XWayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The window scales with the desktop, whose scale is Xft.dpi / 96, the
    // rule desktops set it by: 144 dpi is 1.5, kept as it is, not rounded
    // to a whole factor. Nothing else of the environment weighs in.
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_USE_PHYSICAL_DPI");
    qunsetenv("QT_FONT_DPI");
    // A window this small repaints faster through plain image requests than
    // through shared memory, which costs a round trip per repaint.
    qputenv("QT_XCB_NO_MITSHM", "1");
    // The toolkit's own event loop: it wakes for a tick with less work than
    // GLib's (a moving tick costs some 5 % less CPU), and nothing here needs
    // GLib's loop: D-Bus, PipeWire and Wayland are watched through the
    // toolkit's notifiers, and no GTK dialog is ever shown.
    qputenv("QT_NO_GLIB", "1");
}

namespace {
const char* VisualClassName(const xcb_visualtype_t* visual) {
    switch (visual != nullptr ? visual->_class : -1) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR: return "DirectColor";
    default: return "unknown";
    }
}
}  // namespace

bool CheckDisplay(std::string& why) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        why = "Morvent Glimmet needs an X11 desktop session, and none is available here "
              "(DISPLAY is not set).";
        return false;
    }
    std::string shown = name;  // on one line, whatever DISPLAY holds
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    const std::string display = "the X11 display \"" + shown + "\"";
    // The toolkit would abort on a screen number the server lacks.
    if (x11::ScreenMissing()) {
        why = "Morvent Glimmet can't open " + display + ": the X server has no such screen.";
        return false;
    }
    const xcb_screen_t* screen = x11::SamplingScreen();
    if (screen == nullptr) {
        why = "Morvent Glimmet can't open " + display + ".";
        return false;
    }
    if (!x11::HasTrueColour(screen)) {
        const xcb_visualtype_t* visual = x11::RootVisual(screen);
        why = "Morvent Glimmet can't show colours on " + display + ": its screen has " +
              std::to_string(screen->root_depth) + "-bit " + VisualClassName(visual) +
              " colour, and the program needs TrueColor of 15 bits or more.";
        return false;
    }
    return true;
}

void EnsureFonts() {
    static const char* const kFamily = "Tahoma";
    if (QFontDatabase::families().contains(QLatin1String(kFamily)))
        return;
    // Debian ships a metric-compatible Tahoma with its Windows compatibility
    // fonts, outside fontconfig's folders.
    for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"})
        if (QFile::exists(QLatin1String(path)) && QFontDatabase::addApplicationFont(QLatin1String(path)) >= 0)
            return;
}

namespace {

colour::TColor ToTColor(const QColor& c) {
    return static_cast<colour::TColor>(static_cast<std::uint32_t>(c.red()) |
                                       (static_cast<std::uint32_t>(c.green()) << 8) |
                                       (static_cast<std::uint32_t>(c.blue()) << 16));
}

// System colour indices mapped onto the desktop palette's roles.
colour::TColor PaletteSysColor(int index) {
    const QPalette pal = QGuiApplication::palette();
    auto role = [&](QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active) {
        return ToTColor(pal.color(g, r));
    };
    switch (index) {
    case 0: return role(QPalette::Button);                             // scroll bar
    case 1: return role(QPalette::Window);                             // desktop
    case 2: return role(QPalette::Highlight);                          // active caption
    case 3: return role(QPalette::Highlight, QPalette::Inactive);      // inactive caption
    case 4: return role(QPalette::Window);                             // menu
    case 5: return role(QPalette::Base);                               // window
    case 6: return role(QPalette::Shadow);                             // window frame
    case 7: return role(QPalette::WindowText);                         // menu text
    case 8: return role(QPalette::Text);                               // window text
    case 9: return role(QPalette::HighlightedText);                    // caption text
    case 10: return role(QPalette::Window);                            // active border
    case 11: return role(QPalette::Window);                            // inactive border
    case 12: return role(QPalette::Dark);                              // application workspace
    case 13: return role(QPalette::Highlight);                         // highlight
    case 14: return role(QPalette::HighlightedText);                   // highlight text
    case 15: return role(QPalette::Button);                            // button face
    case 16: return role(QPalette::Dark);                              // button shadow
    case 17: return role(QPalette::Text, QPalette::Disabled);          // grey text
    case 18: return role(QPalette::ButtonText);                        // button text
    case 19: return role(QPalette::HighlightedText, QPalette::Inactive);  // inactive caption text
    case 20: return role(QPalette::Light);                             // button highlight
    case 21: return role(QPalette::Shadow);                            // 3-D dark shadow
    case 22: return role(QPalette::Midlight);                          // 3-D light
    case 23: return role(QPalette::ToolTipText);                       // tooltip text
    case 24: return role(QPalette::ToolTipBase);                       // tooltip background
    case 26: return role(QPalette::Link);                              // hot-tracked item
    case 27: return role(QPalette::Highlight);                         // active caption gradient
    case 28: return role(QPalette::Highlight, QPalette::Inactive);     // inactive caption gradient
    case 29: return role(QPalette::Highlight);                         // menu highlight
    case 30: return role(QPalette::Window);                            // menu bar
    default: return 0;                                                 // not a system colour
    }
}

// Self-pipe: the signal handler only writes a byte; the event loop reads it.
int g_quitPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_quitPipe[1], &b, 1);
    errno = saved;
}

}  // namespace

void InstallSysColorLookup() { colour::SetSysColorLookup(&PaletteSysColor); }

int TimerInterval(int requestedMs) { return std::max(requestedMs, 10); }

void InstallQuitHandler(std::function<void()> onQuit) {
    if (g_quitPipe[0] >= 0 || ::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onQuit = std::move(onQuit)] {
        char buf[16];
        while (::read(g_quitPipe[0], buf, sizeof buf) > 0) {
        }
        onQuit();
    });
    QObject::connect(qApp, &QObject::destroyed, [] {
        ::close(g_quitPipe[0]);
        ::close(g_quitPipe[1]);
        g_quitPipe[0] = g_quitPipe[1] = -1;
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

}  // namespace platform
