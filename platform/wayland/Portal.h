#pragma once
// Asks the desktop's portal for a screen cast of every monitor with the
// pointer's position as metadata: CreateSession, SelectSources, Start,
// OpenPipeWireRemote. Every call is asynchronous; answers arrive through the
// event loop.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Screen.h"
#include "platform/wayland/PipeWireCast.h"

class QDBusPendingCall;
class QDBusServiceWatcher;

namespace platform::wayland {

// A file descriptor that closes itself.
class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : fd_(fd) {}
    TUniqueFd(TUniqueFd&& o) noexcept : fd_(o.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& o) noexcept;
    ~TUniqueFd();
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

class TPortalScreenCast : public QObject {
    Q_OBJECT

public:
    struct TGranted {
        std::vector<TStreamInfo> Streams;
        QString RestoreToken;  // empty when the portal gave none
        TUniqueFd Remote;
    };

    // restoreToken: from an earlier grant; empty for none.
    explicit TPortalScreenCast(QString restoreToken);
    ~TPortalScreenCast() override;

    std::function<void(TGranted&)> OnGranted;
    // Refused, Unavailable, NoPointer or Ended.
    std::function<void(ScreenState)> OnFailed;

    void Start();

    // Between Start and the grant or failure: a dialog may be open.
    bool Pending() const { return step_ != TStep::Idle && step_ != TStep::Done; }
    // Whether the request passed a restore token.
    bool Restoring() const { return !restoreToken_.isEmpty(); }
    // After an Unavailable: whether the portal was there but not ready to
    // say what it offers (its backend still starting, as at login): asking
    // again in a moment may succeed.
    bool MayComeUp() const { return mayComeUp_; }

private slots:
    void OnResponse(uint response, const QVariantMap& results);
    void OnClosed(const QVariantMap& details);

private:
    enum class TStep { Idle, Probing, Creating, Selecting, Starting, Opening, Done };

    QString NextToken();
    QString RequestPath(const QString& token) const;
    void Call(const QString& method, const QList<QVariant>& args, const QString& token);
    void Watch(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> onReply);
    void Hook(bool on, const QString& path, const QString& interface, const QString& signal, const char* slot);
    void HookResponse(bool on);
    void HookClosed(bool on);
    void ListenOn(const QString& requestPath);
    void Follow(const QString& owner);
    void Fail(ScreenState s);

    void Probed(const QVariantMap& properties);
    void Created(const QVariantMap& results);
    void Selected();
    void Started(const QVariantMap& results);

    QString restoreToken_;
    TStep step_ = TStep::Idle;
    std::unique_ptr<QDBusServiceWatcher> owners_;  // who owns the portal's name
    QString owner_;    // the portal's unique bus name: signals count only from it
    QString session_;
    QString request_;  // the request whose Response is awaited
    bool persist_ = false;
    bool running_ = false;  // granted and streaming
    bool mayComeUp_ = false;
    unsigned tokens_ = 0;
    TGranted granted_;
};

}  // namespace platform::wayland
