/*
 * Exceptions thrown while an event is delivered are caught in notify and passed, with the
 * receiver, to the handler if one is set.
 */
#include "frontend/qt/Application.h"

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
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}
