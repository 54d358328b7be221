// A fresh device of an existing account, end to end: the user signs in, the device registers,
// signs in, loads the session and reaches STARTED; the first sign-in restores conversations and
// asks for invitations. Closed and started again with automatic sign-in on, the program signs in
// on the cached key without a password and without registering again; now a member of a company
// network, the user is shown the pending invitation instead of joining it.

#include "app/support/TovraMainWorld.h"
#include "core/runtime/TovraSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QTest>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("dora");
const QString kPassword = QStringLiteral("dora-pass-1");
} // namespace

class tst_TovraMainFreshDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsSignedOutWithoutAnAccount();
    void freshDeviceRegistersAndSignsIn();
    void relaunchSignsInOnTheCachedKey();

private:
    World m_world;
};

void tst_TovraMainFreshDevice::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainFreshDevice"));
    QVERIFY(m_world.registerAccountElsewhere(kUser, kPassword));
}

void tst_TovraMainFreshDevice::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMainFreshDevice::startsSignedOutWithoutAnAccount()
{
    World::clearTransitions();
    tovraMain *main = m_world.start();
    QVERIFY(main);
    // A second call constructs nothing.
    QCOMPARE(tovraMain::instance(nullptr, true), main);
    QCOMPARE(m_world.state(), INITIALIZED);
    QCOMPARE(World::transitions(), QStringList { QStringLiteral("INITIALIZED") });
    QCOMPARE(m_world.front->count(QStringLiteral("initQmlAndConnections")), 1);
    // Nobody signed in before: no automatic sign-in, nothing sent.
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), 0);
    QCOMPARE(main->windowTitle(), QStringLiteral("Tovra Vanta"));
    QVERIFY(!main->isVisible());
}

void tst_TovraMainFreshDevice::freshDeviceRegistersAndSignsIn()
{
    tovraMain *main = m_world.main;
    QVERIFY(main);
    World::clearTransitions();
    const int registrations = m_world.requestsEndingWith("/registerUser.php");
    // A company network invites the user, who is on no company network ("0") yet.
    tovratest::NetworkRecord network;
    network.id = QStringLiteral("net-42");
    network.name = QStringLiteral("Harbor Works");
    network.admins = QStringList { QStringLiteral("admin@harbor.test") };
    m_world.deployment->accountSecurity().addNetwork(network);
    m_world.deployment->accountSecurity().invite(kUser, network.id);
    main->slotLoginStart(kUser, kPassword, QString());
    // No account on this device yet: the sign-in registers it first.
    QCOMPARE(
        m_world.front->last(QStringLiteral("setNewDeviceRegistration")), QVariantList { true });
    QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    QCOMPARE(World::transitions(),
        (QStringList { QStringLiteral("LOGIN_STARTED"), QStringLiteral("LOGIN_COMPLETE"),
            QStringLiteral("STARTED") }));
    QCOMPARE(m_world.requestsEndingWith("/registerUser.php"), registrations + 1);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), 1);
    // The first sign-in of the device: invitations and the conversation restore.
    QCOMPARE(m_world.requestsEndingWith("/getNetworkInvites.php"), 1);
    QCOMPARE(m_world.requestsEndingWith("/getGroupBackup.php"), 1);
    // On network "0" the invitation is taken without asking.
    QTRY_COMPARE(m_world.front->last(QStringLiteral("slotJoinNetwork")),
        QVariantList { QStringLiteral("net-42") });
    QCOMPARE(m_world.front->count(QStringLiteral("showNetworkTile")), 0);
    QVERIFY(!main->coreSettings()->firstLogin());
    QCOMPARE(main->coreSettings()->lastSuccessfulUser(), kUser);
    QCOMPARE(main->coreSettings()->value(QStringLiteral("failedLoginAttempts")).toInt(), 0);
    // The front end: the sign-in input first, the session activated and started once.
    const QStringList names = m_world.front->names();
    QVERIFY(names.indexOf(QStringLiteral("storeLoginInput"))
        < names.indexOf(QStringLiteral("onSessionActivated")));
    QCOMPARE(m_world.front->count(QStringLiteral("onSessionActivated")), 1);
    QCOMPARE(m_world.front->count(QStringLiteral("startSession")), 1);
    QCOMPARE(m_world.front->dashboard()->myUserId(), kUser);
    // Without a profile name the user's name stands for it.
    QCOMPARE(m_world.front->dashboard()->myDisplayName(), kUser);
    QVERIFY(main->statusTick().isActive());
    QVERIFY(main->backupTick().isActive());
    QVERIFY(TovraCore::TovraSession::activeSession());
    // Still STARTED once the switchboard and the downloads have settled.
    QTest::qWait(200);
    QCOMPARE(m_world.state(), STARTED);
    QCOMPARE(m_world.front->count(QStringLiteral("startSession")), 1);
    QVERIFY(m_world.front->messageTexts().isEmpty());
}

void tst_TovraMainFreshDevice::relaunchSignsInOnTheCachedKey()
{
    QVERIFY(m_world.main);
    m_world.main->coreSettings()->setAutoLogin(true);
    // Meanwhile the user became a member of another company network; the invitation of the
    // first sign-in is still open (the recorded front end joined nothing), now with a picture.
    tovratest::NetworkRecord dock;
    dock.id = QStringLiteral("net-7");
    dock.name = QStringLiteral("Dock Co");
    m_world.deployment->accountSecurity().addNetwork(dock);
    m_world.deployment->accountSecurity().setNetworkOf(kUser, dock.id);
    tovratest::NetworkRecord harbor;
    harbor.id = QStringLiteral("net-42");
    harbor.name = QStringLiteral("Harbor Works");
    harbor.admins = QStringList { QStringLiteral("admin@harbor.test") };
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    harbor.image = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    m_world.deployment->accountSecurity().addNetwork(harbor);
    const int registrations = m_world.requestsEndingWith("/registerUser.php");
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    const int restores = m_world.requestsEndingWith("/getGroupBackup.php");
    m_world.stop();
    QVERIFY(!TovraCore::TovraSession::activeSession());

    World::clearTransitions();
    tovraMain *main = m_world.start();
    QVERIFY(main);
    // The password is not kept anywhere: the key cache opens the data.
    QVERIFY(main->coreSettings()->password().isEmpty());
    QVERIFY(!main->coreSettings()->cachedDatabaseKey().isEmpty());
    QCOMPARE(m_world.front->count(QStringLiteral("resetAndShowInitialScreen")), 1);
    QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    QCOMPARE(World::transitions(),
        (QStringList { QStringLiteral("INITIALIZED"), QStringLiteral("LOGIN_STARTED"),
            QStringLiteral("LOGIN_COMPLETE"), QStringLiteral("STARTED") }));
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns + 1);
    QCOMPARE(m_world.requestsEndingWith("/registerUser.php"), registrations);
    // Not a first sign-in any more: no conversation restore.
    QCOMPARE(m_world.requestsEndingWith("/getGroupBackup.php"), restores);
    QCOMPARE(m_world.front->count(QStringLiteral("startSession")), 1);
    QCOMPARE(m_world.front->last(QStringLiteral("storeLoginInput")).value(0).toString(), kUser);
    // A member of a company network is asked: the invitation that is still open shows as a tile
    // with its picture, nothing is joined.
    QTRY_COMPARE(m_world.front->last(QStringLiteral("showNetworkTile")),
        (QVariantList { QStringLiteral("net-42"), QStringLiteral("Harbor Works"),
            QStringLiteral("admin@harbor.test") }));
    QCOMPARE(m_world.front->count(QStringLiteral("slotJoinNetwork")), 0);
    const QVariantList stored = m_world.front->last(QStringLiteral("storeImage"));
    QCOMPARE(stored.value(0).toString(), QStringLiteral("invite_net-42"));
    QCOMPARE(stored.value(1).value<QImage>().size(), QSize(3, 2));
    QCOMPARE(TovraCore::TovraSession::activeSession()->networkId(), QStringLiteral("net-7"));
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainFreshDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainFreshDevice.moc"
