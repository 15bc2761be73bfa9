// The screen-cast portal's client against a portal of the test's own on a
// private session bus: which failures may pass if asked again (a portal
// whose backend is still starting) and which stay (no portal, no monitors).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/wayland/Portal.h"

namespace {

using platform::ScreenState;
using platform::wayland::TPortalScreenCast;

// Filled in main from the line the private dbus-daemon prints, without its line end.
QString g_address;

// What the portal offers, and how it answers CreateSession (its Request's
// Response code; none: it never answers).
struct TBehaviour {
    // Bits as in the ScreenCast interface: 1 is monitors, 2 is windows. 0 offers nothing.
    uint sources = 1;
    // Bits again: 1 hidden, 2 embedded, 4 metadata. So 7 offers every one of these modes and 3
    // lacks metadata.
    uint cursors = 7;
    // 0 is success, 1 a cancel by the user, 2 another failure. Even with 0 the result map sent is
    // empty.
    std::optional<uint> created;
};

// Qt exports the slots and properties under the interface named in the class info, so their names
// have to match the portal's, case included.
class TFakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes READ Sources)
    Q_PROPERTY(uint AvailableCursorModes READ Cursors)
    Q_PROPERTY(uint version READ Version)

public:
    explicit TFakePortal(TBehaviour b) : b_(b) {}
    uint Sources() const { return b_.sources; }
    uint Cursors() const { return b_.cursors; }
    uint Version() const { return 5; }

public slots:
    // QtDBus fills in the trailing QDBusMessage itself. It isn't part of the method's D-Bus
    // signature and is here for the caller's bus name.
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call) {
        // The portal's rule for request paths: a caller ":1.42" becomes "1_42", so with the token
        // "t" the path ends in "request/1_42/t". A client can work this out beforehand and listen
        // there before it calls.
        QString sender = call.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (b_.created) {
            const uint code = *b_.created;
            // Sent from the event loop, after this slot has returned its path, so the method's
            // reply goes out before the Response. The lambda copies path and code because both
            // locals are gone by then.
            QTimer::singleShot(0, this, [path, code] {
                QDBusMessage m =
                    QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                // The argument types make the signal's signature, "ua{sv}": the code has to stay a
                // uint and come first.
                m << code << QVariantMap();
                QDBusConnection::sessionBus().send(m);
            });
        }
        return QDBusObjectPath(path);
    }

private:
    TBehaviour b_;
};

// What the client reported when it failed: the state handed to OnFailed and the answer MayComeUp()
// gave at that moment.
struct TOutcome {
    ScreenState state = ScreenState::Ready;
    bool mayComeUp = false;
};

// The portal, in a process of its own (this program, started so).
int ServePortal(const TBehaviour& b) {
    TFakePortal fake(b);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so whoever sees the name on the bus finds the
    // object behind it.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &fake,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    // Tells Ask() that the name is taken. The flush matters because stdout is a pipe here and
    // would hold the line back.
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Starts the client against the portal (none: no portal on the bus) and
// waits for its failure.
std::optional<TOutcome> Ask(const std::optional<TBehaviour>& portal) {
    QProcess server;
    if (portal) {
        // The arguments main() takes apart again: {1, 7, 2} becomes "--portal 1 7 2". 99 stands
        // for no answer at all, so it can't be used as a real code.
        server.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--portal"), QString::number(portal->sources), QString::number(portal->cursors),
                      QString::number(portal->created.value_or(99))});
        if (!server.waitForReadyRead(10000)) {
            ADD_FAILURE() << "the test's portal did not start";
            return std::nullopt;
        }
    }
    std::optional<TOutcome> out;
    {
        // The inner block destroys the client before its portal is killed, so the portal's going
        // can't be reported as one more failure.
        TPortalScreenCast cast{QString()};
        cast.OnFailed = [&](ScreenState s) { out = TOutcome{s, cast.MayComeUp()}; };
        // OnFailed is set first, so a failure reported from within Start() is caught too. The loop
        // below then doesn't run at all.
        cast.Start();
        QElapsedTimer t;
        t.start();
        while (!out && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (portal) {
        server.kill();
        server.waitForFinished(5000);
        // Gone from the bus before the next case's portal comes.
        QElapsedTimer t;
        t.start();
        // The process's end and the bus dropping its name are separate events. A name still there
        // could make the next case talk to a dead portal.
        while (QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")) &&
               t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Empty when no failure came within ten seconds.
    return out;
}

TEST(Portal, FailuresThatMayPassAskedAgainAndThoseThatStay) {
    // The portal's numbers are sources, cursor modes and the Response code. Two cases expect
    // mayComeUp: no sources at all, and code 2. Windows only, a missing metadata cursor and a
    // cancel are final.
    struct Case {
        const char* what;
        std::optional<TBehaviour> portal;
        ScreenState state;
        bool mayComeUp;
    } cases[] = {
        {"no portal on the bus", std::nullopt, ScreenState::Unavailable, false},
        {"a portal that offers nothing yet (its backend starting)", TBehaviour{0, 0, 0u}, ScreenState::Unavailable,
         true},
        {"a portal that casts windows only", TBehaviour{2, 7, 0u}, ScreenState::Unavailable, false},
        {"a portal whose cast gives no pointer", TBehaviour{1, 3, 0u}, ScreenState::NoPointer, false},
        {"a backend that can't make a session yet", TBehaviour{1, 7, 2u}, ScreenState::Unavailable, true},
        {"the user cancels", TBehaviour{1, 7, 1u}, ScreenState::Refused, false},
    };
    for (const Case& c : cases) {
        const std::optional<TOutcome> got = Ask(c.portal);
        // Has to be an ASSERT, since the lines below read the value.
        ASSERT_TRUE(got) << c.what << ": no failure reported";
        EXPECT_EQ(static_cast<int>(got->state), static_cast<int>(c.state)) << c.what;
        EXPECT_EQ(got->mayComeUp, c.mayComeUp) << c.what;
    }
}

}  // namespace

// Plays two parts: with "--portal" and three numbers it is the fake portal, otherwise the test run
// that sets up the bus. The portal process inherits the bus address from the environment.
int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--portal") {
        QCoreApplication app(argc, argv);
        const auto created = static_cast<uint>(std::stoul(argv[4]));
        return ServePortal({static_cast<uint>(std::stoul(argv[2])), static_cast<uint>(std::stoul(argv[3])),
                            created == 99 ? std::nullopt : std::optional<uint>(created)});
    }
    // A session bus of its own, that starts nothing on demand (a desktop's
    // would start the system's portal).
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    {
        QFile f(config);
        if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
            return 1;
        // No service directory is named, so the bus has nothing it could start. Any client may own
        // any name, which the fake portal needs.
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    }
    QProcess daemon;
    // Without forking, the daemon stays this QProcess's own child, so terminate() below reaches
    // it.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        std::fprintf(stderr, "no dbus-daemon to run\n");
        return 1;
    }
    g_address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    // Has to come before the first use of sessionBus(), which keeps its connection, and before
    // Ask() starts a portal process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", g_address.toLocal8Bit());
    int rc = 0;
    {
        // In a block of its own, so the application object is gone before the bus is stopped.
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    daemon.terminate();
    daemon.waitForFinished(3000);
    return rc;
}

#include "PortalTest.moc"
