// Contacts an older client generation left behind, offered through the legacy migrator library:
// what a load offers, that a load replaces and the end releases the offer, and the failures.

#include "TovraCoreTestSupport.h"
#include "crypto/TovraCryptoUtils.h"
#include "migrator/lumomigrator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>

namespace {

// Used both to encrypt the fixture files and to load them, so a load fails on the passphrase just
// where a test passes a different one.
const QString kPassphrase = QStringLiteral("old client passphrase");

// The older client's file: IV, 16 ignored bytes, AES-256-CTR text under the passphrase's key.
QByteArray legacyBlob(const QByteArray &plain, const QString &passphrase)
{
    // The rounds, salt and digest have to match what the migrator derives from the same
    // passphrase, or no fixture could be read back.
    const QByteArray key = digestRounds(passphrase.toUtf8(), TOVRA_LEGACY_DATA_KEY_ROUNDS,
        QByteArray(TOVRA_LEGACY_DATA_KEY_SALT), TOVRA_DIGEST_SHA256);
    const QByteArray iv = randomBytes(16);
    // CTR mode keeps the length, so the cipher text needs exactly as many bytes as the plain text
    // and no padding or final step.
    QByteArray cipher(plain.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    // AES-256 reads 32 bytes through the raw key pointer, so the length is checked before the
    // pointer is handed over.
    const bool ok = ctx && key.size() == 32
        && EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr,
               reinterpret_cast<const unsigned char *>(key.constData()),
               reinterpret_cast<const unsigned char *>(iv.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &written,
               reinterpret_cast<const unsigned char *>(plain.constData()), plain.size())
            == 1;
    EVP_CIPHER_CTX_free(ctx);
    // An empty result stands for failure, which writeFolder checks. On success the cipher text
    // starts at offset 32, after 16 bytes of IV and 16 of filler.
    return ok && written == plain.size() ? iv + QByteArray(16, '\x5a') + cipher : QByteArray();
}

// A null buffer becomes an empty array, so a contact without a name can be described like the
// others.
QByteArray bufferBytes(const tovra_byte_buffer *buffer)
{
    return buffer ? QByteArray(reinterpret_cast<const char *>(buffer->bytes), int(buffer->length))
                  : QByteArray();
}

// A contact as offered: "id alias name hidden starred".
QString describe(const tovra_legacy_contact *c)
{
    // An empty name leaves two spaces in a row: carol, who has none, reads "h-carol carol  1 0".
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QString::fromUtf8(bufferBytes(c->id)), QString::fromUtf8(bufferBytes(c->alias)),
            QString::fromUtf8(bufferBytes(c->name)))
        .arg(c->hidden)
        .arg(c->starred);
}

// Returns the number of contacts offered, or a negative status. The CF temporaries live until the
// full expression ends, so they outlast the call.
int load(const QString &library, const QString &folder, const QString &passphrase)
{
    return tovraRegLegacyLoad(
        cfString(library).get(), cfString(folder).get(), cfString(passphrase).get());
}

} // namespace

// The legacy calls take no handle: the offer is state of the whole process. That is why cleanup()
// ends it after each test, whatever the test did with it.
class tst_TovraCoreLegacyContacts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadOffersTheContactsUntilTheEnd();
    void failedLoadOffersNothing_data();
    void failedLoadOffersNothing();

private:
    // A folder holding the older client's contact file with these contacts.
    bool writeFolder(QTemporaryDir *dir, const QByteArray &contactsJson);

    QTemporaryDir m_legacy;
    QTemporaryDir m_other;
    // Taken in init() and compared in cleanup(), so a leak is reported against the test that
    // caused it.
    LiveValues m_liveAtStart;
};

// The local QFile closes on return, so the bytes are on disk before a load reads the folder.
bool tst_TovraCoreLegacyContacts::writeFolder(QTemporaryDir *dir, const QByteArray &contactsJson)
{
    QFile file(QDir(dir->path()).filePath(QStringLiteral("contacts.tvl")));
    const QByteArray blob = legacyBlob(contactsJson, kPassphrase);
    return dir->isValid() && !blob.isEmpty() && file.open(QIODevice::WriteOnly)
        && file.write(blob) == blob.size();
}

void tst_TovraCoreLegacyContacts::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(TOVRA_MIGRATOR_LIBRARY)));
    // Three records, two of them usable: carol lacks a userName but is still offered, while the
    // last one has an empty userID and is skipped.
    QVERIFY(writeFolder(&m_legacy, R"({"userArray":[
        {"userID":"h-bob","userAlias":"bob","userName":"Bobby B","isHidden":0,"isStarred":1},
        {"userID":"h-carol","userAlias":"carol","isHidden":1,"isStarred":0},
        {"userID":"","userAlias":"nobody","isHidden":0,"isStarred":0}]})"));
    QVERIFY(writeFolder(&m_other,
        R"({"userArray":[{"userID":"h-dan","userAlias":"dan","userName":"Dan","isHidden":0,"isStarred":0}]})"));
}

void tst_TovraCoreLegacyContacts::init()
{
    m_liveAtStart = liveValues();
}

void tst_TovraCoreLegacyContacts::cleanup()
{
    // The offer has to end before the comparison, or values it still holds would count as leaked.
    tovraRegLegacyInit();
    QCOMPARE(tovraRegLegacyContactCount(), 0);
    QCOMPARE(liveValues(), m_liveAtStart);
}

void tst_TovraCoreLegacyContacts::loadOffersTheContactsUntilTheEnd()
{
    QCOMPARE(tovraRegLegacyContactCount(), 0);
    QVERIFY(!tovraRegLegacyContactAt(0));

    // A record without an id is not offered.
    const QString library = QStringLiteral(TOVRA_MIGRATOR_LIBRARY);
    QCOMPARE(load(library, m_legacy.path(), kPassphrase), 2);
    QCOMPARE(tovraRegLegacyContactCount(), 2);
    QCOMPARE(describe(tovraRegLegacyContactAt(0)), QStringLiteral("h-bob bob Bobby B 0 1"));
    QCOMPARE(describe(tovraRegLegacyContactAt(1)), QStringLiteral("h-carol carol  1 0"));
    // With two contacts the valid indexes are 0 and 1, so both neighbours of that range must give
    // null.
    QVERIFY(!tovraRegLegacyContactAt(-1));
    QVERIFY(!tovraRegLegacyContactAt(2));

    // A second load replaces the offer instead of adding to it.
    QCOMPARE(load(library, m_other.path(), kPassphrase), 1);
    QCOMPARE(tovraRegLegacyContactCount(), 1);
    QCOMPARE(describe(tovraRegLegacyContactAt(0)), QStringLiteral("h-dan dan Dan 0 0"));

    // The end releases the offer; ending twice is harmless.
    tovraRegLegacyInit();
    QCOMPARE(tovraRegLegacyContactCount(), 0);
    QVERIFY(!tovraRegLegacyContactAt(0));
    tovraRegLegacyInit();
    QCOMPARE(tovraRegLegacyContactCount(), 0);
}

void tst_TovraCoreLegacyContacts::failedLoadOffersNothing_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<int>("status");
    const QString library = QStringLiteral(TOVRA_MIGRATOR_LIBRARY);
    // Each row spoils one input and keeps the others valid, so the status can be traced to that
    // input. Only the wrong passphrase gives -19; the other rows give -16.
    QTest::newRow("wrong passphrase") << library << true << QStringLiteral("not it") << -19;
    QTest::newRow("no contact file") << library << false << kPassphrase << -16;
    QTest::newRow("library missing")
        << QStringLiteral("/nonexistent/liblumomigrator.so") << true << kPassphrase << -16;
    QTest::newRow("no library path") << QString() << true << kPassphrase << -16;
    QTest::newRow("no passphrase") << library << true << QString() << -16;
}

void tst_TovraCoreLegacyContacts::failedLoadOffersNothing()
{
    QFETCH(QString, library);
    QFETCH(bool, withFile);
    QFETCH(QString, passphrase);
    QFETCH(int, status);
    // An earlier offer is gone after a failed load too.
    QCOMPARE(load(QStringLiteral(TOVRA_MIGRATOR_LIBRARY), m_other.path(), kPassphrase), 1);
    QTemporaryDir empty;
    QCOMPARE(load(library, withFile ? m_legacy.path() : empty.path(), passphrase), status);
    QCOMPARE(tovraRegLegacyContactCount(), 0);
    QVERIFY(!tovraRegLegacyContactAt(0));
}

QTEST_GUILESS_MAIN(tst_TovraCoreLegacyContacts)
#include "tst_TovraCoreLegacyContacts.moc"
