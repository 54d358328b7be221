// The settings facade's two-factor requests, sent to the loopback deployment through the runtime's
// task service for a signed-in account.

#include "SettingsTestSupport.h"
#include "core/api/ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "support/TovraTestHosts.h"
#include "support/world/World.h"
#include "ui/models/Settings.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

using SettingsTest::kCouldNot;
using SettingsTest::SignalLog;

namespace {

// Drives the settings facade's two-factor switches against a loopback server and compares what it
// announces, what the environment manager and the stored account settings hold, and what the
// server received. A call on Settings answers at once or goes out as a request through the task
// service; the outcome lands as text in a SignalLog, with 0 after the word for success and 1 for
// failure. Runtime and server are shared by the tests, so initTestCase starts them once, init
// signs in and empties the settings store, and cleanup takes back the flags and the server's
// two-factor state.
const QString kCode = QStringLiteral("246810");
// Differs from the code that initTestCase registers for alice, so the server refuses it.
const QString kWrongCode = QStringLiteral("111111");

} // namespace

class tst_SettingsTwoFactor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void enableTwoFactorFetchesTheCode_data();
    void enableTwoFactorFetchesTheCode();
    void enableOrDisableWithoutChangeSendsNothing();
    void disableTwoFactorSendsNothing();
    void confirmTwoFactor();
    void confirmWithWrongCode_data();
    void confirmWithWrongCode();
    void revokeTwoFactor();
    void requestsWithoutSessionFail();

private:
    EnvironmentMgr *env() const { return runtimeEnvironmentMgr(); }
    int requestsTo(const QByteArray &path) const;
    // Asks the deployment's own record, so a test can tell a flag changed locally from a change
    // the server has accepted.
    bool twoFactorOnServer() const
    {
        return m_fixture.deployment->accountSecurity().twoFactorActive(QStringLiteral("alice"));
    }
    bool storedFlag(const char *key) const;
    QStringList waitFor(SignalLog &log, int count);

    // Declared before the fixture and the store, hence destroyed after them: the folder of the
    // settings file outlasts both.
    QTemporaryDir m_home;
    tovratest::World m_fixture;
    // Lent to the facades as a bare pointer. The tests build their Settings as locals, which are
    // gone before cleanup resets the store.
    std::unique_ptr<TovraSettings> m_store;
};

void tst_SettingsTwoFactor::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The settings store is the native user store: under a temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QVERIFY(m_fixture.setUpSignedIn({}));

    // The runtime with the program's task service and environment manager alone.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    // Static storage keeps the name and the argument array alive after this method returns, so
    // pointers handed to runtimeInit cannot dangle. The array ends in a null pointer, as the one
    // given to main does.
    static char name[] = "tst_SettingsTwoFactor";
    static char *argv[] = { name, nullptr };
    QString root = runtimeDataRootPath();
    root.chop(1); // the fixture's folder, so the database stays where it is
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        m_fixture.deployment->apiBaseUrl(), QString(), true, 0, root, 1);
    QVERIFY(runtimeStarted());
    QVERIFY(env());
    QVERIFY(runtimeTaskService());
    // Makes kCode the code accepted for alice. The server keeps it for the whole run, so init does
    // not have to register it again.
    m_fixture.deployment->accountSecurity().setAuthenticatorCode(QStringLiteral("alice"), kCode);
}

void tst_SettingsTwoFactor::cleanupTestCase()
{
    // The runtime goes down while the callbacks installed in initTestCase are still in place;
    // resetting the hosts first would take them away under it.
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

void tst_SettingsTwoFactor::init()
{
    QVERIFY(m_fixture.open());
    // Signing in to the task service finishes later, so the next line runs the event loop until
    // the state changes. Requests made by a test before that point would not meet a logged-in
    // service.
    QVERIFY(runtimeTaskServiceLogin());
    QTRY_COMPARE(runtimeTaskService()->serviceState(), ServiceLoggedIn);
    m_store = std::make_unique<TovraSettings>();
    // Settings such as automatic sign-in would otherwise carry over from one test to the next
    // through the file on disk.
    m_store->clear();
    m_store->sync();
    QVERIFY(m_store->fileName().startsWith(m_home.path()));
}

void tst_SettingsTwoFactor::cleanup()
{
    // These values live in the shared environment manager, not in the facade, so destroying a
    // Settings object does not reset them.
    if (EnvironmentMgr *environment = env()) {
        environment->set2FAEnabled(false, false);
        environment->set2FAActive(false, false);
        environment->setAlwaysReauthenticate(false);
        environment->setUseDirectorySearch(false);
        environment->setDirectorySearchDisabled(false);
    }
    TovraTestHosts::shared().runtime.on_settingsSources = nullptr;
    // Takes back a reply forced by enableTwoFactorFetchesTheCode; left in place it would answer
    // the requests of later tests as well.
    m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("header"), {});
    // The session is null after requestsWithoutSessionFail, and then no request can be made to
    // turn anything off.
    if (m_fixture.session && twoFactorOnServer()) {
        // The account's two-factor state outlives the test on the server: turned off again here.
        TovraConfirmTwoFactor off(kCode, true);
        QVERIFY(m_fixture.run(&off));
        QVERIFY(!twoFactorOnServer());
    }
    m_store.reset();
    // Closed last, because the request above still needs the open fixture and its session.
    m_fixture.close();
}

// Counts the matching requests among those the deployment has recorded, earlier tests included.
// Callers therefore take the count before an action and compare the difference. Matching the end
// of the path leaves the base path of the API out of it.
int tst_SettingsTwoFactor::requestsTo(const QByteArray &path) const
{
    int n = 0;
    const auto requests = m_fixture.deployment->requests();
    for (const auto &request : requests)
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

// The two-factor flag as stored in the signed-in account's copy of the user settings.
bool tst_SettingsTwoFactor::storedFlag(const char *key) const
{
    // No account, unreadable JSON and a missing key all give false. A false result alone does not
    // show that a flag was written as false, which is why disableTwoFactorSendsNothing first
    // checks that it was true.
    TovraCore::TovraAccount *account = TovraTestHosts::shared().model.account();
    if (!account)
        return false;
    const QJsonObject stored = QJsonDocument::fromJson(account->envJson).object();
    return stored.value(QLatin1String(key)).toBool();
}

// Waits until the log holds count entries in total, not count new ones: after two entries that
// were not cleared, waiting for two more means passing 4. Returns at once if enough are there, and
// gives up after 15 seconds.
QStringList tst_SettingsTwoFactor::waitFor(SignalLog &log, int count)
{
    // The caller compares what arrived, which says more than a timeout would.
    static_cast<void>(QTest::qWaitFor([&] { return log.entries.size() >= count; }, 15000));
    // Anything announced late would show up here too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return log.entries;
}

void tst_SettingsTwoFactor::enableTwoFactorFetchesTheCode_data()
{
    QTest::addColumn<QJsonObject>("reply"); // empty: the server's own
    QTest::addColumn<bool>("succeeds");
    // The middle column of the log entry is decided by the reply: this row expects "enabled 0 "
    // followed by the code text, the two failing rows "enabled 1 GetQRCode".
    QTest::newRow("code") << QJsonObject() << true;
    QTest::newRow("refused") << QJsonObject { { QStringLiteral("api"), 5 } } << false;
    // A reply without a code text is a failure too.
    QTest::newRow("no code") << QJsonObject { { QStringLiteral("api"), 0 },
        { QStringLiteral("codes"), QJsonArray() } }
                             << false;
}

void tst_SettingsTwoFactor::enableTwoFactorFetchesTheCode()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, succeeds);
    if (!reply.isEmpty())
        m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("header"), reply);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    // Taken before the call, so the later comparison proves that exactly one code request went
    // out, in the failing cases too.
    const int before = requestsTo("/getQRCode.php");
    settings.set2FAEnabled(true);
    QVERIFY(log.entries.isEmpty()); // only once the reply is in
    const QString code = tovratest::TovraTestServer::qrCodeText(QStringLiteral("alice"));
    const QString expected
        = succeeds ? QStringLiteral("enabled 0 ") + code : QStringLiteral("enabled 1 GetQRCode");
    QCOMPARE(waitFor(log, 1), QStringList { expected });
    QCOMPARE(requestsTo("/getQRCode.php"), before + 1);
    // The flag follows the reply: it is set after a usable code has come in and stays off after a
    // refusal.
    QCOMPARE(env()->is2FAEnabled(), succeeds);
    QCOMPARE(settings.is2FAEnabled(), succeeds);
    QCOMPARE(storedFlag("enabled2FA"), succeeds); // persisted into the account
    // Fetching the code enables two-factor but does not activate it; that takes a confirmed code
    // through set2FAActive.
    QCOMPARE(env()->is2FAActive(), false);
}

// Each facade call asks for the value already held. The environment setters in between change the
// flags directly, without a request or a log entry, so four facade calls give exactly four
// entries.
void tst_SettingsTwoFactor::enableOrDisableWithoutChangeSendsNothing()
{
    Settings settings(m_store.get());
    SignalLog log(&settings);
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(false);
    env()->set2FAEnabled(true, false);
    settings.set2FAEnabled(true);
    settings.set2FAActive(false, kCode);
    env()->set2FAActive(true, false);
    settings.set2FAActive(true, kCode);
    QCOMPARE(log.entries,
        QStringList({ QStringLiteral("enabled 1 EQUAL"), QStringLiteral("enabled 1 EQUAL"),
            QStringLiteral("active 1"), QStringLiteral("active 1") }));
    // Lets anything queued run before the requests are counted; a request posted by mistake could
    // otherwise slip past the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture.deployment->requests().size(), before);
    QVERIFY(env()->is2FAEnabled() && env()->is2FAActive());
}

void tst_SettingsTwoFactor::disableTwoFactorSendsNothing()
{
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1).size(), 1);
    QVERIFY(storedFlag("enabled2FA"));
    log.entries.clear();
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(false);
    // Compared without waitFor: switching off is announced before the call returns, with an empty
    // text after the 0.
    QCOMPARE(log.entries, QStringList { QStringLiteral("enabled 0 ") });
    QVERIFY(!env()->is2FAEnabled());
    QVERIFY(!storedFlag("enabled2FA"));
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

void tst_SettingsTwoFactor::confirmTwoFactor()
{
    // Gives the activation something to switch off, so that the autologin entry appears.
    m_store->setAutoLogin(true);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1).size(), 1);
    log.entries.clear();

    settings.set2FAActive(true, kCode);
    // Automatic sign-in goes off first, announced as a success.
    QCOMPARE(waitFor(log, 2),
        QStringList({ QStringLiteral("autologin 0 0 ") + kCouldNot + QLatin1Char('|'),
            QStringLiteral("active 0") }));
    QVERIFY(!settings.isAutoLoginEnabled());
    QVERIFY(env()->is2FAActive());
    QVERIFY(env()->is2FAEnabled());
    QVERIFY(storedFlag("active2FA"));
    QVERIFY(twoFactorOnServer());
    // Searches from the newest request back, since earlier tests may have left confirmations on
    // the same path. If none can be opened the result is an empty object, and the comparison of
    // the code fails; that check has to come first, because a missing "disable" also reads as
    // false.
    const QJsonObject sent = [this] {
        const auto requests = m_fixture.deployment->requests();
        tovratest::TovraLoopbackDeployment::SessionRequest opened;
        for (int i = requests.size() - 1; i >= 0; --i) {
            if (requests.at(i).path.endsWith("/confirmTwoFactor.php")
                && m_fixture.deployment->openSessionRequest(requests.at(i), &opened))
                return opened.body;
        }
        return QJsonObject();
    }();
    QCOMPARE(sent.value(QStringLiteral("code")).toString(), kCode);
    QCOMPARE(sent.value(QStringLiteral("disable")).toBool(), false);

    // With automatic sign-in already off, only the confirmation is heard.
    settings.set2FAActive(false, kCode);
    // The two entries of the activation are still in the log, and revoking adds "enabled 0 " and
    // "active 0", which makes four.
    QCOMPARE(waitFor(log, 4).size(), 4);
    log.entries.clear();
    // Revoking dropped the enabled flag as well. It is put back directly, which saves another code
    // request and its log entry.
    env()->set2FAEnabled(true, false);
    settings.set2FAActive(true, kCode);
    QCOMPARE(waitFor(log, 1), QStringList { QStringLiteral("active 0") });
}

void tst_SettingsTwoFactor::confirmWithWrongCode_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("first");
    // A failed activation also drops the enabled flag, and that drop is announced ahead of the
    // failure itself.
    QTest::newRow("enabled") << true << QStringLiteral("enabled 0 ");
    // Nothing to drop: the drop reports that nothing changed.
    QTest::newRow("not enabled") << false << QStringLiteral("enabled 1 EQUAL");
}

void tst_SettingsTwoFactor::confirmWithWrongCode()
{
    QFETCH(bool, enabled);
    QFETCH(QString, first);
    // Switched on so that the check at the end can show that a refused code leaves it alone.
    m_store->setAutoLogin(true);
    env()->set2FAEnabled(enabled, false);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAActive(true, kWrongCode);
    QCOMPARE(waitFor(log, 2), QStringList({ first, QStringLiteral("active 1") }));
    QVERIFY(!env()->is2FAEnabled());
    QVERIFY(!env()->is2FAActive());
    QVERIFY(settings.isAutoLoginEnabled()); // untouched by a failed confirmation
    QVERIFY(!twoFactorOnServer());
}

void tst_SettingsTwoFactor::revokeTwoFactor()
{
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1).size(), 1);
    settings.set2FAActive(true, kCode);
    // Entry one comes from enabling, entry two from the activation. No autologin entry lies
    // between them, as init emptied the store.
    QCOMPARE(waitFor(log, 2).last(), QStringLiteral("active 0"));
    log.entries.clear();

    // A wrong code changes nothing.
    settings.set2FAActive(false, kWrongCode);
    // Unlike a refused activation, a refused revocation leaves the enabled flag in place, so a
    // single entry is expected.
    QCOMPARE(waitFor(log, 1), QStringList { QStringLiteral("active 1") });
    QVERIFY(env()->is2FAActive() && env()->is2FAEnabled());
    QVERIFY(twoFactorOnServer());
    log.entries.clear();

    settings.set2FAActive(false, kCode);
    // Revoking takes down both flags, and enabled is announced before active.
    QCOMPARE(
        waitFor(log, 2), QStringList({ QStringLiteral("enabled 0 "), QStringLiteral("active 0") }));
    QVERIFY(!env()->is2FAActive());
    QVERIFY(!env()->is2FAEnabled());
    QVERIFY(!storedFlag("active2FA"));
    QVERIFY(!storedFlag("enabled2FA"));
    QVERIFY(!twoFactorOnServer());
}

void tst_SettingsTwoFactor::requestsWithoutSessionFail()
{
    // Nothing goes out without a session; the completion still reports the failure.
    TovraCore::TovraSession::closeSession(true);
    // The fixture's pointer refers to the session just closed. Setting it to null also makes
    // cleanup skip its request.
    m_fixture.session = nullptr;
    Settings settings(m_store.get());
    SignalLog log(&settings);
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1), QStringList { QStringLiteral("enabled 1 GetQRCode") });
    env()->set2FAEnabled(true, false);
    settings.set2FAActive(true, kCode);
    // The log was not cleared, so the first entry is the old one. The failed confirmation then
    // drops the flag set above, "enabled 0 ", and reports "active 1".
    QCOMPARE(waitFor(log, 3),
        QStringList({ QStringLiteral("enabled 1 GetQRCode"), QStringLiteral("enabled 0 "),
            QStringLiteral("active 1") }));
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

// Last: it ends the runtime.
QTEST_GUILESS_MAIN(tst_SettingsTwoFactor)
#include "tst_SettingsTwoFactor.moc"
