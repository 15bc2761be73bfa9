#include "frontend/qt/Application.h"

#include <QWidget>
#include <QWindow>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
        if (beforePaint_ && ((type == QEvent::Paint && receiver->isWidgetType()) ||
                             ((type == QEvent::Expose || type == QEvent::UpdateRequest) && receiver->isWindowType())))
            beforePaint_(receiver);
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}
