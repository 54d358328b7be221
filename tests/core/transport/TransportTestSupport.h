#pragma once

// Helpers of the send and receive roads over the world's runtime shape (support/world/World.h):
// waits for the message pipeline to be quiet, a message component that hands sends to the world's
// send worker, and requests run through the runtime.

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageSendThread.h"
#include "core/transport/TovraMessageService.h"
#include "platform/tovracore/TovraCore.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/TovraTestHosts.h"
#include "support/WorkerThreadLog.h"
#include "support/deployment/TovraLoopbackDeployment.h"
#include "support/world/World.h"

#include <QFile>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace TransportTest {

using TovraCore::TovraConvo;
using TovraCore::TovraUser;
using tovratest::DeviceAccount;
using tovratest::TovraLoopbackDeployment;

// Runs fn on the object's thread and waits for it: everything queued there before has run.
inline void runOn(QObject *object, const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection);
}

// The signed-in device's download jobs are committed, their sender checks and the other
// task-service runs have ended, and the commit worker has run what it was given.
inline bool pipelineQuiet(TovraMessageService *service)
{
    TovraTaskService *tasks = runtimeTaskService();
    if (!service || !tasks)
        return false;
    // Twice in a row: a finished run can hand work on to a worker by a queued call.
    int quietRounds = 0;
    return tovratest::waitUntil(
        [&] {
            runOn(service->downloadWorker(), [] {});
            runOn(service->commitWorker(), [] {});
            const bool idle = service->downloadQueueSize() == 0
                && TovraDownloadJobContext::pendingCount() == 0 && tasks->unfinishedCount() == 0
                && service->commitWorker()->waitingCount() == 0;
            quietRounds = idle ? quietRounds + 1 : 0;
            return quietRounds >= 2;
        },
        tovratest::scaledMs(30000));
}

// What the signed-in device does by itself has ended (see pipelineQuiet), and no send is in
// progress: a device that signs out while its sends, profile fetches or validations still run
// loses them, or they run on with the next device's session and database.
inline bool deviceSettled(TovraMessageService *service)
{
    if (!pipelineQuiet(service))
        return false;
    runOn(service->sendWorker(), [] {});
    TovraTaskService *tasks = runtimeTaskService();
    return tovratest::waitUntil(
        [tasks] {
            return TovraSendContext::pendingSendRequests().isEmpty()
                && tasks->unfinishedCount() == 0;
        },
        20000);
}

// The message service as far as file messages need it: a send goes to the send worker.
class SendWorkerMessageApi : public TovraMessageApi
{
public:
    explicit SendWorkerMessageApi(tovratest::World &world)
        : m_world(world)
    { }
    TovraMessageService *messageService() override { return nullptr; }
    bool login() override { return false; }
    bool logout(int) override { return false; }
    bool resetNetwork() override { return false; }
    bool messageCheck(int) override { return false; }
    bool commitMessage(int, TovraCore::TovraInbox *, TovraUserValidateUpdate *) override
    {
        return false;
    }
    int downloadMessages(const QList<TovraCore::TovraMessage *> &) override { return 0; }
    bool sendMessage(TovraSendContext *context, bool deleteWhenDone) override
    {
        m_world.queue(context, deleteWhenDone);
        return true;
    }
    QPointer<TovraSendContext> sendCallControlMessage(
        TovraSendContext *, const std::function<void()> &, const std::function<void()> &) override
    {
        return nullptr;
    }
    bool dispatchToSubscribers(TovraCore::TovraMessage *) override { return false; }

private:
    tovratest::World &m_world;
};

// Posts a request through the runtime and waits for its one completion.
template <class Context> bool runThroughRuntime(Context *context)
{
    QSignalSpy done(context, &Context::signalRequestCompleted);
    if (!runtimePostRequest(context, false, 0))
        return false;
    return tovratest::waitUntil([&] { return done.count() > 0; }, 15000) && done.count() == 1;
}

// Checks, validates the senders of, downloads and commits what the server holds for the signed-in
// device, without notifications; the messages that were saved.
inline std::vector<std::unique_ptr<TovraCore::TovraInbox>> receiveAllThroughRuntime()
{
    std::vector<std::unique_ptr<TovraCore::TovraInbox>> received;
    TovraMsgCheckContext check(1, SyncOnNormal);
    if (!runThroughRuntime(&check) || !check.succeeded())
        return received;
    for (TovraCore::TovraInbox *inbox : check.takeResults()) {
        std::unique_ptr<TovraCore::TovraInbox> owned(inbox);
        if (!inbox->getSenderUser())
            continue;
        TovraUserValidateUpdate sender({ inbox->getSenderUser() }, true, true, true, 0);
        if (!runThroughRuntime(&sender) || !sender.succeeded())
            continue;
        inbox->saveEnabled = false;
        inbox->notifyEnabled = false;
        TovraDownloadJobContext job(1, { inbox });
        job.messageDownloaded(inbox);
        TovraMsgDownloadContext download(inbox, &job, 0, SyncOnNormal);
        if (!runThroughRuntime(&download) || !download.succeeded() || job.decodedOk.load() != 1)
            continue;
        job.messageCommitted(inbox);
        if (job.saveCommitted())
            received.push_back(std::move(owned));
    }
    return received;
}

} // namespace TransportTest
