/*
 * Checks the device manager's list and identity slots, and the holder of a pre-registration
 * record, the latter against a fake library. The manager slots need no setup, as each builds a
 * manager of its own. The record slots first call installFakeApi, which puts callbacks into the
 * shared store host; these create, key and free records and count the calls. Callbacks and
 * counters outlive a slot, so a slot resets the counters it compares.
 */
#include "core/store/TovraDeviceMan.h"
#include "core/store/TovraPreRegistrationData.h"
#include "platform/tovracore/TovraCore.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QtTest>

namespace {

// The object is not freed here: the callers pass it straight to setDevices, which hands it over to
// the manager.
TovraDeviceInfo *device(const char *appId, const char *deviceId, bool hidden = false)
{
    auto *d = new TovraDeviceInfo;
    d->appId = QString::fromLatin1(appId);
    d->deviceId = QString::fromLatin1(deviceId);
    d->hidden = hidden;
    return d;
}

// A stand-in record: the library's record type, with its key kept beside it by the test.
QHash<const TovraPreRegistrationRecord *, QByteArray> s_keys;

int s_inits = 0;
int s_frees = 0;
int s_newKeys = 0;

void installFakeApi()
{
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    store.on_preRegistrationInit = [](TovraPreRegistrationRecord **record) {
        ++s_inits;
        *record = new TovraPreRegistrationRecord {};
    };
    store.on_preRegistrationFree = [](TovraPreRegistrationRecord **record) {
        ++s_frees;
        // The key is filed under the record's address, so it has to go before the delete; a later
        // record at the same address would otherwise seem to have a key already.
        s_keys.remove(*record);
        delete *record;
        *record = nullptr;
    };
    store.on_preRegistrationHasUserSigningKey
        = [](const TovraPreRegistrationRecord *record) { return s_keys.contains(record); };
    store.on_preRegistrationNewUserSigningKey = [](TovraPreRegistrationRecord **record) {
        // Counted before use, so after a reset to 0 the first key is "key-1" and its hash reads
        // "hash:key-1".
        ++s_newKeys;
        s_keys.insert(*record, "key-" + QByteArray::number(s_newKeys));
    };
    store.on_preRegistrationUserSigningKeyHash = [](TovraPreRegistrationRecord *record) {
        return QByteArray("hash:") + s_keys.value(record);
    };
}

} // namespace

class tst_TovraDeviceMan : public QObject
{
    Q_OBJECT

private slots:
    void emptyManager();
    void firstDeviceWins();
    void activeSkipsHidden();
    void identitySlots();
    void resetEmptiesEverything();
    void preRegistrationKeyOnce();
    void preRegistrationFreeAndReinit();
};

void tst_TovraDeviceMan::emptyManager()
{
    TovraCore::TovraDeviceMan man;
    QVERIFY(man.activeDevices().isEmpty());
    QCOMPARE(man.ownDeviceId(QStringLiteral("me")), QString());
    QCOMPARE(man.deviceByAppId(QStringLiteral("me")), nullptr);
    QVERIFY(!man.hasStatus());
}

void tst_TovraDeviceMan::firstDeviceWins()
{
    TovraCore::TovraDeviceMan man;
    man.setDevices({ device("other", "d0"), device("me", "d1"), device("me", "d2") });
    QCOMPARE(man.ownDeviceId(QStringLiteral("me")), QStringLiteral("d1"));
    QCOMPARE(man.deviceByAppId(QStringLiteral("me"))->deviceId, QStringLiteral("d1"));
    // A new list replaces the old one; the manager deletes what it dropped (checked under ASan).
    TovraDeviceInfo *kept = man.devices().at(0);
    // The first entry, d0, is in both lists, so the replacement has to spare it while d1 and d2
    // are dropped. With those gone, d3 is the first match for "me".
    man.setDevices({ kept, device("me", "d3") });
    QCOMPARE(man.ownDeviceId(QStringLiteral("me")), QStringLiteral("d3"));
    QCOMPARE(man.devices().at(0), kept);
}

void tst_TovraDeviceMan::activeSkipsHidden()
{
    TovraCore::TovraDeviceMan man;
    man.setDevices({ device("a", "1"), device("b", "2", true), device("c", "3") });
    const QList<TovraDeviceInfo *> active = man.activeDevices();
    QCOMPARE(active.size(), 2);
    QCOMPARE(active.at(0)->appId, QStringLiteral("a"));
    QCOMPARE(active.at(1)->appId, QStringLiteral("c"));
}

void tst_TovraDeviceMan::identitySlots()
{
    TovraCore::TovraDeviceMan man;
    // A slot holds at most three different texts. x and y take two places, the second x reuses its
    // own so the size stays 2, z takes the third and w is refused.
    QVERIFY(man.addIdentity(1, QStringLiteral("x"), false));
    QVERIFY(man.addIdentity(1, QStringLiteral("y"), false));
    QVERIFY(man.addIdentity(1, QStringLiteral("x"), true)); // replaces the entry with the same text
    QCOMPARE(man.identities(1).size(), 2);
    QVERIFY(man.addIdentity(1, QStringLiteral("z"), false));
    QVERIFY(!man.addIdentity(1, QStringLiteral("w"), false)); // a fourth is not stored
    QCOMPARE(man.identities(1).size(), 3);
    // The slots are counted apart: slot 1 is full and already has an x, yet slot 2 accepts one.
    QVERIFY(man.addIdentity(2, QStringLiteral("x"), false));
    QCOMPARE(man.identities(2).size(), 1);
    // Slot 3 does not exist, so the call reports failure instead of creating it.
    QVERIFY(!man.addIdentity(3, QStringLiteral("x"), false));
}

void tst_TovraDeviceMan::resetEmptiesEverything()
{
    TovraCore::TovraDeviceMan man;
    man.setDevices({ device("a", "1") });
    man.addIdentity(1, QStringLiteral("x"), false);
    man.addIdentity(2, QStringLiteral("y"), false);
    man.setSecondFlag(true);
    man.setAccountFlag(true);
    man.reset();
    QVERIFY(man.devices().isEmpty());
    QVERIFY(man.identities(1).isEmpty());
    QVERIFY(man.identities(2).isEmpty());
    QVERIFY(!man.secondFlag());
    // The account flag is the one value set above that a reset leaves alone.
    QVERIFY(man.accountFlag());
}

void tst_TovraDeviceMan::preRegistrationKeyOnce()
{
    installFakeApi();
    s_newKeys = 0;
    TovraPreRegistrationData data;
    QVERIFY(data.hasRecord());
    const QByteArray first = data.getUserSigningKey();
    QCOMPARE(first, QByteArray("hash:key-1"));
    // The second request finds the key of the first through the has-key callback, so the counter
    // stays at 1 and the hash is the same.
    QCOMPARE(data.getUserSigningKey(), first);
    QCOMPARE(s_newKeys, 1);
}

void tst_TovraDeviceMan::preRegistrationFreeAndReinit()
{
    installFakeApi();
    s_inits = s_frees = s_newKeys = 0;
    {
        TovraPreRegistrationData data;
        data.free();
        QCOMPARE(s_frees, 1);
        data.free(); // no record: the library is not called
        QCOMPARE(s_frees, 1);
        QVERIFY(data.getUserSigningKey().isEmpty());
        // Init has run once for the constructor and runs again here, making 2. No record is held
        // after free(), so there is nothing to free first.
        data.reinitialize();
        QCOMPARE(s_inits, 2);
        QCOMPARE(data.getUserSigningKey(), QByteArray("hash:key-1"));
        // This time a record is held, so it is freed before a new one is made. The new record
        // starts without a key, which is why the next request yields "key-2".
        data.reinitialize();
        QCOMPARE(s_frees, 2);
        QCOMPARE(data.getUserSigningKey(), QByteArray("hash:key-2"));
    }
    QCOMPARE(s_frees, 3); // the holder frees its record
    // A library that makes no record.
    TovraLayerHosts::shared().store.on_preRegistrationInit = [](TovraPreRegistrationRecord **) {};
    TovraPreRegistrationData none;
    QVERIFY(!none.hasRecord());
    // The fake's hash callback puts "hash:" in front of whatever it finds, even for a null record,
    // so an empty result cannot have come from it.
    QVERIFY(none.getUserSigningKey().isEmpty());
}

QTEST_GUILESS_MAIN(tst_TovraDeviceMan)
#include "tst_TovraDeviceMan.moc"
