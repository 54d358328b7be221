// The account record on an encrypted database.

#include "ModelTestSupport.h"
#include "core/model/TovraAccount.h"

#include <QtTest>

using TovraCore::TovraAccount;

// Saves accounts to a fresh database and reads them back, either through a second TovraAccount
// built from the id or with plain SQL, so that the row is judged and not just the object in
// memory. save() returns true for an insert alone: an update, a save with nothing changed and a
// failed insert return false. The tests therefore look at id, dirty or the row to tell these
// apart.
class tst_TovraAccount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init() { QVERIFY(m_fixture.openDatabase()); }
    void cleanup() { m_fixture.closeDatabase(); }

    void saveInsertsOnceThenUpdates();
    void roundTripKeepsEveryField();
    void emptyVerifyInfoAndAbsentImageKeepStoredValues();
    void setLastMsgId_data();
    void setLastMsgId();
    void setLastMsgIdOnUnsavedAccount();
    void failedSaveStaysDirty();
    void checkAccountRow_data();
    void checkAccountRow();
    void coreLibraryOperations();

private:
    ModelTest::Fixture m_fixture;
};

void tst_TovraAccount::saveInsertsOnceThenUpdates()
{
    TovraAccount account("alice", "app", "refresh", "root", "epriv", -5, "signing", "verify", -1);
    QVERIFY(account.dirty);
    QCOMPARE(account.lastAPID, qint64(-5));
    QVERIFY(account.save());
    QCOMPARE(account.id, 1);
    QVERIFY(!account.dirty);
    QVERIFY(!account.save()); // nothing changed: nothing written
    account.afSpeed = 7;
    // A plain field write does not set the flag; without this line save() would write nothing and
    // leave the old afSpeed in the row.
    account.dirty = true;
    QVERIFY(!account.save()); // an update
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT afSpeed FROM Tovra_Account WHERE _id = 1"))
                 .toInt(),
        7);
}

void tst_TovraAccount::roundTripKeepsEveryField()
{
    TovraAccount account("alice", "app", "refresh", "root", "epriv", 12, "signing", "verify", -1);
    // 2^40 here and 2^41 below do not fit in 32 bits, so a narrower bind or read would show.
    account.highE = Q_INT64_C(1) << 40;
    account.bootTime = Q_INT64_C(1) << 41;
    account.bVersion = 33;
    account.afEnable = false;
    account.networkName = QStringLiteral("Näetwork");
    account.networkVersion = 4;
    account.envJson = "{}";
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    account.networkImage = std::make_unique<QImage>(logo);
    QVERIFY(account.save());

    TovraAccount loaded(account.id);
    QCOMPARE(loaded.id, account.id);
    QCOMPARE(loaded.userName, QByteArray("alice"));
    QCOMPARE(loaded.highE, account.highE);
    QCOMPARE(loaded.bootTime, account.bootTime);
    QCOMPARE(loaded.lastAPID, qint64(12));
    QCOMPARE(loaded.bVersion, 33);
    QCOMPARE(loaded.afEnable, false);
    // Not set above: a saved account comes back with this flag on.
    QCOMPARE(loaded.ePrivateKeyMig, true);
    QCOMPARE(loaded.networkName, account.networkName);
    QCOMPARE(loaded.networkVersion, 4);
    QCOMPARE(loaded.verifyInfo, QByteArray("verify"));
    QVERIFY(loaded.networkImage);
    QCOMPARE(loaded.networkImage->size(), QSize(8, 8));

    TovraAccount missing(42);
    QCOMPARE(missing.id, -1);
    QCOMPARE(missing.bVersion, -1);
}

// Emptying verifyInfo and dropping the image does not erase them: the update leaves both stored
// values alone and a reload finds them.
void tst_TovraAccount::emptyVerifyInfoAndAbsentImageKeepStoredValues()
{
    TovraAccount account("alice", "app", "r", "k", "e", 1, "s", "verify", -1);
    account.networkImage = std::make_unique<QImage>(4, 4, QImage::Format_RGB32);
    account.networkImage->fill(Qt::blue);
    QVERIFY(account.save());
    account.verifyInfo.clear();
    account.networkImage.reset();
    account.dirty = true;
    account.save();
    TovraAccount loaded(account.id);
    QCOMPARE(loaded.verifyInfo, QByteArray("verify"));
    QVERIFY(loaded.networkImage);
}

// Zero is accepted whatever is stored. Other ids must be above the stored one: after 10, 11 is
// taken, while 10 and 3 are refused and 10 stays.
void tst_TovraAccount::setLastMsgId_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("given");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("zero resets") << qint64(500) << qint64(0) << true << qint64(0);
    QTest::newRow("zero again") << qint64(0) << qint64(0) << true << qint64(0);
    QTest::newRow("equal refused") << qint64(10) << qint64(10) << false << qint64(10);
    QTest::newRow("next accepted") << qint64(10) << qint64(11) << true << qint64(11);
    QTest::newRow("lower refused") << qint64(10) << qint64(3) << false << qint64(10);
}

void tst_TovraAccount::setLastMsgId()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, given);
    QFETCH(bool, accepted);
    QFETCH(qint64, expected);
    TovraAccount account("alice", "app", "r", "k", "e", 1, "s", "v", -1);
    QVERIFY(account.save());
    // The start value goes through the same rule, which takes 10 and 500 on a new account; for a
    // start of 0 the new account is left as it is.
    if (stored != 0)
        QVERIFY(account.setLastMsgId(stored));
    QCOMPARE(account.setLastMsgId(given), accepted);
    QCOMPARE(account.lastMsgId, expected);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT lastMsgId FROM Tovra_Account")).toLongLong(),
        expected);
}

// With no row to update the call returns false, yet the field takes the 7. A false result
// therefore does not mean an unchanged field, as it does for a refused id on a saved account.
void tst_TovraAccount::setLastMsgIdOnUnsavedAccount()
{
    TovraAccount account;
    QVERIFY(!account.setLastMsgId(7));
    QCOMPARE(account.lastMsgId, qint64(7));
}

void tst_TovraAccount::failedSaveStaysDirty()
{
    TovraAccount account("alice", "app", "r", "k", "e", 1, "s", "v", -1);
    // Makes the insert fail; openDatabase() builds a new database for the next test.
    QVERIFY(ModelTest::exec(QStringLiteral("DROP TABLE Tovra_Account")));
    QVERIFY(!account.save());
    // Without an id and still dirty, the account keeps its changes marked as unsaved.
    QCOMPARE(account.id, -1);
    QVERIFY(account.dirty);
}

// The row's id comes back when id 1 is the sole row; an empty table, another id or a second row
// gives -201.
void tst_TovraAccount::checkAccountRow_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QString() << -201;
    QTest::newRow("id 1") << QStringLiteral("1") << 1;
    QTest::newRow("id 2") << QStringLiteral("2") << -201;
    QTest::newRow("two rows") << QStringLiteral("1,2") << -201;
}

void tst_TovraAccount::checkAccountRow()
{
    QFETCH(QString, rows);
    QFETCH(int, expected);
    for (const QString &row : rows.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY(ModelTest::exec(
            QStringLiteral("INSERT INTO Tovra_Account (_id) VALUES (?)"), { row.toInt() }));
    QCOMPARE(TovraAccount::checkAccountRow(), expected);
}

void tst_TovraAccount::coreLibraryOperations()
{
    QVERIFY(decryptConfiguration(QStringLiteral("wrong"), "not a configuration").isEmpty());
    QVERIFY(createAuthHash(QStringLiteral("pw"), QStringLiteral("bad salt")).isEmpty());
    const QString hash
        = createAuthHash(QStringLiteral("pw"), QStringLiteral("abcdefghijklmnopqrstuv"));
    // $2y$ marks a bcrypt hash, whose salt is 22 characters; the salt passed above has 22, while
    // "bad salt" has 8.
    QVERIFY(hash.startsWith(QStringLiteral("$2y$")));
    QVERIFY(setServerKeys({}));
}

QTEST_GUILESS_MAIN(tst_TovraAccount)
#include "tst_TovraAccount.moc"
