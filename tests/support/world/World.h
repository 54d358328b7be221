#pragma once

// The signed-in world of the tests against the loopback deployment: a data folder, the test
// certificate, the deployment with its accounts and devices, and a signed-in process on top.
// Four shapes of process, built by one of the four set-ups:
// - setUpSignedIn: Alice's device files on this machine; before each test open() makes a new
//   database from her key file, a task service of the world's own and the program's session object
//   signed in over the wire; close() ends them.
// - setUpRuntime: the runtime with its task service only (and the message component
//   messageFactory makes), Alice's core session with one-time keys, a database under the test key
//   and the send worker on a thread of its own. Devices added with keys can take turns as the
//   signed-in one (signInAgain).
// - setUpProgram: the program's runtime with all its services, for the application controller.
// - setUpBareServer: Alice's device files and key pool, and Bob who writes to her, with the program
//   pointed at a bare HTTP server (http) that answers only what a test sets. The program's session
//   object is open but not signed in over the wire: its core session is the one the deployment's
//   accounts signed in, so the replies sealed for Alice (sealed), deliveries included, open.
//   Before each test openDatabase() and storeKeys(alice.appId); closeDatabase() after.
// Either of the first two can open the program's session object for a device (openProgramSession).
// Lives on the test's thread; one world per test program (the session, the store and the runtime
// are process-wide).

// What a test in the world works with comes along: the session and its account, the store, the
// directories and endpoints, the hosts.
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskService.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraSchema.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"
#include "support/TovraTestHosts.h"
#include "support/WorkerThreadLog.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVariantList>

#include <functional>
#include <memory>

class TovraMessageSendThread;
class TovraSendContext;

namespace ModelTest {
struct SentMessage; // core/model/ModelTestSupport.h
}

namespace tovratest {

class World
{
public:
    World();
    ~World();
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // Once per test program: Alice ("pw-alice", this machine's SID) and the other accounts on the
    // deployment, her device files here.
    bool setUpSignedIn(const QStringList &others = {});
    // Before each test (signed-in shape): a new database, the world's task service logged in and
    // Alice's session signed in.
    bool open();
    void close();
    // Posts the context to the world's task service and waits for its one completion signal.
    template <typename Context> bool run(Context *context)
    {
        QSignalSpy spy(context, &Context::signalRequestCompleted);
        requestTasks()->postRequest(context, false, 0);
        if (!waitUntil([&spy] { return !spy.isEmpty(); }, 15000))
            return false;
        flushTasks();
        return spy.size() == 1;
    }
    // The user as the program knows it once validated: listed, with its signing key, saved.
    TovraCore::TovraUser *knownUser(const QString &name);

    // Once per test program: Alice ("pw-a", "sid-a1") with keys, the runtime and the send worker.
    // configure may replace runtime answers before the runtime starts.
    bool setUpRuntime(
        const QString &program, const std::function<void(TovraTestRuntimeHost &)> &configure = {});
    // Once per test program: the program's runtime with every service the program makes, the
    // deployment's registration key, and no account yet. configure may replace the hosts' answers
    // before the runtime starts.
    bool setUpProgram(
        const char *program, const std::function<void(TovraTestHosts &)> &configure = {});
    // Once per test program: the bare-server shape. tasks: the task service requests go through
    // (the runtime's, when the test started one); null makes one of the world's own.
    bool setUpBareServer(TovraTaskService *tasks = nullptr);
    void tearDown();

    // The device's key file and settings on this machine, as its sign-in leaves them.
    static bool writeDeviceFiles(const DeviceAccount &device, QString *databaseKey = nullptr);
    // The program's session object for the device, signed in over the wire through the world's
    // task service or, without one, the runtime's; null on failure. closeSession deletes it.
    TovraCore::TovraSession *openProgramSession(const DeviceAccount &device);
    // The program's account record of the device, as its sign-in stores it.
    static TovraCore::TovraAccount *newAccount(const DeviceAccount &device);
    // The program's session object for the device, not signed in; null when it did not open.
    static TovraCore::TovraSession *newProgramSession(const DeviceAccount &device);

    // The core session of a device added with keys; null for others.
    TovraSessionCtx *coreSession(const QString &appId) const
    {
        return m_otherSessions.value(appId);
    }
    // Alice's core session as the active one (the core layer's own is the one opened last).
    void useAlice();
    // A new database under the test key with Alice's own record.
    bool openDatabase();
    // The conversations off their list, then the database closed; the session stays.
    void closeDatabase();
    // A further account (or device of one, when the user exists). withKeys: the device signs in
    // and uploads one-time keys, so validations hand it out; without, it has no device to send to.
    bool addDevice(const QString &user, const QString &sid, bool withKeys, DeviceAccount *out);
    // A fresh core session of the device (Alice or one added with keys), now the active one.
    TovraSessionCtx *signInAgain(const QString &appId);
    // One-time keys, then a fallback key that is handed out once they are used up. The private
    // halves are kept for the device's database (storeKeys).
    bool uploadKeys(TovraSessionCtx *session, const QString &appId, int count);
    // The device's key pairs into the open database, so that it can open what it receives.
    bool storeKeys(const QString &appId);
    // The user as a validation brings it in: made by the core library from the name, with the
    // signing key and the devices the deployment lists. Null on failure.
    TovraCore::TovraUser *userWithDevices(const QString &name);
    // A text message the device (one with a core session of the world's) writes to the user, routed
    // by the deployment's accounts without opening it.
    ModelTest::SentMessage sendText(
        const DeviceAccount &from, const QString &to, const QString &text);
    // A reply body sealed for Alice's session.
    QByteArray sealed(const QJsonObject &reply) const
    {
        return deployment->accounts().sealReply(alice.appId, reply);
    }
    // Runs everything queued on the task service requests go through, then delivers what it sent
    // back.
    void flushTasks();

    // The send worker (runtime shape): signed in, signed out, handed a send as the message
    // service would (queued), and everything it had queued has run.
    bool login();
    void logout();
    void queue(TovraSendContext *context, bool autoDelete = false);
    void flushWorker();

    // Requests to the API path since the deployment started.
    int requestsTo(const QByteArray &path) const;
    // Requests to any path ending with path since the deployment started.
    int requestsEndingWith(const QByteArray &path) const;
    // The folder of the data files (the database, the key file, the device settings).
    QString dataRoot() const { return m_dir.path(); }
    // Rows of "SELECT count(*) FROM <from>" with the bound values.
    static int count(const QString &from, const QVariantList &values);
    // Alice's record of another user, as a contact.
    static TovraCore::TovraUser *contact(const QString &name);
    static TovraCore::TovraConvo *conversation(
        const QList<TovraCore::TovraUser *> &members, qint32 type, qint32 lifetime = 0);

    // Set before setUpRuntime: the message component the runtime gets (none by default).
    std::function<TovraMessageApi *()> messageFactory;
    TestCertificate certificate;
    std::unique_ptr<TovraLoopbackDeployment> deployment;
    std::unique_ptr<EnvironmentMgr> environment;
    std::unique_ptr<TovraTaskService> service; // the world's own, when the shape makes one
    TovraCore::TovraSession *session = nullptr; // deleted by closeSession
    DeviceAccount alice;
    DeviceAccount bob; // bare-server shape
    std::unique_ptr<LoopbackHttpServer> http; // bare-server shape
    qint64 clockNow = 1800000000;
    QString activeAppId; // the session's app id ("json_id"), runtime shape
    QThread workerThread;
    TovraMessageSendThread *worker = nullptr; // deleted when its thread ends

private:
    // The folder, the certificate and the deployment; logDirectly: workers' messages straight to
    // stderr (see WorkerThreadLog.h).
    bool start(bool logDirectly = true);

    TovraTaskService *m_tasks = nullptr; // requests go through it: service, or one given
    // A test may also make service itself, outside the set-ups.
    TovraTaskService *requestTasks() const { return m_tasks ? m_tasks : service.get(); }
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeRoot;
    QString m_databaseKey;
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

} // namespace tovratest
