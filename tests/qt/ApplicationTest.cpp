// Exceptions that reach the event loop go to the one handler, and the
// program goes on with its next event.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <stdexcept>
#include <string>

#include "frontend/qt/Application.h"
#include "platform/IniFile.h"

namespace {

// An object that counts user events and then throws from inside event() is driven against the one
// TApplication, while a handler set through SetOnException records what reaches it. One test sends
// an event directly and then runs the loop with a posted event and two timers; the other makes the
// handler itself throw. The application outlives each test, so both tests take their handler off
// again before they end.
class Thrower : public QObject {
public:
    int delivered = 0;
    bool throwIni = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before the throw, so a delivery shows even though the call never returns
        // normally.
        ++delivered;
        if (throwIni)
            throw platform::EIniFileException("cannot write");
        throw std::runtime_error("from a handler");
    }
};

struct Seen {
    int count = 0;
    QObject* sender = nullptr;
    std::string what;
    bool ini = false;
};

}  // namespace

TEST(Application, AnExceptionFromAnEventReachesTheHandlerAndTheLoopGoesOn) {
    auto* app = TApplication::Instance();
    Seen seen;
    // The lambda holds seen by reference, so it must be removed before this test returns.
    app->SetOnException([&](QObject* sender, std::exception_ptr e) {
        ++seen.count;
        seen.sender = sender;
        try {
            std::rethrow_exception(e);
        } catch (const platform::EIniFileException& x) {
            seen.ini = true;
            seen.what = x.what();
        } catch (const std::exception& x) {
            seen.what = x.what();
        }
    });
    Thrower t;
    QEvent ev(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&t, &ev));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.sender, &t);
    EXPECT_EQ(seen.what, "from a handler");
    EXPECT_FALSE(seen.ini);

    // From the running loop, posted and from a timer alike.
    t.throwIni = true;
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    int ticks = 0;
    QTimer::singleShot(0, [&] {
        ++ticks;
        throw std::logic_error("from a tick");
    });
    // Ends exec() after the posted event and the zero timer have had their turn. The handler then
    // stands at 3: one sent, one posted, one tick. The tick bypasses Thrower, so delivered is 2.
    QTimer::singleShot(50, [&] { QCoreApplication::quit(); });
    TApplication::exec();
    EXPECT_EQ(t.delivered, 2);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(seen.count, 3);
    app->SetOnException(nullptr);
}

TEST(Application, AFailingHandlerIsContained) {
    auto* app = TApplication::Instance();
    app->SetOnException([](QObject*, std::exception_ptr) { throw std::runtime_error("handler failed"); });
    Thrower t;
    QEvent ev(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&t, &ev));
    app->SetOnException(nullptr);
}

int main(int argc, char** argv) {
    // Must exist before the tests run, as they fetch it through Instance().
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
