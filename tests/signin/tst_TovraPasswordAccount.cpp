// A password account from its registration on: sign-in, sign-out, a refused password, the password
// change (here and elsewhere) and the move of an older account to the newer API, all against the
// loopback deployment. The steps build on each other: one account, one data folder.

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraChangePasswordContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraTaskThread.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDatabaseKeyFile.h"
#include "core/store/TovraMachineIdentity.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraRegisterUserContext.h"
#include "signin/TovraRegistrationCtx.h"
#include "support/TimeScale.h"
#include "support/TovraTestHosts.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kUser = QStringLiteral("carol");
const QString kPassword = QStringLiteral("first-pass-1");
const QString kNewPassword = QStringLiteral("second-pass-2");
const QString kThirdPassword = QStringLiteral("third-pass-3");
const int kWaitMs
    = tovratest::scaledMs(120000); // password derivations are slow on a loaded machine

struct Outcome
{
    bool completed = false;
    int status = 0;
    int apiStatus = 0;
    QString errorText;
    bool refused = false; // a sign-in's: counts toward the device's limit
    bool succeeded() const { return completed && status == 1 && apiStatus == 0; }
};

bool ownerOnly(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    return QFileInfo::exists(path)
        && !(p
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther));
}

} // namespace

class TestPasswordAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void registersNewAccount();
    void refusesRegistrationOf_data();
    void refusesRegistrationOf();
    void signsInWithThePassword();
    void damagedLocalDataIsNoPasswordChange_data();
    void damagedLocalDataIsNoPasswordChange();
    void refusesWrongPasswordAndRecovers();
    void changesPassword();
    void signsInAfterPasswordChangedElsewhere();
    void refusedPasswordChangeKeepsPassword();
    void abortedCheckKeepsKeyFile();
    void unansweredSignInIsNoRefusal();
    void signInWhileSignedInSendsNothing();
    void migratesOlderAccount();
    void failedMigrationKeepsSeedAndKey();

private:
    template <typename Context> Outcome run(Context *context);
    Outcome signIn(const QString &password);
    std::unique_ptr<TovraRegisterUserContext> registration(const QString &user,
        const QString &password, const QString &newPassword, bool newUser, bool checkOnly,
        bool flagC = false);
    void signOut();
    QString keyFor(const QString &password);
    QString appId() const;
    int requestsTo(const QByteArray &path) const;
    bool editAccount(
        const std::function<void(TovraCore::TovraAccount &)> &edit, const QString &password);

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<tovratest::TovraLoopbackDeployment> m_deployment;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
    QString m_databaseKey; // the key the account's database was made with
};

template <typename Context> Outcome TestPasswordAccount::run(Context *context)
{
    QSignalSpy spy(context, &Context::signalRequestCompleted);
    Outcome outcome;
    if (!m_service->postRequest(context, false, 0))
        return outcome;
    outcome.completed = QTest::qWaitFor([&spy] { return !spy.isEmpty(); }, kWaitMs);
    // Let the worker settle, then check the completion came exactly once.
    QMetaObject::invokeMethod(
        m_service->worker(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    outcome.completed = outcome.completed && spy.size() == 1;
    outcome.status = context->status;
    outcome.apiStatus = context->apiStatus;
    outcome.errorText = context->errorText;
    return outcome;
}

Outcome TestPasswordAccount::signIn(const QString &password)
{
    TovraLoginContext login(kUser, password, QString(), TovraCore::TovraSession::kBuildNumber);
    login.setEnvironment(m_env.get());
    Outcome outcome = run(&login);
    outcome.refused = login.refused;
    return outcome;
}

std::unique_ptr<TovraRegisterUserContext> TestPasswordAccount::registration(const QString &user,
    const QString &password, const QString &newPassword, bool newUser, bool checkOnly, bool flagC)
{
    const TovraRegistrationCredentials credentials(user, QStringLiteral("UNUSED"), QString());
    return std::make_unique<TovraRegisterUserContext>(user, password, newPassword,
        TovraMachineIdentity::userSid(), QStringLiteral("test device"), newUser, false, false,
        false, credentials, nullptr, checkOnly, 0, flagC, m_env.get());
}

void TestPasswordAccount::signOut()
{
    TovraCore::TovraSession::closeSession(true);
    TovraDBAdapter::closeDatabase();
    TovraDatabaseKeyFile::clearCurrentKey(); // the key file stays
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString TestPasswordAccount::keyFor(const QString &password)
{
    return TovraDBAdapter::loadDatabaseKey(password, QString(), 0);
}

QString TestPasswordAccount::appId() const
{
    const auto devices = m_deployment->accounts().devices(kUser);
    return devices.isEmpty() ? QString() : devices.first().appId;
}

int TestPasswordAccount::requestsTo(const QByteArray &path) const
{
    int count = 0;
    for (const auto &request : m_deployment->requests()) {
        if (request.path.endsWith(path))
            ++count;
    }
    return count;
}

bool TestPasswordAccount::editAccount(
    const std::function<void(TovraCore::TovraAccount &)> &edit, const QString &password)
{
    StoreTest::RecordingListener listener;
    bool locked = false;
    const QString key = keyFor(password);
    if (key.isEmpty() || !TovraDBAdapter::initializeDB(0, key, &locked, &listener))
        return false;
    bool ok = false;
    {
        TovraCore::TovraAccount account(1);
        if (account.id == 1) {
            edit(account);
            account.dirty = true;
            account.save();
            ok = !account.dirty;
        }
    }
    TovraDBAdapter::closeDatabase();
    TovraDatabaseKeyFile::clearCurrentKey(); // the key file stays
    return ok;
}

void TestPasswordAccount::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value only
    TovraTestHosts::shared().reset();
    TovraTestHosts::shared().api.setOnline(true);
    m_certificate = makeTestCertificate();
    m_deployment = std::make_unique<tovratest::TovraLoopbackDeployment>(m_certificate);
    QVERIFY(m_deployment->start());
    const QByteArray pem = m_deployment->signIns().registrationPublicKeyPem();
    QVERIFY(!pem.isEmpty());
    setDefaultBaseUrls(m_deployment->apiBaseUrl(), m_deployment->directoryBaseUrl());
    m_env = std::make_unique<EnvironmentMgr>();
    m_env->setPinnedCertificates({ m_certificate.certificate });
    // After the environment, which hands over the keys of its own store when made.
    QVERIFY(setServerKeys({ QString::fromLatin1(pem) }));
    m_service = std::make_unique<TovraTaskService>();
    m_service->login();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_service->serviceState() == ServiceLoggedIn, tovratest::scaledMs(15000));
}

void TestPasswordAccount::cleanupTestCase()
{
    signOut();
    m_service.reset();
    m_env.reset();
}

void TestPasswordAccount::cleanup()
{
    signOut();
}

void TestPasswordAccount::registersNewAccount()
{
    auto context = registration(kUser, kPassword, QString(), true, false);
    const Outcome outcome = run(context.get());
    QVERIFY2(outcome.succeeded(), qPrintable(outcome.errorText));
    QCOMPARE(requestsTo("/registerUser.php"), 1);

    // The device's files: written whole and for the owner only.
    QVERIFY(ownerOnly(runtimeDataFilePath(QStringLiteral("ds.tvr"))));
    QVERIFY(ownerOnly(TovraDBAdapter::keyFilePath()));
    QVERIFY(TovraDBAdapter::databaseFileExists());
    QVERIFY(!TovraDBAdapter::isOpen()); // closed again after the account was stored
    QVERIFY(m_deployment->registrations().hasAccount(kUser));
    QVERIFY(!appId().isEmpty());
    m_databaseKey = keyFor(kPassword);
    QVERIFY(!m_databaseKey.isEmpty());

    // Neither the password nor the request in clear ever crossed the wire.
    for (const auto &request : m_deployment->requests()) {
        for (const auto &part : request.parts)
            QVERIFY(!part.body.contains(kPassword.toUtf8()));
    }
}

void TestPasswordAccount::refusesRegistrationOf_data()
{
    QTest::addColumn<bool>("flagC");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<QString>("text");
    // This machine already holds an account.
    QTest::newRow("second account on this machine")
        << false << -100 << QStringLiteral("Cannot register if there is an existing account.");
    // Past the local check, the server knows the name.
    QTest::newRow("name taken") << true << 6 << TovraAPICodeStrings::codeText(6);
}

void TestPasswordAccount::refusesRegistrationOf()
{
    QFETCH(bool, flagC);
    QFETCH(int, apiStatus);
    QFETCH(QString, text);
    const int registered = requestsTo("/registerUser.php");
    auto context
        = registration(kUser, QStringLiteral("another-pass"), QString(), true, false, flagC);
    const Outcome outcome = run(context.get());
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.apiStatus, apiStatus);
    QCOMPARE(outcome.errorText, text);
    context.reset();
    QCOMPARE(requestsTo("/registerUser.php"), registered);
    // A refusal that is not about this account's password leaves its key file alone.
    QVERIFY(QFile::exists(TovraDBAdapter::keyFilePath()));
    QCOMPARE(keyFor(kPassword), m_databaseKey);
}

void TestPasswordAccount::signsInWithThePassword()
{
    const Outcome outcome = signIn(kPassword);
    QVERIFY2(outcome.succeeded(), qPrintable(outcome.errorText));
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    QVERIFY(session);
    QCOMPARE(session->userName(), kUser);
    QCOMPARE(session->appId(), appId());
    QVERIFY(TovraDBAdapter::isOpen());
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), m_databaseKey);
    // The sign-in stored this boot's time with the account.
    QVERIFY(session->account()->bootTime != 0);

    // Signed out and in again: the same database, the same key.
    signOut();
    QVERIFY(!TovraCore::TovraSession::activeSession());
    const Outcome again = signIn(kPassword);
    QVERIFY2(again.succeeded(), qPrintable(again.errorText));
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), m_databaseKey);
}

void TestPasswordAccount::damagedLocalDataIsNoPasswordChange_data()
{
    QTest::addColumn<bool>("keyFile"); // which file is damaged: the key file or the database
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("key file of garbage") << true << QByteArray(96, '\x5a');
    QTest::newRow("truncated key file") << true << QByteArray("\x01\x02");
    QTest::newRow("empty key file") << true << QByteArray();
    QTest::newRow("database of garbage")
        << false << QByteArray("this file was never a database, whatever its name").repeated(90);
}

void TestPasswordAccount::damagedLocalDataIsNoPasswordChange()
{
    QFETCH(bool, keyFile);
    QFETCH(QByteArray, content);
    const QString path = keyFile ? TovraDBAdapter::keyFilePath()
                                 : runtimeDataFilePath(TovraDBAdapter::databaseFileName());
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray kept = original.readAll();
    original.close();
    // The key caches would open the database without the key file: this sign-in goes by the
    // password alone.
    QHash<QString, QByteArray> caches;
    for (const char *name : { "skc.tvr", "skd.tvr", "dkc.tvr", "dkd.tvr" }) {
        QFile cache(runtimeDataFilePath(QLatin1String(name)));
        if (cache.open(QIODevice::ReadOnly))
            caches.insert(cache.fileName(), cache.readAll());
        cache.close();
        cache.remove();
    }
    auto restore = qScopeGuard([&] {
        signOut();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(kept), qint64(kept.size()));
        for (auto it = caches.cbegin(); it != caches.cend(); ++it) {
            QFile cache(it.key());
            QVERIFY(cache.open(QIODevice::WriteOnly));
            QVERIFY(cache.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(cache.write(it.value()), qint64(it.value().size()));
        }
    });
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    const int registrations = requestsTo("/registerUser.php");
    const int signIns = requestsTo("/doLogin.php");
    const int attempts = m_deployment->registrations().attemptsLeft(kUser);

    TovraLoginContext login(kUser, kPassword, QString(), TovraCore::TovraSession::kBuildNumber);
    login.setEnvironment(m_env.get());
    const Outcome outcome = run(&login);
    QVERIFY(outcome.completed);
    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.errorText, TovraLoginContext::damagedLocalDataText());
    QVERIFY(outcome.errorText.contains(QStringLiteral("damaged local data")));
    QVERIFY(login.localDataDamaged);
    QVERIFY(!login.refused); // nothing counts against the device
    QVERIFY(!login.offlineEligible);
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QVERIFY(!TovraDBAdapter::isOpen());
    // Not the road of a password changed elsewhere: the server was not asked at all, and the
    // damaged file is left for the reset to remove.
    QCOMPARE(requestsTo("/registerUser.php"), registrations);
    QCOMPARE(requestsTo("/doLogin.php"), signIns);
    QCOMPARE(m_deployment->registrations().attemptsLeft(kUser), attempts);
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
}

void TestPasswordAccount::refusesWrongPasswordAndRecovers()
{
    const Outcome wrong = signIn(QStringLiteral("not-the-password"));
    QVERIFY(wrong.completed);
    QCOMPARE(wrong.apiStatus, -1);
    QCOMPARE(wrong.errorText, QStringLiteral("Invalid password"));
    QVERIFY(wrong.refused);
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QVERIFY(!TovraDBAdapter::isOpen());
    QCOMPARE(m_deployment->registrations().attemptsLeft(kUser),
        tovratest::TovraRegistrationTestServer::kAttempts - 1);
    // The server refused the password: the key file it could not open is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!QFile::exists(TovraDBAdapter::keyFilePath()));

    // The right password recovers the device's keys from the server: the same database key.
    const Outcome right = signIn(kPassword);
    QVERIFY2(right.succeeded(), qPrintable(right.errorText));
    QVERIFY(!right.refused);
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), m_databaseKey);
    QVERIFY(ownerOnly(TovraDBAdapter::keyFilePath()));
    QCOMPARE(m_deployment->registrations().attemptsLeft(kUser),
        tovratest::TovraRegistrationTestServer::kAttempts);
}

void TestPasswordAccount::changesPassword()
{
    QVERIFY(signIn(kPassword).succeeded());
    // The check proves the old password and gives the materials of the change.
    auto check = registration(kUser, kPassword, kNewPassword, false, true);
    const Outcome checked = run(check.get());
    QVERIFY2(checked.succeeded(), qPrintable(checked.errorText));
    QCOMPARE(requestsTo("/registerUser.php"), 1); // a check-only context never registers
    const QByteArray blob = check->storageKeysWithPassword(kNewPassword);
    bool ok = false;
    QCOMPARE(TovraDBAdapter::createDatabaseKey(blob, kNewPassword, &ok), m_databaseKey);
    QVERIFY(ok);
    TovraChangePasswordContext change(kPassword, kNewPassword, check->passwordChangeMaterialA(),
        check->passwordChangeMaterialB());
    const Outcome changed = run(&change);
    QVERIFY2(changed.succeeded(), qPrintable(changed.errorText));
    signOut();

    const int checks = requestsTo("/registerUserCheck.php");
    const Outcome signedIn = signIn(kNewPassword);
    QVERIFY2(signedIn.succeeded(), qPrintable(signedIn.errorText));
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), m_databaseKey);
    QCOMPARE(requestsTo("/registerUserCheck.php"), checks); // the new key file opened directly
    signOut();

    const Outcome old = signIn(kPassword);
    QCOMPARE(old.errorText, QStringLiteral("Invalid password"));
    QVERIFY(!old.succeeded());
    QVERIFY(old.refused);
}

void TestPasswordAccount::signsInAfterPasswordChangedElsewhere()
{
    // The old key file of the previous step may be gone: this device re-registers first.
    QVERIFY(signIn(kNewPassword).succeeded());
    auto check = registration(kUser, kNewPassword, kThirdPassword, false, true);
    QVERIFY(run(check.get()).succeeded());
    // Another device changes the password: this one's key file still opens with the old one.
    TovraChangePasswordContext change(kNewPassword, kThirdPassword,
        check->passwordChangeMaterialA(), check->passwordChangeMaterialB());
    QVERIFY(run(&change).succeeded());
    signOut();
    QVERIFY(!keyFor(kNewPassword).isEmpty());

    const int checks = requestsTo("/registerUserCheck.php");
    const Outcome outcome = signIn(kThirdPassword);
    QVERIFY2(outcome.succeeded(), qPrintable(outcome.errorText));
    QVERIFY(requestsTo("/registerUserCheck.php") > checks);
    // The database stays readable with the key it always had.
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), m_databaseKey);
    QCOMPARE(TovraCore::TovraSession::activeSession()->userName(), kUser);
    signOut();
    QCOMPARE(keyFor(kThirdPassword), m_databaseKey);
}

void TestPasswordAccount::refusedPasswordChangeKeepsPassword()
{
    QVERIFY(signIn(kThirdPassword).succeeded());
    auto check = registration(kUser, kThirdPassword, kNewPassword, false, true);
    QVERIFY(run(check.get()).succeeded());
    // Material B that is not the proof of the current password.
    TovraChangePasswordContext change(
        kThirdPassword, kNewPassword, check->passwordChangeMaterialA(), QByteArray(32, 'x'));
    const Outcome outcome = run(&change);
    QCOMPARE(outcome.apiStatus, 13);
    QCOMPARE(outcome.errorText, QStringLiteral("Invalid password"));
    signOut();
    QVERIFY(signIn(kThirdPassword).succeeded());
}

void TestPasswordAccount::abortedCheckKeepsKeyFile()
{
    // Offline, a check that would have been refused never reaches the server: nothing was said
    // about the password, so the key file stays.
    const int attempts = m_deployment->registrations().attemptsLeft(kUser);
    TovraTestHosts::shared().api.setOnline(false);
    auto check = registration(kUser, QStringLiteral("not-the-password"), kNewPassword, false, true);
    const Outcome outcome = run(check.get());
    TovraTestHosts::shared().api.setOnline(true);
    QVERIFY(outcome.completed);
    QVERIFY(!outcome.succeeded());
    check.reset();
    QVERIFY(QFile::exists(TovraDBAdapter::keyFilePath()));
    QCOMPARE(keyFor(kThirdPassword), m_databaseKey);
    QCOMPARE(m_deployment->registrations().attemptsLeft(kUser), attempts);
}

void TestPasswordAccount::unansweredSignInIsNoRefusal()
{
    // The right password offline: the data opens, the server is not reached, nobody refused.
    TovraTestHosts::shared().api.setOnline(false);
    const Outcome offline = signIn(kThirdPassword);
    TovraTestHosts::shared().api.setOnline(true);
    QVERIFY(offline.completed);
    QVERIFY(!offline.succeeded());
    QCOMPARE(offline.apiStatus, -100);
    QVERIFY(!offline.refused);
    signOut();
}

void TestPasswordAccount::signInWhileSignedInSendsNothing()
{
    QVERIFY(signIn(kThirdPassword).succeeded());
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    const int signIns = requestsTo("/doLogin.php");
    // The open session stays as it is; the second request ends at once, unsent.
    const Outcome second = signIn(kThirdPassword);
    QVERIFY(second.completed);
    QCOMPARE(second.status, 1);
    QCOMPARE(second.apiStatus, 0);
    QCOMPARE(requestsTo("/doLogin.php"), signIns);
    QCOMPARE(TovraCore::TovraSession::activeSession(), session);
}

void TestPasswordAccount::migratesOlderAccount()
{
    const QByteArray seed = QByteArray(32, '\x5a');
    QByteArray refreshBefore;
    QVERIFY(editAccount(
        [&](TovraCore::TovraAccount &account) {
            account.wsSeed = seed;
            refreshBefore = account.refreshKey;
        },
        kThirdPassword));
    m_deployment->setLegacySeed(appId(), seed);

    const Outcome outcome = signIn(kThirdPassword);
    QVERIFY2(outcome.succeeded(), qPrintable(outcome.errorText));
    QCOMPARE(requestsTo("/migrate_117.php"), 1);
    TovraCore::TovraAccount *account = TovraCore::TovraSession::activeSession()->account();
    QVERIFY(account->wsSeed.isEmpty());
    QCOMPARE(account->refreshKey.size(), 32);
    QVERIFY(account->refreshKey != refreshBefore);
    signOut();
    // The next sign-in goes the ordinary way.
    QVERIFY(signIn(kThirdPassword).succeeded());
    QCOMPARE(requestsTo("/migrate_117.php"), 1);
}

void TestPasswordAccount::failedMigrationKeepsSeedAndKey()
{
    const QByteArray seed = QByteArray(32, '\x33');
    QByteArray refreshBefore;
    QVERIFY(editAccount(
        [&](TovraCore::TovraAccount &account) {
            account.wsSeed = seed;
            refreshBefore = account.refreshKey;
        },
        kThirdPassword));
    // The server knows another seed: it refuses the move.
    m_deployment->setLegacySeed(appId(), QByteArray(32, '\x44'));

    const Outcome outcome = signIn(kThirdPassword);
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.errorText, QStringLiteral("Migration failed!"));
    QVERIFY(!TovraCore::TovraSession::activeSession());
    signOut();
    QByteArray seedAfter, refreshAfter;
    QVERIFY(editAccount(
        [&](TovraCore::TovraAccount &account) {
            seedAfter = account.wsSeed;
            refreshAfter = account.refreshKey;
        },
        kThirdPassword));
    QCOMPARE(seedAfter, seed);
    QCOMPARE(refreshAfter, refreshBefore);
}

QTEST_GUILESS_MAIN(TestPasswordAccount)
#include "tst_TovraPasswordAccount.moc"
