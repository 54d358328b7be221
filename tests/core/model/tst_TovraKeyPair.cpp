// The message key pool on an encrypted database: storage with both halves, first use, fallback
// replacement, expiry, and refills through the core library's key generation.

#include "ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/runtime/TovraTime.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using TovraCore::TovraAccount;
using TovraCore::TovraKeyPair;
using TovraCore::TovraKeyPairFactory;

namespace {

// Wall clock in seconds that the runtime host reports during these tests. A free function has no
// captures, so the value lives at file scope, and init() resets it because tests move it. Expiries
// from markUsed and retireFallbackKey are checked against this clock, those from
// markKeysForExpiration against m_fixture.clockNow.
qint64 s_systemNow = 1700000000;
qint64 fixedSystemTime()
{
    return s_systemNow;
}

// The column name is spliced into the SQL because a placeholder binds values, not names. Nothing
// here chooses between duplicates, so callers use identifiers that have one row at that point.
QVariant columnOf(qint32 identifier, const QString &column)
{
    return ModelTest::scalar(
        QStringLiteral("SELECT %1 FROM Tovra_KeyPair WHERE identifier = ?").arg(column),
        { identifier });
}

// Returns a count, not a yes or no, because an identifier is not unique in the table: two pairs
// may share identifier 7 and differ in timestamp.
int rowsOf(qint32 identifier)
{
    return ModelTest::scalar(
        QStringLiteral("SELECT COUNT(*) FROM Tovra_KeyPair WHERE identifier = ?"), { identifier })
        .toInt();
}

// Stores pairs with consecutive identifiers: storeKeys(1, 25) writes 1 to 25, and a count of 0
// writes none. Both halves contain the identifier, so pairs can be told apart. dnd set to true
// makes fallback pairs.
void storeKeys(int first, int count, bool dnd = false, qint32 expireTime = 0)
{
    for (int i = first; i < first + count; ++i) {
        TovraKeyPair key(dnd, expireTime, i, QByteArray("private-") + QByteArray::number(i),
            QByteArray("public-") + QByteArray::number(i), 0);
        key.save();
    }
}

} // namespace

// Runs the pool against a database and account that init() sets up for each test. A refill goes
// from requestKeys through the factory's thread to the on_postRotateKeys hook, which records the
// request and lets m_poster answer it, so no network is involved. Tests call retireFallbackKey
// themselves to play the upload's outcome.
class tst_TovraKeyPair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void saveAndLookUpCarryBothHalves();
    void failedInsertReportsFalse();
    void requestKeysDecidesCount_data();
    void requestKeysDecidesCount();
    void makerequestRunsOnFactoryThread();
    void markUsedOrdinaryKey();
    void markUsedFallbackKey();
    void unknownIdentifierAsksForFallback();
    void newestFallbackKeyRemovesOlderDuplicates();
    void fallbackReplacementRetiresOnlyAfterAcceptedUpload();
    void expiryPass();
    void expiryPassNeedsAppClock();
    void refillUseAndExpiryThroughCoreLibrary();

private:
    ModelTest::Fixture m_fixture;
    // What the on_account hook returns. It is null between cleanup() and the next init().
    std::unique_ptr<TovraAccount> m_account;
    // Held by the post hook while m_poster runs and the request is appended, since the hook is
    // called on the factory's thread. A poster must not enter the hook again: this mutex is not
    // recursive.
    QMutex m_postedMutex;
    QList<QPair<int, bool>> m_posted;
    std::function<bool(int, bool)> m_poster;
};

void tst_TovraKeyPair::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    TovraLayerHosts::shared().runtime.on_systemTimeSecs = &fixedSystemTime;
    TovraLayerModelHost &hooks = TovraLayerHosts::shared().model;
    hooks.on_account = [this] { return m_account.get(); };
    hooks.on_postRotateKeys = [this](int number, bool fallback) {
        QMutexLocker locker(&m_postedMutex);
        // The poster runs first: a test that sees the post may read what the poster recorded.
        const bool posted = m_poster ? m_poster(number, fallback) : true;
        m_posted.append({ number, fallback });
        return posted;
    };
}

void tst_TovraKeyPair::cleanupTestCase()
{
    // The two model hooks capture this, so they are cleared while the test object still exists.
    TovraLayerHosts::shared().model.on_postRotateKeys = nullptr;
    TovraLayerHosts::shared().model.on_account = nullptr;
    TovraLayerHosts::shared().runtime.on_systemTimeSecs = nullptr;
    m_fixture.tearDown();
}

void tst_TovraKeyPair::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_account = std::make_unique<TovraAccount>(
        "alice", "app", "refresh", "root", "epriv", 0, "signing", "verify", -1);
    QVERIFY(m_account->save());
    // The flag belongs to the class, not to a record, and unknownIdentifierAsksForFallback ends
    // with it set. Left alone it would change the counts that a later requestKeys asks for.
    TovraKeyPair::setFallbackKeyNeeded(false);
    m_fixture.clockNow = 1700000000;
    s_systemNow = 1700000000;
    m_posted.clear();
    // Posters capture locals of their test by reference. They must be dropped before another test
    // can trigger a post.
    m_poster = nullptr;
}

void tst_TovraKeyPair::cleanup()
{
    m_account.reset();
    m_fixture.closeDatabase();
}

void tst_TovraKeyPair::saveAndLookUpCarryBothHalves()
{
    TovraKeyPair key(false, 0, 7, QByteArray("secret-half"), QByteArray("public-half"), 3);
    QVERIFY(key.save());
    QCOMPARE(key.id, 7);
    QVERIFY(!key.dirty);
    // The false result below does not mean a failed write: the lookup further down reads 99 back.
    // save() returns true for an inserted row, so callers cannot use it to detect a failed update.
    key.expireTime = 99;
    key.dirty = true;
    QVERIFY(!key.save()); // an update, not an insert
    QCOMPARE(rowsOf(7), 1);

    // Saved second but with timestamp 1 against 3, and expected at index 0: the lookup orders by
    // timestamp, oldest first, not by insertion.
    TovraKeyPair older(false, 0, 7, QByteArray("older-secret"), QByteArray("older-public"), 1);
    QVERIFY(older.save());
    const QList<TovraKeyPair *> found = TovraKeyPair::keysWithIdentifier(7);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0)->timestamp, 1);
    QCOMPARE(found.at(0)->privateKey, QByteArray("older-secret"));
    QCOMPARE(found.at(1)->privateKey, QByteArray("secret-half"));
    QCOMPARE(found.at(1)->publicKey, QByteArray("public-half"));
    QCOMPARE(found.at(1)->expireTime, 99);
    QCOMPARE(found.at(1)->id, 7);
    // The lookup returns heap records that the caller must delete.
    qDeleteAll(found);
    QVERIFY(!TovraKeyPair::fallbackKeyNeeded());
    QCOMPARE(TovraKeyPair::highestIdentifier(), 7);
}

void tst_TovraKeyPair::failedInsertReportsFalse()
{
    // Without the table both the insert and the query fail. The record keeps id -1, the mark of an
    // unstored pair, and the highest identifier falls back to 0.
    QVERIFY(ModelTest::exec(QStringLiteral("DROP TABLE Tovra_KeyPair")));
    TovraKeyPair key(false, 0, 5, QByteArray("s"), QByteArray("p"), 0);
    QVERIFY(!key.save());
    QCOMPARE(key.id, -1);
    QCOMPARE(TovraKeyPair::highestIdentifier(), 0);
}

// With fewer than 20 pairs stored the request is for at least 20, not for the difference: 19
// stored asks for 20, not 1. From 20 up, the consumed count decides: 5 asks for 5, 0 for nothing,
// 150 is cut to 100. A needed fallback raises 5 to 20 but does not turn 0 into a request.
void tst_TovraKeyPair::requestKeysDecidesCount_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("fallbackNeeded");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected"); // 0 = no request
    QTest::addColumn<bool>("expectedFallback");
    QTest::newRow("empty table tops up") << 0 << false << 0 << 20 << false;
    QTest::newRow("19 stored asks for the full minimum") << 19 << false << 0 << 20 << false;
    QTest::newRow("20 stored asks for nothing") << 20 << false << 0 << 0 << false;
    QTest::newRow("consumed keys") << 30 << false << 5 << 5 << false;
    QTest::newRow("fallback raises to the minimum") << 30 << true << 5 << 20 << true;
    QTest::newRow("fallback with a full pool") << 30 << true << 0 << 0 << false;
    QTest::newRow("capped at 100") << 30 << false << 150 << 100 << false;
}

void tst_TovraKeyPair::requestKeysDecidesCount()
{
    QFETCH(int, stored);
    QFETCH(bool, fallbackNeeded);
    QFETCH(int, count);
    QFETCH(int, expected);
    QFETCH(bool, expectedFallback);
    storeKeys(1, stored);
    TovraKeyPair::setFallbackKeyNeeded(fallbackNeeded);
    TovraKeyPairFactory factory;
    QSignalSpy spy(&factory, &TovraKeyPairFactory::acceptkeyrequests);
    factory.requestKeys(count);
    // Returning here keeps spy.at(0) from reading an empty list. For these rows the
    // expectedFallback column is therefore not checked.
    if (expected == 0) {
        QCOMPARE(spy.count(), 0);
        return;
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), expected);
    QCOMPARE(spy.at(0).at(1).toBool(), expectedFallback);
}

void tst_TovraKeyPair::makerequestRunsOnFactoryThread()
{
    TovraKeyPairFactory factory;
    // Constructing a factory registers it as the current one. The refill test relies on this to
    // report the upload result.
    QCOMPARE(TovraKeyPairFactory::keyPairFactory(), &factory);
    QThread *seen = nullptr;
    QThread *factoryThread = factory.thread();
    m_poster = [&seen](int, bool) {
        seen = QThread::currentThread();
        return true;
    };
    factory.requestKeys(0);
    // The wait ends when the hook has appended its entry, which happens after the poster returned,
    // so seen is already set.
    QTRY_COMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted.at(0), qMakePair(20, false));
    QCOMPARE(seen, factoryThread);
    QVERIFY(seen != QThread::currentThread());
}

void tst_TovraKeyPair::markUsedOrdinaryKey()
{
    // highE starts at 10 so that using identifier 12 raises it and using identifier 4 does not.
    m_account->highE = 10;
    m_account->dirty = true;
    m_account->save();
    storeKeys(12, 1);
    QList<TovraKeyPair *> keys = TovraKeyPair::keysWithIdentifier(12);
    QCOMPARE(keys.size(), 1);
    keys.at(0)->markUsed();
    QCOMPARE(keys.at(0)->expireTime, qint32(s_systemNow + 604800));
    QCOMPARE(columnOf(12, QStringLiteral("expireTime")).toLongLong(), s_systemNow + 604800);
    // Loads the account again by id, so the check covers the stored value and not the copy in
    // memory.
    QCOMPARE(TovraAccount(m_account->id).highE, 12);

    // Moving the clock makes a restarted expiry visible: it would be 1700605800, while the first
    // use set 1700604800, seven days after 1700000000.
    s_systemNow += 1000;
    keys.at(0)->markUsed(); // a second use changes nothing
    QCOMPARE(columnOf(12, QStringLiteral("expireTime")).toLongLong(), s_systemNow - 1000 + 604800);
    QVERIFY(!TovraKeyPair::fallbackKeyNeeded());
    qDeleteAll(keys);

    storeKeys(4, 1); // below highE: highE stays
    keys = TovraKeyPair::keysWithIdentifier(4);
    keys.at(0)->markUsed();
    QCOMPARE(TovraAccount(m_account->id).highE, 12);
    qDeleteAll(keys);
}

void tst_TovraKeyPair::markUsedFallbackKey()
{
    // Expiry 0 marks the current fallback pair, 1234 one already retired. Using the first asks for
    // a replacement but starts no expiry, since that is left to retireFallbackKey. Using the
    // second changes nothing.
    storeKeys(1, 1, true);
    storeKeys(2, 1, true, 1234);
    QList<TovraKeyPair *> fresh = TovraKeyPair::keysWithIdentifier(1);
    fresh.at(0)->markUsed();
    QVERIFY(TovraKeyPair::fallbackKeyNeeded());
    QCOMPARE(fresh.at(0)->expireTime, 0);
    QCOMPARE(columnOf(1, QStringLiteral("expireTime")).toLongLong(), 0LL);

    TovraKeyPair::setFallbackKeyNeeded(false);
    QList<TovraKeyPair *> retired = TovraKeyPair::keysWithIdentifier(2);
    retired.at(0)->markUsed();
    QVERIFY(!TovraKeyPair::fallbackKeyNeeded());
    QCOMPARE(columnOf(2, QStringLiteral("expireTime")).toLongLong(), 1234LL);
    qDeleteAll(fresh);
    qDeleteAll(retired);
}

void tst_TovraKeyPair::unknownIdentifierAsksForFallback()
{
    // The pool is not empty, so the flag set below comes from the failed lookup itself. A lookup
    // is thus not free of side effects.
    storeKeys(1, 3);
    QVERIFY(TovraKeyPair::keysWithIdentifier(99).isEmpty());
    QVERIFY(TovraKeyPair::fallbackKeyNeeded());
}

void tst_TovraKeyPair::newestFallbackKeyRemovesOlderDuplicates()
{
    QVERIFY(!TovraKeyPair::newestFallbackKey());
    TovraKeyPair a(true, 0, 3, QByteArray("old"), QByteArray("p"), 5);
    TovraKeyPair b(true, 0, 3, QByteArray("new"), QByteArray("p"), 9);
    a.save();
    b.save();
    // This call also writes: of the two rows with identifier 3 it keeps timestamp 9 and deletes
    // timestamp 5. The caller owns the returned record.
    std::unique_ptr<TovraKeyPair> newest(TovraKeyPair::newestFallbackKey());
    QVERIFY(newest);
    QCOMPARE(newest->privateKey, QByteArray("new"));
    QCOMPARE(rowsOf(3), 1);
    QCOMPARE(columnOf(3, QStringLiteral("privateKey")).toByteArray(), QByteArray("new"));

    // Key pairs this program makes all have timestamp 0: the highest identifier is the newest.
    storeKeys(10, 1, true);
    storeKeys(11, 1, true);
    TovraKeyPair e(true, 0, 12, QByteArray("x"), QByteArray("p"), 0);
    e.save();
    newest.reset(TovraKeyPair::newestFallbackKey());
    QCOMPARE(newest->identifier, 3); // timestamp 9 still wins
    // With the only nonzero timestamp gone, 10, 11 and 12 tie at 0 and the identifier decides.
    QVERIFY(ModelTest::exec(QStringLiteral("DELETE FROM Tovra_KeyPair WHERE identifier = 3")));
    newest.reset(TovraKeyPair::newestFallbackKey());
    QCOMPARE(newest->identifier, 12);
}

void tst_TovraKeyPair::fallbackReplacementRetiresOnlyAfterAcceptedUpload()
{
    storeKeys(1, 25);
    storeKeys(50, 1, true);
    TovraKeyPair::setFallbackKeyNeeded(true);
    TovraKeyPairFactory factory;
    factory.retireFallbackKey(true); // nothing held yet: only the flag goes
    QVERIFY(!TovraKeyPair::fallbackKeyNeeded());

    TovraKeyPair::setFallbackKeyNeeded(true);
    // This request makes the factory hold pair 50 as the one to retire. The earlier
    // retireFallbackKey(true) came before any request, so it had no pair to expire.
    factory.requestKeys(1);
    QTRY_COMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted.at(0), qMakePair(20, true));

    factory.retireFallbackKey(false); // a refused upload: the next request asks again
    QVERIFY(TovraKeyPair::fallbackKeyNeeded());
    QCOMPARE(columnOf(50, QStringLiteral("expireTime")).toLongLong(), 0LL);

    // The held pair survived the refusal, so acceptance can still retire it. It gets thirty days,
    // 1700000000 + 2592000 = 1702592000, against seven for an ordinary used pair.
    factory.retireFallbackKey(true);
    QVERIFY(!TovraKeyPair::fallbackKeyNeeded());
    QCOMPARE(columnOf(50, QStringLiteral("expireTime")).toLongLong(), s_systemNow + 2592000);

    factory.retireFallbackKey(true); // flag clear: nothing more happens
    QCOMPARE(columnOf(50, QStringLiteral("expireTime")).toLongLong(), s_systemNow + 2592000);
}

void tst_TovraKeyPair::expiryPass()
{
    // highE divides the ordinary pairs without expiry: 1 lies below 10 and gets one, 20 lies above
    // and keeps 0.
    m_account->highE = 10;
    m_account->dirty = true;
    m_account->save();
    const qint64 now = m_fixture.clockNow;
    storeKeys(1, 1); // below highE, no expiry: gets one
    storeKeys(2, 1, false, qint32(now - 1)); // expired: deleted
    storeKeys(3, 1, false, qint32(now + 5)); // not yet
    storeKeys(4, 1, true, qint32(now - 100)); // fallback: never deleted
    storeKeys(5, 1, true); // fallback without expiry: untouched
    storeKeys(20, 1); // above highE: untouched
    TovraKeyPair::markKeysForExpiration();
    QCOMPARE(columnOf(1, QStringLiteral("expireTime")).toLongLong(), now + 604800);
    QCOMPARE(rowsOf(2), 0);
    QCOMPARE(rowsOf(3), 1);
    QCOMPARE(rowsOf(4), 1);
    QCOMPARE(columnOf(5, QStringLiteral("expireTime")).toLongLong(), 0LL);
    QCOMPARE(columnOf(20, QStringLiteral("expireTime")).toLongLong(), 0LL);
}

void tst_TovraKeyPair::expiryPassNeedsAppClock()
{
    m_account->highE = 10;
    m_account->dirty = true;
    m_account->save();
    storeKeys(1, 1);
    storeKeys(2, 1, false, 100);
    // A clock of -1 stands for no known time. The system clock still works here, so the unchanged
    // rows also show that the pass does not fall back to it. With a valid time, row 1 would get an
    // expiry and row 2 would be deleted.
    m_fixture.clockNow = -1;
    TovraKeyPair::markKeysForExpiration();
    QCOMPARE(columnOf(1, QStringLiteral("expireTime")).toLongLong(), 0LL);
    QCOMPARE(rowsOf(2), 1);
}

void tst_TovraKeyPair::refillUseAndExpiryThroughCoreLibrary()
{
    // The rotate-key request's part, as the session layer plays it: generate, store, upload.
    QHash<qint64, QByteArray> generated;
    // Runs one refill: generate pairs, store them, hand the upload text to the test server, then
    // tell the factory the outcome. The pairs are stored before the upload, so a private half is
    // in the database before the server can hand out its public half.
    auto rotate = [this, &generated](int number, bool fallback) {
        int status = 0;
        CFNumberRef count = cfNumberFromInt(number);
        CFNumberRef time = cfNumberFromLongLong(m_fixture.clockNow);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(activeSessionContext(), count, fallback, time, &status);
        CFRelease(count);
        CFRelease(time);
        if (!receipt)
            return false;
        for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
            const auto *pair = static_cast<const TovraKeyPairRecord *>(
                CFArrayGetValueAtIndex(receipt->keyPairs, i));
            const QByteArray priv = cfDataToQByteArray(pair->privateKey, false);
            // When a fallback was asked for, the first pair of the receipt becomes it and the rest
            // are ordinary.
            TovraKeyPair key(i == 0 && receipt->fallback, 0, qint32(pair->identifier), priv,
                cfDataToQByteArray(pair->publicKey, false), 0);
            key.save();
            generated.insert(pair->identifier, priv);
        }
        const bool accepted = m_fixture.server().acceptKeyUpload(
            m_fixture.alice.appId, cfStringToQString(receipt->uploadText, false));
        // Freed after the last use of uploadText and of the pair records it holds.
        freeKeygenReceipt(receipt);
        if (TovraKeyPairFactory *factory = TovraKeyPairFactory::keyPairFactory())
            factory->retireFallbackKey(accepted);
        return accepted;
    };
    // The request runs where the database connection may be used (this test's thread).
    m_poster = [this, rotate](int number, bool fallback) {
        // The poster runs on the factory's thread, so the work is queued to this object's thread.
        // The true returned below means the post was taken, not that the upload succeeded.
        QMetaObject::invokeMethod(
            this, [rotate, number, fallback] { rotate(number, fallback); }, Qt::QueuedConnection);
        return true;
    };
    TovraKeyPairFactory factory;
    factory.requestKeys(0);
    QTRY_COMPARE(TovraKeyPair::storedCount(), 20);
    QCOMPARE(generated.size(), 20);

    // The server hands one of them out; the stored pair carries the private half that opens it.
    const auto handed = m_fixture.server().handOut(QStringLiteral("alice"));
    QVERIFY(!handed.isEmpty());
    // A QHash has no fixed order, so this is an arbitrary one of the twenty identifiers.
    const qint64 firstId = generated.keys().first();
    QList<TovraKeyPair *> keys = TovraKeyPair::keysWithIdentifier(qint32(firstId));
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.at(0)->privateKey, generated.value(firstId));
    QVERIFY(!keys.at(0)->privateKey.isEmpty());

    // Use: the pair's expiry starts and highE follows.
    keys.at(0)->markUsed();
    QCOMPARE(TovraAccount(m_account->id).highE, firstId);
    qDeleteAll(keys);

    // A message consumed a key: the pipeline asks for one more.
    factory.requestKeys(1);
    QTRY_COMPARE(TovraKeyPair::storedCount(), 21);

    // A week later the used pair is gone at sign-in, the others stay.
    m_fixture.clockNow = s_systemNow + 604801;
    TovraKeyPair::markKeysForExpiration();
    QCOMPARE(rowsOf(qint32(firstId)), 0);
    // 21 less the used pair. Unused pairs below the new highE may receive an expiry in this pass,
    // but it lies a week ahead and deletes nothing yet.
    QCOMPARE(TovraKeyPair::storedCount(), 20);
}

// The queued calls and the QTRY waits need an event loop; a core application provides one without
// a GUI.
QTEST_GUILESS_MAIN(tst_TovraKeyPair)
#include "tst_TovraKeyPair.moc"
