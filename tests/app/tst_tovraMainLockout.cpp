// Refused sign-ins through the controller against the loopback deployment: the warnings, the reset
// at the device's limit, and sign-ins that never reach the server counting nothing.

#include "app/flows/ControllerFixture.h"
#include "app/tovraMain.h"
#include "core/api/ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraMachineIdentity.h"
#include "support/TovraTestHosts.h"
#include "support/world/World.h"

#include <QApplication>
#include <QtTest>

namespace {

constexpr int kSignInWaitMs = 120000; // password derivations are slow on a loaded machine
const QString kUser = QStringLiteral("dave");
const QString kPassword = QStringLiteral("pw-dave-1");

} // namespace

class tst_tovraMainLockout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unansweredSignInCountsNothing();
    void refusalsWarnThenReset();

private:
    // Signs in with the password and waits until the sign-in road has answered.
    void refusedSignIn(const QString &password);
    int failedAttempts()
    {
        return m_main->coreSettings()->value(QStringLiteral("failedLoginAttempts"), 0).toInt();
    }

    ControllerFixture m_controller;
    tovraMain *m_main = nullptr;
    RecordingFrontEnd *m_frontEnd = nullptr;
};

void tst_tovraMainLockout::initTestCase()
{
    QVERIFY(m_controller.setUp("tst_tovraMainLockout", true));
    m_main = m_controller.main;
    m_frontEnd = m_controller.frontEnd;
    // An account the server judges passwords of, registered here; then signed out.
    QVERIFY(m_controller.registerAccount(kUser, kPassword));
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kSignInWaitMs);
    QVERIFY(TovraDBAdapter::databaseFileExists());
}

void tst_tovraMainLockout::cleanupTestCase()
{
    m_controller.tearDown();
}

void tst_tovraMainLockout::refusedSignIn(const QString &password)
{
    const int stops = m_frontEnd->count(QStringLiteral("stopSession"));
    m_main->slotLoginStart(kUser, password, QString());
    QCOMPARE(m_main->state(), LOGIN_STARTED);
    // Every failed sign-in ends with the front end back on its sign-in screens.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_frontEnd->count(QStringLiteral("stopSession")) > stops, kSignInWaitMs);
}

void tst_tovraMainLockout::unansweredSignInCountsNothing()
{
    runtimeEnvironmentMgr()->setForceDeviceLockout(3);
    const int attemptsOnServer
        = m_controller.deployment.deployment->registrations().attemptsLeft(kUser);
    TovraTestHosts::shared().api.setOnline(false);
    m_frontEnd->boxTexts.clear();
    refusedSignIn(QStringLiteral("wrong-offline"));
    refusedSignIn(QStringLiteral("wrong-offline"));
    refusedSignIn(QStringLiteral("wrong-offline"));
    TovraTestHosts::shared().api.setOnline(true);

    QCOMPARE(failedAttempts(), 0);
    QVERIFY(TovraDBAdapter::databaseFileExists());
    QCOMPARE(m_frontEnd->count(QStringLiteral("resetAndShowInitialScreen")), 0);
    QCOMPARE(
        m_controller.deployment.deployment->registrations().attemptsLeft(kUser), attemptsOnServer);
    // Each time the connectivity text, never a warning.
    QCOMPARE(m_frontEnd->boxTexts.size(), 3);
    for (const QString &text : qAsConst(m_frontEnd->boxTexts))
        QVERIFY2(text.startsWith(QLatin1String("Login failed due to no network connectivity.")),
            qPrintable(text));
}

void tst_tovraMainLockout::refusalsWarnThenReset()
{
    runtimeEnvironmentMgr()->setForceDeviceLockout(3);
    m_main->coreSettings()->setAutoLogin(true);
    m_frontEnd->boxTexts.clear();

    // First refusal: the device warning (the server still grants four attempts: no account one).
    refusedSignIn(QStringLiteral("wrong-1"));
    QCOMPARE(failedAttempts(), 1);
    QCOMPARE(m_controller.deployment.deployment->registrations().attemptsLeft(kUser), 4);
    QCOMPARE(m_frontEnd->boxTexts.last(),
        QStringLiteral("You have 2 attempts left before your device is reset"));
    // Any handled refusal switches the automatic sign-in off.
    QVERIFY(!m_main->coreSettings()->autoLogin());

    // Second: the server's own count (three left) comes first.
    refusedSignIn(QStringLiteral("wrong-2"));
    QCOMPARE(failedAttempts(), 2);
    QCOMPARE(m_frontEnd->boxTexts.last(),
        QStringLiteral(
            "You have 3 attempts left before your account will be suspended for 24 hours"));
    QCOMPARE(m_frontEnd->count(QStringLiteral("resetAndShowInitialScreen")), 0);
    QVERIFY(TovraDBAdapter::databaseFileExists());

    // Third: the device is reset.
    refusedSignIn(QStringLiteral("wrong-3"));
    QCOMPARE(m_frontEnd->boxTexts.last(),
        QStringLiteral("Too many failed login attempts. Your device has been reset."));
    QCOMPARE(m_main->state(), LOGOUT);
    QCOMPARE(m_frontEnd->count(QStringLiteral("resetAndShowInitialScreen")), 1);
    QVERIFY(!TovraDBAdapter::databaseFileExists());
    QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath()));
    QStringList left = runtimeDataRootFiles();
    left.removeAll(QString::fromLatin1(TovraMachineIdentity::kSecretFileName));
    left.removeAll(QStringLiteral("settings"));
    left.removeAll(QStringLiteral("bootstrap"));
    QCOMPARE(left, QStringList { QStringLiteral("ds.tvr") });
    // The count went with the rest of the settings.
    QCOMPARE(failedAttempts(), 0);
    QVERIFY(m_main->coreSettings()->lastAttemptedUser().isEmpty());
}

QTEST_MAIN(tst_tovraMainLockout)
#include "tst_tovraMainLockout.moc"
