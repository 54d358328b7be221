// What the program's store host answers from the runtime's environment manager: the legacy
// download setting, and the stored user settings applied when the database opens.

#include "core/api/EnvironmentMgr.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraStoreHost.h"
#include "support/TovraTestHosts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// The runtime and its environment manager are started once and shared by all tests here. Between
// tests just the database is reopened and the manager reset, so state that a reset keeps must be
// cleared by hand.
class tst_EnvironmentMgrHosts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void legacyDownloadFollowsTheManager();
    void storedSettingsAppliedWithoutRewrite_data();
    void storedSettingsAppliedWithoutRewrite();

private:
    ModelTest::Fixture m_fixture;
    // A member rather than a local, so the directory outlasts the runtime that is shut down in
    // cleanupTestCase.
    QTemporaryDir m_runtimeRoot;
};

void tst_EnvironmentMgrHosts::initTestCase()
{
    // The runtime with the program's environment manager and task service.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_setProductType = [](int) {};
    // Static storage keeps the argument text alive after this function returns. The array ends in
    // a null pointer as main's does, and the count of 1 leaves that out.
    static QByteArray program("tst_EnvironmentMgrHosts");
    static char *argv[] = { program.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeEnvironmentMgr());
    QVERIFY(m_fixture.setUp());
}

void tst_EnvironmentMgrHosts::cleanupTestCase()
{
    // Undone in reverse order of the set-up: the fixture goes while the runtime is still up.
    m_fixture.tearDown();
    runtimeShutdown();
}

void tst_EnvironmentMgrHosts::init()
{
    QVERIFY(m_fixture.openDatabase());
    runtimeEnvironmentMgr()->reset();
    runtimeEnvironmentMgr()->setLegacyDownload(false); // a reset keeps it
}

void tst_EnvironmentMgrHosts::cleanup()
{
    runtimeEnvironmentMgr()->reset();
    m_fixture.closeDatabase();
}

void tst_EnvironmentMgrHosts::legacyDownloadFollowsTheManager()
{
    TovraStoreHost *host = TovraStoreHost::current();
    QVERIFY(host);
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    QVERIFY(!host->legacyDownload());
    QVERIFY(environment->applyUserSettings({ { "legacyDownload", true } }, false));
    // The host pointer is fetched once and asked again after each change, so its answer has to
    // follow the manager and not a value taken earlier.
    QVERIFY(host->legacyDownload());
    QVERIFY(environment->applyUserSettings({ { "legacyDownload", false } }, false));
    QVERIFY(!host->legacyDownload());
}

void tst_EnvironmentMgrHosts::storedSettingsAppliedWithoutRewrite_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("applied");
    QTest::newRow("stored copy") << QJsonDocument(
        QJsonObject { { "permmod", 9 }, { "userNameRules", "^[a-z]*$" },
            { "legacyDownload",
                true } }).toJson()
                                 << true;
    QTest::newRow("nothing stored") << QByteArray() << false;
    // Cut off in the middle of the object, so it does not parse. It must behave like an empty
    // entry and leave the reset values standing.
    QTest::newRow("damaged") << QByteArray("{\"permmod\":") << false;
}

void tst_EnvironmentMgrHosts::storedSettingsAppliedWithoutRewrite()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, applied);
    TovraCore::TovraAccount account(QByteArray("alice"), QByteArray("app"), QByteArray("rk"),
        QByteArray("root"), QByteArray("epk"), 0, QByteArray("usk"), QByteArray(), -1);
    account.envJson = stored;
    account.save();
    // The first row of the newly opened database gets id 1, which the last check uses to read it
    // back.
    QCOMPARE(account.id, 1);

    // The database was just opened: no session account yet, so the row is read.
    TovraStoreHost::current()->applyStoredUserSettings();
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // The stamp is the permmod value of the stored settings, 9 here, and stays 0 when nothing
    // could be applied.
    QCOMPARE(environment->userSettingsStamp(), applied ? 9u : 0u);
    QCOMPARE(environment->legacyDownload(), applied);
    QCOMPARE(environment->userNameRules(),
        applied ? QStringLiteral("^[a-z]*$") : QStringLiteral("^[a-zA-Z0-9]*$"));
    // Reads the row afresh and compares bytes, so the damaged text too must still be there
    // unchanged.
    QCOMPARE(TovraCore::TovraAccount(1).envJson, stored); // applied, not stored again
}

QTEST_GUILESS_MAIN(tst_EnvironmentMgrHosts)
#include "tst_EnvironmentMgrHosts.moc"
