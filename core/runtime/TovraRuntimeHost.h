#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

// The runtime's factory. The runtime knows its services and managers only through the small
// interfaces below: the program's factory creates each one (null: the component is not part of this
// build; the runtime skips it and the forwarders that need it return false) and the runtime owns
// what it gets, deleting it through the interface. Installed once on the GUI thread before
// runtimeInit; read from any thread afterwards.

class QObject;
class EnvironmentMgr;
class TovraAppClockWorker;
class TovraDatabaseService;
class TovraDirSearchService;
class TovraFileTransferService;
class TovraFriendFinderService;
class TovraJobContext;
class MessageComposer;
class TovraMessageService;
class TovraMockService;
class TovraRequestContext;
class TovraSendContext;
class TovraSettingsSources;
class TovraShredderService;
class TovraSwitchboardService;
class TovraTaskService;
class TovraUserValidateUpdate;
namespace TovraCore {
class FileInfo;
class TovraAudioVideoControlMgr;
class TovraConvo;
class TovraInbox;
class TovraKeyVerificationMgr;
class TovraMessage;
class TovraOneToOneMgr;
class TovraSecureRoomMgr;
} // namespace TovraCore

// A component as the runtime owns it: deleting the interface stops and deletes the component.
class TovraRuntimeComponent
{
public:
    virtual ~TovraRuntimeComponent() = default;
    // Starts the worker threads the component left for later (at sign-in); threads that run
    // already are left alone. A component without threads of its own has nothing to start.
    virtual void startThreads() { }
};

class TovraSwitchboardApi : public TovraRuntimeComponent
{
public:
    virtual TovraSwitchboardService *switchboardService() = 0;
    // Connects the message service's signalDownloadFlushComplete to the switchboard's own.
    virtual void start(TovraMessageService *message) = 0;
    // Each returns false without a switchboard worker.
    virtual bool login(const QString &serverAddress, const QString &userIdHash,
        const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin)
        = 0;
    virtual bool logout() = 0;
    virtual bool reportDeviceSync(
        const QString &vGroupId, qint64 lastViewTime, qint64 lastReadTime, const QString &label)
        = 0;
    virtual bool ready() = 0; // worker connection state 4, read locked
};

class TovraTaskApi : public TovraRuntimeComponent
{
public:
    virtual TovraTaskService *taskService() = 0;
    virtual void start() = 0;
    // delay < 0 keeps the context's own.
    virtual bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) = 0;
    virtual bool postJob(TovraJobContext *job, bool deleteWhenDone) = 0;
    virtual bool login() = 0;
    virtual bool signalLogout() = 0;
    virtual bool resetNetwork() = 0; // false without a worker
    // Holds contact / conversation backups back (a message sync runs); false without a worker.
    virtual bool setContactBackupHold(bool hold) = 0;
    virtual bool setConvoBackupHold(bool hold) = 0;
};

class TovraMessageApi : public TovraRuntimeComponent
{
public:
    virtual TovraMessageService *messageService() = 0;
    // The entry for the user's new messages, beside the service it queues on; null for a
    // component that carries no user messages (stand-ins for the other roads).
    virtual MessageComposer *messageComposer() { return nullptr; }
    virtual bool login() = 0;
    virtual bool logout(int statusReason) = 0;
    virtual bool resetNetwork() = 0;
    virtual bool messageCheck(int appState) = 0;
    virtual bool commitMessage(
        int appState, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation)
        = 0;
    virtual int downloadMessages(const QList<TovraCore::TovraMessage *> &messages) = 0;
    virtual bool sendMessage(TovraSendContext *context, bool deleteWhenDone) = 0;
    virtual QPointer<TovraSendContext> sendCallControlMessage(TovraSendContext *context,
        const std::function<void()> &onSuccess, const std::function<void()> &onFailure)
        = 0;
    virtual bool dispatchToSubscribers(TovraCore::TovraMessage *message) = 0;
};

class TovraMockApi : public TovraRuntimeComponent
{
public:
    virtual TovraMockService *mockService() = 0;
};

class TovraShredderApi : public TovraRuntimeComponent
{
public:
    virtual TovraShredderService *shredderService() = 0;
    virtual bool start() = 0;
    // Interrupts a running pass (no effect when none runs).
    virtual bool interruptRun() = 0;
};

class TovraFriendFinderApi : public TovraRuntimeComponent
{
public:
    virtual TovraFriendFinderService *friendFinderService() = 0;
    virtual bool start() = 0;
    // Interrupts a running scan (no effect when none runs).
    virtual bool interruptRun() = 0;
};

class TovraFileTransferApi : public TovraRuntimeComponent
{
public:
    virtual TovraFileTransferService *fileTransferService() = 0;
    virtual bool login(
        const QString &bucketId, const QString &key, const QString &secret, const QString &url)
        = 0;
    virtual bool logout() = 0;
    virtual bool scheduleUpload(
        TovraCore::TovraConvo *convo, const QString &newName, const TovraCore::FileInfo &info)
        = 0;
    virtual bool scheduleDownload(const QString &guid, const QByteArray &key,
        const QString &newName, bool showStatus, bool openAfter)
        = 0;
    virtual bool command(int command, const QString &guid) = 0;
};

class TovraDirSearchApi : public TovraRuntimeComponent
{
public:
    virtual TovraDirSearchService *dirSearchService() = 0;
};

class TovraDatabaseApi : public TovraRuntimeComponent
{
public:
    virtual TovraDatabaseService *databaseService() = 0;
    virtual bool markReadMessages(TovraCore::TovraConvo *convo, bool local) = 0;
    // Connects the clock's runConvoCleaner to the database worker; false without a worker.
    virtual bool connectClock(TovraAppClockWorker *clockWorker) = 0;
};

// The four message-subscriber managers: each registers with the message service's subscriber
// manager right after creation. The call-control manager's interface hands the manager to
// deleteLater instead of deleting it.
class TovraSubscriberApi : public TovraRuntimeComponent
{
public:
    virtual void subscribe(TovraMessageService *message) = 0;
};

class TovraSecureRoomApi : public TovraSubscriberApi
{
public:
    virtual TovraCore::TovraSecureRoomMgr *secureRoomMgr() = 0;
    virtual void start() = 0; // subscriber start
    // At logout: recovery requests still in flight are deferred, not acted on.
    virtual void deferRecoveryRequests() = 0;
};

class TovraOneToOneApi : public TovraSubscriberApi
{
public:
    virtual TovraCore::TovraOneToOneMgr *oneToOneMgr() = 0;
};

class TovraKeyVerificationApi : public TovraSubscriberApi
{
public:
    virtual TovraCore::TovraKeyVerificationMgr *keyVerificationMgr() = 0;
};

class TovraAudioVideoControlApi : public TovraSubscriberApi
{
public:
    virtual TovraCore::TovraAudioVideoControlMgr *audioVideoControlMgr() = 0;
};

class TovraEnvironmentApi : public TovraRuntimeComponent
{
public:
    virtual EnvironmentMgr *environmentMgr() = 0;
};

// What the runtime needs from the layers above it: its components, the calls it makes into other
// parts at start, and the sources of the persistent settings.
class TovraRuntimeHost
{
public:
    virtual ~TovraRuntimeHost() = default;

    // Installs the host (null removes it). The host must outlive the runtime.
    static void install(TovraRuntimeHost *host);
    static TovraRuntimeHost *current();

    virtual TovraSwitchboardApi *createSwitchboardService() = 0;
    virtual TovraMessageApi *createMessageService() = 0;
    virtual TovraTaskApi *createTaskService() = 0;
    virtual TovraMockApi *createMockService(const QString &name, int port) = 0;
    virtual TovraShredderApi *createShredderService(int workerValue) = 0;
    virtual TovraFriendFinderApi *createFriendFinderService() = 0;
    virtual TovraFileTransferApi *createFileTransferService() = 0;
    virtual TovraDirSearchApi *createDirSearchService() = 0;
    virtual TovraDatabaseApi *createDatabaseService() = 0;
    virtual TovraSecureRoomApi *createSecureRoomMgr() = 0;
    virtual TovraOneToOneApi *createOneToOneMgr() = 0;
    virtual TovraKeyVerificationApi *createKeyVerificationMgr() = 0;
    virtual TovraAudioVideoControlApi *createAudioVideoControlMgr() = 0;
    virtual TovraEnvironmentApi *createEnvironmentMgr() = 0;

    // Calls the runtime makes at start.
    virtual void setProductType(int productType) = 0; // the core library's product type
    virtual void setUserOverride(const QString &userId) = 0; // account SID override ("-user=")
    virtual void renameDatabaseForUser(const QString &userId) = 0; // database name + "." + id
    virtual void resetSessionForTestMode() = 0; // mode 0: fresh session for no user
    // Runtime thread, types 4 and 5: remove and reap the messages the object carries.
    virtual void releaseDownloadMessages(int eventType, QObject *object) = 0;

    // The sources TovraSettings::initialize reads; null when there are none.
    virtual TovraSettingsSources *settingsSources() = 0;

    // The runtime's time sources (see TovraTime.h), called from any thread. The defaults are the
    // system's; a test host answers fixed values so tests need no sleeps.
    virtual qint64 monotonicMs(); // milliseconds since boot, never going back
    virtual qint64 systemTimeSecs(); // system time in seconds since 1970
};

inline TovraRuntimeHost *runtimeHost()
{
    return TovraRuntimeHost::current();
}
