/*
 * Plays both ends of a device link in one process: a new device exports a Base32 key, a signed-in
 * device seals the account's root keys for it, and the new device opens them. The account keys are
 * generated once and handed out by a fake session, which also counts how often it is asked. After
 * each step the tests read resultCode, since a failed call itself returns only a null pointer or
 * empty fields. The failure tables spoil one input per row, so that each code is tied to one
 * cause.
 */
#include "crypto/DeviceLinkCrypto.h"
#include "crypto/TovraBase32.h"
#include "crypto/TovraCryptoUtils.h"

#include <QtTest>

// The open session as the device-link object asks it.
class FakeSession : public TovraRootKeysSource
{
public:
    explicit FakeSession(const QByteArray &rootKeys)
        : m_rootKeys(rootKeys)
    { }
    QByteArray accountRootKeys() const override
    {
        ++asked;
        return m_rootKeys;
    }
    // Mutable because the overridden getter is const; roundTrip reads it to prove that the keys
    // are cached.
    mutable int asked = 0;

private:
    QByteArray m_rootKeys;
};

class tst_DeviceLinkCrypto : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip();
    void exportFailures_data();
    void exportFailures();
    void importFailures_data();
    void importFailures();
    void differentUserNameFailsToDecode();
    void resultTexts_data();
    void resultTexts();

private:
    // Serialised form, set once in initTestCase and the reference value for the round trip.
    QByteArray m_accountRootKeys; // what the signed-in account holds
};

// Makes real root keys with the engine, because arbitrary bytes might not parse as root keys when
// a device exports or imports them.
void tst_DeviceLinkCrypto::initTestCase()
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    TovraRootKeysPtr keys(tovra_root_keys_generate(&engine));
    TovraBufferPtr bytes(tovra_root_keys_serialise(keys.get()));
    m_accountRootKeys = tovraBytesOf(bytes.get());
    QVERIFY(!m_accountRootKeys.isEmpty());
}

// The order matters: the sealed keys are made for newDevice's exported key, so that same object
// has to do the import.
void tst_DeviceLinkCrypto::roundTrip()
{
    DeviceLinkCrypto newDevice(QStringLiteral("alice@example.com"));
    FakeSession session(m_accountRootKeys);
    DeviceLinkCrypto signedIn(QStringLiteral("alice@example.com"), &session);
    // Code 1 is the state after construction, before any operation has set a result.
    QCOMPARE(newDevice.resultCode(), 1);

    // The new device shows its key; the signed-in device scans and decodes it.
    const QByteArray transfer = newDevice.exportTransferData();
    // Base32 carries five bits per character, so 215 characters hold 1075 bits, enough for 134
    // bytes (1072 bits), which is also the size of the sealed key below.
    QCOMPARE(transfer.size(), 215);
    const TovraCryptoSealed sealed = signedIn.exportRootKeys(base32Decode(transfer));
    QCOMPARE(signedIn.resultCode(), 0);
    QVERIFY(!sealed.cipherData.isEmpty());
    QCOMPARE(sealed.key.size(), 134);

    TovraRootKeysPtr received = newDevice.importRootKeys(sealed.cipherData, sealed.key);
    QVERIFY(received);
    QCOMPARE(newDevice.resultCode(), 1); // success leaves the code as it was
    TovraBufferPtr receivedBytes(tovra_root_keys_serialise(received.get()));
    // Comparing the serialised bytes shows that the keys arrived unchanged, not merely that
    // something parsed.
    QCOMPARE(tovraBytesOf(receivedBytes.get()), m_accountRootKeys);

    // Cached after first use: a second export does not ask the session again.
    DeviceLinkCrypto another(QStringLiteral("alice@example.com"));
    // A different receiver gives a different key to seal for, so only the root keys can come from
    // the cache, not the sealed result.
    const TovraCryptoSealed again
        = signedIn.exportRootKeys(base32Decode(another.exportTransferData()));
    QCOMPARE(signedIn.resultCode(), 0);
    QCOMPARE(session.asked, 1);
    QVERIFY(another.importRootKeys(again.cipherData, again.key));

    // Tampered cipher data fails at the tag check.
    QByteArray tampered = sealed.cipherData;
    // Flips the lowest bit of the last byte; the data keeps its length and leading bytes, so it
    // still parses and fails only on decoding, with code 8 rather than 6.
    tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 1);
    QVERIFY(!newDevice.importRootKeys(tampered, sealed.key));
    QCOMPARE(newDevice.resultCode(), 8);
}

// The remote key comes from a real peer, so the last three rows fail for the reason they name and
// not with code 4.
void tst_DeviceLinkCrypto::exportFailures_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<bool>("withRootKeys");
    QTest::addColumn<int>("code");
    DeviceLinkCrypto peer(QStringLiteral("bob"));
    const QByteArray remote = base32Decode(peer.exportTransferData());
    QTest::newRow("garbage key") << QStringLiteral("bob") << QByteArray("not a key") << true << 4;
    QTest::newRow("lower-case text decodes to zeros")
        << QStringLiteral("bob") << base32Decode(peer.exportTransferData().toLower()) << true << 4;
    QTest::newRow("nobody signed in") << QStringLiteral("bob") << remote << false << 2;
    QTest::newRow("no session given") << QStringLiteral("bob") << remote << true << 2;
    // Root keys and remote key are both good here, which leaves the empty name as the only cause
    // of code 5.
    QTest::newRow("empty user name") << QString() << remote << true << 5;
}

void tst_DeviceLinkCrypto::exportFailures()
{
    QFETCH(QString, userName);
    QFETCH(QByteArray, remote);
    QFETCH(bool, withRootKeys);
    QFETCH(int, code);
    // "no session given": the object was made without a session (a new device's side).
    const bool noSession = QByteArray(QTest::currentDataTag()) == "no session given";
    // An empty array from the session stands for nobody being signed in, and gives the same code 2
    // as having no session.
    FakeSession session(withRootKeys ? m_accountRootKeys : QByteArray());
    DeviceLinkCrypto link(userName, noSession ? nullptr : &session);
    const TovraCryptoSealed sealed = link.exportRootKeys(remote);
    QCOMPARE(link.resultCode(), code);
    // A failed export must leave both fields empty, so a caller cannot pass on half a result.
    QVERIFY(sealed.cipherData.isEmpty() && sealed.key.isEmpty());
}

void tst_DeviceLinkCrypto::importFailures_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("garbageData");
    QTest::addColumn<bool>("garbageKey");
    QTest::addColumn<int>("code");
    QTest::newRow("cipher data does not parse") << QStringLiteral("carol") << true << false << 6;
    QTest::newRow("empty user name") << QString() << false << false << 5;
    QTest::newRow("bad remote key") << QStringLiteral("carol") << false << true << 7;
}

void tst_DeviceLinkCrypto::importFailures()
{
    QFETCH(QString, userName);
    QFETCH(bool, garbageData);
    QFETCH(bool, garbageKey);
    QFETCH(int, code);
    // An empty user name does not stop the receiver from exporting its key; the name is refused
    // only at import.
    DeviceLinkCrypto receiver(userName);
    FakeSession session(m_accountRootKeys);
    // The sender keeps a valid name in every row, so sealing succeeds and the failure belongs to
    // the import.
    DeviceLinkCrypto sender(QStringLiteral("carol"), &session);
    const TovraCryptoSealed sealed
        = sender.exportRootKeys(base32Decode(receiver.exportTransferData()));
    QVERIFY(!sealed.cipherData.isEmpty());
    // The length is given explicitly, making this a single byte, too short to be a complete sealed
    // result.
    const QByteArray data = garbageData ? QByteArray("\x09", 1) : sealed.cipherData;
    const QByteArray key = garbageKey ? QByteArray(2, '\0') : sealed.key;
    QVERIFY(!receiver.importRootKeys(data, key));
    QCOMPARE(receiver.resultCode(), code);
}

void tst_DeviceLinkCrypto::differentUserNameFailsToDecode()
{
    DeviceLinkCrypto receiver(QStringLiteral("dave"));
    FakeSession session(m_accountRootKeys);
    // Only the names differ, and the keys are the right ones, so the name must take part in the
    // sealing. The mismatch shows up as code 8, the same as altered cipher data.
    DeviceLinkCrypto sender(QStringLiteral("dave2"), &session);
    const TovraCryptoSealed sealed
        = sender.exportRootKeys(base32Decode(receiver.exportTransferData()));
    QVERIFY(!receiver.importRootKeys(sealed.cipherData, sealed.key));
    QCOMPARE(receiver.resultCode(), 8);
}

// Codes 0 to 8 have their own text; 9 and -1 lie just outside either end and must both fall back
// to "Unknown".
void tst_DeviceLinkCrypto::resultTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("Operation successful.");
    QTest::newRow("1") << 1 << QStringLiteral("Interface initialized.");
    QTest::newRow("2") << 2 << QStringLiteral("No root keys found for device.");
    QTest::newRow("3") << 3 << QStringLiteral("Invalid roots keys decoded from remote dvice.");
    QTest::newRow("4") << 4 << QStringLiteral("Invalid QR code.");
    QTest::newRow("5") << 5 << QStringLiteral("Invalid username.");
    QTest::newRow("6") << 6 << QStringLiteral("Invalid cipher data.");
    QTest::newRow("7") << 7 << QStringLiteral("Invalid cipher key.");
    QTest::newRow("8") << 8 << QStringLiteral("Decode failed.");
    QTest::newRow("9") << 9 << QStringLiteral("Unknown");
    QTest::newRow("-1") << -1 << QStringLiteral("Unknown");
}

void tst_DeviceLinkCrypto::resultTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // Compares the whole string, so a change to a message's wording has to be made in the table as
    // well.
    QCOMPARE(DeviceLinkCrypto::deviceLinkResultText(code), text);
}

QTEST_GUILESS_MAIN(tst_DeviceLinkCrypto)
#include "tst_DeviceLinkCrypto.moc"
