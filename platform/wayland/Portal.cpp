/*
 * Takes a screen-cast request through a fixed chain of asynchronous D-Bus calls, from reading the
 * portal's properties to receiving a PipeWire descriptor, with step_ marking how far it has got.
 * Calls answered through a Request object go out by Call() and come back in OnResponse(), which
 * picks the next step; the others are plain replies handled by Watch(). owner_, request_ and
 * session_ also decide which signals are connected, so a hook must be removed before the value it
 * was made with changes. Failures before the grant go through Fail(), which reports once; after
 * it, the session's Closed signal reports the end.
 */
#include "platform/wayland/Portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

namespace platform::wayland {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// kSourceMonitor and kCursorMetadata are bits: Probed() tests them against the offered masks and
// Created() sends them back as the choice. Cursor modes of 7 pass (7 & 4 = 4), 3 don't (3 & 4 =
// 0).
constexpr uint kSourceMonitor = 1;
constexpr uint kCursorMetadata = 4;
constexpr uint kPersistUntilRevoked = 2;
constexpr uint kResponseCancelled = 1;

QDBusConnection Bus() { return QDBusConnection::sessionBus(); }

// A pair (ii) inside a stream's properties.
bool ReadPair(const QVariant& v, std::int32_t& a, std::int32_t& b) {
    // A property the portal left out arrives as an invalid QVariant and stops here, with a and b
    // untouched.
    if (!v.canConvert<QDBusArgument>())
        return false;
    // const selects the reading overloads of beginStructure() and endStructure(); the non-const
    // ones build an argument.
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType)
        return false;
    int x = 0, y = 0;
    arg.beginStructure();
    arg >> x >> y;
    arg.endStructure();
    a = x;
    b = y;
    return true;
}

// The streams of Start's answer: a(ua{sv}).
std::vector<TStreamInfo> ReadStreams(const QVariant& v) {
    std::vector<TStreamInfo> out;
    if (!v.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType)
        return out;
    arg.beginArray();
    while (!arg.atEnd()) {
        uint node = 0;
        QVariantMap props;
        arg.beginStructure();
        arg >> node >> props;
        arg.endStructure();
        TStreamInfo info;
        info.Node = node;
        // The results are ignored on purpose of the defaults: a stream without a position or size
        // is still listed, with those fields as TStreamInfo set them.
        ReadPair(props.value(QStringLiteral("position")), info.Rect.X, info.Rect.Y);
        ReadPair(props.value(QStringLiteral("size")), info.Rect.Width, info.Rect.Height);
        out.push_back(info);
    }
    arg.endArray();
    return out;
}

}  // namespace

TUniqueFd& TUniqueFd::operator=(TUniqueFd&& o) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = o.Release();
    }
    return *this;
}

TUniqueFd::~TUniqueFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

TPortalScreenCast::TPortalScreenCast(QString restoreToken) : restoreToken_(std::move(restoreToken)) {}

TPortalScreenCast::~TPortalScreenCast() {
    // A dialog still open goes with its request; a granted cast with its session.
    if (!Bus().isConnected())
        return;
    if (!request_.isEmpty())
        Bus().send(QDBusMessage::createMethodCall(kService, request_, kRequest, QStringLiteral("Close")));
    // Fail() leaves session_ set, so a session created before a later step failed is closed here.
    // OnClosed() clears it, so one the portal has ended isn't closed again.
    if (!session_.isEmpty())
        Bus().send(QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
}

QString TPortalScreenCast::NextToken() {
    // The counter separates tokens within this object, the random number those of other objects on
    // the same connection. The token becomes an element of an object path, where only letters,
    // digits and underscores are allowed.
    return QStringLiteral("glimmet_%1_%2").arg(++tokens_).arg(QRandomGenerator::global()->generate());
}

QString TPortalScreenCast::RequestPath(const QString& token) const {
    QString sender = Bus().baseService();
    // A unique name such as ":1.42" becomes "1_42", so the path ends in "request/1_42/" and the
    // token.
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// An empty sender would match anybody's: while the portal's name has no
// owner, nothing is listened to.
void TPortalScreenCast::Hook(bool on, const QString& path, const QString& interface, const QString& signal,
                             const char* slot) {
    if (owner_.isEmpty() || path.isEmpty())
        return;
    if (on)
        Bus().connect(owner_, path, interface, signal, this, slot);
    else
        Bus().disconnect(owner_, path, interface, signal, this, slot);
}

void TPortalScreenCast::HookResponse(bool on) {
    // The slot is named as text, so changing OnResponse()'s parameters would still compile and the
    // connection would then fail at run time.
    Hook(on, request_, kRequest, QStringLiteral("Response"), SLOT(OnResponse(uint, QVariantMap)));
}

void TPortalScreenCast::HookClosed(bool on) {
    Hook(on, session_, kSession, QStringLiteral("Closed"), SLOT(OnClosed(QVariantMap)));
}

void TPortalScreenCast::ListenOn(const QString& requestPath) {
    // The old path has to be unhooked while request_ still holds it. An empty requestPath just
    // stops listening, since Hook() ignores empty paths.
    HookResponse(false);
    request_ = requestPath;
    HookResponse(true);
}

void TPortalScreenCast::Follow(const QString& owner) {
    if (owner == owner_)
        return;
    // Both hooks come off under the old owner and go on again under the new one. An empty owner,
    // reported when the name is given up, leaves them off until another takes it.
    HookResponse(false);
    HookClosed(false);
    owner_ = owner;
    HookResponse(true);
    HookClosed(true);
}

void TPortalScreenCast::Watch(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> onReply) {
    // The watcher is a child of this object and the connection has it as context, so no reply
    // reaches a destroyed object.
    auto* w = new QDBusPendingCallWatcher(call, this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [w, onReply = std::move(onReply)] {
        // Deletion is deferred because this runs inside the watcher's own signal and onReply still
        // reads from it.
        w->deleteLater();
        onReply(*w);
    });
}

// A portal method that answers through a Request object: listen on the
// request's path before calling, so that a quick answer isn't missed.
void TPortalScreenCast::Call(const QString& method, const QList<QVariant>& args, const QString& token) {
    ListenOn(RequestPath(token));
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    m.setArguments(args);
    Watch(Bus().asyncCall(m), [this](const QDBusPendingCall& c) {
        QDBusPendingReply<QDBusObjectPath> r(c);
        if (r.isError()) {
            Fail(ScreenState::Unavailable);
            return;
        }
        // Older portals choose the request's path themselves.
        const QString path = r.value().path();
        if (path != request_)
            ListenOn(path);
    });
}

void TPortalScreenCast::Fail(ScreenState s) {
    if (step_ == TStep::Done)
        return;
    // Set before the callback, so that OnFailed finds Pending() false and a later error is dropped
    // by the test above.
    step_ = TStep::Done;
    ListenOn(QString());
    if (OnFailed)
        OnFailed(s);
}

void TPortalScreenCast::Start() {
    if (step_ != TStep::Idle)
        return;
    // This failure calls OnFailed from within Start() itself, so the callbacks must be set
    // beforehand.
    if (!Bus().isConnected()) {
        Fail(ScreenState::Unavailable);
        return;
    }
    step_ = TStep::Probing;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("GetAll"));
    m << kScreenCast;
    // Signals count only from the portal itself, whoever owns its name now:
    // anybody else on the bus may send them on the same paths.
    owners_ = std::make_unique<QDBusServiceWatcher>(kService, Bus(), QDBusServiceWatcher::WatchForOwnerChange);
    connect(owners_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& now) { Follow(now); });
    Watch(Bus().asyncCall(m), [this](const QDBusPendingCall& c) {
        QDBusPendingReply<QVariantMap> r(c);
        if (r.isError()) {
            // No portal, or one without screen casts, stays so; a portal
            // too busy to answer in time may not.
            const QDBusError::ErrorType e = r.error().type();
            // Decided before Fail(), whose callback may already ask MayComeUp().
            mayComeUp_ = e == QDBusError::NoReply || e == QDBusError::Timeout || e == QDBusError::TimedOut ||
                         e == QDBusError::Failed;
            Fail(ScreenState::Unavailable);
            return;
        }
        // Asked after the answer: a portal started on demand owns its name by now.
        Watch(Bus().asyncCall(QDBusMessage::createMethodCall(
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
                                  << kService),
              [this, properties = r.value()](const QDBusPendingCall& o) {
                  QDBusPendingReply<QString> owner(o);
                  // Signals are matched against the sender's unique name, which starts with a
                  // colon; any other answer can't serve as owner_.
                  if (owner.isError() || !owner.value().startsWith(QLatin1Char(':'))) {
                      mayComeUp_ = true;  // it answered, then went: it may be back
                      Fail(ScreenState::Unavailable);
                      return;
                  }
                  // Must precede Probed(): while owner_ is empty Hook() connects nothing, and the
                  // first request's Response would be missed.
                  Follow(owner.value());
                  Probed(properties);
              });
    });
}

void TPortalScreenCast::Probed(const QVariantMap& properties) {
    // A missing property reads as 0, the same as offering nothing.
    const uint sources = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    const uint cursors = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    // With sources = 3 the test passes (3 & 1 = 1); 2 fails for good, while 0 fails with
    // mayComeUp_ set.
    if ((sources & kSourceMonitor) == 0) {
        // Nothing offered at all: a portal that hasn't heard from its
        // backend yet. One that offers windows alone never will.
        mayComeUp_ = sources == 0;
        Fail(ScreenState::Unavailable);
        return;
    }
    // Without the pointer's position in the stream there is nothing to sample at.
    if ((cursors & kCursorMetadata) == 0) {
        Fail(ScreenState::NoPointer);
        return;
    }
    // Decides whether Created() sends the persist mode and restore token; a missing version counts
    // as 0 and leaves both out.
    persist_ = properties.value(QStringLiteral("version")).toUInt() >= 4;
    step_ = TStep::Creating;
    // This token goes into the options and to Call() alike, because the path listened on is
    // derived from it. The session's token needn't be kept: Created() takes the session's path
    // from the answer.
    const QString token = NextToken();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), NextToken());
    Call(QStringLiteral("CreateSession"), {options}, token);
}

void TPortalScreenCast::OnResponse(uint response, const QVariantMap& results) {
    // The request is over once it has answered. Clearing it later would unhook the path that the
    // next step's Call() has just set.
    ListenOn(QString());
    if (response != 0) {
        // A backend that owns its name before it serves screen casts fails
        // the session's creation for a moment.
        mayComeUp_ = step_ == TStep::Creating && response != kResponseCancelled;
        // Response 1 means Refused at any step. Another non-zero one, say 2, means Unavailable,
        // and only while creating the session does it also set mayComeUp_.
        Fail(response == kResponseCancelled ? ScreenState::Refused : ScreenState::Unavailable);
        return;
    }
    switch (step_) {
    case TStep::Creating: Created(results); break;
    case TStep::Selecting: Selected(); break;
    case TStep::Starting: Started(results); break;
    default: break;
    }
}

void TPortalScreenCast::Created(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is accepted as an object path or as a plain string; a missing one ends up empty
    // and fails below.
    session_ = handle.canConvert<QDBusObjectPath>() && handle.userType() == qMetaTypeId<QDBusObjectPath>()
                   ? handle.value<QDBusObjectPath>().path()
                   : handle.toString();
    if (session_.isEmpty()) {
        Fail(ScreenState::Unavailable);
        return;
    }
    // Needs session_ set first, as Hook() skips an empty path.
    HookClosed(true);
    step_ = TStep::Selecting;
    const QString token = NextToken();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("types"), kSourceMonitor);
    options.insert(QStringLiteral("multiple"), true);
    options.insert(QStringLiteral("cursor_mode"), kCursorMetadata);
    if (persist_) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!restoreToken_.isEmpty())
            options.insert(QStringLiteral("restore_token"), restoreToken_);
    }
    // The wrapper sends the session as a D-Bus object path; a bare QString would go out as a
    // string.
    Call(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session_)), options}, token);
}

void TPortalScreenCast::Selected() {
    // Advanced before the call, since OnResponse() chooses the handler by step_.
    step_ = TStep::Starting;
    const QString token = NextToken();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    Call(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_)), QString(), options}, token);
}

void TPortalScreenCast::Started(const QVariantMap& results) {
    // granted_ is filled in two stages, the streams and token here and Remote after the last
    // reply, so OnGranted sees it complete.
    granted_.Streams = ReadStreams(results.value(QStringLiteral("streams")));
    granted_.RestoreToken = results.value(QStringLiteral("restore_token")).toString();
    if (granted_.Streams.empty()) {
        Fail(ScreenState::Refused);
        return;
    }
    step_ = TStep::Opening;
    QDBusMessage m =
        QDBusMessage::createMethodCall(kService, kPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
    m << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    Watch(Bus().asyncCall(m), [this](const QDBusPendingCall& c) {
        QDBusPendingReply<QDBusUnixFileDescriptor> r(c);
        // The reply owns its descriptor and closes it when destroyed, so a duplicate is kept,
        // closed on exec. An error reply, an invalid descriptor and a failed duplication all end
        // as -1.
        const int fd = r.isError() || !r.value().isValid() ? -1 : ::fcntl(r.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            Fail(ScreenState::Unavailable);
            return;
        }
        granted_.Remote = TUniqueFd(fd);
        step_ = TStep::Done;
        running_ = true;
        // Passed by non-const reference so that the callback can move Remote out; if it doesn't,
        // the descriptor closes with this object.
        if (OnGranted)
            OnGranted(granted_);
    });
}

void TPortalScreenCast::OnClosed(const QVariantMap&) {
    // Comes before the clearing, because the hook is found by session_'s path.
    HookClosed(false);
    session_.clear();
    // After the grant step_ is Done and Fail() would return silently, so the end of a running cast
    // is reported directly.
    if (running_) {
        running_ = false;
        if (OnFailed)
            OnFailed(ScreenState::Ended);
        return;
    }
    Fail(ScreenState::Ended);
}

}  // namespace platform::wayland
