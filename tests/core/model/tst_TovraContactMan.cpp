// The contact manager: backup bookkeeping, a refused backup that is sent again, restores only of a
// newer backup, and the completion slots on the manager's own thread.

#include "ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraUser.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using TovraCore::TovraAccount;
using TovraCore::TovraContactMan;
using TovraCore::TovraUser;

// Runs the contact manager with its two posting hooks replaced by counters, so nothing is posted
// and the tests see how often it wanted to. init() gives each test a new database, a saved account
// and the self user; the manager reaches that account through the account hook. An owed backup
// shows in two places, the manager's pending state and the needsBackup column, and the
// refused-backup test checks that both stay set until the server accepts the blob.
class tst_TovraContactMan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startContactBackupPostsOnlyWhenPending();
    void refusedBackupIsRetried();
    void restoreContactsIfNewer_data();
    void restoreContactsIfNewer();
    void completionSlotsDeleteTheContext();

private:
    TovraAccount *storedAccount() { return m_account.get(); }
    ModelTest::Fixture m_fixture;
    std::unique_ptr<TovraAccount> m_account;
    int m_backupsPosted = 0;
    int m_restoresPosted = 0;
};

void tst_TovraContactMan::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    TovraLayerModelHost &hooks = TovraLayerHosts::shared().model;
    // Looked up at call time, so it follows the new account that init() makes for the next test.
    hooks.on_account = [this] { return m_account.get(); };
    hooks.on_postContactBackup = [this](TovraContactMan *) { return ++m_backupsPosted > 0; };
    hooks.on_postContactRestore = [this](TovraContactMan *) { return ++m_restoresPosted > 0; };
}

void tst_TovraContactMan::cleanupTestCase()
{
    // The hosts are shared and the lambdas capture this, so they are taken out before the test
    // object goes away.
    TovraLayerModelHost &hooks = TovraLayerHosts::shared().model;
    hooks.on_account = nullptr;
    hooks.on_postContactBackup = nullptr;
    hooks.on_postContactRestore = nullptr;
    m_fixture.tearDown();
}

void tst_TovraContactMan::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_account = std::make_unique<TovraAccount>(
        "alice", "app", "refresh", "root", "epriv", 0, "signing", "verify", -1);
    QVERIFY(m_account->save());
    QVERIFY(TovraUser::getSelfUser());
    m_backupsPosted = m_restoresPosted = 0;
}

void tst_TovraContactMan::cleanup()
{
    m_account.reset();
    m_fixture.closeDatabase();
}

// Calls startContactBackup() three times: with nothing owed, after marking and after clearing. One
// post results.
void tst_TovraContactMan::startContactBackupPostsOnlyWhenPending()
{
    TovraContactMan man;
    man.startContactBackup();
    QCOMPARE(m_backupsPosted, 0);
    QVERIFY(man.markBackupNeeded());
    // A second account object loaded by id shows what was written to the row, not what m_account
    // holds in memory.
    QVERIFY(TovraAccount(m_account->id).needsBackup);
    man.startContactBackup();
    QCOMPARE(m_backupsPosted, 1);
    man.clearBackupNeeded();
    QVERIFY(!TovraAccount(m_account->id).needsBackup);
    man.startContactBackup();
    QCOMPARE(m_backupsPosted, 1);
}

void tst_TovraContactMan::refusedBackupIsRetried()
{
    int status = 0;
    QVERIFY(TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status));
    TovraContactMan man;
    QVERIFY(man.markBackupNeeded());
    QCOMPARE(
        man.countNonNetworkUsers(), 2); // the signed-in user counts, though the blob leaves it out
    const QByteArray blob = man.backupUploadData();
    QVERIFY(!blob.isEmpty());
    const QString request = man.backupRequestString(blob, man.countNonNetworkUsers());

    // The server refuses a blob that does not match the request: a result with an error code.
    int code = 0;
    // The extra byte makes the blob differ from the one the request was made for; the same request
    // with the right blob is accepted further down.
    auto refused = man.processBackupResult(
        m_fixture.server().handleBackup(m_fixture.alice.appId, request, blob + "x"), &code);
    QVERIFY(refused);
    QVERIFY(code != 0);
    QVERIFY(man.backupPending());
    QVERIFY(TovraAccount(m_account->id).needsBackup);
    man.startContactBackup();
    QCOMPARE(m_backupsPosted, 1); // sent again on the next tick

    // An unreadable reply gives no result and changes nothing.
    QVERIFY(!man.processBackupResult(QByteArray("garbage"), &code));
    QVERIFY(man.status() != 1);
    QVERIFY(man.backupPending());

    auto accepted = man.processBackupResult(
        m_fixture.server().handleBackup(m_fixture.alice.appId, request, blob), &code);
    QVERIFY(accepted);
    QCOMPARE(code, 0);
    QCOMPARE(man.status(), 1);
    QVERIFY(!man.backupPending());
    QVERIFY(!TovraAccount(m_account->id).needsBackup);
    // The new version is the fixture's clock value, 1700000000, which still fits an int.
    QCOMPARE(accepted->version, int(m_fixture.clockNow));
}

// Version -1 restores regardless. Otherwise the server's must be higher: 501 against 500 restores
// and drops the owed backup, while 500 and 10 do not restore and leave the pending state as it
// was.
void tst_TovraContactMan::restoreContactsIfNewer_data()
{
    QTest::addColumn<int>("localVersion");
    QTest::addColumn<bool>("needsBackup");
    QTest::addColumn<int>("serverVersion");
    QTest::addColumn<bool>("restores");
    QTest::addColumn<bool>("pendingAfter");
    QTest::newRow("unknown version always restores") << 500 << false << -1 << true << false;
    QTest::newRow("newer on the server") << 500 << true << 501 << true << false;
    QTest::newRow("same version, backup owed") << 500 << true << 500 << false << true;
    QTest::newRow("same version, nothing owed") << 500 << false << 500 << false << false;
    QTest::newRow("older on the server") << 500 << true << 10 << false << true;
}

void tst_TovraContactMan::restoreContactsIfNewer()
{
    QFETCH(int, localVersion);
    QFETCH(bool, needsBackup);
    QFETCH(int, serverVersion);
    QFETCH(bool, restores);
    QFETCH(bool, pendingAfter);
    m_account->bVersion = localVersion;
    m_account->needsBackup = needsBackup;
    m_account->dirty = true;
    // save() returns false for an update, so the result is not checked. It runs before the manager
    // is made, which then starts from these values.
    m_account->save();
    TovraContactMan man;
    QCOMPARE(man.restoreContactsIfNewer(serverVersion), restores);
    QCOMPARE(m_restoresPosted, restores ? 1 : 0);
    QCOMPARE(man.backupPending(), pendingAfter);
}

void tst_TovraContactMan::completionSlotsDeleteTheContext()
{
    TovraContactMan man;
    QSignalSpy done(&man, &TovraContactMan::signalContactBackupComplete);
    // QPointer turns null when the object is deleted, which is how the test sees that the handed
    // context was disposed of.
    QPointer<QObject> context = new QObject;
    context->moveToThread(man.thread());
    QObject *handed = context.data();
    // Queued, so the slot runs on the manager's thread and not directly in this call.
    QMetaObject::invokeMethod(
        &man, [&man, handed] { man.slotContactBackupComplete(handed); }, Qt::QueuedConnection);
    QVERIFY(done.wait());
    // The deletion may come after the signal, so this polls for it.
    QTRY_VERIFY(context.isNull());

    QSignalSpy profiles(&man, &TovraContactMan::signalGetProfile);
    man.emitGetProfile({ TovraUser::getSelfUser() });
    QCOMPARE(profiles.count(), 1);
    QCOMPARE(profiles.at(0).at(1).toBool(), false);
}

QTEST_GUILESS_MAIN(tst_TovraContactMan)
#include "tst_TovraContactMan.moc"
