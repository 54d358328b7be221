// The account events of the push road end to end: the loopback deployment's switchboard pushes a
// directory update, a contact backup (carrying the backup, or empty so that the device fetches it)
// and a network update to Alice's signed-in device; each starts its request on the runtime's task
// service against the deployment, the store changes, and what the front end listens to is heard
// once.

#include "TransportTestSupport.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraSwitchboardService.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"

#include <QBuffer>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace TransportTest;
using tovratest::World;

namespace {

// Counts the user list's change announcements of one user (by id: a user made again is another
// record) on the test's thread; the list announces from the thread that saved the user.
class ChangeTally : public QObject
{
public:
    explicit ChangeTally(const QString &userIdHash)
    {
        connect(
            tovraUserList(), &TovraNotifyList::changedItem, this,
            [this, userIdHash](TovraDBObject *item) {
                auto *user = dynamic_cast<TovraUser *>(item);
                if (user && user->userIdHash() == userIdHash)
                    ++count;
            },
            Qt::QueuedConnection);
    }
    int count = 0;
};

QString pngText()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

class tst_TovraSwitchboardFrames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void directoryUpdateRefreshesKnownProfiles();
    void contactBackupAddsTheAccountsContacts_data();
    void contactBackupAddsTheAccountsContacts();
    void networkUpdateStoresTheNetwork_data();
    void networkUpdateStoresTheNetwork();
    // Last: the switchboard goes.
    void networkRequestInFlightIsFreedWhenTheWorkerGoes();

private:
    bool openProgramSession();
    // The runs the frames started on the task service have ended.
    static bool tasksIdle();
    // Every frame pushed before has been handled by the switchboard (it takes frames in order),
    // and what it announced meanwhile has reached this thread.
    bool framesTaken();
    TovraCore::TovraAccount *account() const { return m_session ? m_session->account() : nullptr; }
    TovraCore::TovraContactMan *contactMan() const
    {
        return m_session ? m_session->contactMan() : nullptr;
    }

    World m_world;
    TovraCore::TovraSession *m_session = nullptr; // deleted by closeSession
    std::unique_ptr<TovraSwitchboardService> m_switchboard;
};

void tst_TovraSwitchboardFrames::initTestCase()
{
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraSwitchboardFrames")));
    DeviceAccount bob, carol;
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), false, &bob));
    QVERIFY(m_world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), false, &carol));
    m_world.deployment->accountSecurity().addNetwork({ QStringLiteral("net-1"),
        QStringLiteral("Acme"), 7, pngText(), { QStringLiteral("boss@acme.example") } });
    QVERIFY(openProgramSession());

    TovraSwitchboardTimings timings;
    timings.loginTimeoutMs = 5000;
    m_switchboard = std::make_unique<TovraSwitchboardService>(timings);
    QSignalSpy state(m_switchboard.get(), &TovraSwitchboardService::signalState);
    const QString token = m_world.deployment->switchboard().switchboardToken(m_world.alice.appId);
    QVERIFY(!token.isEmpty());
    QVERIFY(m_switchboard->login(m_world.deployment->switchboardAddress(), QStringLiteral("alice"),
        m_world.alice.appId, token, QStringLiteral("0"), false));
    QVERIFY(state.wait(15000));
    QCOMPARE(state.last().at(0).value<TovraServiceState>(), ServiceLoggedIn);
}

void tst_TovraSwitchboardFrames::cleanupTestCase()
{
    m_switchboard.reset();
    QVERIFY(tasksIdle());
    if (TovraCore::TovraSession::activeSession())
        TovraCore::TovraSession::closeSession(true);
    m_world.tearDown();
}

bool tst_TovraSwitchboardFrames::openProgramSession()
{
    // The device's key file and settings, then the program's session object, signed in over the
    // wire: the requests the frames start read the account and the contact manager from it.
    if (!m_world.writeDeviceFiles(m_world.alice))
        return false;
    setActiveSessionContext(nullptr); // the world's handle is not the session's to end
    m_session = m_world.openProgramSession(m_world.alice);
    return m_session && tasksIdle();
}

bool tst_TovraSwitchboardFrames::framesTaken()
{
    QSignalSpy alert(m_switchboard.get(), &TovraSwitchboardService::signalPushNotification);
    SwitchboardMessage message;
    message.mutable_alert()->set_text("taken");
    QByteArray plain;
    if (!TovraWire::toByteArray(message, &plain))
        return false;
    m_world.deployment->switchboard().pushFrame(m_world.alice.appId, plain);
    return alert.wait(15000);
}

bool tst_TovraSwitchboardFrames::tasksIdle()
{
    TovraTaskService *tasks = runtimeTaskService();
    return tasks && QTest::qWaitFor([tasks] { return tasks->unfinishedCount() == 0; }, 20000);
}

void tst_TovraSwitchboardFrames::directoryUpdateRefreshesKnownProfiles()
{
    tovratest::UserProfile profile;
    profile.firstName = QStringLiteral("Robert");
    profile.modified = 1700000100;
    m_world.deployment->accounts().setProfile(QStringLiteral("bob"), profile);
    TovraUser *bob = m_world.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    QVERIFY(bob->firstName.isEmpty());
    ChangeTally changes(bob->userIdHash());
    const int asked = m_world.requestsTo("/getUserProfile.php");

    m_world.deployment->switchboard().pushDirectoryUpdate(m_world.alice.appId);
    // Stored, and announced to the user list's views.
    QTRY_COMPARE_WITH_TIMEOUT(World::count(QStringLiteral("Tovra_User WHERE userIDHash = ? AND "
                                                          "firstName = ?"),
                                  { bob->userIdHash(), QStringLiteral("Robert") }),
        1, 20000);
    // The refresh announced what it changed before its run ended.
    QVERIFY(tasksIdle());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(changes.count, 1);
    QCOMPARE(bob->firstName, QStringLiteral("Robert"));
    QVERIFY(m_world.requestsTo("/getUserProfile.php") > asked);
}

void tst_TovraSwitchboardFrames::contactBackupAddsTheAccountsContacts_data()
{
    QTest::addColumn<bool>("withData");
    QTest::newRow("backup carried by the frame") << true;
    QTest::newRow("empty frame: fetched from the server") << false;
}

void tst_TovraSwitchboardFrames::contactBackupAddsTheAccountsContacts()
{
    QFETCH(bool, withData);
    const QString custom = QStringLiteral("Caz %1").arg(withData);
    TovraUser *carol = m_world.knownUser(QStringLiteral("carol"));
    QVERIFY(carol);
    carol->isStarred = true;
    carol->userCustomName = custom;
    carol->dirty = true;
    carol->save();
    // Another device of the account added Carol and left its backup on the server; this device
    // does not know her, and its list is older than that backup.
    QVERIFY(contactMan()->markBackupNeeded());
    TovraContactBackupContext upload;
    QVERIFY(runThroughRuntime(&upload));
    QVERIFY2(upload.succeeded(), qPrintable(upload.errorText));
    QVERIFY(tasksIdle());
    const QString carolId = carol->userIdHash();
    carol->removeRecord();
    // Taken out of the list, the record is the test's to give up.
    carol->reap();
    QVERIFY(!TovraUser::findInList(carolId));
    account()->bVersion = qint32(m_world.clockNow - 10);

    ChangeTally changes(carolId);
    QObject listener;
    int restored = 0;
    connect(
        contactMan(), &TovraCore::TovraContactMan::signalContactRestoreComplete, &listener,
        [&restored] { ++restored; }, Qt::QueuedConnection);
    const int fetched = m_world.requestsTo("/getContacts.php");
    m_world.deployment->switchboard().pushContactBackup(m_world.alice.appId, withData);

    QTRY_COMPARE_WITH_TIMEOUT(World::count(QStringLiteral("Tovra_User WHERE userIDHash = ? AND "
                                                          "isStarred = 1 AND userCustomName = ?"),
                                  { carolId, custom }),
        1, 20000);
    if (withData) {
        // Restored from the frame itself, before the switchboard took the next frame.
        QVERIFY(framesTaken());
    } else {
        // Fetched from the server; the contact manager tells its listeners once it is done.
        QVERIFY(tasksIdle());
        QTRY_COMPARE(restored, 1);
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(changes.count, 1);
    QCOMPARE(restored, withData ? 0 : 1);
    QCOMPARE(m_world.requestsTo("/getContacts.php") - fetched, withData ? 0 : 1);
    QCOMPARE(account()->bVersion, qint32(m_world.clockNow));
    QVERIFY(!account()->needsBackup);
}

void tst_TovraSwitchboardFrames::networkUpdateStoresTheNetwork_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("answered") << false;
    QTest::newRow("refused") << true;
}

void tst_TovraSwitchboardFrames::networkUpdateStoresTheNetwork()
{
    QFETCH(bool, refused);
    m_world.deployment->accountSecurity().setNetworkOf(
        QStringLiteral("alice"), QStringLiteral("net-1"));
    TovraCore::TovraAccount *acc = account();
    acc->networkId = QStringLiteral("net-1");
    acc->networkName.clear();
    acc->networkAdminEmail.clear();
    acc->networkVersion = -1;
    acc->networkImage.reset();

    QMutex mutex;
    QPointer<TovraRequestContext> request;
    std::atomic<int> started { 0 };
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    const auto unhook = qScopeGuard([&api] { api.on_handleRequest = nullptr; });
    api.on_handleRequest = [&](TovraTaskThread *worker, TovraRequestContext *context) {
        if (qobject_cast<TovraNetworkInfoGetContext *>(context)) {
            {
                QMutexLocker lock(&mutex);
                request = context;
            }
            started.fetch_add(1);
            if (refused) {
                context->abort(QStringLiteral("refused by the test"));
                return true;
            }
        }
        return api.TovraProgramApiHost::handleRequest(worker, context);
    };
    QSignalSpy updated(m_switchboard.get(), &TovraSwitchboardService::signalNetworkInfoUpdate);
    m_world.deployment->switchboard().pushNetworkUpdate(m_world.alice.appId);

    QTRY_COMPARE_WITH_TIMEOUT(started.load(), 1, 15000);
    // The worker heard the end of the request and let it go: whatever it told the service is on
    // its way to this thread by then.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker lock(&mutex);
            return request.isNull();
        }(),
        15000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(updated.count(), refused ? 0 : 1);
    QCOMPARE(started.load(), 1);
    if (refused) {
        QVERIFY(acc->networkName.isEmpty());
        QCOMPARE(acc->networkVersion, -1);
        return;
    }
    QCOMPARE(acc->networkName, QStringLiteral("Acme"));
    QCOMPARE(acc->networkAdminEmail, QStringLiteral("boss@acme.example"));
    QCOMPARE(acc->networkVersion, 7);
    QVERIFY(acc->networkImage && !acc->networkImage->isNull());
}

void tst_TovraSwitchboardFrames::networkRequestInFlightIsFreedWhenTheWorkerGoes()
{
    QMutex mutex;
    QPointer<TovraRequestContext> request;
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    const auto unhook = qScopeGuard([&api] { api.on_handleRequest = nullptr; });
    // Held unanswered until the worker has gone.
    api.on_handleRequest = [&](TovraTaskThread *worker, TovraRequestContext *context) {
        if (!qobject_cast<TovraNetworkInfoGetContext *>(context))
            return api.TovraProgramApiHost::handleRequest(worker, context);
        QMutexLocker lock(&mutex);
        request = context;
        return true;
    };
    m_world.deployment->switchboard().pushNetworkUpdate(m_world.alice.appId);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker lock(&mutex);
            return !request.isNull();
        }(),
        15000);
    m_switchboard.reset();
    {
        QMutexLocker lock(&mutex);
        QVERIFY(request);
        QVERIFY(!request->isFinished());
        request->abort(QStringLiteral("answered by the test"));
    }
    // Nobody but the worker held it: it is freed all the same.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker lock(&mutex);
            return request.isNull();
        }(),
        15000);
}

QTEST_MAIN(tst_TovraSwitchboardFrames)
#include "tst_TovraSwitchboardFrames.moc"
