#pragma once
// The application object: every exception that reaches the event loop goes
// to one handler instead of ending the program.
#include <QApplication>

#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT

public:
    using ExceptionHandler = std::function<void(QObject* sender, std::exception_ptr e)>;

    TApplication(int& argc, char** argv);

    void SetOnException(ExceptionHandler h) { onException_ = std::move(h); }

    // Told before the toolkit paints or shows anew what it painted: a
    // widget's paint event, or (pass) what starts the painting and sending
    // of a window: an update request, a window's expose or resize.
    using PaintHandler = std::function<void(QObject* receiver, bool pass)>;
    void SetBeforePaint(PaintHandler h) { beforePaint_ = std::move(h); }

    // For code that runs outside event delivery (start-up, shut-down).
    void HandleException(QObject* sender, std::exception_ptr e);

    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* Instance();

private:
    ExceptionHandler onException_;
    PaintHandler beforePaint_;
};
