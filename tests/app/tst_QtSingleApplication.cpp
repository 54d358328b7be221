/*
 * Tests the application object that owns the instance lock and raises a window when another
 * instance sends a message. All tests share the one application built in main(), and Qt Test runs
 * them in the order they are declared. The test that releases the peer must therefore stay last,
 * because the others need the lock and the socket.
 */
#include "app/QtLocalPeer.h"
#include "app/QtSingleApplication.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <future>

namespace {

// Hands a text to the instance from another thread, as a second process would.
std::future<QByteArray> handOver(const QString &socketPath, const QString &text)
{
    // Forced onto its own thread, so the application can answer from the test thread's event loop
    // in the meantime.
    return std::async(std::launch::async, [socketPath, text] {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(5000))
            return QByteArray();
        socket.write(QtLocalPeer::frameMessage(text));
        socket.waitForBytesWritten(5000);
        // Waits for the three bytes of "ack", or until the connection closes or stays silent.
        while (socket.bytesAvailable() < 3 && socket.waitForReadyRead(5000)) { }
        return socket.readAll();
    });
}

// Asks without blocking, so that QTRY_VERIFY can process events between two polls.
bool ready(const std::future<QByteArray> &f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

class tst_QtSingleApplication : public QObject
{
    Q_OBJECT
public:
    explicit tst_QtSingleApplication(QtSingleApplication *app)
        : m_app(app)
    { }

private slots:
    void holdsTheInstance();
    void messageRaisesActivationWindow();
    void unregisteredWindowStaysPut();
    void releasePeerGivesUpLock();

private:
    // Takes the peer from the application's children, so it may only be used before releasePeer().
    QString socketPath() const { return m_app->findChild<QtLocalPeer *>()->socketName(); }
    QtSingleApplication *m_app;
};

void tst_QtSingleApplication::holdsTheInstance()
{
    QVERIFY(m_app->isPrimaryInstance());
    QVERIFY(!m_app->sendMessage(QStringLiteral("Starting..."))); // never to itself
    QVERIFY(!m_app->activationWindow());
    m_app->activateWindow(); // nothing registered: nothing happens
}

void tst_QtSingleApplication::messageRaisesActivationWindow()
{
    QWindow window;
    window.resize(100, 100);
    // Two states are set to show that raising clears the minimized bit alone.
    window.setWindowStates(Qt::WindowMinimized | Qt::WindowFullScreen);
    QVERIFY(!window.isVisible());
    m_app->registerActivationWindow(&window, true);
    QCOMPARE(m_app->activationWindow(), &window);

    auto reply = handOver(socketPath(), QStringLiteral("Starting..."));
    QTRY_VERIFY_WITH_TIMEOUT(ready(reply), 15000);
    QCOMPARE(reply.get(), QByteArray("ack"));
    // Polled, because the window may appear only after the acknowledgement has been sent.
    QTRY_VERIFY(window.isVisible());
    QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
    QVERIFY(window.windowStates() & Qt::WindowFullScreen); // other state bits kept
}

void tst_QtSingleApplication::unregisteredWindowStaysPut()
{
    QWindow window;
    window.resize(100, 100);
    m_app->registerActivationWindow(&window, true);
    // Passing false withdraws the window again, so the message has nothing to raise.
    m_app->registerActivationWindow(&window, false);

    auto reply = handOver(socketPath(), QStringLiteral("Starting..."));
    QTRY_VERIFY_WITH_TIMEOUT(ready(reply), 15000);
    QCOMPARE(reply.get(), QByteArray("ack")); // still acknowledged
    // Gives a raise that is still queued the chance to run before the check that the window stayed
    // hidden.
    QCoreApplication::processEvents();
    QVERIFY(!window.isVisible());
}

void tst_QtSingleApplication::releasePeerGivesUpLock()
{
    // Builds the path from the variable that main() points at its temporary folder.
    const QString lock = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))
        + QStringLiteral("/SingleAppTest.lock");
    QVERIFY(QFileInfo::exists(lock));
    m_app->releasePeer();
    QVERIFY(!QFileInfo::exists(lock));
    QVERIFY(!m_app->isPrimaryInstance());
    QVERIFY(!m_app->sendMessage(QStringLiteral("Starting..."), 100));
}

int main(int argc, char *argv[])
{
    // The instance lock and socket go to the private runtime folder, here a fresh one.
    QTemporaryDir runtimeDir;
    if (!runtimeDir.isValid())
        return 1;
    // Both variables must be set before the application is constructed, since its constructor
    // picks the platform plugin and claims the instance.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared after the temporary folder and so destroyed before it, while the folder still
    // exists.
    QtSingleApplication app(QStringLiteral("SingleAppTest"), argc, argv);
    tst_QtSingleApplication test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QtSingleApplication.moc"
