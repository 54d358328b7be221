// The registration family against the server half, without a network: what the commit gives opens
// a session, a blob for another password keeps the database key, and replies that do not answer
// the request last built are refused.

#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraRegistrationTestServer.h"

#include <QJsonObject>
#include <QTest>

namespace {

// Registration and session opening must name the same user identifier, so the tests share this
// one; the test of a second machine brings its own.
const QString kSid = QStringLiteral("sid-registration-test");

// Closes the handle on every way out of a test, early returns by QVERIFY included, so that
// cleanup() finds the live count unchanged.
struct RegistrationCloser
{
    void operator()(TovraRegistrationHandle *h) const { tovraCloseRegistration(h); }
};
using Registration = std::unique_ptr<TovraRegistrationHandle, RegistrationCloser>;

// Does the same for request records, which are owned apart from the handle they were built from.
struct JsonCloser
{
    void operator()(TovraRegistrationJson *j) const { tovraDestroyRegistrationJson(j); }
};
using Json = std::unique_ptr<TovraRegistrationJson, JsonCloser>;

} // namespace

// The server halves are shared by all tests and keep their accounts, so each test registers user
// names of its own. The usual path is open(), a salt step for an existing account, the check, then
// the commit; the helpers below cover stretches of it.
class TestTovraCoreRegistration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Called before each test and each data row, so every one of them is measured from its own
    // start.
    void init() { m_liveAtStart = liveValues(); }
    void cleanup() { QCOMPARE(liveValues(), m_liveAtStart); }
    void newAccountOpensSessionAndKeepsKeyAcrossPasswords();
    void refusesRepliesToOtherRequests_data();
    void refusesRepliesToOtherRequests();
    void existingAccountNeedsSaltAndRightPassword();
    void addsDeviceToExistingAccount();
    void reRegistrationNeedsItsTransaction_data();
    void reRegistrationNeedsItsTransaction();
    void passwordChangeReplacesTheProof();
    void passwordChangeRefusals();
    void migrationMovesTheSignInKey();
    void migrationRefusals();
    void legacyUserIsReportedByTheCheck();

private:
    Registration open(const QString &user, const QString &password, bool newUser,
        const QByteArray &settings = QByteArray());
    // Sends the request to the server half; the reply bytes.
    QByteArray exchange(const TovraRegistrationJson *json);
    void registerAccount(const QString &user, const QString &password, QByteArray *blob,
        QByteArray *salt, TovraRegReceipt **receipt);
    // The server's answer to the check of an existing account with this password.
    int checkPassword(const QString &user, const QString &password);
    // A check of the existing account with this password through to its accepted reply.
    Registration checkedExisting(
        const QString &user, const QString &password, const QByteArray &salt);
    // A registered device as the program keeps it.
    struct Account
    {
        // The deleter is a function pointer and has to be given along with the null; without it an
        // Account could not be made empty and filled later.
        std::unique_ptr<TovraRegReceipt, void (*)(TovraRegReceipt *)> receipt { nullptr,
            freeTovraRegReceipt };
        QByteArray blob, salt;
        QString password;
        // Known after a session was opened once, see registerDevice(). The server half files
        // refresh keys under it.
        QString appId;
    };
    bool registerDevice(const QString &user, const QString &password, Account *out);
    SessionPtr openSession(const Account &account, const QByteArray &refreshKey);
    // The device's session signed in to the server half with refreshKey; null when the server
    // does not take the sign-in.
    SessionPtr signedIn(const Account &account, const QByteArray &refreshKey);
    // The server code an integer reply carries, read as the program reads it.
    int intReply(const QString &appId, int code, int *status);
    QString changeText(TovraSessionCtx *session, const QString &oldPassword,
        const QString &newPassword, const QByteArray &a, const QByteArray &b);

    tovratest::TovraApiTestServer m_api;
    // Built on m_api, so it has to be declared after it: members are made in this order and
    // destroyed in reverse.
    tovratest::TovraRegistrationTestServer m_server { m_api };
    LiveValues m_liveAtStart;
};

// Every request is sealed to this key, so it must be in place before the first test.
void TestTovraCoreRegistration::initTestCase()
{
    const QByteArray pem = m_api.registrationPublicKeyPem();
    CFStringRef text = CFStringCreateWithCString(nullptr, pem.constData(), kCFStringEncodingUTF8);
    CFMutableArrayRef keys = CFArrayCreateMutable(nullptr, 1, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(keys, text);
    tovraCryptoSetServerKeys(keys);
    // The array retained the text when it was appended, so these two releases give up just the
    // references made in this method.
    CFRelease(keys);
    CFRelease(text);
}

// Creates the handle and then gives it name, password and device texts. The result is empty unless
// both calls report 1. settings is the device salt of an earlier registration; left empty, the
// device has none yet.
Registration TestTovraCoreRegistration::open(
    const QString &user, const QString &password, bool newUser, const QByteArray &settings)
{
    int status = 0;
    Registration h(
        tovraInitEnterpriseRegistration(cfString(kSid).get(), newUser, cfData(settings).get(),
            false, false, false, cfString(user).get(), nullptr, nullptr, nullptr, &status));
    // The update is skipped when there is no usable handle; status then still carries the first
    // failure.
    if (status == 1)
        status = tovraUpdateRegistration(h.get(), cfString(user).get(), cfString(password).get(),
            cfString(QStringLiteral("Windows")).get(), cfString(QStringLiteral("test")).get());
    // Inside a conditional expression h is not moved by itself, and a unique_ptr cannot be copied,
    // hence the explicit move. On failure h is closed when the function ends.
    return status == 1 ? std::move(h) : Registration();
}

// Drops the device record and the registered flag; tests that need them call m_server.handle()
// themselves. A null request gives empty bytes, so a request that was not built goes on as an
// unreadable reply and not as a crash.
QByteArray TestTovraCoreRegistration::exchange(const TovraRegistrationJson *json)
{
    tovratest::RegisteredDevice device;
    bool registered = false;
    return json ? m_server.handle(text(json->jsonSecure), &device, &registered) : QByteArray();
}

// Walks a new account through both round trips: the check and its reply, then the commit and the
// registration with its reply. QVERIFY inside a helper returns from the helper alone, so callers
// ask QTest::currentTestFailed() afterwards.
void TestTovraCoreRegistration::registerAccount(const QString &user, const QString &password,
    QByteArray *blob, QByteArray *salt, TovraRegReceipt **receipt)
{
    Registration h = open(user, password, true);
    QVERIFY(h);
    int status = 0;
    // Has to come before the commit, which gives nothing until the reply to this request was
    // accepted; refusesRepliesToOtherRequests() shows that.
    Json check(tovraCheckRegistrationString(h.get(), &status));
    QCOMPARE(status, 1);
    // The request as logged carries no value, the password least of all.
    QVERIFY(!text(check->json).contains(password));
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(exchange(check.get())).get()), 0);
    *receipt = tovraCommitRegistration(h.get(), &status);
    QCOMPARE(status, 1);
    // From here on the receipt belongs to the caller, even when one of the checks below fails and
    // returns.
    QVERIFY(*receipt);
    // The registration request is the one whose reply is awaited now.
    tovratest::RegisteredDevice device;
    bool registered = false;
    const QByteArray reply
        = m_server.handle(text((*receipt)->requestJsonSecure), &device, &registered);
    // The flag comes from the server half itself and does not depend on how the library reads the
    // reply.
    QVERIFY(registered);
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(reply).get()), 0);
    *blob = takeBytes(tovraRegistrationGetStorageKeys(h.get()));
    *salt = takeBytes(tovraRegistrationGetDeviceSalt(h.get()));
    QVERIFY(!blob->isEmpty());
    // This salt has to be kept with the account: opening a session and checking the same device
    // again both take it.
    QCOMPARE(salt->size(), 64);
}

// Follows one account through three stages: registration, two sessions from the same saved
// members, and a second blob for another password that must hold the same database key.
void TestTovraCoreRegistration::newAccountOpensSessionAndKeepsKeyAcrossPasswords()
{
    QByteArray blob, salt;
    TovraRegReceipt *receipt = nullptr;
    registerAccount(QStringLiteral("dora"), QStringLiteral("dora-pass"), &blob, &salt, &receipt);
    // The helper may have stopped half way, and the values it should have filled are then not fit
    // for use.
    if (QTest::currentTestFailed())
        return;
    // Takes over the freeing; the raw pointer stays in use below for reading.
    std::unique_ptr<TovraRegReceipt, void (*)(TovraRegReceipt *)> owned(
        receipt, freeTovraRegReceipt);
    long long lastApid = 0;
    QVERIFY(CFNumberGetValue(receipt->lastAPID, kCFNumberLongLongType, &lastApid));
    QCOMPARE(lastApid, 1LL);
    QCOMPARE(qint64(receipt->keyIdentifier), qint64(1));

    // The account members open a session twice with the same registered identity.
    TovraSavedCtx *saved = nullptr;
    // The saved context is put together from the receipt's members, as a program would do with
    // what it kept on disk.
    QCOMPARE(initSavedCtxDisk(&saved, receipt->userName, receipt->appID, receipt->refreshKey,
                 receipt->ePrivateKey, receipt->userSigningKey, receipt->lastAPID,
                 receipt->verifyInfo, nullptr),
        1);
    QString deviceIds[2];
    // Both passes use the same saved context, so opening a session must not use it up; it is freed
    // once after the loop.
    for (QString &deviceId : deviceIds) {
        int status = 0;
        // Opening takes what belongs to this registration together: user identifier, device salt,
        // password and the blob sealed for that password.
        std::unique_ptr<TovraSessionCtx, SessionCloser> session(
            initSessionWithSavedCtxGenNewContext(saved, cfNumber(4390501).get(),
                cfString(kSid).get(), cfData(salt).get(),
                cfString(QStringLiteral("dora-pass")).get(), nullptr, cfData(blob).get(), &status));
        QCOMPARE(status, 1);
        QCOMPARE(
            takeText(activeSessionGetUsername(session.get(), &status)), QStringLiteral("dora"));
        // The chain as peers see it: the node signed once, at registration.
        TovraUserStorage *self = activeSessionGetSelfUser(session.get(), &status);
        // With no device in the list deviceId stays empty, and the check after the loop reports
        // it.
        if (self && self->devices && CFArrayGetCount(self->devices) > 0)
            deviceId = QString::fromLatin1(
                bytes(static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(self->devices, 0))
                          ->pubKey)
                    .toHex());
        // The self user is a separate record owned by the caller and is freed in each pass, apart
        // from the session.
        TovraUserStorageFree(&self);
    }
    freeSavedCtx(saved);
    // Two empty ids would also be equal, so this check has to stand beside the comparison.
    QVERIFY(!deviceIds[0].isEmpty());
    QCOMPARE(deviceIds[0], deviceIds[1]);

    // A check-only registration of this device, with the device salt, gives the storage keys
    // sealed for another password: the database key stays.
    Registration again = open(QStringLiteral("dora"), QStringLiteral("dora-pass"), false, salt);
    QVERIFY(again);
    int status = 0;
    // An existing account needs the salt first, because the proof in the check request is made
    // with it.
    Json saltRequest(tovraCheckRegistrationGetSaltString(again.get(), &status));
    QCOMPARE(tovraRegistrationCheckGetSaltProcessResult(
                 again.get(), cfData(exchange(saltRequest.get())).get()),
        0);
    Json check(tovraCheckRegistrationString(again.get(), &status));
    QCOMPARE(tovraRegistrationProcessResult(again.get(), cfData(exchange(check.get())).get()), 0);
    // The request in this receipt is not sent, so the server's record of the device stays as it
    // was registered.
    std::unique_ptr<TovraRegReceipt, void (*)(TovraRegReceipt *)> restored(
        tovraCommitRegistration(again.get(), &status), freeTovraRegReceipt);
    QCOMPARE(status, 1);
    // The handle was checked with dora-pass but seals for other-pass: the password given here does
    // not have to be the one that was proved.
    const QByteArray newBlob = takeBytes(tovraRegistrationGetStorageKeysWithPassword(
        again.get(), cfString(QStringLiteral("other-pass")).get()));
    // Each blob is opened with its own password and both must lead to the same key text.
    const QString before = takeText(tovraDataBaseKeyPasswordToDBKey(
        cfString(QStringLiteral("dora-pass")).get(), cfData(blob).get(), &status));
    QCOMPARE(status, 1);
    const QString after = takeText(tovraDataBaseKeyPasswordToDBKey(
        cfString(QStringLiteral("other-pass")).get(), cfData(newBlob).get(), &status));
    QCOMPARE(status, 1);
    QCOMPARE(after, before);
    // Two empty results would match as well; the length shows that a key text really came out.
    QCOMPARE(after.size(), 64);
}

// The last row leaves its reply empty, since it is sealed in the test body. Replies that cannot be
// read give -2, while a bare number comes through as the server's code, here 13.
void TestTovraCoreRegistration::refusesRepliesToOtherRequests_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<int>("code");
    QTest::newRow("garbage") << QByteArray(80, 'z') << false << -2;
    QTest::newRow("bare code") << QByteArray("13") << false << 13;
    QTest::newRow("sealed under another key") << QByteArray() << true << -2;
}

void TestTovraCoreRegistration::refusesRepliesToOtherRequests()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, otherKey);
    QFETCH(int, code);
    Registration h = open(QStringLiteral("erin"), QStringLiteral("erin-pass"), true);
    QVERIFY(h);
    int status = 0;
    Json check(tovraCheckRegistrationString(h.get(), &status));
    // The reply says api 0, so it would count as acceptance if the reader overlooked that it is
    // sealed under a key other than the request's.
    if (otherKey)
        reply = tovratest::TovraApiTestServer::sealRegistrationReply(
            QByteArray(32, 'k'), QJsonObject { { QStringLiteral("api"), 0 } });
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(reply).get()), code);
    // Nothing was accepted: there is nothing to commit.
    QVERIFY(!tovraCommitRegistration(h.get(), &status));
    QCOMPARE(status, -2);
}

// Two ways to fail: no salt step, which stops the library before anything is sent, and a wrong
// password, which is for the server to refuse.
void TestTovraCoreRegistration::existingAccountNeedsSaltAndRightPassword()
{
    QByteArray blob, salt;
    TovraRegReceipt *receipt = nullptr;
    registerAccount(QStringLiteral("finn"), QStringLiteral("finn-pass"), &blob, &salt, &receipt);
    // Freed before the early return, so that the failing path does not leave it behind.
    freeTovraRegReceipt(receipt);
    if (QTest::currentTestFailed())
        return;

    // Without the salt step there is no proof to send.
    Registration noSalt = open(QStringLiteral("finn"), QStringLiteral("finn-pass"), false, salt);
    int status = 0;
    Json refused(tovraCheckRegistrationString(noSalt.get(), &status));
    // Without a salt there is no request at all, so the server never sees this try.
    QVERIFY(!refused);
    QCOMPARE(status, -2);

    // The salt step succeeds with the wrong password too, since nothing is proved in it; the
    // refusal comes with the check.
    Registration h = open(QStringLiteral("finn"), QStringLiteral("wrong-pass"), false, salt);
    Json saltRequest(tovraCheckRegistrationGetSaltString(h.get(), &status));
    QCOMPARE(tovraRegistrationCheckGetSaltProcessResult(
                 h.get(), cfData(exchange(saltRequest.get())).get()),
        0);
    Json check(tovraCheckRegistrationString(h.get(), &status));
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(exchange(check.get())).get()), 13);
    // One attempt is used up, by the wrong password alone. The try without a salt did not reach
    // the server and does not count.
    QCOMPARE(tovraRegistrationGetFailureDetail(h.get()),
        tovratest::TovraRegistrationTestServer::kAttempts - 1);
    // After a refused check the handle gives out neither the material for a password change nor a
    // receipt.
    QVERIFY(!tovraRegistrationGetPasswordChangeMaterialB(h.get()));
    QVERIFY(!tovraCommitRegistration(h.get(), &status));
}

// Puts a second device under gina. What counts is that the server sees the same account signing
// key while salt and app id belong to the new device.
void TestTovraCoreRegistration::addsDeviceToExistingAccount()
{
    QByteArray blob, salt;
    TovraRegReceipt *first = nullptr;
    registerAccount(QStringLiteral("gina"), QStringLiteral("gina-pass"), &blob, &salt, &first);
    if (QTest::currentTestFailed())
        return;
    std::unique_ptr<TovraRegReceipt, void (*)(TovraRegReceipt *)> firstOwned(
        first, freeTovraRegReceipt);

    // Another machine: its own user identifier, no device settings yet.
    const QString otherSid = QStringLiteral("sid-second-machine");
    int status = 0;
    // Called directly because open() fixes the user identifier and always passes settings data;
    // this device has a different identifier and null settings.
    Registration h(tovraInitEnterpriseRegistration(cfString(otherSid).get(), false, nullptr, true,
        false, false, cfString(QStringLiteral("gina")).get(), nullptr, nullptr, nullptr, &status));
    QCOMPARE(tovraUpdateRegistration(h.get(), cfString(QStringLiteral("gina")).get(),
                 cfString(QStringLiteral("gina-pass")).get(),
                 cfString(QStringLiteral("Windows")).get(), cfString(QStringLiteral("two")).get()),
        1);
    // The account exists, so the second machine has to go through the salt and the password check
    // like the first.
    Json saltRequest(tovraCheckRegistrationGetSaltString(h.get(), &status));
    QCOMPARE(tovraRegistrationCheckGetSaltProcessResult(
                 h.get(), cfData(exchange(saltRequest.get())).get()),
        0);
    Json check(tovraCheckRegistrationString(h.get(), &status));
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(exchange(check.get())).get()), 0);
    std::unique_ptr<TovraRegReceipt, void (*)(TovraRegReceipt *)> second(
        tovraCommitRegistration(h.get(), &status), freeTovraRegReceipt);
    QCOMPARE(status, 1);
    tovratest::RegisteredDevice device;
    bool registered = false;
    // The test needs the device record and the flag, so the reply itself is not passed back to the
    // handle.
    m_server.handle(text(second->requestJsonSecure), &device, &registered);
    QVERIFY(registered);

    // The server took it as a node of the same account (its root is the account's signing key);
    // the device opens its own session with what the commit gave.
    const QByteArray secondSalt = takeBytes(tovraRegistrationGetDeviceSalt(h.get()));
    // The salt belongs to the device and not to the account, so the first one cannot open the
    // second device's session.
    QVERIFY(secondSalt != salt);
    TovraSavedCtx *saved = nullptr;
    QCOMPARE(initSavedCtxDisk(&saved, second->userName, second->appID, second->refreshKey,
                 second->ePrivateKey, second->userSigningKey, second->lastAPID, second->verifyInfo,
                 nullptr),
        1);
    // Same password as on the first device, but user identifier, salt and blob are the second
    // device's own.
    std::unique_ptr<TovraSessionCtx, SessionCloser> session(initSessionWithSavedCtxGenNewContext(
        saved, cfNumber(4390501).get(), cfString(otherSid).get(), cfData(secondSalt).get(),
        cfString(QStringLiteral("gina-pass")).get(), nullptr,
        cfData(takeBytes(tovraRegistrationGetStorageKeys(h.get()))).get(), &status));
    freeSavedCtx(saved);
    QCOMPARE(status, 1);
    // The key the server filed for the new device must be the one the opened session signs with.
    QCOMPARE(device.signingKey, takeBytes(tovraContextGetUserSigningKey(session.get())));
    QCOMPARE(takeText(activeSessionGetAppID(session.get(), &status)), device.appId);
}

// Runs the salt step and the check on a handle of its own. The result is the server's code, 0 when
// the password passes and 13 when it is refused; -1 marks a failure before the check was reached.
int TestTovraCoreRegistration::checkPassword(const QString &user, const QString &password)
{
    Registration h = open(user, password, false);
    if (!h)
        return -1;
    int status = 0;
    Json saltRequest(tovraCheckRegistrationGetSaltString(h.get(), &status));
    if (tovraRegistrationCheckGetSaltProcessResult(
            h.get(), cfData(exchange(saltRequest.get())).get())
        != 0)
        return -1;
    Json check(tovraCheckRegistrationString(h.get(), &status));
    return tovraRegistrationProcessResult(h.get(), cfData(exchange(check.get())).get());
}

// Just the first id is the one the server's rekey check allows; the second row differs from it in
// the last digit.
void TestTovraCoreRegistration::reRegistrationNeedsItsTransaction_data()
{
    QTest::addColumn<QString>("transaction");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("the transaction that allows it") << QStringLiteral("880000007") << true;
    QTest::newRow("another transaction") << QStringLiteral("880000008") << false;
    QTest::newRow("no transaction") << QString() << false;
}

// A forgotten password registers the existing name afresh, with new keys and a new password, only
// under the transaction the server allows; otherwise the account stays as it was.
void TestTovraCoreRegistration::reRegistrationNeedsItsTransaction()
{
    QFETCH(QString, transaction);
    QFETCH(bool, replaced);
    const QString user = QStringLiteral("ivy-%1@corp.example")
                             .arg(transaction.isEmpty() ? QStringLiteral("none") : transaction);
    QStringList asked;
    // Notes every question in asked, so that the test can see how often and with what the server
    // half consulted it, and then allows one pair of name and id.
    m_server.setRekeyCheck([&asked, user](const QString &name, const QString &id) {
        asked << name + QLatin1Char(' ') + id;
        return name == user && id == QLatin1String("880000007");
    });
    QByteArray blob, salt;
    TovraRegReceipt *first = nullptr;
    registerAccount(user, QStringLiteral("old-pass"), &blob, &salt, &first);
    freeTovraRegReceipt(first);
    if (QTest::currentTestFailed())
        return;

    int status = 0;
    // A missing transaction is passed as null and not as an empty text. The temporary string lives
    // until the call has returned.
    Registration h(tovraInitEnterpriseRegistration(cfString(kSid).get(), true, nullptr, false, true,
        false, cfString(user).get(), transaction.isEmpty() ? nullptr : cfString(transaction).get(),
        nullptr, nullptr, &status));
    QCOMPARE(tovraUpdateRegistration(h.get(), cfString(user).get(),
                 cfString(QStringLiteral("new-pass")).get(),
                 cfString(QStringLiteral("Windows")).get(), cfString(QStringLiteral("test")).get()),
        1);
    Json check(tovraCheckRegistrationString(h.get(), &status));
    // The name exists: what a re-registration expects.
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(exchange(check.get())).get()), 6);
    // The commit works here although the check answered 6; in a re-registration that code does not
    // end the process the way 13 does after a wrong password.
    std::unique_ptr<TovraRegReceipt, void (*)(TovraRegReceipt *)> receipt(
        tovraCommitRegistration(h.get(), &status), freeTovraRegReceipt);
    QCOMPARE(status, 1);
    tovratest::RegisteredDevice device;
    bool registered = false;
    const QByteArray reply
        = m_server.handle(text(receipt->requestJsonSecure), &device, &registered);
    // The check refers to the local list asked and must not stay with the server half once this
    // test is over.
    m_server.setRekeyCheck(nullptr);
    QCOMPARE(registered, replaced);
    // The request is built the same way in every row; the server alone decides, with 9 as its
    // refusal.
    QCOMPARE(tovraRegistrationProcessResult(h.get(), cfData(reply).get()), replaced ? 0 : 9);
    // Exactly one question per registration. Without a transaction the id arrives empty, so that
    // entry ends in a space.
    QCOMPARE(asked, QStringList { user + QLatin1Char(' ') + transaction });
    if (replaced)
        QCOMPARE(device.transactionId, transaction);
    // The two lines mirror each other. After a replacement the new password gives 0 and the old
    // one 13; after a refusal it is the other way round, which shows that the account was left
    // alone.
    QCOMPARE(checkPassword(user, QStringLiteral("new-pass")), replaced ? 0 : 13);
    QCOMPARE(checkPassword(user, QStringLiteral("old-pass")), replaced ? 13 : 0);
}

// Gives a handle whose check was accepted, the state in which the password change material and the
// legacy flag can be read; otherwise it is empty.
Registration TestTovraCoreRegistration::checkedExisting(
    const QString &user, const QString &password, const QByteArray &salt)
{
    Registration h = open(user, password, false, salt);
    int status = 0;
    // open() may have failed, so the request is asked for only with a handle; a null request then
    // ends in the return below.
    Json saltRequest(h ? tovraCheckRegistrationGetSaltString(h.get(), &status) : nullptr);
    if (!saltRequest
        || tovraRegistrationCheckGetSaltProcessResult(
               h.get(), cfData(exchange(saltRequest.get())).get())
            != 0)
        return Registration();
    Json check(tovraCheckRegistrationString(h.get(), &status));
    if (tovraRegistrationProcessResult(h.get(), cfData(exchange(check.get())).get()) != 0)
        return Registration();
    return h;
}

// The refresh key is a separate argument and not taken from the receipt, so that the migration
// test can open the same account with the old key or the new one.
SessionPtr TestTovraCoreRegistration::openSession(
    const Account &account, const QByteArray &refreshKey)
{
    const TovraRegReceipt *r = account.receipt.get();
    TovraSavedCtx *saved = nullptr;
    // An account without a receipt stops here, before any of its members is read.
    if (!r
        || initSavedCtxDisk(&saved, r->userName, r->appID, cfData(refreshKey).get(), r->ePrivateKey,
               r->userSigningKey, r->lastAPID, r->verifyInfo, nullptr)
            != 1)
        return SessionPtr();
    int status = 0;
    SessionPtr session(initSessionWithSavedCtxGenNewContext(saved, cfNumber(4390501).get(),
        cfString(kSid).get(), cfData(account.salt).get(), cfString(account.password).get(), nullptr,
        cfData(account.blob).get(), &status));
    // Freed before the result is looked at, so that success and failure both let go of it.
    freeSavedCtx(saved);
    return status == 1 ? std::move(session) : SessionPtr();
}

// Registers the account, then opens a session once to learn its app id, under which the server
// half must know the refresh key before signedIn() can work.
bool TestTovraCoreRegistration::registerDevice(
    const QString &user, const QString &password, Account *out)
{
    TovraRegReceipt *receipt = nullptr;
    registerAccount(user, password, &out->blob, &out->salt, &receipt);
    // Ownership is taken before anything is checked, so a failure below still frees the receipt.
    out->receipt.reset(receipt);
    out->password = password;
    if (!receipt)
        return false;
    const QByteArray refresh = bytes(receipt->refreshKey);
    // Opened for the app id alone and closed on return.
    SessionPtr probe = openSession(*out, refresh);
    int status = 0;
    out->appId = takeText(activeSessionGetAppID(probe.get(), &status));
    // The server knows the device by the refresh key it registered with.
    m_api.setRefreshKey(out->appId, refresh);
    // The status of reading the app id: without it the refresh key would have been filed under a
    // wrong name.
    return status == 1;
}

// A full sign-in: the session builds the login text, the server half opens it for this app id, and
// the session reads the sealed reply.
SessionPtr TestTovraCoreRegistration::signedIn(const Account &account, const QByteArray &refreshKey)
{
    SessionPtr session = openSession(account, refreshKey);
    int status = 0;
    const QString user = takeText(activeSessionGetUsername(session.get(), &status));
    const QString login = takeText(activeSessionLoginString(
        session.get(), &status, cfString(user).get(), false, 0, nullptr, nullptr, nullptr));
    QJsonObject request;
    // This is where a key the server does not hold is turned away, the case
    // migrationMovesTheSignInKey() relies on for the old key.
    if (status != 1 || !m_api.openLogin(account.appId, login, &request))
        return SessionPtr();
    auto reply = cfData(
        m_api.sealReply(account.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1700000000)));
    int api = -1;
    // The receipt is freed at once, as the code is all that is wanted. api starts at -1, so a
    // reply that cannot be read does not pass for a sign-in.
    freeTovraLoginReceipt(tovraLoginProcessResult(session.get(), reply.get(), &api));
    return api == 0 ? std::move(session) : SessionPtr();
}

// The return value is the server's code and status says whether the request is done: code 0 gives
// status 1, while codes 9 and 13 give -1. This differs from a provisioning reply, where a refusal
// that could be read still has status 1.
int TestTovraCoreRegistration::intReply(const QString &appId, int code, int *status)
{
    auto reply = cfData(m_api.sealReply(appId, { { QStringLiteral("api"), code } }));
    return activeSessionProcessIntResponse(reply.get(), status);
}

// a is the sealed recovery material that the old password opens, b the proof. An empty text means
// that the library refused to build the request.
QString TestTovraCoreRegistration::changeText(TovraSessionCtx *session, const QString &oldPassword,
    const QString &newPassword, const QByteArray &a, const QByteArray &b)
{
    return takeText(activeSessionInitPasswordChangeString(session, cfString(oldPassword).get(),
        cfString(newPassword).get(), cfData(a).get(), cfData(b).get()));
}

// The change re-seals the recovery material for the new password and replaces the proof the
// server keeps; the old password no longer passes the check.
void TestTovraCoreRegistration::passwordChangeReplacesTheProof()
{
    const QString user = QStringLiteral("hana");
    Account hana;
    QVERIFY(registerDevice(user, QStringLiteral("hana-pass"), &hana));
    SessionPtr session = signedIn(hana, bytes(hana.receipt->refreshKey));
    QVERIFY(session);

    // A session alone does not hold the material: it comes from a check of the account with the
    // current password, run on a separate handle.
    Registration h = checkedExisting(user, QStringLiteral("hana-pass"), hana.salt);
    QVERIFY(h);
    const QByteArray a = takeBytes(tovraRegistrationGetPasswordChangeMaterialA(h.get()));
    const QByteArray b = takeBytes(tovraRegistrationGetPasswordChangeMaterialB(h.get()));
    QVERIFY(!a.isEmpty());
    QVERIFY(!b.isEmpty());
    const QString change
        = changeText(session.get(), QStringLiteral("hana-pass"), QStringLiteral("hana-new"), a, b);
    QVERIFY(!change.isEmpty());
    QVERIFY(!change.contains(QLatin1String("hana-new")));
    QJsonObject request;
    // Two server halves share the work: m_api opens the text under the session, and m_server holds
    // the proof and changes it.
    QVERIFY(m_api.openSession(hana.appId, change, &request));
    const int code = m_server.changePassword(user, request);
    QCOMPARE(code, 0);
    int status = 0;
    QCOMPARE(intReply(hana.appId, code, &status), 0);
    QCOMPARE(status, 1);

    // Asks the server half afresh, which proves more than the reply code: the new password passes
    // and the old one is refused.
    QCOMPARE(checkPassword(user, QStringLiteral("hana-new")), 0);
    QCOMPARE(checkPassword(user, QStringLiteral("hana-pass")), 13);
    // The server now hands out material that opens with the new password only.
    Registration again = checkedExisting(user, QStringLiteral("hana-new"), hana.salt);
    QVERIFY(again);
    const QByteArray a2 = takeBytes(tovraRegistrationGetPasswordChangeMaterialA(again.get()));
    QVERIFY(a2 != a);
    // b is still the proof from before the change. That does no harm here, because neither text is
    // sent; what decides is whether the old password opens a2.
    QVERIFY(
        changeText(session.get(), QStringLiteral("hana-pass"), QStringLiteral("third-pw"), a2, b)
            .isEmpty());
    QVERIFY(
        !changeText(session.get(), QStringLiteral("hana-new"), QStringLiteral("third-pw"), a2, b)
             .isEmpty());

    // The proof of the password before the change no longer passes: the server refuses, and the
    // reply reads as that refusal; the password stays.
    const QString stale
        = changeText(session.get(), QStringLiteral("hana-pass"), QStringLiteral("fourth-pw"), a, b);
    // The outdated pair a and b still fits hana-pass, so the library builds the text without
    // noticing. The server is the one to refuse it, with 13.
    QVERIFY(!stale.isEmpty());
    QVERIFY(m_api.openSession(hana.appId, stale, &request));
    const int refused = m_server.changePassword(user, request);
    QCOMPARE(refused, 13);
    QCOMPARE(intReply(hana.appId, refused, &status), 13);
    QCOMPARE(status, -1);
    // Neither third-pw nor fourth-pw took effect; the password is still the one from the first
    // change.
    QCOMPARE(checkPassword(user, QStringLiteral("hana-new")), 0);
}

// Texts that must not be built; the account is left as it was.
void TestTovraCoreRegistration::passwordChangeRefusals()
{
    const QString user = QStringLiteral("jade");
    Account jade;
    QVERIFY(registerDevice(user, QStringLiteral("jade-pass"), &jade));
    SessionPtr session = signedIn(jade, bytes(jade.receipt->refreshKey));
    QVERIFY(session);
    Registration h = checkedExisting(user, QStringLiteral("jade-pass"), jade.salt);
    QVERIFY(h);
    const QByteArray a = takeBytes(tovraRegistrationGetPasswordChangeMaterialA(h.get()));
    const QByteArray b = takeBytes(tovraRegistrationGetPasswordChangeMaterialB(h.get()));
    // Each case spoils one input and keeps the others good, so a refusal can be traced to that
    // input.
    struct Case
    {
        const char *name;
        QString oldPassword, newPassword;
        QByteArray a, b;
    };
    const Case cases[] = {
        { "old password does not open the material", QStringLiteral("not-it"),
            QStringLiteral("jade-new"), a, b },
        { "new password too short", QStringLiteral("jade-pass"), QStringLiteral("abc"), a, b },
        { "no proof", QStringLiteral("jade-pass"), QStringLiteral("jade-new"), a, QByteArray() },
        { "no material", QStringLiteral("jade-pass"), QStringLiteral("jade-new"), QByteArray(), b },
    };
    // Nothing is sent in this loop; every case has to fail inside the library.
    for (const Case &c : cases)
        QVERIFY2(
            changeText(session.get(), c.oldPassword, c.newPassword, c.a, c.b).isEmpty(), c.name);
    // The same inputs build a text; without a session nothing is built.
    QVERIFY(
        !changeText(session.get(), QStringLiteral("jade-pass"), QStringLiteral("jade-new"), a, b)
             .isEmpty());
    // Closed first, so that the null call below cannot draw on a session still open.
    session.reset();
    QVERIFY(changeText(nullptr, QStringLiteral("jade-pass"), QStringLiteral("jade-new"), a, b)
                .isEmpty());
}

// The account of the older API moves to a new refresh key under its seed; from then on the server
// signs the device in with that key only.
void TestTovraCoreRegistration::migrationMovesTheSignInKey()
{
    Account kai;
    QVERIFY(registerDevice(QStringLiteral("kai"), QStringLiteral("kai-pass"), &kai));
    // Kept for the last check, where this key must no longer sign the device in.
    const QByteArray oldRefresh = bytes(kai.receipt->refreshKey);
    SessionPtr session = signedIn(kai, oldRefresh);
    QVERIFY(session);
    // 18 bytes. The wrong seed used below has the same length, so it fails for its content and not
    // for its size.
    const QByteArray seed = QByteArray::fromHex("5eed5eed5eed5eed5eed5eed5eed5eed5eed");
    const QByteArray newRefresh = takeBytes(randomGCMKey());
    QCOMPARE(newRefresh.size(), 32);
    int status = 0;
    const QString text = takeText(activeSessionGet117MigrationString(
        session.get(), cfData(seed).get(), cfData(newRefresh).get(), &status));
    QCOMPARE(status, 1);
    // The new key travels in this text, so it must not be readable in it.
    QVERIFY(!text.contains(QString::fromLatin1(newRefresh.toBase64())));

    // Only the seed opens it.
    QByteArray taken;
    QVERIFY(!m_api.openMigration(kai.appId, QByteArray(18, 's'), text, &taken));
    QVERIFY(m_api.openMigration(kai.appId, seed, text, &taken));
    QCOMPARE(taken, newRefresh);
    // The sign-in key changes at this point on the server side, with the key taken from the text
    // and not the test's own copy.
    m_api.setRefreshKey(kai.appId, taken);
    // The reply comes under the session key the text proposed; only code 0 is done.
    QCOMPARE(intReply(kai.appId, 0, &status), 0);
    QCOMPARE(status, 1);
    // Any code but 0 is still returned as it came, but status -1 keeps the program from taking the
    // move as finished.
    QCOMPARE(intReply(kai.appId, 9, &status), 9);
    QCOMPARE(status, -1);
    // The migrating session ends before the two sign-ins below open sessions of their own.
    session.reset();

    // Both sign-ins use the same account and differ in the refresh key alone.
    QVERIFY(signedIn(kai, newRefresh));
    QVERIFY(!signedIn(kai, oldRefresh));
}

void TestTovraCoreRegistration::migrationRefusals()
{
    Account lena;
    QVERIFY(registerDevice(QStringLiteral("lena"), QStringLiteral("lena-pass"), &lena));
    SessionPtr session = signedIn(lena, bytes(lena.receipt->refreshKey));
    QVERIFY(session);
    const QByteArray seed(24, 'q');
    const QByteArray refresh(32, 'r');
    struct Case
    {
        const char *name;
        QByteArray seed, refresh;
        int status;
    };
    // Each row misses in one place: 15 seed bytes where the 18 of the test above are accepted, and
    // 31 or no bytes where a refresh key has 32.
    const Case cases[] = {
        { "seed too short", QByteArray(15, 'q'), refresh, -2 },
        { "refresh key of another length", seed, QByteArray(31, 'r'), -2 },
        { "no refresh key", seed, QByteArray(), -2 },
    };
    for (const Case &c : cases) {
        // Starts at the value for success, so the refusal has to overwrite it.
        int status = 1;
        QVERIFY2(!activeSessionGet117MigrationString(
                     session.get(), cfData(c.seed).get(), cfData(c.refresh).get(), &status),
            c.name);
        // QVERIFY2 instead of QCOMPARE, so that the message can name the row along with the status
        // found.
        QVERIFY2(status == c.status,
            qPrintable(QStringLiteral("%1: status %2").arg(QLatin1String(c.name)).arg(status)));
    }
    // A refused text leaves the session's server key alone: the sign-in key still answers.
    int status = 0;
    // Shows that the three refused calls changed nothing: a reply sealed for the sign-in still
    // reads as done.
    QCOMPARE(intReply(lena.appId, 0, &status), 0);
    QCOMPARE(status, 1);
    // A bare code is not a reply sealed for the session and does not read as done.
    auto bare = cfData(QByteArrayLiteral("0"));
    // This differs from the registration replies, where a bare 13 counts as the server's code.
    // Here a plain "0" would otherwise let an unsealed answer confirm the request.
    QCOMPARE(activeSessionProcessIntResponse(bare.get(), &status), -1);
    QCOMPARE(status, int(TOVRA_STATUS_DECRYPT));
    session.reset();
    // A missing session has a status of its own, so a caller can tell it from bad input, which
    // gives -2.
    QVERIFY(!activeSessionGet117MigrationString(
        nullptr, cfData(seed).get(), cfData(refresh).get(), &status));
    QCOMPARE(status, int(TOVRA_STATUS_NO_SESSION));
}

// Whether the account is of the older server API comes with the salt step of its check.
void TestTovraCoreRegistration::legacyUserIsReportedByTheCheck()
{
    QByteArray blob, salt;
    TovraRegReceipt *receipt = nullptr;
    registerAccount(QStringLiteral("omar"), QStringLiteral("omar-pass"), &blob, &salt, &receipt);
    freeTovraRegReceipt(receipt);
    if (QTest::currentTestFailed())
        return;
    // Checked while the account is still current, so the flag below is known to follow the server
    // and not to be set from the start.
    Registration current
        = checkedExisting(QStringLiteral("omar"), QStringLiteral("omar-pass"), salt);
    QVERIFY(current);
    QVERIFY(!tovraRegistrationIsLegacyUser(current.get()));

    m_server.setLegacy(QStringLiteral("omar"), true);
    // The server already marks the account, but this handle has not asked for the salt yet, so it
    // cannot know and reports false.
    Registration unchecked = open(QStringLiteral("omar"), QStringLiteral("omar-pass"), false, salt);
    QVERIFY(unchecked);
    QVERIFY(!tovraRegistrationIsLegacyUser(unchecked.get()));
    Registration legacy
        = checkedExisting(QStringLiteral("omar"), QStringLiteral("omar-pass"), salt);
    QVERIFY(legacy);
    QVERIFY(tovraRegistrationIsLegacyUser(legacy.get()));
    // A null handle reads as not legacy, the same as one that was not checked.
    QVERIFY(!tovraRegistrationIsLegacyUser(nullptr));
    // The server half is shared by all tests, so the mark is taken back.
    m_server.setLegacy(QStringLiteral("omar"), false);
}

// No window is opened, so a QCoreApplication is enough to run the tests.
QTEST_GUILESS_MAIN(TestTovraCoreRegistration)
#include "tst_TovraCoreRegistration.moc"
