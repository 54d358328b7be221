#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace TovraCore {
class TovraAccount;
class TovraContactMan;
class TovraUser;
} // namespace TovraCore

// What the data model needs from the layers above it: the signed-in session and its account, the
// environment manager, the contact manager, and the requests that only the server API can make.
// The program installs its implementation once at start-up on the GUI thread; it is read from any
// thread, so every method must be callable from any thread. Without a host the model behaves as
// with no session: no app clock (-1), no network maxima (0), no default lifetime, no account,
// nothing posted.
class TovraModelHost
{
public:
    virtual ~TovraModelHost() = default;

    // Installs the host (null removes it). The host must outlive every model call.
    static void install(TovraModelHost *host);
    static TovraModelHost *current();

    // The app clock's current time in seconds; -1 without a clock.
    virtual qint64 appClockNow() = 0;
    // The session's default message lifetime; false without a session or when the core library
    // reports a failed call.
    virtual bool defaultLifetime(qint32 *lifetime) = 0;
    // The environment manager's maxMessageTTL and maxMessageBOR (0 when unset).
    virtual qint32 maxMessageTTL() = 0;
    virtual qint32 maxMessageBOR() = 0;

    // The signed-in account; null without one.
    virtual TovraCore::TovraAccount *account() = 0;
    // The contact manager: the contact backup is needed / was made.
    virtual void contactBackupNeeded() = 0;
    virtual void clearContactBackupNeeded() = 0;
    // The account's contact-backup version (bVersion; -1 before the first backup or without one).
    virtual qint32 accountBackupVersion() = 0;
    // The account's setLastMsgId with the highest sequence number of a stored download batch (the
    // account refuses a value that is not newer), followed by saving the account.
    virtual void setLastMsgId(qint64 sequenceNumber) = 0;
    // The contact manager's signalGetProfile: fetch the profiles of these users.
    virtual void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup) = 0;

    // Requests of the server API. Each creates its request, connects its completion and hands it to
    // the task service; true when handed over.
    // The contact backup (type 12) and restore (type 13) of the contact manager.
    virtual bool postContactBackup(TovraCore::TovraContactMan *manager) = 0;
    virtual bool postContactRestore(TovraCore::TovraContactMan *manager) = 0;
    // The key rotation of the key-pair factory: number new keys, or the fallback key.
    virtual bool postRotateKeys(int number, bool fallback) = 0;
    // The state-sync acknowledgement of one message.
    virtual bool postStateAck(const QString &msgID, const QString &ackText, const QString &vGroupID)
        = 0;
};

inline TovraModelHost *modelHost()
{
    return TovraModelHost::current();
}

namespace TovraModel {
// Forwarders over the host with its no-session answers when none is installed.
qint64 appClockNow();
bool defaultLifetime(qint32 *lifetime);
qint32 maxMessageTTL();
qint32 maxMessageBOR();
TovraCore::TovraAccount *account();
void markContactBackupNeeded();
void clearContactBackupNeeded();
qint32 accountBackupVersion();
void setLastMsgId(qint64 sequenceNumber);
void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup);
// "now" of the user record: the current time in milliseconds divided by 1000.
qint64 nowSeconds();
} // namespace TovraModel
