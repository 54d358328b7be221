#pragma once

#include "core/runtime/TovraRuntimeHost.h"

struct TovraEvent;

// The free functions through which all other code reaches the runtime's parts. None constructs the
// runtime: before runtimeInit the getters return null and the forwarders false. Callable from any
// thread.

bool runtimeStarted();

// Getters: the component, or null before the runtime created it and after runtimeShutdown.
// They do not test the started flag.
TovraSwitchboardService *runtimeSwitchboardService();
TovraMessageService *runtimeMessageService();
MessageComposer *runtimeMessageComposer();
TovraTaskService *runtimeTaskService();
TovraFileTransferService *runtimeFileTransferService();
TovraDirSearchService *runtimeDirSearchService();
TovraDatabaseService *runtimeDatabaseService();
TovraCore::TovraSecureRoomMgr *runtimeSecureRoomMgr();
TovraCore::TovraOneToOneMgr *runtimeOneToOneMgr();
TovraCore::TovraKeyVerificationMgr *runtimeKeyVerificationMgr();
TovraCore::TovraAudioVideoControlMgr *runtimeAudioVideoControlMgr();
EnvironmentMgr *runtimeEnvironmentMgr();

// Forwarders: false (or an empty reference) while the runtime is not started or the component it
// needs is missing; otherwise the callee's result.
bool runtimePostRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs);
bool runtimePostJob(TovraJobContext *job, bool deleteWhenDone);
bool runtimeTaskServiceLogin();
bool runtimeTaskServiceSignalLogout();
bool runtimeTaskServiceLogout();
bool runtimeSetTaskFlagA(bool flag);
bool runtimeSetTaskFlagB(bool flag);
bool runtimeMessageServiceLogin();
bool runtimeMessageServiceLogout();
bool runtimeResetNetwork();
bool runtimeMessageCheck(int appState);
bool runtimeCommitMessage(
    int appState, TovraCore::TovraInbox *message, TovraUserValidateUpdate *validation);
int runtimeDownloadMessages(const QList<TovraCore::TovraMessage *> &messages);
bool runtimeSendMessage(TovraSendContext *context, bool deleteWhenDone);
QPointer<TovraSendContext> runtimeSendCallControlMessage(TovraSendContext *context,
    const std::function<void()> &onSuccess, const std::function<void()> &onFailure);
bool runtimeDispatchToSubscribers(TovraCore::TovraMessage *message);
bool runtimeSwitchboardLogin(const QString &serverAddress, const QString &userIdHash,
    const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin);
bool runtimeSwitchboardLogout();
bool runtimeReportDeviceSync(
    const QString &vGroupId, qint64 lastViewTime, qint64 lastReadTime, const QString &label);
bool runtimeSwitchboardReady();
bool runtimeMarkReadMessages(TovraCore::TovraConvo *convo, bool local);
bool runtimeFileTransferLogin(
    const QString &bucketId, const QString &key, const QString &secret, const QString &url);
bool runtimeFileTransferLogout();
bool runtimeScheduleUpload(
    TovraCore::TovraConvo *convo, const QString &newName, const TovraCore::FileInfo &info);
bool runtimeScheduleDownload(const QString &guid, const QByteArray &key, const QString &newName,
    bool showStatus, bool openAfterDownload);
bool runtimeFileCommand(int command, const QString &guid);
bool runtimeStartFriendFinder();
bool runtimeFriendFinderWake();
bool runtimeStartShredder();
bool runtimeShredderWake();

// At sign-in, before anything is posted for the session: starts the threads of every service made
// to start them on demand (one already running stays as it is; a second call starts nothing new).
// False while the runtime is not started.
bool runtimeStartServiceThreads();

// Puts the event on the runtime queue (token 1 when useToken1, else token 0) and wakes the
// consumer. Does not test the started flag; false without a runtime or when the queue cannot make
// room.
bool runtimeQueueEvent(const TovraEvent &event, bool useToken1);

// Asks the database service to connect the clock's runConvoCleaner to its worker; false without a
// database service or worker.
bool runtimeConnectClockToDatabase(TovraAppClockWorker *clockWorker);

// Stops and deletes every component (nothing unless started); clears the started flag first.
void runtimeShutdown();
