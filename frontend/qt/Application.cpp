#include "frontend/qt/Application.h"

#include <QWidget>
#include <QWindow>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The cast is unchecked: the application object must be a TApplication.
TApplication* TApplication::Instance() { return static_cast<TApplication*>(QCoreApplication::instance()); }

void TApplication::HandleException(QObject* sender, std::exception_ptr e) {
    if (!onException_)
        return;
    try {
        onException_(sender, e);
    } catch (...) {
        // The handler itself failed: nothing more can be done about it.
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        const QEvent::Type type = event->type();
        if (beforePaint_) {
            // A window's painting and sending by the toolkit starts with an
            // update request (to the window or its top widget), an expose
            // or a resize of the window.
            const bool window = receiver->isWindowType();
            const bool pass = type == QEvent::UpdateRequest ||
                              (window && (type == QEvent::Expose || type == QEvent::Resize));
            if (pass || (type == QEvent::Paint && receiver->isWidgetType()))
                beforePaint_(receiver, pass);
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}
