// The controller without a server: the state texts, the one instance, which states take a
// re-sign-in and its reply, the sign-out modes of the server's refusal codes, the re-sign-in
// check's postponements, the sign-in receipt's prompts, the migration prompt and the clean-up
// throttle. The data folder is set up, the runtime is not started: every request would fail to
// post.

#include "app/support/TovraMainProfile.h"
#include "app/support/TovraMainTestAccess.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraSettings.h"
#include "core/store/TovraDBAdapter.h"
#include "signin/TovraLoginContext.h"
#include "support/TovraTestHosts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace { } // namespace

// Drives one controller object through its states by calling its slots directly and reading back
// its state, its log and the calls recorded by the profile's front end. The slots run in
// declaration order and build on each other: oneInstancePerProcess makes m_main, and the tests
// after it use that same object. A typical test forces a state through TovraMainTestAccess, hands
// over a filled-in context as if a request had ended, then checks what followed. Settings, the
// clock offset and the state carry over from one test to the next, so a test sets what it depends
// on and puts back what would disturb a later one.
class tst_TovraMainStates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void oneInstancePerProcess();
    void startsWithTheMigrationPrompt();
    void stateTexts_data();
    void stateTexts();
    void reSignInStartsOnlyFromItsStates_data();
    void reSignInStartsOnlyFromItsStates();
    void lateReSignInReplyIsDropped();
    void reSignInRefusal_data();
    void reSignInRefusal();
    void reSignInCheck_data();
    void reSignInCheck();
    void recoveryNeedsAHeldSecret();
    void signInFailure_data();
    void signInFailure();
    void receiptPrompts();
    void migrationKeepsLinkedFolders();
    void cleanUpIsThrottled();
    void switchboardStates_data();
    void switchboardStates();
    void invitationOutsideNetworkZero_data();
    void invitationOutsideNetworkZero();
    void failedConversationRestore_data();
    void failedConversationRestore();
    void refusedBackupPostIsFreed();
    void refusedPasswordCheckIsReported();
    void damagedLocalDataOffersTheReset();

private:
    // A sign-in reply for one slot call. The caller hands it over and does not delete it.
    TovraLoginContext *reply(int apiStatus);

    TovraMainTest::Profile m_profile;
    // Null until oneInstancePerProcess has run, so a later slot picked alone on the command line
    // has no controller to work on.
    tovraMain *m_main = nullptr;
    // Seconds added to the controller's clock. Tests only add to it and do not reset it, so time
    // never runs backwards between them.
    std::atomic<qint64> m_offset { 0 };
    // What the network hook reports. A test that sets it to false sets it back to true before its
    // first check.
    bool m_online = true;
};

void tst_TovraMainStates::initTestCase()
{
    QVERIFY(m_profile.setUp());
    // The hook reads m_online at the time of the call, not when it is installed, so a test can
    // take the network away later without installing it again.
    TovraTestHosts::shared().api.on_networkIsOnline
        = [this](QNetworkConfigurationManager *&, QObject *) { return m_online; };
}

void tst_TovraMainStates::cleanupTestCase()
{
    m_profile.tearDown(m_main);
}

// Runs before each test and each data row, so counts and log searches cover that row alone.
// Clearing calls leaves lastCallback in place, which the migration prompt's test relies on. The
// front end is tested for null because the first run comes before the controller is made.
void tst_TovraMainStates::init()
{
    if (m_profile.front)
        m_profile.front->calls.clear();
    m_profile.log().clear();
}

TovraLoginContext *tst_TovraMainStates::reply(int apiStatus)
{
    auto *context = new TovraLoginContext();
    // Starts from a finished request with the given server code: 0 stands for success in these
    // tests, and -100 for no answer. The error text is the same for every code, so a test can tell
    // the server's words from the controller's own.
    context->status = 1;
    context->apiStatus = apiStatus;
    context->errorText = QStringLiteral("refused by the server");
    return context;
}

// Creation needs the second argument to be true. With false and nothing made yet the result is
// null; once the controller exists, both values return it, even without an application or options.
void tst_TovraMainStates::oneInstancePerProcess()
{
    QVERIFY(!tovraMain::instance(nullptr, false));
    // The older client's folder beside the data folder: start-up asks about it.
    QVERIFY(QDir(m_profile.dir.path()).mkpath(QStringLiteral("Tovra/old")));
    TovraMainOptions options = m_profile.options();
    // The clock looks up m_offset on each call, so adding 86401 to it later moves the controller a
    // day ahead without waiting.
    options.clock = [this] { return QDateTime::currentDateTime().addSecs(m_offset.load()); };
    // A fixed version text, which must turn up unchanged in the start-up log line checked below.
    options.callClientVersion = [] { return QStringLiteral("call client 7.1"); };
    m_main = tovraMain::instance(qobject_cast<QApplication *>(qApp), true, options);
    QVERIFY(m_main);
    QCOMPARE(tovraMain::instance(nullptr, true), m_main);
    QCOMPARE(tovraMain::instance(nullptr, false), m_main);
    QCOMPARE(m_main->state(), UNINITIALIZED);
    // Has to come before onStartup, or the version line written during start-up would be missed.
    m_profile.captureLog();
    m_main->onStartup();
    QCOMPARE(m_main->state(), INITIALIZED);
    QVERIFY(m_profile.log().contains(QStringLiteral("kalo ver/revision: call client 7.1")));
    // The recorded arguments of a message box are its text, title and buttons, at 0, 1 and 2. The
    // same positions are used in the later tests.
    QCOMPARE(m_profile.front->last(QStringLiteral("showMessageBox")).value(1).toString(),
        QStringLiteral("TovraLumo Migration"));
    QCOMPARE(m_profile.front->last(QStringLiteral("showMessageBox")).value(2).toList().size(), 2);
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Tovra Vanta"));
    QVERIFY(!m_main->isVisible());
    // A second start-up does nothing.
    m_main->onStartup();
    QCOMPARE(m_profile.front->count(QStringLiteral("initQmlAndConnections")), 1);
}

void tst_TovraMainStates::startsWithTheMigrationPrompt()
{
    // Shown by the start-up of the previous test; answered here.
    m_profile.front->calls.clear();
    // The whole folder has to go, with the "old" folder inside it. migrationKeepsLinkedFolders
    // later puts a link at this same path and needs the name to be free.
    const QString old = m_profile.dir.filePath(QStringLiteral("Tovra"));
    QVERIFY(m_profile.front->lastCallback);
    m_profile.front->lastCallback(0);
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(m_profile.front->messageTexts().isEmpty());
}

void tst_TovraMainStates::stateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // The position in this list is the state's number: row 7, for example, expects "STARTED" for
    // the value 7. A state added to the enum has to be added here at the same place, with the
    // loop's limit and the "12" row moved along.
    const char *names[] = { "UNINITIALIZED", "INITIALIZED", "LOGIN_STARTED", "LOGIN_COMPLETE",
        "RELOGIN_STARTED", "RELOGIN_COMPLETE", "RELOGIN_FAILED", "STARTED", "LOGOUT", "SUSPENDING",
        "SLEEP", "WAKE" };
    for (int i = 0; i < 12; ++i)
        QTest::newRow(names[i]) << i << QString::fromLatin1(names[i]);
    // The values just outside the range on both sides, 0 to 11 being the valid ones.
    QTest::newRow("-1") << -1 << QStringLiteral("UNKNOWN");
    QTest::newRow("12") << 12 << QStringLiteral("UNKNOWN");
}

void tst_TovraMainStates::stateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(tovraMain::applicationStateName(state), text);
}

void tst_TovraMainStates::reSignInStartsOnlyFromItsStates_data()
{
    QTest::addColumn<int>("state");
    // The states that must turn a re-sign-in away. UNINITIALIZED, RELOGIN_STARTED, RELOGIN_FAILED,
    // STARTED and WAKE are left out, and this test says nothing about them.
    for (int state :
        { INITIALIZED, LOGIN_STARTED, LOGIN_COMPLETE, RELOGIN_COMPLETE, LOGOUT, SUSPENDING, SLEEP })
        QTest::newRow(qPrintable(tovraMain::applicationStateName(state))) << state;
}

void tst_TovraMainStates::reSignInStartsOnlyFromItsStates()
{
    QFETCH(int, state);
    TovraMainTestAccess::setState(*m_main, TovraApplicationState(state));
    // An arbitrary mark: if it is still 1000 afterwards, the slot returned before touching the
    // time of the last sign-in.
    TovraMainTestAccess::lastLoginTime(*m_main) = 1000;
    m_main->slotReloginStart();
    QCOMPARE(int(m_main->state()), state);
    QCOMPARE(TovraMainTestAccess::lastLoginTime(*m_main), qint64(1000));
    // The log was emptied before this row, so this also relies on the forced setState above
    // writing no transition line of its own.
    QVERIFY(m_profile.log().filter(QStringLiteral("APPLICATION STATE TRANSITION")).isEmpty());
}

// The reply carries the success code 0, so nothing but the LOGOUT state can be the reason for
// dropping it. A reply that got through would show as a changed state or time, an online signal or
// a running status tick.
void tst_TovraMainStates::lateReSignInReplyIsDropped()
{
    TovraMainTestAccess::setState(*m_main, LOGOUT);
    TovraMainTestAccess::lastLoginTime(*m_main) = 0;
    QSignalSpy online(m_main, &TovraAppControl::signalOnlineFlag);
    // The pointer turns null when the context is deleted, which shows that the slot disposes of a
    // reply even when it ignores it.
    QPointer<TovraLoginContext> late = reply(0);
    m_main->slotReloginDone(late);
    QCOMPARE(m_main->state(), LOGOUT);
    QCOMPARE(TovraMainTestAccess::lastLoginTime(*m_main), qint64(0));
    QVERIFY(online.isEmpty());
    QVERIFY(!m_main->statusTick().isActive());
    // Deferred deletions wait for an event loop, and none runs between these lines. Without this
    // call the context would still be there at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(late.isNull());
}

// Codes 3, 4 and 56 end the session; 13 and a missing answer leave it in RELOGIN_FAILED for
// another try. With single sign-on the code also picks the mode: 3 and 4 give LOGIN_SSO_KICKOUT,
// while 56 gives LOGIN_SSO_EXPIRED. Without it all three give LOGIN_NATIVE.
void tst_TovraMainStates::reSignInRefusal_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("singleSignOn");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("mode"); // -1: no sign-out
    QTest::newRow("3") << 3 << false << int(LOGOUT) << int(TovraLoginMode::LOGIN_NATIVE);
    QTest::newRow("3, single sign-on")
        << 3 << true << int(LOGOUT) << int(TovraLoginMode::LOGIN_SSO_KICKOUT);
    QTest::newRow("4") << 4 << false << int(LOGOUT) << int(TovraLoginMode::LOGIN_NATIVE);
    QTest::newRow("4, single sign-on")
        << 4 << true << int(LOGOUT) << int(TovraLoginMode::LOGIN_SSO_KICKOUT);
    QTest::newRow("56") << 56 << false << int(LOGOUT) << int(TovraLoginMode::LOGIN_NATIVE);
    QTest::newRow("56, single sign-on")
        << 56 << true << int(LOGOUT) << int(TovraLoginMode::LOGIN_SSO_EXPIRED);
    QTest::newRow("13") << 13 << false << int(RELOGIN_FAILED) << -1;
    QTest::newRow("13, single sign-on") << 13 << true << int(RELOGIN_FAILED) << -1;
    QTest::newRow("no answer") << -100 << false << int(RELOGIN_FAILED) << -1;
}

void tst_TovraMainStates::reSignInRefusal()
{
    QFETCH(int, code);
    QFETCH(bool, singleSignOn);
    QFETCH(int, state);
    QFETCH(int, mode);
    // A network id in the settings is what makes the account a single sign-on one here; an empty
    // one makes it native.
    m_main->coreSettings()->setSsoNetworkId(singleSignOn ? QStringLiteral("net-7") : QString());
    TovraMainTestAccess::setState(*m_main, RELOGIN_STARTED);
    QSignalSpy online(m_main, &TovraAppControl::signalOnlineFlag);
    m_main->slotReloginDone(reply(code));
    QCOMPARE(int(m_main->state()), state);
    QVERIFY(!online.isEmpty());
    // Whatever the code, the first thing the screens hear is that the account is offline.
    QCOMPARE(online.first().value(0).toBool(), false);
    if (mode < 0) {
        // A failure that can be retried stays quiet: no sign-out and no message to the user.
        QCOMPARE(m_profile.front->count(QStringLiteral("stopSession")), 0);
        QVERIFY(m_profile.front->messageTexts().isEmpty());
        // Moved back so that the next check retries at once.
        QVERIFY(TovraMainTestAccess::lastLoginTime(*m_main) <= m_main->nowSecs() - 1920);
    } else {
        QCOMPARE(m_profile.front->last(QStringLiteral("stopSession")), QVariantList { mode });
        QCOMPARE(m_profile.front->messageTexts().value(0), QStringLiteral("refused by the server"));
    }
    // Later tests expect LOGIN_NATIVE when they are signed out, so the network id must not stay in
    // the settings.
    m_main->coreSettings()->setSsoNetworkId(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A check that is due but cannot run pushes lastLoginTime forward instead of signing in, by 60 s
// when asleep and 20 s when offline. From 1801 s ago, asleep leaves it 1741 s ago and offline 1781
// s ago, both below the 1790 s that the last row treats as not yet due. The row with both
// conditions expects 20 s and the offline text, so the network is looked at before the sleep
// state.
void tst_TovraMainStates::reSignInCheck_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<int>("moved"); // lastLoginTime's change
    QTest::addColumn<QString>("logged");
    const QString asleep = QStringLiteral("RELOGIN: supressing relogin due to sleep state.");
    const QString offline
        = QStringLiteral("RELOGIN: supressing relogin due to no network connectivity.");
    QTest::newRow("asleep") << int(SLEEP) << true << 1801 << 60 << asleep;
    QTest::newRow("offline") << int(STARTED) << false << 1801 << 20 << offline;
    QTest::newRow("offline and asleep") << int(SLEEP) << false << 1801 << 20 << offline;
    QTest::newRow("failed, offline") << int(RELOGIN_FAILED) << false << 5000 << 20 << offline;
    QTest::newRow("not yet due") << int(STARTED) << true << 1790 << 0 << QString();
}

void tst_TovraMainStates::reSignInCheck()
{
    QFETCH(int, state);
    QFETCH(bool, online);
    QFETCH(int, secondsAgo);
    QFETCH(int, moved);
    QFETCH(QString, logged);
    m_online = online;
    // The flag is shared by the whole process, so it is given a known value before the check reads
    // the state.
    resumedFromSleep.store(false);
    TovraMainTestAccess::setState(*m_main, TovraApplicationState(state));
    TovraMainTestAccess::onlineLogin(*m_main) = true;
    // Taken from the controller's own clock, which may be ahead of the system's by m_offset.
    const qint64 last = m_main->nowSecs() - secondsAgo;
    TovraMainTestAccess::lastLoginTime(*m_main) = last;
    TovraMainTestAccess::reloginCheck(*m_main);
    // Put back before the comparisons, because a failing one returns from the function at once and
    // would leave the next row offline.
    m_online = true;
    TovraMainTestAccess::onlineLogin(*m_main) = false;
    QCOMPARE(int(m_main->state()), state);
    QCOMPARE(TovraMainTestAccess::lastLoginTime(*m_main), last + moved);
    QCOMPARE(m_profile.log().count(logged), logged.isEmpty() ? 0 : 1);
}

void tst_TovraMainStates::recoveryNeedsAHeldSecret()
{
    // Nobody signed in, a wake long after the last sign-in: without a remembered password or a
    // cached key the server could only refuse, so no sign-in starts.
    m_main->coreSettings()->setLastSuccessfulUser(QStringLiteral("carol"));
    // With the last sign-in at 0 the check is long overdue and the network is up, which leaves the
    // missing secret as the reason for standing still. The unchanged state, the idle sign-in
    // animation and the absent recovery line each show that nothing was begun.
    TovraMainTestAccess::setState(*m_main, WAKE);
    TovraMainTestAccess::onlineLogin(*m_main) = false;
    TovraMainTestAccess::lastLoginTime(*m_main) = 0;
    TovraMainTestAccess::reloginCheck(*m_main);
    QCOMPARE(m_main->state(), WAKE);
    QVERIFY(!m_profile.front->dashboard()->loginAnimation());
    QVERIFY(m_profile.log().filter(QStringLiteral("OFFLINE RECOVERY")).isEmpty());
}

// Code 52 leads to the one-time password screen without a message. For -100 the controller
// replaces the reply's text with its own network text, whether or not the account could sign in
// offline. For -1 and 3 the reply's text is shown as it came, and the session is stopped.
void tst_TovraMainStates::signInFailure_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("offlineEligible");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("called");
    const QString noNetwork = QStringLiteral(
        "Login failed due to no network connectivity. Please try again later, when network "
        "connectivity is restored, or contact your administrator.");
    QTest::newRow("second factor needed")
        << 52 << true << false << QString() << QStringLiteral("showLoginScreenWithOTP");
    QTest::newRow("no answer") << -100 << false << false << noNetwork
                               << QStringLiteral("stopSession");
    QTest::newRow("no answer, offline eligible")
        << -100 << false << true << noNetwork << QStringLiteral("stopSession");
    QTest::newRow("local failure")
        << -1 << false << false << QStringLiteral("refused by the server")
        << QStringLiteral("stopSession");
    QTest::newRow("kick 3") << 3 << true << false << QStringLiteral("refused by the server")
                            << QStringLiteral("stopSession");
}

void tst_TovraMainStates::signInFailure()
{
    QFETCH(int, code);
    QFETCH(bool, refused);
    QFETCH(bool, offlineEligible);
    QFETCH(QString, shown);
    QFETCH(QString, called);
    // Starts the counter at 0, so that the check at the end measures this reply alone.
    m_main->coreSettings()->resetFailedLoginAttempts();
    TovraMainTestAccess::setState(*m_main, LOGIN_STARTED);
    TovraLoginContext *context = reply(code);
    context->refused = refused;
    context->offlineEligible = offlineEligible;
    m_main->slotLoginDone(context);
    QCOMPARE(m_profile.front->count(QStringLiteral("storeLoginInput")), 1);
    // The typed input has to be stored before any other call, since the calls that follow change
    // the screen.
    QCOMPARE(m_profile.front->names().first(), QStringLiteral("storeLoginInput"));
    QCOMPARE(m_profile.front->count(called), 1);
    if (shown.isEmpty())
        QVERIFY(m_profile.front->messageTexts().isEmpty());
    else
        QCOMPARE(m_profile.front->messageTexts().value(0), shown);
    // None of these counts against the device.
    QCOMPARE(m_main->coreSettings()->value(QStringLiteral("failedLoginAttempts")).toInt(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TovraMainStates::receiptPrompts()
{
    // The receipt lives on the stack and is passed again and again, so processing it must not take
    // ownership.
    TovraLoginContext receipt(QStringLiteral("carol"), QString(), QString(), 4390501);
    receipt.updateAvailable = true;
    // Optional update: once in 24 hours.
    TovraMainTestAccess::loginReceiptProcessActions(*m_main, &receipt);
    TovraMainTestAccess::loginReceiptProcessActions(*m_main, &receipt);
    QCOMPARE(m_profile.front->count(QStringLiteral("showUpdatePrompt")), 1);
    QCOMPARE(m_profile.front->last(QStringLiteral("showUpdatePrompt")),
        (QVariantList { QStringLiteral("A newer version of your software is available."), false }));
    // One second more than the 86400 of a day, so the optional prompt may appear again.
    m_offset += 86401;
    TovraMainTestAccess::loginReceiptProcessActions(*m_main, &receipt);
    QCOMPARE(m_profile.front->count(QStringLiteral("showUpdatePrompt")), 2);

    // A required update wins, and names the product.
    receipt.forceUpgrade = true;
    // The clock has not moved since the last optional prompt, so this also shows that a required
    // update is not held back by the daily limit.
    TovraMainTestAccess::loginReceiptProcessActions(*m_main, &receipt);
    const QVariantList required = m_profile.front->last(QStringLiteral("showUpdatePrompt"));
    QVERIFY(required.value(0).toString().contains(QStringLiteral("To continue using TovraLumo")));
    QCOMPARE(required.value(1).toBool(), true);

    // The server's own message, unless it asks to be kept quiet.
    receipt.forceUpgrade = false;
    // With both update flags off, the message is the only thing left for the receipt to cause.
    receipt.updateAvailable = false;
    receipt.serverMessage = QStringLiteral("Maintenance tonight");
    // The quiet case is tried first, while the message list is still empty; the same text without
    // the flag must then appear exactly once.
    receipt.suppressServerMessage = true;
    TovraMainTestAccess::loginReceiptProcessActions(*m_main, &receipt);
    QVERIFY(m_profile.front->messageTexts().isEmpty());
    receipt.suppressServerMessage = false;
    TovraMainTestAccess::loginReceiptProcessActions(*m_main, &receipt);
    QCOMPARE(
        m_profile.front->messageTexts(), QStringList { QStringLiteral("Maintenance tonight") });
}

void tst_TovraMainStates::migrationKeepsLinkedFolders()
{
    // A link in the older client's place is not followed: what it points to stays.
    const QString target = m_profile.dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/keep")));
    const QString link = m_profile.dir.filePath(QStringLiteral("Tovra"));
    // Making a link fails when the name is taken, so this depends on the earlier test having
    // removed the real folder.
    QVERIFY(QFile::link(target, link));
    TovraMainTestAccess::showMigrationPrompt(*m_main, link);
    QCOMPARE(m_profile.front->last(QStringLiteral("showMessageBox")).value(1).toString(),
        QStringLiteral("TovraLumo Migration"));
    // The same answer that deleted the real folder in startsWithTheMigrationPrompt.
    m_profile.front->lastCallback(0);
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/keep")));
    // Removes the link and not its target. The result is not checked, because the answer above may
    // already have removed the link.
    QFile::remove(link);
}

void tst_TovraMainStates::cleanUpIsThrottled()
{
    const QString line = QStringLiteral("Time to remove preview files!");
    // Forced, so that it runs whatever was cleaned before, and gives the steps below a known
    // starting time.
    TovraMainTestAccess::cleanTemporaryFiles(*m_main, true);
    QCOMPARE(m_profile.log().count(line), 1);
    // Within 60 s only a forced clean-up runs.
    m_offset += 30;
    TovraMainTestAccess::cleanTemporaryFiles(*m_main, false);
    QCOMPARE(m_profile.log().count(line), 1);
    TovraMainTestAccess::cleanTemporaryFiles(*m_main, true);
    QCOMPARE(m_profile.log().count(line), 2);
    // Now 61 s after the second forced run and 91 s after the first, so an unforced one is due
    // whichever of them the limit counts from.
    m_offset += 61;
    TovraMainTestAccess::cleanTemporaryFiles(*m_main, false);
    QCOMPARE(m_profile.log().count(line), 3);
}

// The same status can weigh differently by state: a failed login signs out during LOGIN_COMPLETE
// but is passed over once STARTED. A lost connection signs out in neither.
void tst_TovraMainStates::switchboardStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // empty: no sign-out
    const QString unavailable
        = QStringLiteral("Switchboard currently unavailable, you are being logged out.");
    QTest::newRow("login timed out") << int(STARTED) << int(SB_STATUS_LOGIN_TIMEOUT)
                                     << QStringLiteral("Switchboard login has timed out, you are "
                                                       "being logged out.");
    QTest::newRow("validation failure")
        << int(STARTED) << int(SB_STATUS_VALIDATION_FAILURE)
        << QStringLiteral(
               "Server connectivity error has occurred, you are being logged out. No data loss.");
    QTest::newRow("refused while loading")
        << int(LOGIN_COMPLETE) << int(SB_STATUS_LOGIN_FAILED) << unavailable;
    QTest::newRow("refused while running")
        << int(STARTED) << int(SB_STATUS_LOGIN_FAILED) << QString();
    QTest::newRow("connection lost") << int(STARTED) << int(SB_STATUS_CONNECTION_LOST) << QString();
    QTest::newRow("connection lost while loading")
        << int(LOGIN_COMPLETE) << int(SB_STATUS_CONNECTION_LOST) << QString();
}

void tst_TovraMainStates::switchboardStates()
{
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QString, shown);
    TovraMainTestAccess::setState(*m_main, TovraApplicationState(state));
    // Set to true first, so that a false at the end can only come from this call.
    m_profile.front->dashboard()->setIsServerConnected(true);
    // The service state is the same in all rows, which leaves the session status and the
    // application state to decide.
    m_main->slotSwitchboardServiceState(ServiceLoggedOut, SBSessionStatus(status), QString());
    if (shown.isEmpty()) {
        QCOMPARE(int(m_main->state()), state);
        QVERIFY(m_profile.front->messageTexts().isEmpty());
        QCOMPARE(m_profile.front->count(QStringLiteral("stopSession")), 0);
    } else {
        // Compares the whole list, so a second message for the same event would fail too.
        QCOMPARE(m_profile.front->messageTexts(), QStringList { shown });
        QCOMPARE(m_main->state(), LOGOUT);
        QCOMPARE(m_profile.front->last(QStringLiteral("stopSession")),
            QVariantList { int(TovraLoginMode::LOGIN_NATIVE) });
    }
    // A lost connection only tells the screens.
    QCOMPARE(
        m_profile.front->dashboard()->isServerConnected(), status != SB_STATUS_CONNECTION_LOST);
}

// A tile needs both a successful request and somebody to ask: an invitation without administrators
// is passed over, just like a failed request.
void tst_TovraMainStates::invitationOutsideNetworkZero_data()
{
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("withAdmin");
    QTest::addColumn<bool>("tile");
    QTest::newRow("invitation") << true << true << true;
    QTest::newRow("nobody to ask") << true << false << false;
    QTest::newRow("failed request") << false << true << false;
}

void tst_TovraMainStates::invitationOutsideNetworkZero()
{
    QFETCH(bool, succeeded);
    QFETCH(bool, withAdmin);
    QFETCH(bool, tile);
    // No session here, so the account is on no network "0": the tile is shown, nothing joined.
    // The handler reads the request; whoever posted it deletes it.
    auto owned = std::make_unique<TovraNetworkInvitesGetContext>();
    TovraNetworkInvitesGetContext *context = owned.get();
    context->status = 1;
    context->apiStatus = succeeded ? 0 : 9;
    TovraNetworkInfo invite;
    invite.id = QStringLiteral("net-9");
    invite.name = QStringLiteral("Harbor Works");
    if (withAdmin)
        invite.admins = QStringList { QStringLiteral("boss@harbor.test"),
            QStringLiteral("second@harbor.test") };
    invite.image = QImage(4, 4, QImage::Format_RGB32);
    context->invites = { invite };
    m_main->slotNetworkInvitesDone(context);
    QCOMPARE(m_profile.front->count(QStringLiteral("slotJoinNetwork")), 0);
    if (tile) {
        QCOMPARE(m_profile.front->last(QStringLiteral("showNetworkTile")),
            (QVariantList { QStringLiteral("net-9"), QStringLiteral("Harbor Works"),
                QStringLiteral("boss@harbor.test") }));
        // The picture is stored under "invite_" and the network's id, so net-9 becomes
        // invite_net-9.
        QCOMPARE(m_profile.front->last(QStringLiteral("storeImage")).value(0).toString(),
            QStringLiteral("invite_net-9"));
    } else {
        QCOMPARE(m_profile.front->count(QStringLiteral("showNetworkTile")), 0);
    }
}

void tst_TovraMainStates::failedConversationRestore_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("keepsAccount");
    // No answer: signed out, the data and the first-sign-in mark kept for the next attempt.
    QTest::newRow("no answer") << -100 << true;
    // The server refused: the account is reset.
    QTest::newRow("refused") << 9 << false;
}

void tst_TovraMainStates::failedConversationRestore()
{
    QFETCH(int, code);
    QFETCH(bool, keepsAccount);
    // Set by hand so that the row without an answer can show that the mark survives the sign-out.
    m_main->coreSettings()->setFirstLogin(true);
    TovraMainTestAccess::setState(*m_main, LOGIN_STARTED);
    // The test keeps ownership here, unlike with the sign-in replies, so the handler must not
    // delete the context.
    auto owned = std::make_unique<TovraConvoRestoreContext>();
    TovraConvoRestoreContext *context = owned.get();
    context->status = 1;
    context->apiStatus = code;
    context->errorText = QStringLiteral("backup unreadable");
    m_main->slotConvoRestoreDone(context);
    QCOMPARE(m_profile.front->messageTexts().size(), 1);
    // Only the end of the message is compared: the reason from the context has to close it,
    // whatever words come before.
    QVERIFY(m_profile.front->messageTexts().first().endsWith(
        QStringLiteral("Error = backup unreadable")));
    if (keepsAccount) {
        QCOMPARE(m_profile.front->last(QStringLiteral("stopSession")),
            QVariantList { int(TovraLoginMode::LOGIN_NATIVE) });
        QVERIFY(m_main->coreSettings()->firstLogin());
    } else {
        // Whatever the reset shows next, it is no plain sign-out.
        QVERIFY(m_profile.front->last(QStringLiteral("stopSession")).value(0).toInt()
                != int(TovraLoginMode::LOGIN_NATIVE)
            || m_profile.front->count(QStringLiteral("stopSession")) == 0);
    }
    QVERIFY(m_main->state() != STARTED && m_main->state() != LOGIN_COMPLETE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TovraMainStates::damagedLocalDataOffersTheReset()
{
    // The damaged files of this device, as the sign-in found them.
    const QString database = runtimeDataFilePath(TovraDBAdapter::databaseFileName());
    // Opening for writing empties a file or creates it, so both files exist with unusable content
    // however the earlier tests left them.
    for (const QString &path : { database, TovraDBAdapter::keyFilePath() }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("damaged");
    }
    m_main->coreSettings()->resetFailedLoginAttempts();
    // One sign-in attempt that fails on the local data. It clears the recorded calls itself
    // because it runs twice in this test, and the counts must belong to the latest attempt.
    auto signInFinds = [this] {
        m_profile.front->calls.clear();
        TovraMainTestAccess::setState(*m_main, LOGIN_STARTED);
        TovraLoginContext *context = reply(0);
        // Overrides the finished status that reply() sets: the failure is local, while the
        // server's code stays 0.
        context->status = -1;
        context->localDataDamaged = true;
        context->errorText = TovraLoginContext::damagedLocalDataText();
        m_main->slotLoginDone(context);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    signInFinds();
    QCOMPARE(m_profile.front->count(QStringLiteral("showMessageBox")), 1);
    const QVariantList box = m_profile.front->last(QStringLiteral("showMessageBox"));
    QVERIFY(box.value(0).toString().contains(QStringLiteral("damaged local data")));
    QCOMPARE(box.value(1).toString(), QStringLiteral("DAMAGED LOCAL DATA"));
    QCOMPARE(box.value(2).toList().size(), 2); // cancel, reset
    // The session is stopped together with the box, before the user has answered it.
    QCOMPARE(m_profile.front->count(QStringLiteral("stopSession")), 1);
    // No refusal: nothing counts against the device, and no password-change words.
    QCOMPARE(m_main->coreSettings()->value(QStringLiteral("failedLoginAttempts")).toInt(), 0);
    QVERIFY(!box.value(0).toString().contains(QStringLiteral("another device")));

    // Cancel keeps everything as it is.
    m_profile.front->lastCallback(0);
    // Cancel leaves both files, and the second attempt below must offer the reset again.
    QVERIFY(QFile::exists(database));
    QVERIFY(QFile::exists(TovraDBAdapter::keyFilePath()));
    QCOMPARE(m_profile.front->count(QStringLiteral("resetAndShowInitialScreen")), 0);

    // Reset removes the damaged data and starts over.
    signInFinds();
    // The second button. The database and its key file go together, and the first screen is shown
    // once.
    m_profile.front->lastCallback(1);
    QVERIFY(!QFile::exists(database));
    QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath()));
    QCOMPARE(m_profile.front->count(QStringLiteral("resetAndShowInitialScreen")), 1);
}

int main(int argc, char *argv[])
{
    // Must be set before the application object is made, since the platform plugin is chosen in
    // its constructor. It lets the test run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainStates test;
    // The result is the number of failed tests, so the process ends with 0 only when there was no
    // failure.
    return QTest::qExec(&test, argc, argv);
}

// Runs before the damaged data test although it is defined after main: the order of the
// declarations in the class counts.
void tst_TovraMainStates::refusedBackupPostIsFreed()
{
    // No runtime here: the backup tick's post is refused, and the context it made goes with the
    // refusal (a leak the sanitizers report otherwise).
    const TovraApplicationState before = m_main->state();
    TovraMainTestAccess::setState(*m_main, STARTED);
    m_main->slotBackupTick();
    // Restored before the check, so a failure here does not leave STARTED behind for the next
    // test.
    TovraMainTestAccess::setState(*m_main, before);
    QVERIFY(m_profile.log().contains(
        QStringLiteral("BACKUP: the conversation backup could not be posted.")));
}

void tst_TovraMainStates::refusedPasswordCheckIsReported()
{
    // No runtime here: the password check cannot be posted, and the dialog hears so at once
    // rather than waiting for an answer that never comes.
    QSignalSpy completed(m_main, &tovraMain::signalChangePasswordCompleted);
    m_main->slotChangePasswordStart(QStringLiteral("old-pass-1"), QStringLiteral("new-pass-2"));
    // Checked without waiting, so the signal has to be sent during the slot call itself.
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.first().value(0).toBool(), false);
    QCOMPARE(completed.first().value(1).toString(), QStringLiteral("Internal Failure"));
    // A check that was not posted must leave no half-made key file beside the real one.
    QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath() + QStringLiteral(".pending")));
    // The filter matches parts of lines, so neither password may appear anywhere in what was
    // logged during this test.
    QVERIFY(m_profile.log().filter(QStringLiteral("old-pass-1")).isEmpty());
    QVERIFY(m_profile.log().filter(QStringLiteral("new-pass-2")).isEmpty());
}

#include "tst_TovraMainStates.moc"
