#pragma once

// The send road against the loopback deployment: Alice's signed-in session and encrypted database,
// the runtime with its task service (which runs the recipient validations), certificate pins for
// the deployment's test certificate, and the send worker on a thread of its own. Other accounts are
// made offline on the deployment; those that sign in upload one-time keys, so that their devices
// are handed out.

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
#include "support/TovraTestHosts.h"
#include "support/WorkerThreadLog.h"
#include "support/deployment/TovraLoopbackDeployment.h"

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
        30000);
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

class World
{
public:
    // Once per test program. configure may replace runtime answers before the runtime starts.
    bool setUp(
        const QString &program, const std::function<void(TovraTestRuntimeHost &)> &configure = {})
    {
        tovratest::logWorkerThreadsDirectly();
        QStandardPaths::setTestModeEnabled(true);
        if (!m_dir.isValid() || !m_runtimeRoot.isValid())
            return false;
        runtimeSetupDirectories(m_dir.path());
        serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value
        certificate = makeTestCertificate(QStringLiteral("localhost"), true);
        if (!certificate.isValid())
            return false;
        deployment = std::make_unique<TovraLoopbackDeployment>(certificate);
        if (!deployment->start())
            return false;
        if (!deployment->createAccount(
                QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a1"), &alice))
            return false;
        int status = 0;
        m_aliceSession = deployment->accounts().signIn(alice, &status);
        if (!m_aliceSession || !uploadKeys(m_aliceSession, alice.appId, 64))
            return false;

        TovraTestHosts &hosts = TovraTestHosts::shared();
        hosts.api.setOnline(true);
        // The session's app id ("json_id"): the device signed in last.
        activeAppId = alice.appId;
        hosts.api.on_sessionAppId = [this] { return activeAppId; };
        hosts.model.on_appClockNow = [this] { return clockNow; };
        hosts.model.on_maxMessageTTL = [] { return 0; };
        hosts.model.on_maxMessageBOR = [] { return 0; };
        hosts.model.on_contactBackupNeeded = [] {};
        hosts.model.on_clearContactBackupNeeded = [] {};
        hosts.model.on_defaultLifetime = [](qint32 *lifetime) {
            *lifetime = 86400;
            return true;
        };
        // Only the task service: it runs the recipient validations.
        TovraTestRuntimeHost &runtime = hosts.runtime;
        runtime.on_createSwitchboardService = [] { return nullptr; };
        runtime.on_createMessageService
            = [this] { return messageFactory ? messageFactory() : nullptr; };
        runtime.on_createFileTransferService = [] { return nullptr; };
        runtime.on_createDatabaseService = [] { return nullptr; };
        runtime.on_createEnvironmentMgr = [] { return nullptr; };
        runtime.on_setProductType = [](int) {};
        if (configure)
            configure(runtime);
        static QByteArray name = program.toUtf8();
        static char *argv[] = { name.data(), nullptr };
        runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
            deployment->apiBaseUrl(), QString(), true, 0, m_runtimeRoot.path(), 1);
        if (!runtimeStarted())
            return false;
        setDefaultBaseUrls(deployment->apiBaseUrl(), QString());
        environment = std::make_unique<EnvironmentMgr>();
        environment->setPinnedCertificates({ certificate.certificate });
        useAlice();
        if (!openDatabase() || !runtimeTaskServiceLogin())
            return false;

        worker = new TovraMessageSendThread;
        worker->setEnvironment(environment.get());
        worker->moveToWorkerThread(&workerThread);
        workerThread.start();
        return true;
    }

    void tearDown()
    {
        workerThread.quit();
        workerThread.wait();
        worker = nullptr;
        runtimeShutdown();
        TovraDBAdapter::closeDatabase();
        environment.reset();
        TovraTestHosts::shared().reset();
        setActiveSessionContext(nullptr);
        for (TovraSessionCtx *session : qAsConst(m_otherSessions))
            logoutActiveSession(session);
        logoutActiveSession(m_aliceSession);
        deployment.reset();
    }

    // The session of a device added with keys; null for others.
    TovraSessionCtx *session(const QString &appId) const { return m_otherSessions.value(appId); }

    // Rows of "SELECT count(*) FROM <from>" with the bound values.
    static int count(const QString &from, const QVariantList &values)
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (!query.prepare(QStringLiteral("SELECT count(*) FROM ") + from))
            return -1;
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    // Alice's session as the active one (the core layer's own is the one opened last).
    void useAlice()
    {
        setActiveSessionContext(m_aliceSession);
        activeAppId = alice.appId;
    }

    bool openDatabase()
    {
        TovraDBAdapter::closeDatabase();
        QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
        StoreTest::RecordingListener listener;
        bool lockFailed = false;
        return TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener)
            && TovraUser::getSelfUser();
    }

    // A further account (or device of one, when the user exists). withKeys: the device signs in
    // and uploads one-time keys, so validations hand it out; without, it has no device to send to.
    bool addDevice(const QString &user, const QString &sid, bool withKeys, DeviceAccount *out)
    {
        const QString password = QStringLiteral("pw-") + user;
        const bool made = deployment->accounts().devices(user).isEmpty()
            ? deployment->createAccount(user, password, sid, out)
            : deployment->addDevice(user, password, sid, out);
        if (!made)
            return false;
        if (withKeys) {
            int status = 0;
            TovraSessionCtx *session = deployment->accounts().signIn(*out, &status);
            if (!session)
                return false;
            m_otherSessions.insert(out->appId, session);
            if (!uploadKeys(session, out->appId, 64))
                return false;
            m_accounts.insert(out->appId, *out);
            // The core layer reads some answers with the session opened last: Alice's again.
            return signInAgain(alice.appId) != nullptr;
        }
        return true;
    }

    // A fresh session of the device (Alice or one added with keys), now the active one.
    TovraSessionCtx *signInAgain(const QString &appId)
    {
        const DeviceAccount account = appId == alice.appId ? alice : m_accounts.value(appId);
        int status = 0;
        TovraSessionCtx *session = deployment->accounts().signIn(account, &status);
        if (!session)
            return nullptr;
        TovraSessionCtx *&slot = appId == alice.appId ? m_aliceSession : m_otherSessions[appId];
        std::swap(slot, session);
        setActiveSessionContext(slot);
        activeAppId = appId;
        logoutActiveSession(session);
        return slot;
    }

    // One-time keys, then a fallback key that is handed out once they are used up. The private
    // halves are kept for the device's database (storeKeys).
    bool uploadKeys(TovraSessionCtx *session, const QString &appId, int count)
    {
        for (const bool fallback : { false, true }) {
            int status = 0;
            CFNumberRef number = cfNumberFromInt(fallback ? 1 : count);
            CFNumberRef now = cfNumberFromLongLong(clockNow);
            TovraKeygenReceipt *receipt
                = activeSessionGenerateEcKeys(session, number, fallback, now, &status);
            CFRelease(number);
            CFRelease(now);
            if (!receipt)
                return false;
            for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
                const auto *pair = static_cast<const TovraKeyPairRecord *>(
                    CFArrayGetValueAtIndex(receipt->keyPairs, i));
                m_keys[appId].append(
                    { qint32(pair->identifier), cfDataToQByteArray(pair->privateKey, false),
                        cfDataToQByteArray(pair->publicKey, false) });
            }
            const bool accepted = deployment->accounts().acceptKeyUpload(
                appId, cfStringToQString(receipt->uploadText, false));
            freeKeygenReceipt(receipt);
            if (!accepted)
                return false;
        }
        return true;
    }

    // The device's key pairs into the open database, so that it can open what it receives.
    bool storeKeys(const QString &appId)
    {
        for (const Key &k : m_keys.value(appId)) {
            TovraCore::TovraKeyPair pair(false, 0, k.id, k.priv, k.pub, 0);
            if (!pair.save())
                return false;
        }
        return true;
    }

    // Alice's record of another user, as a contact.
    static TovraUser *contact(const QString &name)
    {
        int status = 0;
        return TovraUser::createUserWithUsername(name, &status);
    }

    static TovraConvo *conversation(
        const QList<TovraUser *> &members, qint32 type, qint32 lifetime = 0)
    {
        static int groups = 0;
        // Group ids are the creator's choice.
        const QString vGroupID = type == TovraConvo::Group
            ? QStringLiteral("G%1").arg(++groups, 31, 10, QLatin1Char('0'))
            : TovraConvo::computeVGroupID(members, type);
        if (TovraConvo *existing = TovraConvo::findConvo(vGroupID))
            return existing;
        return new TovraConvo(vGroupID, QStringLiteral("talk"), members, lifetime, type, false, 0);
    }

    bool login()
    {
        QSignalSpy state(worker, &TovraWorkerBase::loginStateReported);
        QMetaObject::invokeMethod(worker, [w = worker] { w->slotLogin(); });
        return tovratest::waitUntil(
            [&] { return worker->loginState() == TovraWorkerBase::LoggedIn; }, 10000);
    }

    void logout()
    {
        runOn(worker, [w = worker] { w->slotLogout(1); });
    }

    // Hands the send to the worker as the message service would (queued).
    void queue(TovraSendContext *context, bool autoDelete = false)
    {
        context->autoDelete = autoDelete;
        QMetaObject::invokeMethod(
            worker, [w = worker, context] { w->slotMessageSendRequest(context); });
    }

    // Everything the worker had queued has run.
    void flushWorker()
    {
        runOn(worker, [] {});
    }

    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &request : deployment->requests())
            n += request.path == QByteArray(TovraLoopbackDeployment::kApiPath) + path ? 1 : 0;
        return n;
    }

    // Set before setUp: the message component the runtime gets (none by default).
    std::function<TovraMessageApi *()> messageFactory;
    TestCertificate certificate;
    std::unique_ptr<TovraLoopbackDeployment> deployment;
    std::unique_ptr<EnvironmentMgr> environment;
    DeviceAccount alice;
    qint64 clockNow = 1800000000;
    QString activeAppId;
    QThread workerThread;
    TovraMessageSendThread *worker = nullptr; // deleted when its thread ends

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeRoot;
    TovraSessionCtx *m_aliceSession = nullptr;
    QHash<QString, TovraSessionCtx *> m_otherSessions; // by app id
    struct Key
    {
        qint32 id;
        QByteArray priv, pub;
    };
    QHash<QString, QList<Key>> m_keys; // by app id
    QHash<QString, DeviceAccount> m_accounts; // devices added with keys, by app id
};

// The message service as far as file messages need it: a send goes to the send worker.
class SendWorkerMessageApi : public TovraMessageApi
{
public:
    explicit SendWorkerMessageApi(World &world)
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
    World &m_world;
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
