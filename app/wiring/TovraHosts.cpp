/*
 * Answers the calls that the store, the model, the server API layer and the runtime make on the
 * rest of the program, with one host class for each. The runtime host's create methods build the
 * component classes, which own a service or manager and forward calls to it. The other hosts
 * mostly look up the active session or the environment manager at the time of the call and give a
 * neutral value such as null, -1 or false when there is none. The secure room component needs
 * subscribe() before start(). Control and transfer parts depend on their build flags.
 */
#include "app/wiring/TovraHosts.h"

#include "app/wiring/TovraRememberedPassword.h"
#include "app/wiring/TovraWiringLog.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSyncMsgStateContext.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraUserProfileContexts.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraSchema.h"
#include "core/transport/TovraDatabaseService.h"
#include "core/transport/TovraDirSearchService.h"
#include "core/transport/TovraFriendFinderService.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraMockService.h"
#include "core/transport/TovraShredderService.h"
#include "core/transport/TovraSwitchboardService.h"
#ifdef TOVRA_WITH_CONTROL
#include "core/control/TovraOneToOneMgr.h"
#endif
#include "platform/tovracore/TovraCore.h"
#ifdef TOVRA_WITH_TRANSFER
#include "transfer/TovraFileTransferService.h"
#endif
#ifdef TOVRA_WITH_CONTROL
#include "core/control/TovraSecureRoomMgr.h"
#endif
#ifdef TOVRA_WITH_CONTROL
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraKeyVerificationMgr.h"

#include <QScopedPointer>
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QPointer>
#include <QRecursiveMutex>

#include <memory>

using TovraCore::TovraSession;

namespace {

// The record travels as void* through the store; the library's functions take its own type.
TovraPreRegistrationRecord *recordOf(void *record)
{
    return static_cast<TovraPreRegistrationRecord *>(record);
}

// Borrowed from the active session and looked up afresh at each call. Callers must accept null
// when there is no session, and must not keep the pointer beyond it.
TovraCore::TovraContactMan *contactMan()
{
    TovraSession *session = TovraSession::activeSession();
    return session ? session->contactMan() : nullptr;
}

// The backup validation request is not wired to its request class yet; until then the caller logs
// that nothing was posted.
bool requestNotAvailable(const char *what)
{
    qCDebug(lcWiring) << "HOSTS:" << what << "request not available.";
    return false;
}

// Forwards the runtime's task calls to a service held by value, so the service lives exactly as
// long as the component. The results are the service's own answers.
class TaskServiceComponent : public TovraTaskApi
{
public:
    TovraTaskService *taskService() override { return &m_service; }
    // Nothing to do: the service is constructed together with the component, but the interface
    // still asks for the method.
    void start() override { }
    bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) override
    {
        return m_service.postRequest(context, deleteWhenDone, delayMs);
    }
    bool postJob(TovraJobContext *job, bool deleteWhenDone) override
    {
        return m_service.postJob(job, deleteWhenDone);
    }
    bool login() override { return m_service.login(); }
    bool signalLogout() override { return m_service.logout(); }
    bool resetNetwork() override { return m_service.requestNetworkReset(); }
    // Flag A stands for contact backups and flag B for conversation backups. Swapping the two
    // would hold back the wrong kind of backup.
    bool setFlagA(bool hold) override { return m_service.setContactBackupHold(hold); }
    bool setFlagB(bool hold) override { return m_service.setConvoBackupHold(hold); }

private:
    TovraTaskService m_service;
};

#ifdef TOVRA_WITH_TRANSFER
class FileTransferComponent : public TovraFileTransferApi
{
public:
    TovraFileTransferService *fileTransferService() override { return &m_service; }
    bool login(const QString &bucketId, const QString &key, const QString &secret,
        const QString &url) override
    {
        return m_service.login(bucketId, key, secret, url);
    }
    bool logout() override { return m_service.logout(); }
    bool scheduleUpload(TovraCore::TovraConvo *convo, const QString &newName,
        const TovraCore::FileInfo &info) override
    {
        return m_service.scheduleUpload(convo, newName, info);
    }
    bool scheduleDownload(const QString &guid, const QByteArray &key, const QString &newName,
        bool showStatus, bool openAfter) override
    {
        return m_service.scheduleDownload(guid, key, newName, showStatus, openAfter);
    }
    // The int is cast without a check, so only values of FileTransferCommand may be passed in.
    bool command(int command, const QString &guid) override
    {
        return m_service.command(TovraFileTransferService::FileTransferCommand(command), guid);
    }

private:
    TovraFileTransferService m_service;
};

#endif
// Forwards to the message service. The exception is sendCallControlMessage(), which puts its own
// completion handling and context deletion on top of queueSend().
class MessageServiceComponent : public TovraMessageApi
{
public:
    TovraMessageService *messageService() override { return &m_service; }
    bool login() override { return m_service.login(); }
    bool logout(int statusReason) override { return m_service.logout(statusReason); }
    bool resetNetwork() override { return m_service.resetNetwork(); }
    bool messageCheck(int appState) override { return m_service.requestCheck(appState); }
    bool commitMessage(
        int appState, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation) override
    {
        return m_service.commitMessage(appState, inbox, validation);
    }
    int downloadMessages(const QList<TovraCore::TovraMessage *> &messages) override
    {
        return m_service.queueDownload(messages);
    }
    // With deleteWhenDone set, deleting the context is left to the service.
    // sendCallControlMessage() passes false instead, because its own handler deletes the context.
    bool sendMessage(TovraSendContext *context, bool deleteWhenDone) override
    {
        return m_service.queueSend(context, deleteWhenDone);
    }
    // Exactly one of the callbacks runs, on the service's (GUI) thread, when the send ends; the
    // context is deleted after it, so that the callback can still read the send's record.
    QPointer<TovraSendContext> sendCallControlMessage(TovraSendContext *context,
        const std::function<void()> &onSuccess, const std::function<void()> &onFailure) override
    {
        // Without a context nothing is queued and neither callback runs; the empty pointer is the
        // only sign of it.
        if (!context)
            return {};
        // A weak pointer for the caller: it turns null by itself when the context is deleted after
        // the send has ended.
        QPointer<TovraSendContext> guard(context);
        // The handler must disconnect the very connection it belongs to, but that handle exists
        // only once connect() has returned. So the handler captures a shared holder, which is
        // filled afterwards and before the send is queued.
        auto connection = std::make_shared<QMetaObject::Connection>();
        TovraMessageService *service = &m_service;
        // Read where the send ends, then the callback and the deletion are queued to the
        // service's thread together: a deletion of its own would be queued apart, and a waiting
        // loop that runs deferred deletions first would take the context from the callback.
        *connection = QObject::connect(
            context, &TovraSendContext::signalRequestCompleted, context,
            [connection, service, onSuccess, onFailure](TovraSendContext *done) {
                // Dropped at the first completion, so that a repeated signal cannot queue a second
                // callback for the same send.
                QObject::disconnect(*connection);
                // The direct connection makes this run in the thread that emits the signal, while
                // the state is still the one the send ended with. A null context or a state other
                // than SendDone selects onFailure.
                const bool sent = done && done->sendState == TovraSendContext::SendDone;
                const std::function<void()> callback = sent ? onSuccess : onFailure;
                // The context may be deleted by someone else before the queued call runs. In that
                // case the callback still runs and only the deletion is skipped.
                const QPointer<TovraSendContext> ended(done);
                QMetaObject::invokeMethod(
                    service,
                    [callback, ended] {
                        // Calling an empty std::function would throw, so the test lets a caller
                        // leave out either callback.
                        if (callback)
                            callback();
                        if (ended)
                            ended->deleteLater();
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        // The handler is connected before this point because the send may end on another thread
        // before queueSend() returns. The false keeps the service from deleting the context, which
        // the handler does after the callback.
        if (!m_service.queueSend(context, false)) {
            // The send was not taken, so the handler must not run later for it. The context is not
            // deleted here and stays with the caller, who learns of the refusal from the empty
            // pointer.
            QObject::disconnect(*connection);
            return {};
        }
        return guard;
    }
    bool dispatchToSubscribers(TovraCore::TovraMessage *message) override
    {
        return m_service.dispatchToSubscribers(message);
    }

private:
    TovraMessageService m_service;
};

// Forwards to the switchboard service. Its start() ties that service to the message service, and a
// sign-in is a separate call.
class SwitchboardComponent : public TovraSwitchboardApi
{
public:
    TovraSwitchboardService *switchboardService() override { return &m_service; }
    void start(TovraMessageService *message) override { m_service.connectMessageService(message); }
    bool login(const QString &serverAddress, const QString &userIdHash, const QString &appIdHash,
        const QString &authToken, const QString &networkId, bool relogin) override
    {
        return m_service.login(serverAddress, userIdHash, appIdHash, authToken, networkId, relogin);
    }
    bool logout() override { return m_service.logout(); }
    bool reportDeviceSync(const QString &vGroupId, qint64 lastViewTime, qint64 lastReadTime,
        const QString &label) override
    {
        return m_service.reportDeviceSync(vGroupId, lastViewTime, lastReadTime, label);
    }
    // Ready means signed in at this moment: the service is asked at each call and the answer is
    // not kept.
    bool ready() override { return m_service.isLoggedIn(); }

private:
    TovraSwitchboardService m_service;
};

#ifdef TOVRA_WITH_CONTROL
// The one-to-one manager on the GUI thread, registered with the message service's subscribers.
class OneToOneComponent : public TovraOneToOneApi
{
public:
    TovraCore::TovraOneToOneMgr *oneToOneMgr() override { return &m_manager; }
    void subscribe(TovraMessageService *message) override
    {
        if (message)
            message->subscriberMgr().addSubscriber(&m_manager);
    }

private:
    TovraCore::TovraOneToOneMgr m_manager;
};
#endif

// The port arrives here already checked and narrowed to 16 bits by createMockService().
class MockServiceComponent : public TovraMockApi
{
public:
    MockServiceComponent(const QString &name, quint16 port)
        : m_service(name, port)
    { }
    TovraMockService *mockService() override { return &m_service; }

private:
    TovraMockService m_service;
};

// Directory search: commands reach it through its service; results through the user list.
class DirSearchComponent : public TovraDirSearchApi
{
public:
    TovraDirSearchService *dirSearchService() override { return &m_service; }

private:
    TovraDirSearchService m_service;
};

// Database work: read marks and the expiry pass the session's clock drives.
class DatabaseComponent : public TovraDatabaseApi
{
public:
    TovraDatabaseService *databaseService() override { return &m_service; }
    bool markReadMessages(TovraCore::TovraConvo *convo, bool local) override
    {
        return m_service.markReadMsgs(convo, local);
    }
    bool connectClock(TovraAppClockWorker *clockWorker) override
    {
        return m_service.connectAppClock(clockWorker);
    }

private:
    TovraDatabaseService m_service;
};

// Shredder: started at sign-in, woken (stopped) at logout.
class ShredderComponent : public TovraShredderApi
{
public:
    explicit ShredderComponent(int level)
        : m_service(level)
    { }
    TovraShredderService *shredderService() override { return &m_service; }
    bool start() override { return m_service.startShredding(); }
    bool wake() override { return m_service.stopShredding(false); }

private:
    TovraShredderService m_service;
};

// Friend finder: a scan starts when contact discovery is turned on; waking stops its posting.
class FriendFinderComponent : public TovraFriendFinderApi
{
public:
    TovraFriendFinderService *friendFinderService() override { return &m_service; }
    bool start() override { return m_service.startScan(); }
    bool wake() override { return m_service.stopScan(); }

private:
    TovraFriendFinderService m_service;
};

#ifdef TOVRA_WITH_CONTROL
// The secure room manager: the first subscriber of the message service. Its recovery answers wait
// for the end of the sign-in download; its tombstones come back when the message service signs in
// (the account's database is open by then).
class SecureRoomComponent : public TovraSecureRoomApi
{
public:
    TovraCore::TovraSecureRoomMgr *secureRoomMgr() override { return &m_manager; }
    void subscribe(TovraMessageService *message) override
    {
        // With no message service nothing is remembered, so a later start() makes no connections
        // either.
        if (!message)
            return;
        // Kept for start(), which connects to the service's signals. The QPointer turns null if
        // the service is destroyed first.
        m_message = message;
        message->subscriberMgr().addSubscriber(&m_manager);
    }
    void start() override
    {
        // This depends on an earlier subscribe(): without a remembered service the manager is
        // still started, but the two connections are left out. Each call of start() connects
        // again, so a second call would make both slots run twice per signal.
        if (m_message) {
            QObject::connect(m_message, &TovraMessageService::signalDownloadAtLoginEnd, &m_manager,
                &TovraCore::TovraSecureRoomMgr::processQueuedRecoveryRequests);
            QObject::connect(m_message, &TovraMessageService::signalLogin, &m_manager,
                &TovraCore::TovraSecureRoomMgr::reloadTombstones);
        }
        // Started after the connections are made, so that a signal sent from here on already finds
        // the manager listening.
        m_manager.start();
    }
    // The counterpart of the first connection in start(): recovery requests put off here are taken
    // up by processQueuedRecoveryRequests() when the sign-in download ends.
    void setSuspendFlag() override { m_manager.deferRecoveryRequests(); }

private:
    TovraCore::TovraSecureRoomMgr m_manager;
    QPointer<TovraMessageService> m_message;
};
#endif

#ifdef TOVRA_WITH_CONTROL
// The key verification manager on the GUI thread: the third subscriber of the message service.
class KeyVerificationComponent : public TovraKeyVerificationApi
{
public:
    TovraCore::TovraKeyVerificationMgr *keyVerificationMgr() override { return &m_manager; }
    void subscribe(TovraMessageService *message) override
    {
        if (message)
            message->subscriberMgr().addSubscriber(&m_manager);
    }

private:
    TovraCore::TovraKeyVerificationMgr m_manager;
};
#endif

#ifdef TOVRA_WITH_CONTROL
// The call-control manager, the last subscriber of the message service. Send completions and the
// conferencing client's reports may still be queued for it when the runtime ends, so it goes by
// deleteLater. The conferencing client's session interface is handed to it separately.
class AudioVideoControlComponent : public TovraAudioVideoControlApi
{
public:
    // The manager is on the heap because deleteLater() needs an object that can outlive its owner.
    // A plain member would be destroyed at once together with the component.
    AudioVideoControlComponent()
        : m_manager(new TovraCore::TovraAudioVideoControlMgr)
    { }
    TovraCore::TovraAudioVideoControlMgr *audioVideoControlMgr() override
    {
        return m_manager.data();
    }
    void subscribe(TovraMessageService *message) override
    {
        if (message)
            message->subscriberMgr().addSubscriber(m_manager.data());
    }

private:
    QScopedPointer<TovraCore::TovraAudioVideoControlMgr, QScopedPointerDeleteLater> m_manager;
};
#endif

// Owns the environment manager by value, so pointers handed out are good only while the component
// exists.
class EnvironmentComponent : public TovraEnvironmentApi
{
public:
    EnvironmentMgr *environmentMgr() override { return &m_environment; }

private:
    EnvironmentMgr m_environment;
};

} // namespace

// ---- Store ----

bool TovraProgramStoreHost::sessionActive()
{
    // The stored handle alone is not enough: it stays set for a moment after the library ended it.
    TovraSessionCtx *ctx = activeSessionContext();
    // The session counts as active only if the library call succeeds and also reports 1. Starting
    // from 0 makes a status that was never written read as inactive.
    int status = 0;
    return ctx && activeSessionGetActiveContext(ctx, &status) && status == 1;
}

// Hands the account's stored settings, kept as JSON, to the environment manager. Without an
// environment manager there is nobody to take them and the database is not touched.
void TovraProgramStoreHost::applyStoredUserSettings()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment)
        return;
    QByteArray stored;
    {
        // The mutex covers finding the account and copying its bytes. The inner block ends before
        // the parsing, so the database is not locked while the settings are applied.
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        TovraSession *session = TovraSession::activeSession();
        if (session && session->account()) {
            stored = session->account()->envJson;
        } else {
            // The database was just opened: the session has not loaded its account yet.
            const TovraCore::TovraAccount row(1);
            stored = row.envJson;
        }
    }
    // The bytes are read as UTF-8. If the account has no settings stored, an empty text is passed
    // on.
    environment->parseUserSettingsJson(QString::fromUtf8(stored), false);
}

QString TovraProgramStoreHost::secureAlias(const QString &userName, int *status)
{
    return TovraCore::TovraUser::getSecureAlias(userName, status);
}

QByteArray TovraProgramStoreHost::encryptString(const QString &plain, int *status)
{
    return TovraAppContext::activeSessionEncryptString(plain, status);
}

QString TovraProgramStoreHost::decryptString(const QByteArray &cipher, int *status)
{
    return TovraAppContext::activeSessionDecryptString(cipher, status);
}

bool TovraProgramStoreHost::legacyDownload()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment && environment->legacyDownload();
}

void TovraProgramStoreHost::closeSession()
{
    TovraSession::closeSession(false);
}

void TovraProgramStoreHost::databaseClosing()
{
    TovraCore::TovraUser::resetSelfUser();
}

// Derives the database key and translates the core's status into the store's. An empty key is the
// sign of failure, and only then does the core's status decide which failure is reported.
QString TovraProgramStoreHost::databaseKeyFromPassword(
    const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status)
{
    // Starts as an internal error, so that an empty key for which the core gave no reason comes
    // out as Failed.
    int coreStatus = TOVRA_STATUS_INTERNAL;
    const QString key = TovraAppContext::databaseKeyFromPassword(password, keyBlob, &coreStatus);
    // The caller may pass null when the reason does not matter. An empty key with
    // TOVRA_STATUS_WRONG_PASSWORD gives WrongPassword; a core status not named here gives Failed.
    // A key that is not empty gives Ok, whatever the core's status holds.
    if (status) {
        if (!key.isEmpty())
            *status = TovraDatabaseStatus::Ok;
        else if (coreStatus == TOVRA_STATUS_WRONG_PASSWORD)
            *status = TovraDatabaseStatus::WrongPassword;
        else if (coreStatus == TOVRA_STATUS_CORRUPT_SESSION)
            *status = TovraDatabaseStatus::KeyFileDamaged;
        else
            *status = TovraDatabaseStatus::Failed;
    }
    return key;
}

QByteArray TovraProgramStoreHost::serverHash(const QString &password)
{
    return TovraAppContext::serverHash(password);
}

QByteArray TovraProgramStoreHost::decodeServerText(
    const QByteArray &keyBlob, const QByteArray &serverHash)
{
    return TovraAppContext::decodeServerText(keyBlob, serverHash);
}

// The library takes the address of a typed pointer, while the store holds a void*. The pointer
// therefore goes through a typed local and is written back; without the write-back the store would
// miss a record the library has put in its place.
void TovraProgramStoreHost::preRegistrationInit(void **record)
{
    TovraPreRegistrationRecord *r = recordOf(*record);
    tovraPreRegistrationDataInit(&r);
    *record = r;
}

// The write-back matters here too: the store's handle must end up with whatever value the library
// leaves behind after freeing the record.
void TovraProgramStoreHost::preRegistrationFree(void **record)
{
    TovraPreRegistrationRecord *r = recordOf(*record);
    tovraPreRegistrationDataFree(&r);
    *record = r;
}

bool TovraProgramStoreHost::preRegistrationHasUserSigningKey(void *record)
{
    // A null record is allowed and counts as having no signing key.
    return record && recordOf(record)->userSigningKey;
}

// Uses the same typed local and write-back as preRegistrationInit(), so the store follows the
// record if the library changes the pointer.
void TovraProgramStoreHost::preRegistrationNewUserSigningKey(void **record)
{
    TovraPreRegistrationRecord *r = recordOf(*record);
    tovraPreRegistrationDataNewUserSigningKey(&r);
    *record = r;
}

QByteArray TovraProgramStoreHost::preRegistrationUserSigningKeyHash(void *record)
{
    return cfDataToQByteArray(tovraPreRegistrationGetUserSigningKeyHash(recordOf(record)), true);
}

// Wall-clock seconds since 1970 in UTC. The value needs no session, unlike appClockNow(), but it
// jumps when the system time is changed.
qint64 TovraProgramStoreHost::reapClockSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// ---- Model ----

qint64 TovraProgramModelHost::appClockNow()
{
    // Either the session or its clock may be absent. The answer is then -1, which callers must
    // tell apart from a real time before calculating with it.
    TovraSession *session = TovraSession::activeSession();
    TovraAppClock *clock = session ? session->appClock() : nullptr;
    return clock ? clock->worker()->currentTime() : -1;
}

// The return value says whether the lifetime counts. The output is written in both cases, and
// without a session it becomes 0, so 0 alone does not show that a default is set.
bool TovraProgramModelHost::defaultLifetime(qint32 *lifetime)
{
    TovraSession *session = TovraSession::activeSession();
    int value = 0;
    const bool ok = session && session->defaultLifetime(&value);
    if (lifetime)
        *lifetime = value;
    return ok;
}

// Gives 0 both without an environment manager and when the setting cannot be converted to a
// number, so a caller cannot tell these two cases apart.
qint32 TovraProgramModelHost::maxMessageTTL()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment ? environment->maxMessageTTL().toInt() : 0;
}

// Falls back to 0 in the same cases as maxMessageTTL().
qint32 TovraProgramModelHost::maxMessageBOR()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment ? environment->maxMessageBOR().toInt() : 0;
}

TovraCore::TovraAccount *TovraProgramModelHost::account()
{
    TovraSession *session = TovraSession::activeSession();
    return session ? session->account() : nullptr;
}

// Without an active session there is no contact manager to carry the mark, and the call is dropped
// without a report.
void TovraProgramModelHost::contactBackupNeeded()
{
    if (TovraCore::TovraContactMan *manager = contactMan())
        manager->markBackupNeeded();
}

void TovraProgramModelHost::clearContactBackupNeeded()
{
    if (TovraCore::TovraContactMan *manager = contactMan())
        manager->clearBackupNeeded();
}

// Gives -1 when no account is loaded, a case the caller has to separate from a real version.
qint32 TovraProgramModelHost::accountBackupVersion()
{
    TovraCore::TovraAccount *own = account();
    if (!own)
        return -1;
    // The account's fields change under the database mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // The value is copied before the locker is destroyed, so the read is still covered by the
    // mutex.
    return own->bVersion;
}

void TovraProgramModelHost::setLastMsgId(qint64 sequenceNumber)
{
    if (TovraCore::TovraAccount *own = account())
        own->setLastMsgId(sequenceNumber); // writes the row itself
}

void TovraProgramModelHost::getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    if (TovraCore::TovraContactMan *manager = contactMan())
        manager->emitGetProfile(users, needsBackup);
}

// Posts a contact backup and reports only whether the request was accepted. How the backup itself
// went reaches the manager later, through slotContactBackupComplete().
bool TovraProgramModelHost::postContactBackup(TovraCore::TovraContactMan *manager)
{
    // The manager reports the end and deletes the context on its own thread.
    auto *context = new TovraContactBackupContext(0);
    // With the manager as receiver and a queued connection, the handler runs on the manager's
    // thread whatever thread the request ran on. Qt also drops the connection if the manager is
    // destroyed first.
    if (manager)
        QObject::connect(
            context, &TovraContactBackupContext::signalRequestCompleted, manager,
            [manager](
                TovraContactBackupContext *done) { manager->slotContactBackupComplete(done); },
            Qt::QueuedConnection);
    // The first false tells the task service not to delete the context, since the manager still
    // reads it on completion. A refused request will never complete, so it is deleted right here.
    if (runtimePostRequest(context, false, 0))
        return true;
    delete context;
    return false;
}

// Follows the same ownership as postContactBackup(): once accepted, the context is left for the
// manager's completion slot, and if refused it is deleted here.
bool TovraProgramModelHost::postContactRestore(TovraCore::TovraContactMan *manager)
{
    auto *context = new TovraContactRestoreContext(0);
    if (manager)
        QObject::connect(
            context, &TovraContactRestoreContext::signalRequestCompleted, manager,
            [manager](
                TovraContactRestoreContext *done) { manager->slotContactRestoreComplete(done); },
            Qt::QueuedConnection);
    if (runtimePostRequest(context, false, 0))
        return true;
    delete context;
    return false;
}

bool TovraProgramModelHost::postRotateKeys(int number, bool fallback)
{
    auto *context = new TovraRotateKeyContext(number, fallback, 0);
    // Asked for on the key factory's thread, which ends with the session while the request may
    // still be under way: its deletion when done must reach a thread that keeps running.
    if (QCoreApplication *app = QCoreApplication::instance())
        context->moveToThread(app->thread());
    // The move has to come before the post: a QObject can only be pushed away by the thread it
    // lives in, and once posted the worker may already be using it. An accepted context is deleted
    // by the task service.
    if (runtimePostRequest(context, true, 0))
        return true;
    delete context;
    return false;
}

bool TovraProgramModelHost::postStateAck(
    const QString &msgID, const QString &ackText, const QString &vGroupID)
{
    // Nobody waits for the answer: the task service deletes the context once it has run.
    auto *context = new TovraSyncMsgStateContext(msgID, ackText, vGroupID);
    if (runtimePostRequest(context, true, 0))
        return true;
    delete context; // not taken
    return false;
}

// ---- Server API ----

TovraRequestContext *TovraProgramApiHost::makeProfileRequest(
    TovraCore::TovraUser *user, TovraProfileJobContext *job)
{
    // The worker numbers, builds and sends it, and deletes it after its reply.
    return user ? new TovraUserProfileGetContext(user, job) : nullptr;
}

QList<TovraCore::TovraUser *> TovraProgramApiHost::usersNeedingValidation()
{
    return {}; // nothing to validate until the user-validation request exists
}

TovraRequestContext *TovraProgramApiHost::makeBackupValidation(
    const QList<TovraCore::TovraUser *> &)
{
    // The members are not looked at. Null tells the caller that there is no request to run, and
    // the log entry says which kind was asked for.
    requestNotAvailable("user validation");
    return nullptr;
}

// Without a session there is no contact manager, and that counts as no backup waiting.
bool TovraProgramApiHost::contactBackupPending()
{
    TovraCore::TovraContactMan *manager = contactMan();
    return manager && manager->backupPending();
}

bool TovraProgramApiHost::handleRequest(TovraTaskThread *, TovraRequestContext *)
{
    return false; // no request layer defines special handling yet
}

bool TovraProgramApiHost::openSocketSession(TovraTaskThread *, TovraRequestContext *)
{
    return false;
}

bool TovraProgramApiHost::hasActiveSession()
{
    return TovraSession::hasActiveContext();
}

bool TovraProgramApiHost::encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher)
{
    return TovraSession::encryptServerSessionBytes(plain, cipher);
}

bool TovraProgramApiHost::decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain)
{
    return TovraSession::decryptServerSessionBytes(cipher, plain);
}

QString TovraProgramApiHost::userNameHash()
{
    return TovraSession::contextUserNameHash();
}

QString TovraProgramApiHost::contextAppId()
{
    return TovraSession::contextAppId();
}

QString TovraProgramApiHost::contextDevId()
{
    return TovraSession::contextDevId();
}

// Goes through the session object and is empty when none is active, whereas contextAppId() asks
// the session class for the value held in its context.
QString TovraProgramApiHost::sessionAppId()
{
    TovraSession *session = TovraSession::activeSession();
    return session ? session->appId() : QString();
}

bool TovraProgramApiHost::networkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent)
{
    return tovraBearerIsOnline(manager, parent);
}

// True means only that the question was passed to the manager. The answer comes later on the
// context: slotVerificationResponse() after the manager's completion signal, or
// slotVerificationRefused() if the conversation is not found or the manager declines. False means
// nothing was passed on and neither slot will be called, so the caller has to end the request
// itself.
bool TovraProgramApiHost::postponeVerification(TovraNotNowVerificationContext *context)
{
#ifdef TOVRA_WITH_CONTROL
    using TovraCore::TovraKeyVerificationMgr;
    TovraKeyVerificationMgr *manager = runtimeKeyVerificationMgr();
    if (!manager || !context)
        return false;
    // Queued both ways: the manager and the data model belong to the manager's thread, the
    // context to the task worker's.
    auto heard = std::make_shared<QMetaObject::Connection>();
    *heard = QObject::connect(
        manager, &TovraKeyVerificationMgr::signalRequestCompleted, context,
        [heard, context] {
            // Disconnected at the first completion, so that a later one from the same manager does
            // not answer this context again.
            QObject::disconnect(*heard);
            context->slotVerificationResponse();
        },
        Qt::QueuedConnection);
    QPointer<TovraNotNowVerificationContext> guard(context);
    // Copied while still on the caller's side, so that the manager's thread does not have to read
    // a field of the context.
    const QString vGroupID = context->vGroupID;
    // Runs at once if the caller is already on the manager's thread and is queued to it otherwise.
    // The listener is in place before this, so a completion sent from inside
    // postponeVerification() is not missed.
    QMetaObject::invokeMethod(manager, [manager, vGroupID, heard, guard] {
        TovraCore::TovraConvo *convo = TovraCore::TovraConvo::findConvo(vGroupID);
        // When the manager accepts, the listener stays connected and its completion signal brings
        // the answer.
        if (convo && manager->postponeVerification(convo))
            return;
        // After a refusal the listener has to go first. If it stayed, the completion of some other
        // request would call slotVerificationResponse() on a context already told of the refusal.
        QObject::disconnect(*heard);
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard] {
                if (guard)
                    guard->slotVerificationRefused();
            });
    });
    return true;
#else
    Q_UNUSED(context)
    return false;
#endif
}

void TovraProgramApiHost::updateRoomSigningKeys(const QString &userIdHash)
{
#ifdef TOVRA_WITH_CONTROL
    TovraCore::TovraKeyVerificationMgr *manager = runtimeKeyVerificationMgr();
    if (!manager || userIdHash.isEmpty())
        return;
    // The hash is captured by value and the user is looked up inside the call, so that both the
    // search of the user list and the key update happen on the manager's thread.
    QMetaObject::invokeMethod(manager, [manager, userIdHash] {
        manager->updateRoomSigningKeys(TovraCore::TovraUser::findInList(userIdHash));
    });
#else
    Q_UNUSED(userIdHash)
#endif
}

// ---- Runtime ----

TovraSwitchboardApi *TovraProgramRuntimeHost::createSwitchboardService()
{
    // A new component is handed over and no pointer to it is kept, so its deletion is up to the
    // caller. The same goes for the other create methods.
    return new SwitchboardComponent;
}

TovraMessageApi *TovraProgramRuntimeHost::createMessageService()
{
    return new MessageServiceComponent;
}

TovraTaskApi *TovraProgramRuntimeHost::createTaskService()
{
    return new TaskServiceComponent;
}

TovraMockApi *TovraProgramRuntimeHost::createMockService(const QString &name, int port)
{
    // Checked before the narrowing to 16 bits, which would otherwise wrap: 65536 would turn into 0
    // and 65537 into port 1. The caller gets null for a port outside 1 to 65535.
    if (port <= 0 || port > 65535) {
        qCWarning(lcWiring) << "HOSTS: no mock switchboard on port" << port;
        return nullptr;
    }
    return new MockServiceComponent(name, quint16(port));
}

// The worker value is passed on unchanged as the level the shredder service is constructed with.
TovraShredderApi *TovraProgramRuntimeHost::createShredderService(int workerValue)
{
    return new ShredderComponent(workerValue);
}

TovraFriendFinderApi *TovraProgramRuntimeHost::createFriendFinderService()
{
    return new FriendFinderComponent;
}

TovraFileTransferApi *TovraProgramRuntimeHost::createFileTransferService()
{
#ifdef TOVRA_WITH_TRANSFER
    return new FileTransferComponent;
#else
    // A build without TOVRA_WITH_TRANSFER has no file transfer component, so callers must test for
    // null.
    return nullptr;
#endif
}

TovraDirSearchApi *TovraProgramRuntimeHost::createDirSearchService()
{
    return new DirSearchComponent;
}

TovraDatabaseApi *TovraProgramRuntimeHost::createDatabaseService()
{
    return new DatabaseComponent;
}

TovraSecureRoomApi *TovraProgramRuntimeHost::createSecureRoomMgr()
{
#ifdef TOVRA_WITH_CONTROL
    return new SecureRoomComponent;
#else
    // Null in a build without TOVRA_WITH_CONTROL. The one-to-one, key verification and
    // call-control managers answer the same way, so callers must test each of them.
    return nullptr;
#endif
}

TovraOneToOneApi *TovraProgramRuntimeHost::createOneToOneMgr()
{
#ifdef TOVRA_WITH_CONTROL
    return new OneToOneComponent;
#else
    return nullptr;
#endif
}

TovraKeyVerificationApi *TovraProgramRuntimeHost::createKeyVerificationMgr()
{
#ifdef TOVRA_WITH_CONTROL
    return new KeyVerificationComponent;
#else
    return nullptr;
#endif
}

TovraAudioVideoControlApi *TovraProgramRuntimeHost::createAudioVideoControlMgr()
{
#ifdef TOVRA_WITH_CONTROL
    return new AudioVideoControlComponent;
#else
    return nullptr;
#endif
}

TovraEnvironmentApi *TovraProgramRuntimeHost::createEnvironmentMgr()
{
    return new EnvironmentComponent;
}

void TovraProgramRuntimeHost::setProductType(int productType)
{
    tovraProductSetProductType(productType);
}

void TovraProgramRuntimeHost::setUserOverride(const QString &userId)
{
    TovraMachineIdentity::setUserOverride(userId);
}

// Gives each user a database name of their own by adding a dot and the user id: a base name of
// "data.db" and the id "42" would give "data.db.42". The id goes into the name as it is.
void TovraProgramRuntimeHost::renameDatabaseForUser(const QString &userId)
{
    TovraDBAdapter::setDatabaseName(TovraSchema::databaseFileName + QLatin1Char('.') + userId);
}

void TovraProgramRuntimeHost::resetSessionForTestMode()
{
    // Test mode runs against the mock service, which is not part of this build.
}

void TovraProgramRuntimeHost::releaseDownloadMessages(int, QObject *)
{
    // Download contexts and jobs release their messages themselves when they finish.
}

TovraSettingsSources *TovraProgramRuntimeHost::settingsSources()
{
    return tovraControllerSettingsSources();
}
