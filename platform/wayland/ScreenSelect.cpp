// The reader of the session the program runs in: the screen-cast portal in
// a Wayland session (XWayland can't read the screen there), XCB otherwise.
#include <QCoreApplication>
#include <QFile>

#include "platform/Screen.h"
#include "platform/wayland/ScreenWayland.h"
#include "platform/x11/ScreenX11.h"

namespace platform {

std::unique_ptr<TScreenReader> CreateScreenReader() {
    if (!wayland::IsWaylandSession())
        return x11::CreateX11ScreenReader();
    // The grant is kept beside the window's position.
    const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/glimmet.ini");
    return wayland::CreateWaylandScreenReader(QFile::encodeName(ini).toStdString());
}

}  // namespace platform
