#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QNetworkConfigurationManager;
class QObject;
class TovraNotNowVerificationContext;
class TovraProfileJobContext;
class TovraRequestContext;
class TovraTaskThread;
namespace TovraCore {
class TovraConvo;
class TovraUser;
}

// What the server API client needs from the data model, from request classes of later layers and
// from the machine. The program installs its implementation once at start-up on the GUI thread; it
// is read from the task worker's thread, so every method must be callable from any thread. Without
// a host there is no session: the worker makes no profile or validation requests, sees no pending
// contact backup, and nothing is encrypted for the server.
class TovraApiHost
{
public:
    virtual ~TovraApiHost() = default;

    // Installs the host (null removes it). The host must outlive every worker.
    static void install(TovraApiHost *host);
    static TovraApiHost *current();

    // The profile request (type 9) of a job for one user; null when it cannot be made.
    virtual TovraRequestContext *makeProfileRequest(
        TovraCore::TovraUser *user, TovraProfileJobContext *job)
        = 0;
    // The users whose keys must be validated before a conversation backup.
    virtual QList<TovraCore::TovraUser *> usersNeedingValidation() = 0;
    // The user validation (type 6) for those users; null when it cannot be made.
    virtual TovraRequestContext *makeBackupValidation(const QList<TovraCore::TovraUser *> &users)
        = 0;
    // The contact manager has a contact backup pending.
    virtual bool contactBackupPending() = 0;
    // Special handling of one request type (login phases, registration stages, backup gates) by the
    // layer that defines the context, on the worker thread in place of the plain send; false leaves
    // the context to the worker.
    virtual bool handleRequest(TovraTaskThread *worker, TovraRequestContext *context) = 0;
    // Opens the web-socket session of a socket request context on the worker; false leaves it to
    // the context's own thread.
    virtual bool openSocketSession(TovraTaskThread *worker, TovraRequestContext *context) = 0;

    // The signed-in session's core-library context.
    // True while a core-library session context is active.
    virtual bool hasActiveSession() = 0;
    // The server-session cipher of the active context; false when the library refuses.
    virtual bool encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher) = 0;
    virtual bool decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain) = 0;
    // Identity values of the active context: user-name hash, app id, device id.
    virtual QString userNameHash() = 0;
    virtual QString contextAppId() = 0;
    virtual QString contextDevId() = 0;
    // The session's own app id.
    virtual QString sessionAppId() = 0;

    // Whether the machine counts as online (tovraNetworkIsOnline's contract); called on the thread
    // of *manager.
    virtual bool networkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent) = 0;

    // The key verification manager, on its own thread.
    // Sends the not-now answer of the context's conversation; the manager's next completion then
    // reaches the context's slotVerificationResponse once, a refusal its slotVerificationRefused.
    // False when there is no manager.
    virtual bool postponeVerification(TovraNotNowVerificationContext *context) = 0;
    // Brings the rooms the user is in up to the user's current signing key.
    virtual void updateRoomSigningKeys(const QString &userIdHash) = 0;
};

inline TovraApiHost *apiHost()
{
    return TovraApiHost::current();
}
