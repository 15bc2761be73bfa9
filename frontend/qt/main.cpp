// Start-up: the application object, the one main window, the message loop,
// and the position store on the way out.
#include <QDialog>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>

#include <cstdio>
#include <string>

#include "frontend/qt/Accessible.h"
#include "frontend/qt/Application.h"
#include "frontend/qt/frmMain.h"
#include "platform/Desktop.h"
#include "frontend/qt/ToolbarThemes.h"

namespace {
// The program keeps no log of any kind: the toolkit's notes are dropped too.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool g_endedBySignal = false;

// A signal (logout, kill, Ctrl+C) ends the program at once: every running
// loop ends, the main one and a box's own, and so does a box shown after
// the main loop, such as the warning at exit.
void EndOnSignal() {
    g_endedBySignal = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(w); box != nullptr && box->isVisible())
            box->reject();
    QCoreApplication::exit(0);
}
}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(DropMessage);
    platform::PrepareEnvironment();
    std::string why;
    if (!platform::CheckDisplay(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }

    // The program takes no command line: the toolkit sees none either.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("glimmet"), nullptr};
    TApplication app(qtArgc, qtArgv);
    // From here a signal waits for the first loop that runs.
    platform::InstallQuitHandler(EndOnSignal);
    // No display name: the toolkit would append it to every window title,
    // and the boxes are titled "Help" and "Warning" alone.
    TApplication::setApplicationName(QStringLiteral("glimmet"));
    TApplication::setDesktopFileName(QStringLiteral("org.morvent.glimmet"));
    TApplication::setQuitOnLastWindowClosed(true);

    QImageReader probe(QStringLiteral(":/background.jpg"), "jpeg");
    probe.setAutoDetectImageFormat(false);
    if (!probe.canRead()) {
        const char* msg =
            "Morvent Glimmet can't decode its background picture: the toolkit's JPEG image "
            "plugin (libqjpeg, in Debian's libqt6gui6) is missing.";
        std::fprintf(stderr, "%s\n", msg);
        QMessageBox::critical(nullptr, QStringLiteral("Morvent Glimmet"), QString::fromLatin1(msg));
        return 1;
    }

    platform::EnsureFonts();
    platform::InstallSysColorLookup();
    RegisterStandardToolbarThemes();

    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QImageReader r(QStringLiteral(":/icons/glimmet-%1.png").arg(size), "png");
        r.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(r.read()));
    }
    TApplication::setWindowIcon(icon);

    InstallAccessibility();
    TMainForm form;
    form.setWindowIcon(icon);
    form.show();

    const int rc = app.exec();

    // The window goes first; then its position is stored, and a failure
    // to store it is reported with the window already gone. After a signal
    // the session or whoever sent it is ending the program, and a box
    // would only hold that up.
    form.hide();
    try {
        form.FormDestroy();
    } catch (...) {
        if (!g_endedBySignal)
            app.HandleException(&form, std::current_exception());
    }
    return rc;
}
