// The one wiring of the lower libraries: the program's set is complete, and a set missing a host
// fails the start-up check by the host's name.

#include "app/wiring/TovraHosts.h"
#include "app/wiring/TovraWiring.h"
#include "core/model/TovraModelHost.h"

#include <QtTest>

class tst_TovraWiring : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void programSetInstallsEveryHost();
    void missingHostFailsByName_data();
    void missingHostFailsByName();
    void withoutSessionTheModelSeesNoAccount();
};

void tst_TovraWiring::cleanup()
{
    installHosts(TovraHostSet());
}

void tst_TovraWiring::programSetInstallsEveryHost()
{
    installHosts(TovraHostSet());
    QCOMPARE(missingHosts(),
        (QStringList { "TovraRuntimeHost", "TovraStoreHost", "TovraModelHost", "TovraApiHost" }));

    installHosts();
    const TovraHostSet program = programHosts();
    QVERIFY(program.runtime && program.store && program.model && program.api);
    QCOMPARE(TovraRuntimeHost::current(), program.runtime);
    QCOMPARE(TovraStoreHost::current(), program.store);
    QCOMPARE(TovraModelHost::current(), program.model);
    QCOMPARE(TovraApiHost::current(), program.api);
    QString error = QStringLiteral("untouched");
    QVERIFY(verifyHosts(&error));
    QCOMPARE(error, QStringLiteral("untouched"));
}

void tst_TovraWiring::missingHostFailsByName_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("name");
    QTest::newRow("runtime") << 0 << "TovraRuntimeHost";
    QTest::newRow("store") << 1 << "TovraStoreHost";
    QTest::newRow("model") << 2 << "TovraModelHost";
    QTest::newRow("api") << 3 << "TovraApiHost";
}

void tst_TovraWiring::missingHostFailsByName()
{
    QFETCH(int, left);
    QFETCH(QString, name);
    TovraHostSet hosts = programHosts();
    switch (left) {
    case 0:
        hosts.runtime = nullptr;
        break;
    case 1:
        hosts.store = nullptr;
        break;
    case 2:
        hosts.model = nullptr;
        break;
    default:
        hosts.api = nullptr;
        break;
    }
    installHosts(hosts);
    QCOMPARE(missingHosts(), QStringList { name });
    QString error;
    QVERIFY(!verifyHosts(&error));
    QCOMPARE(error, QStringLiteral("Host not installed: ") + name);
}

void tst_TovraWiring::withoutSessionTheModelSeesNoAccount()
{
    installHosts();
    // What only the tests wired before: the account of the key pairs and of the contact manager
    // and its backup version now come from the program's host; with no session there is none.
    QCOMPARE(TovraModel::account(), nullptr);
    QCOMPARE(TovraModel::accountBackupVersion(), -1);
    QCOMPARE(TovraModel::appClockNow(), qint64(-1));
    qint32 lifetime = 7;
    QVERIFY(!TovraModel::defaultLifetime(&lifetime));
    TovraModel::markContactBackupNeeded(); // no contact manager: nothing to mark, no crash
    QVERIFY(!modelHost()->postContactBackup(nullptr));
}

QTEST_GUILESS_MAIN(tst_TovraWiring)
#include "tst_TovraWiring.moc"
