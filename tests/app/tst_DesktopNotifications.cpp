/*
 * Sends notices from DesktopNotifications over a private message bus to a fake server in the same
 * process, and checks what arrives there. initTestCase starts the bus daemon and keeps the address
 * it prints; each data row then opens a server side and a client side on that address. The fake
 * must own its service name before the client is constructed, because the client learns the
 * server's capabilities first and the form of the body depends on them. The last test uses a
 * connection that was never established.
 */
#include "app/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

// A notification server on a private bus: answers its capabilities and records each notice.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities;
    QVariantList lastNotice;
    // Also the source of the ids Notify returns: the count is raised first, so the first notice
    // gets 1 and never 0.
    int notices = 0;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The parameter types form the D-Bus signature susssasa{sv}i, by which Qt finds the slot; with
    // one type changed, the client's call would no longer reach it.
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId)
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        Q_UNUSED(hints)
        lastNotice = { appName, summary, body, timeout };
        return uint(++notices);
    }
};

class tst_DesktopNotifications : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bodyFollowsCapabilities_data();
    void bodyFollowsCapabilities();
    void noBusSendsNothing();

private:
    QProcess m_daemon;
    QString m_address;
};

void tst_DesktopNotifications::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // A skip here skips every test function of the program, also the one that needs no bus.
    // cleanupTestCase still runs, hence its check of the process state.
    if (daemon.isEmpty())
        QSKIP("no dbus-daemon to run a private bus");
    // With --nofork the daemon stays the direct child, so terminate() reaches it;
    // --print-address=1 puts the address on standard output, where it is read below.
    m_daemon.start(daemon,
        { QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1") });
    QVERIFY(m_daemon.waitForStarted());
    // A started process has not necessarily printed yet; waiting for a whole line avoids reading
    // half an address.
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void tst_DesktopNotifications::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
}

void tst_DesktopNotifications::bodyFollowsCapabilities_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    const QString text = QStringLiteral("Ann <b>&</b> <a href=\"x\">go</a>");
    QTest::newRow("markup server gets escaped text")
        << QStringList { QStringLiteral("body"), QStringLiteral("body-markup") }
        << QStringLiteral("Ann &lt;b&gt;&amp;&lt;/b&gt; &lt;a href=&quot;x&quot;&gt;go&lt;/a&gt;");
    QTest::newRow("plain server gets the text") << QStringList { QStringLiteral("body") } << text;
}

void tst_DesktopNotifications::bodyFollowsCapabilities()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    // The second row gets this same connection back, as it is closed only in cleanupTestCase. That
    // is why each row gives up the service name and the object path at its end.
    QDBusConnection server = QDBusConnection::connectToBus(m_address, QStringLiteral("server"));
    QVERIFY(server.isConnected());
    FakeNotificationServer fake;
    fake.capabilities = capabilities;
    // The object goes up before the name is claimed, so whoever sees the name also finds the
    // object.
    QVERIFY(server.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    const QString clientName
        = QStringLiteral("client-") + QString::fromLatin1(QTest::currentDataTag());
    QDBusConnection client = QDBusConnection::connectToBus(m_address, clientName);
    {
        DesktopNotifications notifications(client);
        // The capabilities reply is delivered through the event loop, so a spy attached after
        // construction is still in time. The wait also lets the fake answer, as it lives in this
        // thread.
        QSignalSpy known(&notifications, &DesktopNotifications::capabilitiesKnown);
        QVERIFY(known.wait());
        QVERIFY(notifications.notify(QStringLiteral("Tovra <Lumo>"),
            QStringLiteral("Ann <b>&</b> <a href=\"x\">go</a>"), 1000));
        // A true result from notify() does not mean the notice has arrived, so the count is
        // polled.
        QTRY_COMPARE(fake.notices, 1);
    }
    QCOMPARE(fake.lastNotice.value(0).toString(), QStringLiteral("TovraLumo"));
    // The summary is never rendered as markup: it goes as it is.
    QCOMPARE(fake.lastNotice.value(1).toString(), QStringLiteral("Tovra <Lumo>"));
    QCOMPARE(fake.lastNotice.value(2).toString(), body);
    QCOMPARE(fake.lastNotice.value(3).toInt(), 1000);

    QDBusConnection::disconnectFromBus(clientName);
    server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void tst_DesktopNotifications::noBusSendsNothing()
{
    DesktopNotifications notifications(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    QVERIFY(!notifications.isConnected());
    QVERIFY(!notifications.notify(QStringLiteral("t"), QStringLiteral("x"), 1000));
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

QTEST_GUILESS_MAIN(tst_DesktopNotifications)
#include "tst_DesktopNotifications.moc"
