// The first sign-in of a device on a company's own server, through the controller: without the
// network's registration token, a user name, a password or the self-registration step the
// registration cannot start, and the attempt ends on the sign-in screen with the reason instead of
// spinning on.

#include "app/flows/ControllerFixture.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "ui/models/DashboardData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

// One controller serves all the rows, so whatever a row changes in the environment or the front
// end has to be set again or put back for the next.
class tst_tovraMainOnPremSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void missingPieceEndsTheSignIn_data();
    void missingPieceEndsTheSignIn();

private:
    ControllerFixture m_controller;
};

void tst_tovraMainOnPremSignIn::initTestCase()
{
    QVERIFY(m_controller.setUp("tst_tovraMainOnPremSignIn", true));
    // Without a local database the device counts as new, which is what leads a sign-in to the
    // registration step.
    QVERIFY(!TovraDBAdapter::databaseFileExists());
    // A bootstrap document makes the environment a company's own server.
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    QVERIFY(environment->parseBootstrap(
        QJsonDocument(QJsonObject { { QStringLiteral("regToken"), QStringLiteral("reg-1") } })));
    QVERIFY(environment->isOnPrem());
}

void tst_tovraMainOnPremSignIn::cleanupTestCase()
{
    m_controller.tearDown();
}

void tst_tovraMainOnPremSignIn::missingPieceEndsTheSignIn_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("helper"); // the front end has its self-registration helper
    const QString credentials
        = QStringLiteral("Either the username or password you entered was invalid.");
    QTest::newRow("no registration token")
        << QString() << "erin"
        << "pw-erin-1"
        << "This device holds no registration token for your company's network. Load the "
           "network's configuration file again, or contact your administrator."
        << "Configuration file error" << true;
    // A missing password and a missing user name give the same text, so the message does not tell
    // which of the two was absent.
    QTest::newRow("no password") << "reg-1"
                                 << "erin" << QString() << credentials << QString() << true;
    QTest::newRow("no user name") << "reg-1" << QString() << "pw-erin-1" << credentials << QString()
                                  << true;
    // Token, user name and password are all present here, so only the absent helper can stop the
    // attempt.
    QTest::newRow("no self-registration step")
        << "reg-1"
        << "erin"
        << "pw-erin-1"
        << "This first sign-in registers the device with your company's network, which this "
           "program cannot do here. Please contact your administrator."
        << "Sign In" << false;
}

void tst_tovraMainOnPremSignIn::missingPieceEndsTheSignIn()
{
    QFETCH(QString, token);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    QFETCH(QString, title);
    QFETCH(bool, helper);
    // Set for each row, because the row without a token would otherwise leave the shared
    // environment without one for the rows after it.
    runtimeEnvironmentMgr()->setNetworkToken(token);
    RecordingFrontEnd *front = m_controller.frontEnd;
    UserSelfProvisioningHelper *const kept = front->selfProvisioning;
    // Puts the helper back on every way out, including the early return of a failed check.
    const auto restore = qScopeGuard([front, kept] { front->selfProvisioning = kept; });
    if (!helper)
        front->selfProvisioning = nullptr;
    // The front end's record grows over the rows; clearing it lets the counts below speak for this
    // attempt alone.
    front->calls.clear();
    // The deployment's request log is not cleared, so the count is taken before the attempt and
    // compared after it.
    const int registrations = m_controller.deployment.requestsEndingWith("/registerUser.php");

    m_controller.main->slotLoginStart(user, password, QString());

    // Nothing waits here: the attempt must have ended, message included, by the time
    // slotLoginStart() returns.
    QCOMPARE(front->count(QStringLiteral("setNewDeviceRegistration")), 1);
    QCOMPARE(front->messageTexts(), QStringList { shown });
    QCOMPARE(front->last(QStringLiteral("showMessageBox")).value(1).toString(), title);
    // The busy state ends with the attempt.
    QVERIFY(!front->dashboard()->loginAnimation());
    // Back in the state before a sign-in, so the next row can start its own attempt on the same
    // controller.
    QCOMPARE(m_controller.main->state(), INITIALIZED);
    // An unchanged count shows that the attempt was stopped on the device, before a registration
    // request reached the server.
    QCOMPARE(m_controller.deployment.requestsEndingWith("/registerUser.php"), registrations);
}

QTEST_MAIN(tst_tovraMainOnPremSignIn)
#include "tst_tovraMainOnPremSignIn.moc"
