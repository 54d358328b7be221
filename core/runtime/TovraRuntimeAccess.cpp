#include "core/runtime/TovraRuntimeAccess.h"

#include "core/runtime/TovraRuntime.h"

namespace {

using TovraCore::TovraRuntime;

TovraRuntime *runtime()
{
    return TovraRuntime::existing();
}

// The runtime when it is started, else null: the test every forwarder makes first.
TovraRuntime *startedRuntime()
{
    return runtimeStarted() ? TovraRuntime::existing() : nullptr;
}

constexpr int kLogoutStatusReason = 1; // the status reason of a user sign-out

const TovraRuntimeRegistry &registry()
{
    return runtimeRegistry();
}

} // namespace

TovraSwitchboardService *runtimeSwitchboardService()
{
    auto *rt = runtime();
    return rt ? rt->switchboardService() : nullptr;
}

TovraMessageService *runtimeMessageService()
{
    auto *rt = runtime();
    return rt ? rt->messageService() : nullptr;
}

TovraTaskService *runtimeTaskService()
{
    auto *rt = runtime();
    return rt ? rt->taskService() : nullptr;
}

TovraFileTransferService *runtimeFileTransferService()
{
    auto *rt = runtime();
    return rt ? rt->fileTransferService() : nullptr;
}

TovraDirSearchService *runtimeDirSearchService()
{
    auto *rt = runtime();
    return rt ? rt->dirSearchService() : nullptr;
}

TovraDatabaseService *runtimeDatabaseService()
{
    auto *rt = runtime();
    return rt ? rt->databaseService() : nullptr;
}

TovraCore::TovraSecureRoomMgr *runtimeSecureRoomMgr()
{
    auto *rt = runtime();
    return rt ? rt->secureRoomMgr() : nullptr;
}

TovraCore::TovraOneToOneMgr *runtimeOneToOneMgr()
{
    auto *rt = runtime();
    return rt ? rt->oneToOneMgr() : nullptr;
}

TovraCore::TovraKeyVerificationMgr *runtimeKeyVerificationMgr()
{
    auto *rt = runtime();
    return rt ? rt->keyVerificationMgr() : nullptr;
}

TovraCore::TovraAudioVideoControlMgr *runtimeAudioVideoControlMgr()
{
    auto *rt = runtime();
    return rt ? rt->audioVideoControlMgr() : nullptr;
}

EnvironmentMgr *runtimeEnvironmentMgr()
{
    auto *rt = runtime();
    return rt ? rt->environmentMgr() : nullptr;
}

// Task service.

bool runtimePostRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs)
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.postRequest;
    return task && context && op && op(task, context, deleteWhenDone, delayMs);
}

bool runtimePostJob(TovraJobContext *job, bool deleteWhenDone)
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.postJob;
    return task && job && op && op(task, job, deleteWhenDone);
}

bool runtimeTaskServiceLogin()
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.login;
    return task && op && op(task);
}

bool runtimeTaskServiceSignalLogout()
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.signalLogout;
    return task && op && op(task);
}

bool runtimeTaskServiceLogout()
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.resetNetwork;
    return task && op && op(task);
}

bool runtimeSetTaskFlagA(bool flag)
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.setFlagA;
    return task && op && op(task, flag);
}

bool runtimeSetTaskFlagB(bool flag)
{
    auto *rt = startedRuntime();
    auto *task = rt ? rt->taskService() : nullptr;
    const auto op = registry().task.setFlagB;
    return task && op && op(task, flag);
}

// Message service.

bool runtimeMessageServiceLogin()
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.login;
    return message && op && op(message);
}

bool runtimeMessageServiceLogout()
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    auto *room = rt ? rt->secureRoomMgr() : nullptr;
    const auto suspend = registry().secureRoom.setSuspendFlag;
    const auto logout = registry().message.logout;
    if (!message || !room || !suspend || !logout)
        return false;
    suspend(room); // the room manager stops acting on what is still in flight
    return logout(message, kLogoutStatusReason);
}

bool runtimeResetNetwork()
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.resetNetwork;
    return message && op && op(message);
}

bool runtimeMessageCheck(int appState)
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.messageCheck;
    return message && op && op(message, appState);
}

bool runtimeCommitMessage(int appState, TovraCore::TovraInbox *inbox,
                          TovraUserValidateUpdate *validation)
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.commitMessage;
    return message && op && op(message, appState, inbox, validation);
}

int runtimeDownloadMessages(const QList<TovraCore::TovraMessage *> &messages)
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.downloadMessages;
    return message && op ? op(message, messages) : 0;
}

bool runtimeSendMessage(TovraSendContext *context, bool deleteWhenDone)
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.sendMessage;
    return message && context && op && op(message, context, deleteWhenDone);
}

QPointer<TovraSendContext> runtimeSendCallControlMessage(TovraSendContext *context,
                                                         const std::function<void()> &onSuccess,
                                                         const std::function<void()> &onFailure)
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.sendCallControlMessage;
    if (!message || !context || !op)
        return {};
    return op(message, context, onSuccess, onFailure);
}

bool runtimeDispatchToSubscribers(TovraCore::TovraMessage *msg)
{
    auto *rt = startedRuntime();
    auto *message = rt ? rt->messageService() : nullptr;
    const auto op = registry().message.dispatchToSubscribers;
    return message && msg && op && op(message, msg);
}

// Switchboard.

bool runtimeSwitchboardLogin(const QString &serverAddress, const QString &userIdHash,
                             const QString &appIdHash, const QString &authToken,
                             const QString &networkId, bool relogin)
{
    auto *rt = startedRuntime();
    auto *switchboard = rt ? rt->switchboardService() : nullptr;
    const auto op = registry().switchboard.login;
    return switchboard && op
        && op(switchboard, serverAddress, userIdHash, appIdHash, authToken, networkId, relogin);
}

bool runtimeSwitchboardLogout()
{
    auto *rt = startedRuntime();
    auto *switchboard = rt ? rt->switchboardService() : nullptr;
    const auto op = registry().switchboard.logout;
    return switchboard && op && op(switchboard);
}

bool runtimeReportDeviceSync(const QString &vGroupId, qint64 lastViewTime, qint64 lastReadTime,
                             const QString &label)
{
    auto *rt = startedRuntime();
    auto *switchboard = rt ? rt->switchboardService() : nullptr;
    const auto op = registry().switchboard.reportDeviceSync;
    return switchboard && op && op(switchboard, vGroupId, lastViewTime, lastReadTime, label);
}

bool runtimeSwitchboardReady()
{
    auto *rt = startedRuntime();
    auto *switchboard = rt ? rt->switchboardService() : nullptr;
    const auto op = registry().switchboard.ready;
    return switchboard && op && op(switchboard);
}

// Database service.

bool runtimeMarkReadMessages(TovraCore::TovraConvo *convo, bool local)
{
    auto *rt = startedRuntime();
    auto *database = rt ? rt->databaseService() : nullptr;
    const auto op = registry().database.markReadMessages;
    return database && op && op(database, convo, local);
}

bool runtimeConnectClockToDatabase(TovraAppClockWorker *clockWorker)
{
    auto *database = runtimeDatabaseService();
    const auto op = registry().database.connectClock;
    return database && clockWorker && op && op(database, clockWorker);
}

// File transfer.

bool runtimeFileTransferLogin(const QString &bucketId, const QString &key, const QString &secret,
                              const QString &url)
{
    auto *rt = startedRuntime();
    auto *transfer = rt ? rt->fileTransferService() : nullptr;
    const auto op = registry().fileTransfer.login;
    return transfer && op && op(transfer, bucketId, key, secret, url);
}

bool runtimeFileTransferLogout()
{
    auto *rt = startedRuntime();
    auto *transfer = rt ? rt->fileTransferService() : nullptr;
    const auto op = registry().fileTransfer.logout;
    return transfer && op && op(transfer);
}

bool runtimeScheduleUpload(TovraCore::TovraConvo *convo, const QString &newName,
                           const TovraCore::FileInfo &info)
{
    auto *rt = startedRuntime();
    auto *transfer = rt ? rt->fileTransferService() : nullptr;
    const auto op = registry().fileTransfer.scheduleUpload;
    return transfer && op && op(transfer, convo, newName, info);
}

bool runtimeScheduleDownload(const QString &guid, const QByteArray &key, const QString &newName,
                             bool showStatus, bool openAfterDownload)
{
    auto *rt = startedRuntime();
    auto *transfer = rt ? rt->fileTransferService() : nullptr;
    const auto op = registry().fileTransfer.scheduleDownload;
    return transfer && op && op(transfer, guid, key, newName, showStatus, openAfterDownload);
}

bool runtimeFileCommand(int command, const QString &guid)
{
    auto *rt = startedRuntime();
    auto *transfer = rt ? rt->fileTransferService() : nullptr;
    const auto op = registry().fileTransfer.command;
    return transfer && op && op(transfer, command, guid);
}

// Contact finder and shredder.

bool runtimeStartFriendFinder()
{
    auto *rt = startedRuntime();
    auto *finder = rt ? rt->friendFinderService() : nullptr;
    const auto op = registry().friendFinder.start;
    return finder && op && op(finder);
}

bool runtimeFriendFinderWake()
{
    auto *rt = startedRuntime();
    auto *finder = rt ? rt->friendFinderService() : nullptr;
    const auto op = registry().friendFinder.wake;
    return finder && op && op(finder);
}

bool runtimeStartShredder()
{
    auto *rt = startedRuntime();
    auto *shredder = rt ? rt->shredderService() : nullptr;
    const auto op = registry().shredder.start;
    return shredder && op && op(shredder);
}

bool runtimeShredderWake()
{
    auto *rt = startedRuntime();
    auto *shredder = rt ? rt->shredderService() : nullptr;
    const auto op = registry().shredder.wake;
    return shredder && op && op(shredder);
}

// Event queue.

bool runtimeQueueEvent(const TovraEvent &event, bool useToken1)
{
    auto *rt = runtime();
    return rt && rt->queueEvent(event, useToken1);
}
