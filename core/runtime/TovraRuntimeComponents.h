#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

// The runtime's plug-in table. The runtime knows its services and managers only by name: each
// library that provides one fills its entry (a factory, a destroy function and the operations the
// runtime's forwarders call) in runtimeRegistry() before runtimeInit, e.g. from its
// registerRuntimeComponents(). An entry left empty means the component does not exist: the runtime
// skips it and the forwarders that need it return false.

class QObject;
class EnvironmentMgr;
class TovraAppClockWorker;
class TovraDatabaseService;
class TovraDirSearchService;
class TovraFileTransferService;
class TovraFriendFinderService;
class TovraJobContext;
class TovraMessageService;
class TovraMockService;
class TovraRequestContext;
class TovraSendContext;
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

// Creates and destroys one component. Fill it with tovraComponentFactory<T, Args...>() where T is
// complete; the call-control manager's destroy hands the object to deleteLater instead.
template <class T, class... Args>
struct TovraComponentFactory
{
    T *(*create)(Args...) = nullptr;
    void (*destroy)(T *) = nullptr;
    bool isSet() const { return create && destroy; }
};

template <class T, class... Args>
TovraComponentFactory<T, Args...> tovraComponentFactory()
{
    TovraComponentFactory<T, Args...> f;
    f.create = [](Args... args) -> T * { return new T(args...); };
    f.destroy = [](T *object) { delete object; };
    return f;
}

struct TovraSwitchboardBinding
{
    TovraComponentFactory<TovraSwitchboardService> factory;
    // Connects the message service's signalDownloadFlushComplete to the switchboard's own.
    void (*start)(TovraSwitchboardService *, TovraMessageService *) = nullptr;
    // Each returns false without a switchboard worker.
    bool (*login)(TovraSwitchboardService *, const QString &serverAddress, const QString &userIdHash,
                  const QString &appIdHash, const QString &authToken, const QString &networkId,
                  bool relogin) = nullptr;
    bool (*logout)(TovraSwitchboardService *) = nullptr;
    bool (*reportDeviceSync)(TovraSwitchboardService *, const QString &vGroupId, qint64 lastViewTime,
                             qint64 lastReadTime, const QString &label) = nullptr;
    bool (*ready)(TovraSwitchboardService *) = nullptr; // worker connection state 4, read locked
};

struct TovraTaskBinding
{
    TovraComponentFactory<TovraTaskService> factory;
    void (*start)(TovraTaskService *) = nullptr;
    bool (*postRequest)(TovraTaskService *, TovraRequestContext *, bool deleteWhenDone,
                        int delayMs) = nullptr; // delay < 0 keeps the context's own
    bool (*postJob)(TovraTaskService *, TovraJobContext *, bool deleteWhenDone) = nullptr;
    bool (*login)(TovraTaskService *) = nullptr;
    bool (*signalLogout)(TovraTaskService *) = nullptr;
    bool (*resetNetwork)(TovraTaskService *) = nullptr; // false without a worker
    bool (*setFlagA)(TovraTaskService *, bool) = nullptr;
    bool (*setFlagB)(TovraTaskService *, bool) = nullptr;
};

struct TovraMessageBinding
{
    TovraComponentFactory<TovraMessageService> factory;
    bool (*login)(TovraMessageService *) = nullptr;
    bool (*logout)(TovraMessageService *, int statusReason) = nullptr;
    bool (*resetNetwork)(TovraMessageService *) = nullptr;
    bool (*messageCheck)(TovraMessageService *, int appState) = nullptr;
    bool (*commitMessage)(TovraMessageService *, int appState, TovraCore::TovraInbox *,
                          TovraUserValidateUpdate *) = nullptr;
    int (*downloadMessages)(TovraMessageService *,
                            const QList<TovraCore::TovraMessage *> &) = nullptr;
    bool (*sendMessage)(TovraMessageService *, TovraSendContext *, bool deleteWhenDone) = nullptr;
    QPointer<TovraSendContext> (*sendCallControlMessage)(TovraMessageService *, TovraSendContext *,
                                                         const std::function<void()> &onSuccess,
                                                         const std::function<void()> &onFailure) = nullptr;
    bool (*dispatchToSubscribers)(TovraMessageService *, TovraCore::TovraMessage *) = nullptr;
};

struct TovraShredderBinding
{
    TovraComponentFactory<TovraShredderService, int> factory;
    bool (*start)(TovraShredderService *) = nullptr;
    bool (*wake)(TovraShredderService *) = nullptr;
};

struct TovraFriendFinderBinding
{
    TovraComponentFactory<TovraFriendFinderService> factory;
    bool (*start)(TovraFriendFinderService *) = nullptr;
    bool (*wake)(TovraFriendFinderService *) = nullptr;
};

struct TovraFileTransferBinding
{
    TovraComponentFactory<TovraFileTransferService> factory;
    bool (*login)(TovraFileTransferService *, const QString &bucketId, const QString &key,
                  const QString &secret, const QString &url) = nullptr;
    bool (*logout)(TovraFileTransferService *) = nullptr;
    bool (*scheduleUpload)(TovraFileTransferService *, TovraCore::TovraConvo *, const QString &newName,
                           const TovraCore::FileInfo &) = nullptr;
    bool (*scheduleDownload)(TovraFileTransferService *, const QString &guid, const QByteArray &key,
                             const QString &newName, bool showStatus, bool openAfter) = nullptr;
    bool (*command)(TovraFileTransferService *, int command, const QString &guid) = nullptr;
};

struct TovraDatabaseBinding
{
    TovraComponentFactory<TovraDatabaseService> factory;
    bool (*markReadMessages)(TovraDatabaseService *, TovraCore::TovraConvo *, bool local) = nullptr;
    // Connects the clock's runConvoCleaner to the database worker; false without a worker.
    bool (*connectClock)(TovraDatabaseService *, TovraAppClockWorker *) = nullptr;
};

// The four message-subscriber managers. subscribe registers the manager with the message
// service's subscriber manager right after creation.
template <class T>
struct TovraManagerBinding
{
    TovraComponentFactory<T> factory;
    void (*subscribe)(T *, TovraMessageService *) = nullptr;
};

struct TovraSecureRoomBinding : TovraManagerBinding<TovraCore::TovraSecureRoomMgr>
{
    void (*start)(TovraCore::TovraSecureRoomMgr *) = nullptr; // subscriber start
    void (*setSuspendFlag)(TovraCore::TovraSecureRoomMgr *) = nullptr;
};

// Calls into other parts of the system that the runtime makes at start; each is optional.
struct TovraRuntimeHooks
{
    void (*setProductType)(int) = nullptr;                    // the core library's product type
    void (*setUserOverride)(const QString &userId) = nullptr; // account SID override ("-user=")
    void (*renameDatabaseForUser)(const QString &userId) = nullptr; // database name + "." + id
    void (*resetSessionForTestMode)() = nullptr;              // mode 0: fresh session for no user
    // Runtime thread, types 4 and 5: remove and reap the messages the object carries.
    void (*releaseDownloadMessages)(int eventType, QObject *object) = nullptr;
};

struct TovraRuntimeRegistry
{
    TovraSwitchboardBinding switchboard;
    TovraMessageBinding message;
    TovraTaskBinding task;
    TovraComponentFactory<TovraMockService, const QString &, int> mock;
    TovraShredderBinding shredder;
    TovraFriendFinderBinding friendFinder;
    TovraFileTransferBinding fileTransfer;
    TovraComponentFactory<TovraDirSearchService> dirSearch;
    TovraDatabaseBinding database;
    TovraSecureRoomBinding secureRoom;
    TovraManagerBinding<TovraCore::TovraOneToOneMgr> oneToOne;
    TovraManagerBinding<TovraCore::TovraKeyVerificationMgr> keyVerification;
    TovraManagerBinding<TovraCore::TovraAudioVideoControlMgr> audioVideoControl;
    TovraComponentFactory<EnvironmentMgr> environment;
    TovraRuntimeHooks hooks;
};

// Filled on the GUI thread before runtimeInit; read by the runtime afterwards.
TovraRuntimeRegistry &runtimeRegistry();
