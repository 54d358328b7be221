/*
 * Turns plain function calls into calls on the runtime's components, so callers need neither the
 * runtime object nor the component interfaces. There are two paths. The getters look up the
 * runtime and return the component's own object whatever the started flag says, while most
 * forwarders go through started(), which yields an interface only once the flag is set, and then
 * pass their arguments on. No state is kept here: each call looks everything up again, so a result
 * reflects the runtime at that moment. Absence is reported through the return value.
 */
#include "core/runtime/TovraRuntimeAccess.h"

#include "core/runtime/TovraRuntime.h"

namespace {

using TovraCore::TovraRuntime;

// Looks the runtime up without constructing it. The pointer is non-null from the start of
// construction, so it does not show that a given component exists yet; callers still have to
// expect null from the accessors.
TovraRuntime *runtime()
{
    return TovraRuntime::existing();
}

// The runtime when it is started, else null: the test every forwarder makes first.
TovraRuntime *startedRuntime()
{
    // The flag alone is not enough for a caller to dereference the result: existing() can itself
    // return null, so both helpers below and their callers test the pointer.
    return runtimeStarted() ? TovraRuntime::existing() : nullptr;
}

constexpr int kLogoutStatusReason = 1; // the status reason of a user sign-out

// The component's interface while the runtime is started, else null.
template <class T> T *started(T *(TovraRuntime::*get)() const)
{
    // T is deduced from the accessor passed in: started(&TovraRuntime::taskApi) makes T
    // TovraTaskApi and calls rt->taskApi(). Null therefore means either that the runtime is not
    // started or that the component does not exist, and callers cannot tell which.
    TovraRuntime *rt = startedRuntime();
    return rt ? (rt->*get)() : nullptr;
}

} // namespace

// Like the getters below, this has two null cases: no runtime, and a runtime whose component is
// absent, which the accessor itself turns into null. The runtime keeps ownership and deletes the
// component at shutdown, so callers must not delete the pointer or hold it past that point.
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

MessageComposer *runtimeMessageComposer()
{
    auto *rt = runtime();
    return rt ? rt->messageComposer() : nullptr;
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
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    // The && chain stops at the first null, so a null context never reaches the service. In that
    // case, or without a task service, nothing here deletes the context even when deleteWhenDone
    // is true.
    return task && context && task->postRequest(context, deleteWhenDone, delayMs);
}

bool runtimePostJob(TovraJobContext *job, bool deleteWhenDone)
{
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    // As with requests, a job turned away by the first two tests is not deleted here, whatever
    // deleteWhenDone says.
    return task && job && task->postJob(job, deleteWhenDone);
}

bool runtimeTaskServiceLogin()
{
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    return task && task->login();
}

bool runtimeTaskServiceSignalLogout()
{
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    return task && task->signalLogout();
}

bool runtimeTaskServiceLogout()
{
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    // Logging out of the task service is carried out as a network reset; signalLogout() is a
    // separate call, made only by runtimeTaskServiceSignalLogout.
    return task && task->resetNetwork();
}

bool runtimeSetTaskFlagA(bool flag)
{
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    // The result tells whether the call was accepted, not the flag's value: passing false can
    // still return true.
    return task && task->setContactBackupHold(flag);
}

bool runtimeSetTaskFlagB(bool flag)
{
    TovraTaskApi *task = started(&TovraRuntime::taskApi);
    return task && task->setConvoBackupHold(flag);
}

// Message service.

bool runtimeMessageServiceLogin()
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    return message && message->login();
}

bool runtimeMessageServiceLogout()
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    TovraSecureRoomApi *room = started(&TovraRuntime::secureRoomApi);
    // Both components are fetched before anything is changed, so a missing room manager leaves the
    // message service logged in instead of half finishing the sign-out.
    if (!message || !room)
        return false;
    // Runs before the message logout, so recovery requests are already deferred when the service
    // signs out. The deferral is not undone here if logout() then returns false.
    room->deferRecoveryRequests();
    return message->logout(kLogoutStatusReason);
}

bool runtimeResetNetwork()
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    return message && message->resetNetwork();
}

bool runtimeMessageCheck(int appState)
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    return message && message->messageCheck(appState);
}

bool runtimeCommitMessage(
    int appState, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation)
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    // Only the service is tested; inbox and validation are handed on as they are, null included.
    return message && message->commitMessage(appState, inbox, validation);
}

int runtimeDownloadMessages(const QList<TovraCore::TovraMessage *> &messages)
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    // Zero stands for an unavailable service as well as for a zero from the callee.
    return message ? message->downloadMessages(messages) : 0;
}

bool runtimeSendMessage(TovraSendContext *context, bool deleteWhenDone)
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    return message && context && message->sendMessage(context, deleteWhenDone);
}

QPointer<TovraSendContext> runtimeSendCallControlMessage(TovraSendContext *context,
    const std::function<void()> &onSuccess, const std::function<void()> &onFailure)
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    // On this path neither onSuccess nor onFailure is called, so a caller waiting for a callback
    // must check the returned reference for null first.
    if (!message || !context)
        return {};
    return message->sendCallControlMessage(context, onSuccess, onFailure);
}

bool runtimeDispatchToSubscribers(TovraCore::TovraMessage *msg)
{
    TovraMessageApi *message = started(&TovraRuntime::messageApi);
    // The message is tested before the call, so null gives false and no subscriber sees it.
    return message && msg && message->dispatchToSubscribers(msg);
}

// Switchboard.

bool runtimeSwitchboardLogin(const QString &serverAddress, const QString &userIdHash,
    const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin)
{
    TovraSwitchboardApi *switchboard = started(&TovraRuntime::switchboardApi);
    // False covers a missing component as well as a login the switchboard turned down. All
    // arguments, including relogin, pass through unchanged.
    return switchboard
        && switchboard->login(serverAddress, userIdHash, appIdHash, authToken, networkId, relogin);
}

bool runtimeSwitchboardLogout()
{
    TovraSwitchboardApi *switchboard = started(&TovraRuntime::switchboardApi);
    return switchboard && switchboard->logout();
}

bool runtimeReportDeviceSync(
    const QString &vGroupId, qint64 lastViewTime, qint64 lastReadTime, const QString &label)
{
    TovraSwitchboardApi *switchboard = started(&TovraRuntime::switchboardApi);
    return switchboard
        && switchboard->reportDeviceSync(vGroupId, lastViewTime, lastReadTime, label);
}

bool runtimeSwitchboardReady()
{
    TovraSwitchboardApi *switchboard = started(&TovraRuntime::switchboardApi);
    // A runtime that is not started counts as not ready, so callers may poll this at any time.
    return switchboard && switchboard->ready();
}

// Database service.

bool runtimeMarkReadMessages(TovraCore::TovraConvo *convo, bool local)
{
    TovraDatabaseApi *database = started(&TovraRuntime::databaseApi);
    return database && database->markReadMessages(convo, local);
}

bool runtimeConnectClockToDatabase(TovraAppClockWorker *clockWorker)
{
    // Also before the started flag: the clock is connected while the runtime starts.
    TovraRuntime *rt = runtime();
    // Uses the plain lookup because started() would return null during start-up and the clock
    // would stay unconnected. The database component must already exist by then, otherwise the
    // result is false.
    TovraDatabaseApi *database = rt ? rt->databaseApi() : nullptr;
    return database && clockWorker && database->connectClock(clockWorker);
}

// File transfer.

bool runtimeFileTransferLogin(
    const QString &bucketId, const QString &key, const QString &secret, const QString &url)
{
    TovraFileTransferApi *transfer = started(&TovraRuntime::fileTransferApi);
    // The four strings are not examined here; any check on empty values is left to the component.
    return transfer && transfer->login(bucketId, key, secret, url);
}

bool runtimeFileTransferLogout()
{
    TovraFileTransferApi *transfer = started(&TovraRuntime::fileTransferApi);
    return transfer && transfer->logout();
}

bool runtimeScheduleUpload(
    TovraCore::TovraConvo *convo, const QString &newName, const TovraCore::FileInfo &info)
{
    TovraFileTransferApi *transfer = started(&TovraRuntime::fileTransferApi);
    return transfer && transfer->scheduleUpload(convo, newName, info);
}

bool runtimeScheduleDownload(const QString &guid, const QByteArray &key, const QString &newName,
    bool showStatus, bool openAfterDownload)
{
    TovraFileTransferApi *transfer = started(&TovraRuntime::fileTransferApi);
    return transfer
        && transfer->scheduleDownload(guid, key, newName, showStatus, openAfterDownload);
}

bool runtimeFileCommand(int command, const QString &guid)
{
    TovraFileTransferApi *transfer = started(&TovraRuntime::fileTransferApi);
    // The command number is not range-checked here; the component decides what it accepts.
    return transfer && transfer->command(command, guid);
}

// Contact finder and shredder.

bool runtimeStartFriendFinder()
{
    TovraFriendFinderApi *finder = started(&TovraRuntime::friendFinderApi);
    return finder && finder->start();
}

bool runtimeFriendFinderWake()
{
    TovraFriendFinderApi *finder = started(&TovraRuntime::friendFinderApi);
    // Waking is done by interrupting the run, a separate operation from start(); this function
    // does not start the finder itself.
    return finder && finder->interruptRun();
}

bool runtimeStartShredder()
{
    TovraShredderApi *shredder = started(&TovraRuntime::shredderApi);
    return shredder && shredder->start();
}

bool runtimeShredderWake()
{
    TovraShredderApi *shredder = started(&TovraRuntime::shredderApi);
    return shredder && shredder->interruptRun();
}

// Service threads.

bool runtimeStartServiceThreads()
{
    TovraRuntime *rt = startedRuntime();
    // Works on the runtime itself, not one component, so it tests startedRuntime() directly.
    if (!rt)
        return false;
    rt->startServiceThreads();
    // startServiceThreads() returns nothing, so true means only that the call was made, not that
    // each thread is running.
    return true;
}

// Event queue.

bool runtimeQueueEvent(const TovraEvent &event, bool useToken1)
{
    auto *rt = runtime();
    // With no started test, events can be queued while the runtime is still starting, and also
    // after shutdown has cleared the flag, as long as the runtime object is found.
    return rt && rt->queueEvent(event, useToken1);
}
