/*
 * Exercises the peer that lets one process own an instance lock and receive messages from later
 * ones over a local socket. Each test starts in an empty folder that holds both lock and socket.
 * Clients run on worker threads while the test thread spins its event loop, since that is where
 * the owning peer accepts, reads and answers. Frames are a four-byte big-endian length followed by
 * UTF-8 text, and a good one is answered with "ack". Stale locks and socket files are built by
 * hand to check that they are taken over.
 */
#include "app/InstanceNames.h"
#include "app/QtLocalPeer.h"
#include "platform/os/OsSession.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Goes into the lock file name and the socket name alike, so tests that work out the socket path
// themselves must use the same id.
const QString kId = QStringLiteral("PeerTest");

// Keeps a failed connection apart from a connection that was accepted but got no answer; both
// leave the reply empty.
struct ClientResult
{
    bool connected = false;
    QByteArray reply;
};

// Talks to the peer from another thread: the peer answers on the thread that owns it.
std::future<ClientResult> sendRaw(
    const QString &socketPath, const QByteArray &bytes, bool hangUpAfterWrite = false)
{
    // The async policy is required: a deferred task would never report ready to the polling tests.
    // Arguments are captured by value because the thread runs on after this function has returned.
    return std::async(std::launch::async, [socketPath, bytes, hangUpAfterWrite] {
        ClientResult r;
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // The worker thread has no event loop, so each socket step is driven by a blocking wait
        // call.
        if (!socket.waitForConnected(5000))
            return r;
        r.connected = true;
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        // Used for incomplete frames; the reply is not read and stays empty.
        if (hangUpAfterWrite) {
            socket.disconnectFromServer();
            return r;
        }
        // Three bytes are the length of "ack". The loop also ends when the peer closes the
        // connection or stays silent for five seconds, so a dropped frame gives an empty reply.
        while (socket.bytesAvailable() < 3 && socket.waitForReadyRead(5000)) { }
        r.reply = socket.readAll();
        return r;
    });
}

// Builds a length with no body, so that tests can announce sizes that do not match what follows.
// For example, 10 becomes 00 00 00 0a. All four uninitialized bytes are overwritten.
QByteArray lengthPrefix(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// The owner record as QLockFile writes it: pid, application name, host name.
void writeLockFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failure here returns from this helper only; the calling test is marked as failed but runs
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray lockRecord(qint64 pid, const QString &appName)
{
    // Uses this machine's host name, because a process id can only be checked on the machine it
    // belongs to.
    return QByteArray::number(pid) + '\n' + appName.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
}

// Gives the id of a real process that has already ended, for a lock whose owner is gone. Returns 0
// if the helper program could not be started, which staleLock_data() checks for.
qint64 finishedProcessId()
{
    QProcess child;
    child.start(QStandardPaths::findExecutable(QStringLiteral("true")), {});
    if (!child.waitForStarted())
        return 0;
    // Read before waiting, as QProcess no longer reports an id once the process has ended.
    const qint64 pid = child.processId();
    child.waitForFinished();
    return pid;
}

} // namespace

class tst_QtLocalPeer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void framing();
    void firstTakesLockSecondDoesNot();
    void messageRoundTrip_data();
    void messageRoundTrip();
    void rawFrameIsAcknowledged();
    void badFramesAreDropped_data();
    void badFramesAreDropped();
    void primaryNeverSends();
    void noListenerMeansFailure();
    void staleLock_data();
    void staleLock();
    void staleSocketFileIsReplaced();
    void releaseRemovesLock();

private:
    QString lockPath() const { return m_dir->filePath(kId + QStringLiteral(".lock")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_QtLocalPeer::init()
{
    // Qt Test calls init() before every test function and every data row. Replacing the pointer
    // deletes the previous folder, so no lock or socket is carried over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_QtLocalPeer::framing()
{
    // "Starting..." has 11 bytes, hence 0b in the last length byte.
    QCOMPARE(QtLocalPeer::frameMessage(QStringLiteral("Starting...")),
        QByteArray::fromHex("0000000b") + QByteArray("Starting..."));
    // An empty text is still a complete frame: a zero length and no body.
    QCOMPARE(QtLocalPeer::frameMessage(QString()), QByteArray::fromHex("00000000"));
    // The length counts UTF-8 bytes, not characters.
    QCOMPARE(
        QtLocalPeer::frameMessage(QStringLiteral("\u00e9")), QByteArray::fromHex("00000002c3a9"));
}

void tst_QtLocalPeer::firstTakesLockSecondDoesNot()
{
    QtLocalPeer first(nullptr, kId, lockPath());
    QVERIFY(first.isPrimary());
    QVERIFY(QFileInfo::exists(lockPath()));
    QCOMPARE(QFileInfo(first.socketName()).absolutePath(), QFileInfo(lockPath()).absolutePath());
    QCOMPARE(QFileInfo(first.socketName()).fileName(),
        instanceSocketName(kId, QString(), os::currentLogonSessionId()));

    // A second object in the same process stands in for a second instance, since the lock then
    // names a live process with the same program name.
    QtLocalPeer second(nullptr, kId, lockPath());
    QVERIFY(!second.isPrimary());
}

void tst_QtLocalPeer::messageRoundTrip_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("hand-over text") << QStringLiteral("Starting...");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00fc\u00dfe \u4f60\u597d");
    // ASCII letters take one byte each in UTF-8, so this body is exactly at the limit. The first
    // length beyond it is a row in badFramesAreDropped_data().
    QTest::newRow("largest allowed")
        << QString(int(QtLocalPeer::kMaxMessageBytes), QLatin1Char('x'));
}

void tst_QtLocalPeer::messageRoundTrip()
{
    QFETCH(QString, message);
    QtLocalPeer first(nullptr, kId, lockPath());
    QVERIFY(first.isPrimary());
    QSignalSpy received(&first, &QtLocalPeer::messageReceived);

    const QString path = lockPath();
    // The second peer is created and used on the worker thread, because sendMessage waits for an
    // answer that the first peer can give only while this thread runs its event loop.
    auto sent = std::async(std::launch::async, [path, message] {
        QtLocalPeer second(nullptr, kId, path);
        return !second.isPrimary() && second.sendMessage(message, 5000);
    });
    // Polling keeps the event loop turning. Calling get() straight away would block this thread,
    // and the first peer could not answer.
    QTRY_VERIFY_WITH_TIMEOUT(
        sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 15000);
    QVERIFY(sent.get());
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), message);
}

void tst_QtLocalPeer::rawFrameIsAcknowledged()
{
    QtLocalPeer first(nullptr, kId, lockPath());
    QSignalSpy received(&first, &QtLocalPeer::messageReceived);
    // The frame is spelled out by hand, so the wire format is checked without relying on
    // frameMessage.
    auto client = sendRaw(first.socketName(), QByteArray::fromHex("0000000b") + "Starting...");
    QTRY_VERIFY_WITH_TIMEOUT(
        client.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 15000);
    const ClientResult r = client.get();
    QVERIFY(r.connected);
    QCOMPARE(r.reply, QByteArray("ack"));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("Starting..."));
}

void tst_QtLocalPeer::badFramesAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hangUp");
    // No body follows and the client stays connected, so the peer has to refuse on the length
    // alone.
    QTest::newRow("length over 64 KiB") << lengthPrefix(QtLocalPeer::kMaxMessageBytes + 1) << false;
    // The largest 32-bit length; read as a signed number it would be -1 and could slip under a
    // size check.
    QTest::newRow("length 4 GiB - 1") << lengthPrefix(0xFFFFFFFFu) + "abc" << false;
    // Ten bytes are announced, but only three arrive before the client hangs up.
    QTest::newRow("body cut short") << lengthPrefix(10) + "abc" << true;
    QTest::newRow("length cut short") << QByteArray::fromHex("0000") << true;
    QTest::newRow("nothing sent") << QByteArray() << true;
}

void tst_QtLocalPeer::badFramesAreDropped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hangUp);
    QtLocalPeer first(nullptr, kId, lockPath());
    QSignalSpy received(&first, &QtLocalPeer::messageReceived);
    auto client = sendRaw(first.socketName(), bytes, hangUp);
    QTRY_VERIFY_WITH_TIMEOUT(
        client.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 15000);
    const ClientResult r = client.get();
    // Rules out that the empty reply below merely comes from a failed connection.
    QVERIFY(r.connected);
    QCOMPARE(r.reply, QByteArray());

    // The peer still serves the next, well-formed message.
    auto next = sendRaw(first.socketName(), QtLocalPeer::frameMessage(QStringLiteral("again")));
    QTRY_VERIFY_WITH_TIMEOUT(
        next.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 15000);
    QCOMPARE(next.get().reply, QByteArray("ack"));
    // Exactly one message means the bad frame was never delivered. For rows that hang up this is
    // the real evidence, as their client reads no reply.
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("again"));
}

void tst_QtLocalPeer::primaryNeverSends()
{
    QtLocalPeer first(nullptr, kId, lockPath());
    QVERIFY(first.isPrimary());
    QVERIFY(!first.sendMessage(QStringLiteral("Starting..."), 1000));
}

void tst_QtLocalPeer::noListenerMeansFailure()
{
    // The lock names this very process under its own program name, so it counts as a live
    // instance; but nobody listens.
    writeLockFile(lockPath(),
        lockRecord(QCoreApplication::applicationPid(), QCoreApplication::applicationName()));
    QtLocalPeer second(nullptr, kId, lockPath());
    QVERIFY(!second.isPrimary());
    // Nobody will ever answer, so a short timeout keeps the test quick.
    QVERIFY(!second.sendMessage(QStringLiteral("Starting..."), 200));

    // Without a private folder the peer guards nothing and hands nothing over.
    QtLocalPeer homeless(nullptr, kId, QString());
    QVERIFY(!homeless.isPrimary());
    QVERIFY(!homeless.sendMessage(QStringLiteral("Starting..."), 200));
}

void tst_QtLocalPeer::staleLock_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("takenOver");
    const QString self = QCoreApplication::applicationName();
    const qint64 pid = QCoreApplication::applicationPid();
    const qint64 deadPid = finishedProcessId();
    QVERIFY(deadPid > 0);

    QTest::newRow("owner process gone") << lockRecord(deadPid, self) << true;
    // The process is alive, but its program name differs from the one in the record, as happens
    // when the system reuses an id.
    QTest::newRow("pid now runs another program")
        << lockRecord(pid, QStringLiteral("TovraLumo")) << true;
    QTest::newRow("unreadable record") << QByteArray("garbage") << true;
    QTest::newRow("owner alive") << lockRecord(pid, self) << false;
}

void tst_QtLocalPeer::staleLock()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, takenOver);
    writeLockFile(lockPath(), record);

    QtLocalPeer peer(nullptr, kId, lockPath());
    QCOMPARE(peer.isPrimary(), takenOver);
    QFile file(lockPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    if (takenOver)
        QVERIFY(now.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    else
        QCOMPARE(now, record); // a live owner's lock is left alone
}

void tst_QtLocalPeer::staleSocketFileIsReplaced()
{
    // A crashed instance leaves its socket file behind; bind one and close it without removing.
    const QString socketPath
        = m_dir->filePath(instanceSocketName(kId, QString(), os::currentLogonSessionId()));
    const QByteArray encoded = QFile::encodeName(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // Strictly smaller, so that a terminating zero from the cleared structure remains after the
    // copied path.
    QVERIFY(size_t(encoded.size()) < sizeof(addr.sun_path));
    memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    // Binding creates the socket file and closing the descriptor does not remove it, which leaves
    // a file that nobody listens on.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(socketPath));

    QtLocalPeer first(nullptr, kId, lockPath());
    QVERIFY(first.isPrimary());
    QCOMPARE(first.socketName(), socketPath);
    auto client = sendRaw(socketPath, QtLocalPeer::frameMessage(QStringLiteral("Starting...")));
    QTRY_VERIFY_WITH_TIMEOUT(
        client.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 15000);
    // An answer on the same path shows that the leftover file gave way to a listening socket.
    QCOMPARE(client.get().reply, QByteArray("ack"));
}

void tst_QtLocalPeer::releaseRemovesLock()
{
    QString socketPath;
    {
        QtLocalPeer first(nullptr, kId, lockPath());
        QVERIFY(first.isPrimary());
        // Kept for the checks after the block, when the peer no longer exists.
        socketPath = first.socketName();
        QVERIFY(QFileInfo::exists(socketPath));
    }
    QVERIFY(!QFileInfo::exists(lockPath()));
    QVERIFY(!QFileInfo::exists(socketPath));
    QtLocalPeer next(nullptr, kId, lockPath());
    QVERIFY(next.isPrimary());
}

QTEST_GUILESS_MAIN(tst_QtLocalPeer)
#include "tst_QtLocalPeer.moc"
