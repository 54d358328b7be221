// The store over the real core library: an account made by the test server half keys the
// database, which then opens only with its password and is unreadable without the key.

#include "StoreTestSupport.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"
#include "core/store/TovraPreRegistrationData.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraStoreHost.h"
#include "crypto/TovraCryptoUtils.h"
#include "platform/cflite/CFLiteTesting.h"
#include "support/hosts/TovraLayerHosts.h"
#include "support/tovracore/TovraTestServer.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QProcess>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test keeps each data row in a QVariant, so the status type has to be registered before it can
// be a column type in the damaged key file table below.
Q_DECLARE_METATYPE(TovraDatabaseStatus)

using namespace StoreTest;

// One account made in initTestCase serves all cases, while the database and key file are deleted
// before each one. A case may therefore leave files behind, but must not alter m_carol or leave
// changed hooks on the shared store host.
class tst_TovraCoreStoreBindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void passwordOpensTheDatabase();
    void wrongPasswordFailsCleanly_data();
    void wrongPasswordFailsCleanly();
    void damagedKeyFileIsNotAWrongPassword_data();
    void damagedKeyFileIsNotAWrongPassword();
    void fileIsUnreadableWithoutTheKey();
    void errorTextsAreStoredEncrypted();
    void sessionHooksFollowTheLibrary();
    void preRegistrationThroughTheLibrary();
    void installKeepsHooksAlreadySet();

private:
    QString dbPath() const { return runtimeDataFilePath(TovraSchema::databaseFileName); }
    bool open(const QString &key);
    QByteArray fileDigest(const QString &path) const;
    void signIn();
    void signOut();

    QTemporaryDir m_dir;
    tovratest::TovraTestServer m_server;
    tovratest::DeviceAccount m_carol;
    // Number of live Core Foundation objects before the account exists. cleanupTestCase expects
    // the same number again, so an object leaked by any case makes the whole run fail.
    CFIndex m_liveAtStart = 0;
};

// \A and \z tie the match to the entire string, where a dollar sign would also accept a trailing
// newline. 64 lower-case hex digits stand for 32 key bytes.
static const QRegularExpression kKeyPattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));

void tst_TovraCoreStoreBindings::initTestCase()
{
    // Sends QStandardPaths to its test locations, so that nothing looked up through it lands in
    // the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    // Has to come before createAccount, so that objects the account creation leaves alive are
    // counted as leaks too.
    m_liveAtStart = cfliteLiveObjectCount();
    QVERIFY(m_server.createAccount(QStringLiteral("Carol"), QStringLiteral("carol's password"),
        QStringLiteral("sid-carol"), &m_carol));
    TovraLayerHosts::shared().reset(); // the store host over the core library
}

void tst_TovraCoreStoreBindings::init()
{
    // The previous case's cleanup has already closed the database, so no open connection refers to
    // the file removed here.
    QFile::remove(dbPath());
    QFile::remove(TovraDBAdapter::keyFilePath());
}

void tst_TovraCoreStoreBindings::cleanup()
{
    // Qt Test calls this after a failed case as well, so neither an open database nor a session
    // carries over. Cases that never signed in reach logoutActiveSession with a null handle, which
    // it therefore has to accept.
    TovraDBAdapter::closeDatabase();
    signOut();
}

void tst_TovraCoreStoreBindings::cleanupTestCase()
{
    QCOMPARE(cfliteLiveObjectCount(), m_liveAtStart);
}

// Counts as opened only when initializeDB succeeds and reports no lock trouble. Cases that need to
// tell those two apart cannot use this helper.
bool tst_TovraCoreStoreBindings::open(const QString &key)
{
    RecordingListener listener;
    bool lockFailed = false;
    return TovraDBAdapter::initializeDB(0, key, &lockFailed, &listener) && !lockFailed;
}

// Hashes the whole content, so one changed byte shows. Permissions and timestamps do not enter
// into it.
QByteArray tst_TovraCoreStoreBindings::fileDigest(const QString &path) const
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// A failing QVERIFY returns from this helper only. The calling case is marked as failed but runs
// on without a session.
void tst_TovraCoreStoreBindings::signIn()
{
    int status = 0;
    TovraSessionCtx *ctx = m_server.signIn(m_carol, &status);
    QVERIFY(ctx);
    setActiveSessionContext(ctx);
}

// The stored handle is cleared before the library ends it, so at no moment does the active session
// point to an ended context. Calling it twice is expected: a case may sign out itself and cleanup
// does so again.
void tst_TovraCoreStoreBindings::signOut()
{
    TovraSessionCtx *ctx = activeSessionContext();
    setActiveSessionContext(nullptr);
    logoutActiveSession(ctx);
}

void tst_TovraCoreStoreBindings::passwordOpensTheDatabase()
{
    bool ok = false;
    const QString key = TovraDBAdapter::createDatabaseKey(m_carol.keyBlob, m_carol.password, &ok);
    QVERIFY(ok);
    QVERIFY(kKeyPattern.match(key).hasMatch());
    // What goes to disk is the account's blob, byte for byte, and not the key derived from it.
    QCOMPARE(fileBytes(TovraDBAdapter::keyFilePath()), m_carol.keyBlob);
    QVERIFY(open(key));
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QVERIFY(TovraDBAdapter::executeStatement(
            QStringLiteral("INSERT INTO Tovra_User (userIDHash) VALUES ('kept-marker')")));
    }
    TovraDBAdapter::closeDatabase();

    // The next sign-in derives the same key from the stored blob, in either read mode (the
    // library's server text is the blob itself).
    QCOMPARE(TovraDBAdapter::loadDatabaseKey(m_carol.password, QString(), 1), key);
    QCOMPARE(TovraDBAdapter::loadDatabaseKey(m_carol.password, QString(), 0), key);
    // loadDatabaseKey also leaves its result as the current key, which is how the next open gets
    // it without the password.
    QVERIFY(open(TovraDBAdapter::currentDatabaseKey()));
    // Declared before the query, so it is destroyed after it: the query is released while the
    // mutex is still held.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query
        = TovraDBAdapter::runDatabaseQuery(QStringLiteral("SELECT userIDHash FROM Tovra_User"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("kept-marker"));
}

void tst_TovraCoreStoreBindings::wrongPasswordFailsCleanly_data()
{
    QTest::addColumn<QString>("password");
    // Differs from the real password only in the case of its last letter, so a comparison that
    // ignores case would let it through.
    QTest::newRow("wrong") << QStringLiteral("carol's passworD");
    QTest::newRow("empty") << QString();
}

void tst_TovraCoreStoreBindings::wrongPasswordFailsCleanly()
{
    QFETCH(QString, password);
    bool ok = false;
    const QString key = TovraDBAdapter::createDatabaseKey(m_carol.keyBlob, m_carol.password, &ok);
    QVERIFY(ok && open(key));
    TovraDBAdapter::closeDatabase();
    // Taken after the close, when the connection can no longer write to the file.
    const QByteArray database = fileDigest(dbPath());
    const QByteArray keyFile = fileDigest(TovraDBAdapter::keyFilePath());

    QVERIFY(TovraDBAdapter::loadDatabaseKey(password, QString(), 0).isEmpty());
    // The failed load must not leave the earlier good key behind as the current one, or this open
    // would succeed.
    QVERIFY(!open(TovraDBAdapter::currentDatabaseKey()));
    QVERIFY(!TovraDBAdapter::isOpen());
    // A registration or password change with the wrong password writes nothing either.
    QVERIFY(TovraDBAdapter::createDatabaseKey(m_carol.keyBlob, password, &ok).isEmpty());
    // ok was still true from the first createDatabaseKey call, so this shows that the failing call
    // sets it to false itself.
    QVERIFY(!ok);
    QCOMPARE(fileDigest(dbPath()), database);
    QCOMPARE(fileDigest(TovraDBAdapter::keyFilePath()), keyFile);
    // The right password still opens it afterwards.
    QVERIFY(open(TovraDBAdapter::loadDatabaseKey(m_carol.password, QString(), 0)));
}

void tst_TovraCoreStoreBindings::damagedKeyFileIsNotAWrongPassword_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<TovraDatabaseStatus>("expected");
    // An empty damage text leaves the key file exactly as createDatabaseKey wrote it.
    QTest::newRow("intact, right password") << "" << true << TovraDatabaseStatus::Ok;
    QTest::newRow("intact, wrong password") << "" << false << TovraDatabaseStatus::WrongPassword;
    QTest::newRow("truncated") << "truncated" << true << TovraDatabaseStatus::KeyFileDamaged;
    // A damaged ciphertext inside an intact frame cannot be told from a wrong password (the
    // authentication tag fails alike): it stays WrongPassword.
    QTest::newRow("garbage") << "garbage" << true << TovraDatabaseStatus::KeyFileDamaged;
    QTest::newRow("garbage, wrong password")
        << "garbage" << false << TovraDatabaseStatus::KeyFileDamaged;
    QTest::newRow("unknown derivation") << "header" << true << TovraDatabaseStatus::KeyFileDamaged;
}

void tst_TovraCoreStoreBindings::damagedKeyFileIsNotAWrongPassword()
{
    QFETCH(QString, damage);
    QFETCH(bool, rightPassword);
    QFETCH(TovraDatabaseStatus, expected);
    bool ok = false;
    // Writes an intact key file first. The damage is then applied to a copy of the blob, so the
    // shared account stays whole for later rows.
    TovraDBAdapter::createDatabaseKey(m_carol.keyBlob, m_carol.password, &ok);
    QVERIFY(ok);
    QByteArray blob = m_carol.keyBlob;
    // Three kinds of damage: only the first 4 bytes remain, the full length is kept but each byte
    // is replaced, or only the first byte changes and the rest is genuine.
    if (damage == QLatin1String("truncated"))
        blob.truncate(4); // inside the derivation header
    else if (damage == QLatin1String("garbage"))
        blob = QByteArray(blob.size(), '\x5a');
    else if (damage == QLatin1String("header"))
        blob[0] = char(0xee);
    // The file object closes at the end of this block, which flushes the bytes to disk before the
    // loop below reads them.
    if (!damage.isEmpty()) {
        QFile file(TovraDBAdapter::keyFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(blob), qint64(blob.size()));
    }

    // Both read modes: the server-hash mode hands the library the same blob.
    for (int mode : { 0, 1 }) {
        // Starts at a value that differs from the expected one, Failed when Ok is expected and Ok
        // otherwise. A load that never sets the status thus fails the comparison.
        TovraDatabaseStatus status = expected == TovraDatabaseStatus::Ok
            ? TovraDatabaseStatus::Failed
            : TovraDatabaseStatus::Ok;
        const QString key = TovraDBAdapter::loadDatabaseKey(
            rightPassword ? m_carol.password : QStringLiteral("not carol's"), QString(), mode,
            &status);
        QCOMPARE(status, expected);
        // A key comes back exactly when the status is Ok, so callers may test either one.
        QCOMPARE(key.isEmpty(), expected != TovraDatabaseStatus::Ok);
    }
}

void tst_TovraCoreStoreBindings::fileIsUnreadableWithoutTheKey()
{
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (cli.isEmpty())
        QSKIP("the sqlcipher command line is not installed");
    bool ok = false;
    const QString key = TovraDBAdapter::createDatabaseKey(m_carol.keyBlob, m_carol.password, &ok);
    QVERIFY(ok && open(key));
    TovraDBAdapter::closeDatabase();

    QProcess noKey;
    // Counting sqlite_master makes the tool read the first page, which is where a file it cannot
    // decrypt is noticed.
    noKey.start(cli, { dbPath(), QStringLiteral("SELECT count(*) FROM sqlite_master;") });
    QVERIFY(noKey.waitForFinished());
    QVERIFY(noKey.exitCode() != 0);
    // This sqlcipher words it "file is encrypted or is not a database".
    QVERIFY(noKey.readAllStandardError().contains("is not a database"));

    // The key goes through standard input, not the command line other processes can read.
    QProcess withKey;
    withKey.start(cli, { dbPath() });
    withKey.write(QStringLiteral("PRAGMA key = \"x'%1'\";\nSELECT count(*) FROM sqlite_master "
                                 "WHERE name = 'Tovra_User';\n")
                      .arg(key)
                      .toUtf8());
    // End of input is what makes the tool leave its prompt. Without it waitForFinished would run
    // into its timeout.
    withKey.closeWriteChannel();
    QVERIFY(withKey.waitForFinished());
    QCOMPARE(withKey.exitCode(), 0);
    // Looks for a line that is exactly 1, the one matching table, so other lines the tool may
    // print do not disturb the check.
    QVERIFY(withKey.readAllStandardOutput().split('\n').contains("1"));
}

void tst_TovraCoreStoreBindings::errorTextsAreStoredEncrypted()
{
    bool ok = false;
    QVERIFY(open(TovraDBAdapter::createDatabaseKey(m_carol.keyBlob, m_carol.password, &ok)));
    // Error texts are encrypted through the active session, so signing in has to precede the set
    // call below.
    signIn();
    // The last character lies outside Latin-1, so a lossy conversion on the way in or out would
    // show up in the final comparison.
    const QString text = QStringLiteral("Could not deliver to bob: key missing ✉");
    int rowId = -1;
    {
        // The object is gone before anything is read back. Only the row number survives, so the
        // values checked later come from the database.
        TovraCore::TovraError error;
        error.set(31, text, nullptr, nullptr, QString());
        rowId = error.id;
    }
    QVERIFY(rowId > 0);
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query = TovraDBAdapter::runDatabaseQuery(
            QStringLiteral("SELECT stringSec, code FROM Tovra_Error WHERE _id = %1").arg(rowId));
        QVERIFY(query.next());
        const QByteArray stored = query.value(0).toByteArray();
        QVERIFY(!stored.isEmpty());
        // The name is searched for on its own too, which catches a text that is stored only partly
        // readable.
        QVERIFY(!stored.contains(text.toUtf8()) && !stored.contains("bob"));
        // Only the text is encrypted. The code stays a plain number in its column.
        QCOMPARE(query.value(1).toInt(), 31);
    }
    TovraCore::TovraError loaded(rowId, nullptr);
    QCOMPARE(loaded.code(), 31);
    QCOMPARE(loaded.errorText(), text);

    // Without the session nothing decrypts, and nothing pretends to.
    signOut();
    TovraCore::TovraError signedOut(rowId, nullptr);
    QCOMPARE(signedOut.errorText(), QStringLiteral("An unknown error has occured"));
}

void tst_TovraCoreStoreBindings::sessionHooksFollowTheLibrary()
{
    // The same host pointer is used before, during and after the session, so its answers must
    // follow the current session and not the state at the time it was fetched.
    TovraStoreHost *hooks = storeHost();
    QVERIFY(!hooks->sessionActive());
    int status = 0;
    QVERIFY(hooks->secureAlias(QStringLiteral("Carol"), &status).isEmpty());
    QCOMPARE(status, -6);
    QVERIFY(hooks->encryptString(QStringLiteral("x"), &status).isEmpty());
    QCOMPARE(status, -6);

    signIn();
    QVERIFY(hooks->sessionActive());
    // Carol gives the hash of carol: the name is lowered before hashing, so spellings that differ
    // in case share one alias.
    QCOMPARE(hooks->secureAlias(QStringLiteral("Carol"), &status),
        deviceLinkHashText(QStringLiteral("carol")));
    QCOMPARE(status, 1);
    const QByteArray sealed = hooks->encryptString(QStringLiteral("hello"), &status);
    QCOMPARE(status, 1);
    QCOMPARE(hooks->decryptString(sealed, &status), QStringLiteral("hello"));
    QCOMPARE(status, 1);
    QByteArray altered = sealed;
    // Flips the lowest bit of the last byte, for example 0x40 becomes 0x41. That is enough for
    // decryption to refuse with -19 and return no text.
    altered[altered.size() - 1] = char(altered.at(altered.size() - 1) ^ 1);
    QVERIFY(hooks->decryptString(altered, &status).isEmpty());
    QCOMPARE(status, -19);

    // A handle the library has ended is no session, even while it is still stored.
    TovraSessionCtx *ctx = activeSessionContext();
    logoutActiveSession(ctx);
    QVERIFY(!hooks->sessionActive());
    // Without this, cleanup would pick up the ended handle and log it out a second time.
    setActiveSessionContext(nullptr);
}

void tst_TovraCoreStoreBindings::preRegistrationThroughTheLibrary()
{
    QByteArray first;
    {
        TovraPreRegistrationData data;
        QVERIFY(data.hasRecord());
        first = data.getUserSigningKey();
        QCOMPARE(first.size(), 32);
        // Reading twice gives the same key, so the getter returns the stored record and does not
        // generate a new one.
        QCOMPARE(data.getUserSigningKey(), first);
        data.reinitialize();
        QVERIFY(data.hasRecord());
        QVERIFY(data.getUserSigningKey() != first);
        data.free();
        QVERIFY(!data.hasRecord());
        // After free the getter answers with an empty array, not with the last key. The object
        // then leaves its scope with the record already released.
        QVERIFY(data.getUserSigningKey().isEmpty());
    }
}

void tst_TovraCoreStoreBindings::installKeepsHooksAlreadySet()
{
    TovraLayerStoreHost &own = TovraLayerHosts::shared().store;
    bool closed = false;
    // The hook refers to the local variable, so it must not be called once this function has
    // returned.
    own.on_closeSession = [&closed] { closed = true; };
    own.on_secureAlias = [](const QString &, int *status) {
        *status = 1;
        return QStringLiteral("own alias");
    };
    // Fetched after the two hooks are set: obtaining the host may supply the library's answers,
    // but must not overwrite these.
    TovraStoreHost *after = storeHost();
    int status = 0;
    QCOMPARE(after->secureAlias(QStringLiteral("x"), &status), QStringLiteral("own alias"));
    after->closeSession();
    QVERIFY(closed);
    // The answers not replaced stay the library's: no session, so nothing is encrypted.
    QVERIFY(after->encryptString(QStringLiteral("x"), &status).isEmpty());
    QCOMPARE(status, -6);

    // Back to the library's own for the cases that follow.
    TovraLayerHosts::shared().reset();
}

QTEST_GUILESS_MAIN(tst_TovraCoreStoreBindings)
#include "tst_TovraCoreStoreBindings.moc"
