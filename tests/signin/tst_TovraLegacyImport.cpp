// Contacts of an older client generation: read from its data folder through the legacy migrator
// library and merged into the signed-in user's list.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraSessionLegacy.h"
#include "core/model/TovraUser.h"
#include "crypto/TovraCryptoUtils.h"
#include "migrator/lumomigrator.h"
#include "platform/tovracore/TovraCore.h"
#include "support/world/World.h"

#include <QtTest>

#include <openssl/evp.h>

namespace {

// Writes an encrypted contacts file the way the older client did, loads it through the migrator
// library and checks what the merge does to the user list. The set-up finds the library and writes
// one contacts file, which the tests share and only read. Loading and importing are separate
// steps: the load returns a contact count or a negative status, and the import then merges what
// was loaded. The fixture is opened and closed around every test function and data row.
const QString kPassphrase = QStringLiteral("old client passphrase");

// A legacy blob as the older client wrote it: IV, 16 ignored bytes, AES-256-CTR text under the
// key the passphrase gives.
QByteArray legacyBlob(const QByteArray &plain, const QString &passphrase)
{
    const QByteArray key = digestRounds(passphrase.toUtf8(), TOVRA_LEGACY_DATA_KEY_ROUNDS,
        QByteArray(TOVRA_LEGACY_DATA_KEY_SALT), TOVRA_DIGEST_SHA256);
    const QByteArray iv = randomBytes(16);
    QByteArray cipher(plain.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    // CTR is a stream mode: the cipher text is as long as the plain text and no final padding
    // block is needed. A null context stops the chain before its first use, and any failure gives
    // an empty array.
    const bool ok = ctx && key.size() == 32
        && EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr,
               reinterpret_cast<const unsigned char *>(key.constData()),
               reinterpret_cast<const unsigned char *>(iv.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &written,
               reinterpret_cast<const unsigned char *>(plain.constData()), plain.size())
            == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && written == plain.size() ? iv + QByteArray(16, '\x5a') + cipher : QByteArray();
}

// Bob's record changes a known user, Carol's adds one without a custom name, and the third has an
// empty userID, so three records load as 2.
const QByteArray kContacts = R"({"userArray":[
    {"userID":"h-bob","userAlias":"bob","userName":"Bobby B","isHidden":0,"isStarred":1},
    {"userID":"h-carol","userAlias":"carol","isHidden":1,"isStarred":0},
    {"userID":"","userAlias":"nobody","isHidden":0,"isStarred":0}]})";

} // namespace

class tst_TovraLegacyImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contactsMergedOnce();
    void unreadableLegacyData_data();
    void unreadableLegacyData();

private:
    QString m_library;
    QTemporaryDir m_legacy;
    tovratest::World m_fixture;
};

void tst_TovraLegacyImport::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob") }));
    // The library the build made beside the tests' folder.
    m_library = QDir(QCoreApplication::applicationDirPath())
                    .absoluteFilePath(QStringLiteral("../../migrator/liblumomigrator.so"));
    // A skip here, in the set-up, skips all the tests.
    if (!QFile::exists(m_library))
        QSKIP("the legacy migrator library was not built");
    QVERIFY(m_legacy.isValid());
    QFile file(QDir(m_legacy.path()).filePath(QStringLiteral("contacts.tvl")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray blob = legacyBlob(kContacts, kPassphrase);
    QVERIFY(!blob.isEmpty());
    // The file is closed, and so flushed, when it goes out of scope, before any test reads it.
    file.write(blob);
}

void tst_TovraLegacyImport::init()
{
    QVERIFY(m_fixture.open());
}

void tst_TovraLegacyImport::cleanup()
{
    // Comes before the close because contacts still loaded would be merged now; with none loaded
    // the import still returns true.
    tovraImportLegacyContacts(); // ends any legacy state a failed test left
    m_fixture.close();
}

void tst_TovraLegacyImport::contactsMergedOnce()
{
    // Bob is known already; Carol is not.
    TovraCore::TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    QVERIFY(!bob->isStarred);
    // The record without a name hash is not offered at all.
    QCOMPARE(tovraLoadLegacyContacts(m_library, m_legacy.path(), kPassphrase), 2);
    QVERIFY(tovraImportLegacyContacts());

    // Compares pointers: the merge must update the user object already held, not replace it.
    QCOMPARE(static_cast<TovraCore::TovraUser *>(
                 TovraDBAdapter::findUserByAliasHash(QStringLiteral("bob"))),
        bob);
    QCOMPARE(bob->userCustomName, QStringLiteral("Bobby B"));
    QVERIFY(bob->isStarred);
    QVERIFY(!bob->isHidden);
    auto *carol = dynamic_cast<TovraCore::TovraUser *>(
        TovraDBAdapter::findUserByAliasHash(QStringLiteral("carol")));
    QVERIFY(carol);
    QVERIFY(carol->isHidden);
    QVERIFY(carol->userCustomName.isEmpty());
    QVERIFY(!TovraDBAdapter::findUserByAliasHash(QStringLiteral("nobody")));

    // The import happens once: the library's legacy state has ended.
    QCOMPARE(tovraRegLegacyContactCount(), 0);
    // Carol's legacy record says hidden, so a second merge of it would turn this flag back on.
    carol->setHidden(false);
    carol->save();
    QVERIFY(tovraImportLegacyContacts());
    QVERIFY(!carol->isHidden);
}

void tst_TovraLegacyImport::unreadableLegacyData_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<int>("status");
    // CTR carries no integrity check, so a wrong key still gives bytes, only not the contacts'
    // text.
    QTest::newRow("wrong passphrase") << QString() << true << QStringLiteral("not it") << -19;
    QTest::newRow("no older client data") << QString() << false << kPassphrase << -16;
    QTest::newRow("library missing")
        << QStringLiteral("/nonexistent/liblumomigrator.so") << true << kPassphrase << -16;
}

void tst_TovraLegacyImport::unreadableLegacyData()
{
    QFETCH(QString, library);
    QFETCH(bool, withFolder);
    QFETCH(QString, passphrase);
    QFETCH(int, status);
    QTemporaryDir empty;
    // The other folder exists but holds no contacts file.
    const QString folder = withFolder ? m_legacy.path() : empty.path();
    // An empty library column means the built one.
    QCOMPARE(tovraLoadLegacyContacts(library.isEmpty() ? m_library : library, folder, passphrase),
        status);
    QCOMPARE(tovraRegLegacyContactCount(), 0);
}

QTEST_GUILESS_MAIN(tst_TovraLegacyImport)
#include "tst_TovraLegacyImport.moc"
